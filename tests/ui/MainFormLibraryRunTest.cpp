// A candidate library loaded through the window's menu runs as the console runs it with -l:
// validated, validated beyond the tables and benchmarked in worker processes, which load the
// library too; the faulty example's routine fails alone, and the routine after it passes.
#include "ui/MainFormUnit.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QAction>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTreeWidget>

#include "console/StartupUnit.h"
#include "fixtures/DizEZRuns.h"
#include "framework/ZentakChallengeUnit.h"
#include "support/QtApplication.h"
#include "support/WorkerSupport.h"
#include "ui/ErrorReporting.h"
#include "ui/QtText.h"
#include "ui/ResultsSummaryView.h"
#include "ui/SaveDialog.h"

namespace {

using Strings = std::vector<std::string>;

// The workers are this program, with the same modules; they load the libraries themselves.
const bool kWorkerSetup = AddWorkerSetup(&InitializeModules);

[[maybe_unused]] testing::Environment* const LibraryEnvironment =
    testing::AddGlobalTestEnvironment(new TQtModulesEnvironment);

std::string Example(const std::string& name)
{
    return std::string(ZENTAK_EXAMPLES_DIR) + "/" + name + ".so";
}

Strings Lines(const std::string& text)
{
    Strings lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The lines from the one that starts with the heading up to the next empty line.
Strings Block(const Strings& lines, const std::string& heading)
{
    Strings block;
    bool in = false;
    for (const std::string& line : lines) {
        if (!in && line == heading)
            in = true;
        else if (in && line.empty())
            break;
        if (in)
            block.push_back(line);
    }
    return block;
}

class MainFormLibraryRunTest : public testing::Test {
protected:
    void SetUp() override
    {
        SetErrorReporter([this](const std::string& message) { Errors.push_back(message); });
        SetOpenDialog([this](const std::string&, const std::string&) { return Answer; });
        TWindowRunOptions settings;
        settings.TextCount = kTexts;
        SetWindowRunOptions(settings);
        Form = std::make_unique<TMainForm>();
        Form->resize(800, 550 + Form->menuBar()->sizeHint().height());
        Form->show();
        List = Child<QListWidget>(Form.get(), "CheckListBoxFunction");
        Results = Child<QTreeWidget>(Form.get(), "ListViewResults");
    }

    void TearDown() override
    {
        Form.reset();
        SetWindowRunOptions(TWindowRunOptions());
        SetOpenDialog(nullptr);
        SetErrorReporter(nullptr);
        EXPECT_TRUE(Errors.empty()) << Errors.front();
        EXPECT_EQ(CountChildProcesses(), 0) << "a worker outlived its request";
    }

    void Load(const std::string& file)
    {
        Answer = file;
        Child<QAction>(Form.get(), "MenuItemLoadCandidates")->trigger();
    }

    void CheckOnly(const Strings& names)
    {
        for (int i = 0; i < List->count(); ++i) {
            const std::string entry = ToText(List->item(i)->text());
            bool wanted = false;
            for (const std::string& name : names)
                wanted = wanted || entry == name || entry.rfind(name + " - ", 0) == 0;
            List->item(i)->setCheckState(wanted ? Qt::Checked : Qt::Unchecked);
        }
    }

    void Click(const char* name) { Child<QAbstractButton>(Form.get(), name)->click(); }

    // Name to the cell of the column with that caption, one row per function.
    std::map<std::string, std::string> Cells(const std::string& caption) const
    {
        int column = -1;
        for (int i = 0; i < Results->columnCount(); ++i)
            if (ToText(Results->headerItem()->text(i)) == caption)
                column = i;
        std::map<std::string, std::string> cells;
        for (int i = 0; column >= 0 && i < Results->topLevelItemCount(); ++i)
            cells[ToText(Results->topLevelItem(i)->text(0))] = ToText(Results->topLevelItem(i)->text(column));
        return cells;
    }

    Strings Log() const { return Lines(ToText(Child<QPlainTextEdit>(Form.get(), "MemoLog")->toPlainText())); }

    static constexpr uint64_t kTexts = 20000;
    std::unique_ptr<TMainForm> Form;
    QListWidget* List = nullptr;
    QTreeWidget* Results = nullptr;
    Strings Errors;
    std::string Answer;
};

TEST_F(MainFormLibraryRunTest, ALoadedLibraryIsValidatedBeyondTheTablesAndBenchmarkedInWorkers)
{
    Load(Example("val_long_example"));
    Load(Example("val_long_faulty"));
    ASSERT_TRUE(Errors.empty()) << Errors.front();

    // The faulty routine fails the probe past the terminator alone; the example and the
    // compiled-in routine listed after the faulty one pass.
    CheckOnly({"ValLong_EXA_GEN_1_a", "ValLong_EXA_GEN_1_b", "ValLong_PVL_GEN_8_a"});
    Click("ButtonValidateSel");
    std::map<std::string, std::string> validation = Cells("Validation");
    EXPECT_EQ(validation["ValLong_EXA_GEN_1_a"], "Passed");
    EXPECT_EQ(validation["ValLong_EXA_GEN_1_b"], "Failed");
    EXPECT_EQ(validation["ValLong_PVL_GEN_8_a"], "Passed");
    const Strings log = Log();
    EXPECT_EQ(Block(log, "Validating function ValLong_EXA_GEN_1_b"),
              (Strings{"Validating function ValLong_EXA_GEN_1_b", "Accessed Page after End of PChar",
                       "Validation 8 failed :("}));
    EXPECT_EQ(Block(log, "Validating function ValLong_EXA_GEN_1_a"),
              (Strings{"Validating function ValLong_EXA_GEN_1_a", "Validation passed"}));

    // Beyond the tables: the same lines as the console's -vx with the library loaded by -l.
    CheckOnly({"ValLong_EXA_GEN_1_a", "ValLong_EXA_GEN_1_b"});
    Click("ButtonValidateBeyond");
    const TChildRun console = RunDizEZ({"-l", Example("val_long_example"), "-l", Example("val_long_faulty"), "-n",
                                        std::to_string(kTexts), "-vx", "TZentakChallengeValLong"});
    ASSERT_EQ(console.ExitCode, 0) << console.Err;
    for (const char* name : {"ValLong_EXA_GEN_1_a", "ValLong_EXA_GEN_1_b"}) {
        SCOPED_TRACE(name);
        const std::string heading = std::string("Extended validation of function ") + name;
        // The console prints the status line too; the window shows it in its status bar.
        Strings expected = Block(Lines(console.Out), heading);
        std::erase(expected, std::string("Running extended validation on function ") + name);
        ASSERT_GE(expected.size(), 2u) << console.Out;
        EXPECT_EQ(Block(Log(), heading), expected);
        // The window then shows each function's number of findings, as the summary line says.
        auto* summary = Child<QTreeWidget>(Form.get(), "ListViewSummary");
        EXPECT_TRUE(summary->isVisible());
        const std::string count = expected.back().substr(std::string(name).size() + 2);
        std::string cell = "(no row)";
        for (int i = 0; i < summary->topLevelItemCount(); ++i) {
            if (ToText(summary->topLevelItem(i)->text(scName)) == name)
                cell = ToText(summary->topLevelItem(i)->text(scFindings));
        }
        EXPECT_EQ(cell, count.substr(0, count.find(' ')));
    }

    // A benchmark of the loaded routine gives its result row.
    CheckOnly({"ValLong_EXA_GEN_1_a"});
    Click("ButtonBenchmarkSel");
    const std::string total = Cells("Result")["ValLong_EXA_GEN_1_a"];
    ASSERT_FALSE(total.empty());
    EXPECT_EQ(total.find_first_not_of("0123456789"), std::string::npos) << total;
    EXPECT_GT(std::stoll(total), 0);
}

}  // namespace
