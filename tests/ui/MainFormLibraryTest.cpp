// File, "Load candidates..." in the window: a library's functions appear in their challenge's
// list and a new author in the author filter, and the log says what was loaded; a refused
// library is one error box, its message in the log, and changes nothing else.
#include "ui/MainFormUnit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QAction>
#include <QComboBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTabBar>

#include "console/StartupUnit.h"
#include "framework/ZentakChallengeUnit.h"
#include "support/QtApplication.h"
#include "support/WorkerSupport.h"
#include "ui/ErrorReporting.h"
#include "ui/QtText.h"
#include "ui/SaveDialog.h"

namespace {

// The trial load runs in a worker: this program, with the same modules.
const bool kWorkerSetup = AddWorkerSetup(&InitializeModules);

[[maybe_unused]] testing::Environment* const LibraryEnvironment =
    testing::AddGlobalTestEnvironment(new TQtModulesEnvironment);

std::vector<std::string> Items(const QListWidget* list)
{
    std::vector<std::string> items;
    for (int i = 0; i < list->count(); ++i)
        items.push_back(ToText(list->item(i)->text()));
    return items;
}

std::vector<std::string> Items(const QComboBox* box)
{
    std::vector<std::string> items;
    for (int i = 0; i < box->count(); ++i)
        items.push_back(ToText(box->itemText(i)));
    return items;
}

std::string LastLogLine(const TMainForm& form)
{
    const QStringList lines = Child<QPlainTextEdit>(&form, "MemoLog")->toPlainText().split('\n');
    return ToText(lines.back());
}

bool Contains(const std::vector<std::string>& items, const std::string& item)
{
    return std::find(items.begin(), items.end(), item) != items.end();
}

TEST(MainFormLibraryTest, LoadedCandidatesAndTheirAuthorAppearAndARefusedLibraryChangesNothing)
{
    std::vector<std::string> errors;
    SetErrorReporter([&errors](const std::string& message) { errors.push_back(message); });
    std::string answer;
    SetOpenDialog([&answer](const std::string&, const std::string&) { return answer; });
    TMainForm form;
    form.show();
    auto* list = Child<QListWidget>(&form, "CheckListBoxFunction");
    auto* authors = Child<QComboBox>(&form, "ComboBoxAuthor");
    auto* load = Child<QAction>(&form, "MenuItemLoadCandidates");
    EXPECT_EQ(ToText(load->text()), "&Load candidates...");
    const std::vector<std::string> before = Items(list);
    EXPECT_FALSE(Contains(Items(authors), "Example Author"));

    // A cancelled dialog, then a library that the loader refuses: nothing changes.
    answer = "";
    load->trigger();
    answer = std::string(ZENTAK_FIXTURES_DIR) + "/fixture_unknown_challenge.so";
    load->trigger();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("Candidate library \"" + answer + "\" refused: ", 0), 0u) << errors[0];
    EXPECT_EQ(Items(list), before);
    // The log keeps what the box said.
    EXPECT_EQ(LastLogLine(form), errors[0]);

    answer = std::string(ZENTAK_EXAMPLES_DIR) + "/val_long_example.so";
    load->trigger();
    EXPECT_EQ(errors.size(), 1u) << errors.back();
    const std::vector<std::string> after = Items(list);
    EXPECT_EQ(after.size(), before.size() + 1);
    EXPECT_TRUE(Contains(after, "ValLong_EXA_GEN_1_a - plain C, one pass")) << testing::PrintToString(after);
    EXPECT_TRUE(Contains(Items(authors), "Example Author")) << testing::PrintToString(Items(authors));
    EXPECT_EQ(LastLogLine(form), "Loaded candidate library \"" + answer + "\": 1 function (ValLong_EXA_GEN_1_a)");
    SetOpenDialog(nullptr);
    SetErrorReporter(nullptr);
}

}  // namespace
