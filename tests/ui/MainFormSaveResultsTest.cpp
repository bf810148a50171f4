// The window's "Save results as JSON..." and "Save results page...": after scripted runs in the
// window's own process, the saved file and page are what the console's -rj and -rh make of a
// session, and a save that fails says what the console says.
#include "ui/MainFormUnit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include "fixtures/DizEZRuns.h"
#include "reports/ResultsFile.h"
#include "support/QtApplication.h"
#include "support/ResultsSchema.h"
#include "support/TempFolder.h"
#include "support/WindowTestEnvironment.h"
#include "ui/ErrorReporting.h"
#include "ui/QtText.h"
#include "ui/SaveDialog.h"

namespace {

// The function names come first in the list; the totals 50, 100, 200, 400 sort differently as
// texts, and one name is HTML the page must show as text.
constexpr uintptr_t kReference = 0x1001;
// These numbers stand in for entry points and serve purely as keys: they are cast to code
// pointers, and the scripted functions look them up without calling them. A benchmark or validator
// that called through them would jump to an address where no function was placed.
constexpr uintptr_t kArgon = 0x2002;
constexpr uintptr_t kMarkup = 0x3003;
constexpr uintptr_t kBoron = 0x4004;
const char* const kMarkupName = "<script>alert(1)</script>";
// The full total of a function, the sum of both benchmarks. For Argon the scripted benchmark
// returns 50 - 1 = 49 and OneBenchmark adds 1, giving the 50 that the saved file must hold.
const std::map<uintptr_t, double> kTotals = {{kReference, 100.0}, {kArgon, 50.0}, {kMarkup, 200.0}, {kBoron, 400.0}};
const char* const kFailure = "Val('1') returned 2";

// Returns the table's total less the 1.0 that OneBenchmark contributes, so changing one of the two
// means changing the other. The lookup throws for an address outside the table, therefore ValExt's
// function must not be benchmarked in these tests.
double ScriptedBenchmark(TCodePointer address, TZentakChallengeCallback&)
{
    return kTotals.at(reinterpret_cast<uintptr_t>(address)) - 1.0;
}

double OneBenchmark(TCodePointer, TZentakChallengeCallback&)
{
    return 1.0;
}

// Boron alone fails, and reports its message before returning false; the JSON test expects exactly
// that one text among its messages. The other functions pass without a message.
bool ScriptedValidator(TCodePointer address, TZentakChallengeCallback& callback)
{
    if (reinterpret_cast<uintptr_t>(address) != kBoron)
        return true;
    callback.ReportMessage(kFailure);
    return false;
}

// Two benchmarks and one validator, all scripted, so a run is instant and its numbers are known
// beforehand. The order of the AddBenchmark calls is the order of the sub-benchmarks.
class TSaveValLong : public TZentakChallenge {
public:
    TSaveValLong()
    {
        AddBenchmark(&ScriptedBenchmark);
        AddBenchmark(&OneBenchmark);
        AddValidator(&ScriptedValidator);
    }
    const TBenchmarkFunctionArray& GetBenchmarks() override { return Benchmarks; }
    std::string GetName() const override { return "ValLong"; }
    const TValidatorFunctionArray& GetValidators() override { return Validators; }
    std::string GetVersion() const override { return "0.7.2"; }
    std::string ClassName() const override { return "TSaveValLong"; }
};

// Never benchmarked: it is in the file without runs, and the page draws no chart of it.
class TSaveValExt : public TSaveValLong {
public:
    std::string GetName() const override { return "ValExt"; }
    std::string ClassName() const override { return "TSaveValExt"; }
};

// Shared with the test environment through its address. TearDown requires it to be empty, so a
// test that provokes an error has to check the messages and clear them itself.
std::vector<std::string> ErrorMessages;

// ValLong is registered before ValExt, and the JSON test relies on this order when it reads
// Challenges[0] and Challenges[1]. The reference function gets author 0, the other functions
// author 1.
void RegisterTestChallenges()
{
    TZentakChallenge* valLong = RegisterChallenge(&CreateChallenge<TSaveValLong>);
    TZentakChallenge* valExt = RegisterChallenge(&CreateChallenge<TSaveValExt>);
    // The first element is written out as std::pair because the list takes its type from it; the
    // bare braces after it have no type of their own and are converted to that pair.
    for (auto [name, address] :
         {std::pair{"ValLong (RTL)", kReference}, {"Argon", kArgon}, {kMarkupName, kMarkup}, {"Boron", kBoron}})
        valLong->RegisterFunction(
            MakeChallengeFunction(name, "", reinterpret_cast<TCodePointer>(address), 0, address == kReference ? 0 : 1));
    valExt->RegisterFunction(MakeChallengeFunction("Fluor", "", reinterpret_cast<TCodePointer>(0x5005), 0, 1));
}

// Initialising this variable registers the environment before main starts the tests. GoogleTest
// takes ownership of the object and deletes it, so nothing here may do so.
[[maybe_unused]] testing::Environment* const WindowEnvironment =
    testing::AddGlobalTestEnvironment(new TWindowTestEnvironment({.RegisterChallenges = &RegisterTestChallenges,
                                                                  .ErrorMessages = &ErrorMessages,
                                                                  .RunsInThisProcess = true,
                                                                  .FastCounter = true}));

// Binary mode keeps the bytes as they were written. A file that cannot be opened gives an empty
// string, so a check that a text is absent proves something only beside one that a text is
// present.
std::string ReadFile(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The search resumes one character after the last hit, so overlapping occurrences count too: "aa"
// is found twice in "aaa". The part must not be empty, as an empty text matches at every position.
size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The two items and what each proposes.
struct TSaveItem {
    const char* Name;
    const char* Caption;
    const char* Title;
    const char* Filter;
    const char* FileName;
    const char* DefaultExt;
};
const TSaveItem kJsonItem = {"MenuItemSaveResultsJson", "Save results as &JSON...", "Save results",
                             "JSON (*.json)|*.json",    "DizEZ_Results.json",       ".json"};
const TSaveItem kPageItem = {"MenuItemSaveResultsPage", "Save results &page...", "Save results page",
                             "HTML (*.html)|*.html",    "DizEZ_Results.html",    ".html"};

// Gives each test a new window, while the challenges and their functions are registered once and
// shared by all tests. State kept in the functions therefore has to be reset by hand in SetUp.
class MainFormSaveResultsTest : public testing::Test {
protected:
    void SetUp() override
    {
        ErrorMessages.clear();
        // The verdicts live in the shared functions and would otherwise carry over from an earlier
        // test. This happens before the window is built, so the window starts from unvalidated
        // functions.
        for (TZentakChallenge* c : GetChallenges())
            for (int32_t i = 0; i < c->FunctionCount(); ++i)
                c->GetFunctions(i)->ValidationStatus = vsNotValidated;
        Form = std::make_unique<TMainForm>();
        Form->show();
    }

    void TearDown() override
    {
        // The window goes first, while the dialog callback is still in place. The callback is then
        // dropped, because a test's callback may refer to local variables that no longer exist.
        // The message is read by front() just when the check fails, when the list has an entry.
        Form.reset();
        SetSaveDialog(nullptr);
        EXPECT_TRUE(ErrorMessages.empty()) << ErrorMessages.front();
    }

    void Click(const char* name) { Child<QPushButton>(Form.get(), name)->click(); }

    // Validates and benchmarks ValLong twice, each function in list order.
    void RunValLong()
    {
        // Acts on the tab that a new window opens with, so call it before changing tabs. One
        // validation and two benchmark requests leave two runs per function, the number the JSON
        // and page tests look for.
        Click("ButtonValidateAll");
        Click("ButtonBenchmarkAll");
        Click("ButtonBenchmarkAll");
    }

    // Saves through the item, the dialog answering with the file name.
    void SaveAs(const TSaveItem& item, const std::string& fileName)
    {
        // The name is captured by copy because the callback stays installed after this method
        // returns, until another one replaces it or TearDown removes it. Returning true accepts
        // the dialog.
        SetSaveDialog([fileName](TSaveDialogRequest& request) {
            request.FileName = fileName;
            return true;
        });
        Child<QAction>(Form.get(), item.Name)->trigger();
    }

    std::unique_ptr<TMainForm> Form;
};

TEST_F(MainFormSaveResultsTest, BothItemsStandBeforeExitAndProposeTheirFilesAndACancelWritesNothing)
{
    const QMenu* file = Child<QMenuBar>(Form.get(), "MainMenu")->actions().front()->menu();
    ASSERT_NE(file, nullptr);
    std::vector<std::string> names;
    for (const QAction* action : file->actions())
        names.push_back(ToText(action->objectName()));
    EXPECT_EQ(names,
              (std::vector<std::string>{"MenuItemLoadCandidates", "MenuItemSaveResultsJson", "MenuItemSaveResultsPage",
                                        "MenuItemExit"}));

    // There must be results to save, or an empty folder at the end would say little about the
    // cancelled dialogs.
    RunValLong();
    const TTempFolder folder("MainFormSaveResultsTest");
    for (const TSaveItem& item : {kJsonItem, kPageItem}) {
        std::vector<TSaveDialogRequest> asked;
        // The callback refers to this pass's vector, so it may be called during this pass alone;
        // the next pass installs its own.
        SetSaveDialog([&](TSaveDialogRequest& request) {
            asked.push_back(request);
            // A name typed, then cancelled.
            request.FileName = folder / "cancelled";
            return false;
        });
        QAction* action = Child<QAction>(Form.get(), item.Name);
        EXPECT_EQ(ToText(action->text()), item.Caption);
        action->trigger();
        ASSERT_EQ(asked.size(), 1u) << item.Name;
        EXPECT_EQ(asked[0].Title, item.Title);
        EXPECT_EQ(asked[0].Filter, item.Filter);
        EXPECT_EQ(asked[0].FileName, item.FileName);
        EXPECT_EQ(asked[0].DefaultExt, item.DefaultExt);
    }
    // The typed names pointed into this folder, so a save that went ahead in spite of the cancel
    // would have left a file here.
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
}

TEST_F(MainFormSaveResultsTest, TheSavedJsonIsTheSessionsResultsFileWithinTheSchema)
{
    RunValLong();
    const TTempFolder folder("MainFormSaveResultsTest");
    const std::string file = folder / "results.json";
    SaveAs(kJsonItem, file);
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(SchemaCheck(file), 0) << ReadFile(file);

    const TResultsReport report = ReadResultsFile(file);
    ASSERT_EQ(report.Challenges.size(), 2u);
    const TResultsChallenge& valLong = report.Challenges[0];
    EXPECT_EQ(valLong.Name, "ValLong");
    ASSERT_EQ(valLong.Functions.size(), 4u);
    for (const TResultsFunction& f : valLong.Functions) {
        // Maps the name in the file back to its key. An unexpected name falls through to kMarkup
        // and then fails on the total, unless its total happens to be 200.
        const uintptr_t address = f.Name == "Argon" ? kArgon
            : f.Name == "Boron"                     ? kBoron
            : f.Name == "ValLong (RTL)"             ? kReference
                                                    : kMarkup;
        ASSERT_EQ(f.Runs.size(), 2u) << f.Name;
        // Exact comparison is sound here: 49 + 1 and the other sums are whole numbers that a
        // double holds exactly, so a difference means the value changed on its way through the
        // file.
        for (const TResultsRun& run : f.Runs)
            EXPECT_EQ(run.Total, kTotals.at(address)) << f.Name;
        // Boron is ranked as well, although its validation failed; a failed verdict does not take
        // a function out of the ranking.
        ASSERT_TRUE(f.Ranking.has_value()) << f.Name;
        if (address == kBoron) {
            EXPECT_EQ(f.Validation, TResultsValidation::Failed);
            EXPECT_EQ(f.Messages, std::vector<std::string>{kFailure});
        } else {
            EXPECT_EQ(f.Validation, TResultsValidation::Passed) << f.Name;
        }
    }
    EXPECT_EQ(report.Challenges[1].Name, "ValExt");
    ASSERT_EQ(report.Challenges[1].Functions.size(), 1u);
    EXPECT_TRUE(report.Challenges[1].Functions[0].Runs.empty());
}

TEST_F(MainFormSaveResultsTest, TheSavedPageIsThePageOfThisInvocationWithItsChart)
{
    RunValLong();
    const TTempFolder folder("MainFormSaveResultsTest");
    const std::string page = folder / "page.html";
    SaveAs(kPageItem, page);
    const std::string html = ReadFile(page);
    // What the console's page of an invocation shows (ResultsPageFilesTest).
    EXPECT_NE(html.find("from 1 machine in 1 results file."), std::string::npos) << html;
    EXPECT_NE(html.find("<td class=\"wrap\">this invocation</td>"), std::string::npos);
    EXPECT_NE(html.find("<td class=\"name\">ValLong (RTL)</td>"), std::string::npos);
    EXPECT_NE(html.find(">1.000</td>"), std::string::npos);
    EXPECT_NE(html.find("2 runs"), std::string::npos);
    // ValLong alone has runs, drawn inline; the window drew it, so the page does not say it has
    // no charts.
    EXPECT_EQ(Count(html, "<div class=\"chart\">"), 1u);
    // An XML declaration belongs at the head of a document of its own, so it must not come along
    // when the drawing is placed inside the page.
    EXPECT_EQ(html.find("<?xml"), std::string::npos);
    EXPECT_EQ(html.find("This page has no charts"), std::string::npos);
    // The HTML-laden name is text in the tables and in the chart: the page's one script stays
    // the only one.
    EXPECT_EQ(Count(html, "<script"), 1u);
    EXPECT_NE(html.find("<td class=\"name\">&lt;script&gt;alert(1)&lt;/script&gt;</td>"), std::string::npos);
    // The second search starts at the chart, so a table cell that stands before it cannot satisfy
    // the check on the chart's own text.
    const size_t chart = html.find("<div class=\"chart\">");
    ASSERT_NE(chart, std::string::npos);
    EXPECT_NE(html.find("&lt;script&gt;alert(1)&lt;/script&gt;", chart), std::string::npos);

    // The browser test opens the window's page too: it runs this test with the place to keep it.
    if (const char* keep = std::getenv("ZENTAK_KEEP_WINDOW_PAGE"))
        std::filesystem::copy_file(page, keep, std::filesystem::copy_options::overwrite_existing);
}

TEST_F(MainFormSaveResultsTest, AFileThatCannotBeCreatedIsOneErrorInTheConsolesWordsAndNoFile)
{
    RunValLong();
    const struct {
        const TSaveItem& Item;
        const char* Switch;
        std::string File;
    } cases[] = {
        {kJsonItem, "-rj", "/nonexistent-dir/x.json"},
        {kPageItem, "-rh", "/nonexistent-dir/x.html"},
    };
    // Both programs get the same path, since the path is part of the message and the two texts are
    // compared whole.
    for (const auto& c : cases) {
        // The console's line is "DizEZ: <class>: <message>"; the window shows the message.
        const TChildRun console = RunProgram(ZENTAK_DIZEZ, {c.Switch, c.File});
        ASSERT_EQ(console.ExitCode, 1) << console.Err;
        const std::string prefix = "DizEZ: EFileError: ";
        // With a start position of 0, rfind can match at the very beginning alone, which makes
        // this a test for a prefix. It also guards the substr below.
        ASSERT_EQ(console.Err.rfind(prefix, 0), 0u) << console.Err;
        // Cuts the prefix and the final line break. The prefix has 19 characters, so an output of
        // 60 leaves 60 - 19 - 1 = 40 characters of message.
        const std::string consoleText = console.Err.substr(prefix.size(), console.Err.size() - prefix.size() - 1);

        SaveAs(c.Item, c.File);
        ASSERT_EQ(ErrorMessages.size(), 1u) << c.Switch;
        EXPECT_EQ(ErrorMessages[0], consoleText);
        EXPECT_NE(ErrorMessages[0].find(c.File), std::string::npos);
        EXPECT_FALSE(std::filesystem::exists(c.File));
        // Needed twice over: the next case expects exactly one message, and TearDown expects none.
        ErrorMessages.clear();
    }
}

}  // namespace
