// The main window driven headless over three small challenges whose benchmarks and validators
// are scripted, so every run is instant and its results are known. The tests use the window as
// the user does: they click its buttons, trigger its actions and read its widgets.
#include "ui/MainFormUnit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <deque>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include "challenges/ValContract.h"
#include "challenges/ValValidationKit.h"
#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"
#include "platform/PerformanceCounter.h"
#include "reports/ReportWriterUnit.h"
#include "support/NoiseProbes.h"
#include "support/QtApplication.h"
#include "support/TempFolder.h"
#include "support/TestChallenge.h"
#include "support/WindowTestEnvironment.h"
#include "sysinfo/SystemInfoUnit.h"
#include "ui/ErrorReporting.h"
#include "ui/QtText.h"
#include "ui/ReportFormUnit.h"
#include "ui/ResultsList.h"
#include "ui/SaveDialog.h"

namespace {

// ---- Scripted runs ----

// Totals of the first benchmark per entry point, one per call; 100 when none is left.
std::map<uintptr_t, std::deque<double>> Scores;
// Entry points in the order the first benchmark saw them.
std::vector<uintptr_t> BenchmarkCalls;
// The same for the validator, whether it passes or fails the function. OpenWindow clears it, so a
// test that reopens the window starts counting again.
std::vector<uintptr_t> ValidatorCalls;
// Entry points whose validation fails.
std::map<uintptr_t, bool> Failing;
// When set, a failing validation offers the debug break.
bool OfferDebug = false;
// What a failing validation reports.
const char* const kFailureMessage = "Val('1') returned 2";
// A variable so that a test can script an unusual text; OpenWindow puts the default back. The
// debug offer does not use it and shows a fixed text.
std::string FailureMessage = kFailureMessage;

// What the window showed while a benchmark ran.
struct TSeenDuringRun {
    std::vector<std::string> Names;
    std::vector<std::string> Results;
    std::string Status;
    // The text of the list's current entry, description included, or empty when no entry is
    // current.
    std::string Highlighted;
};
// Gets one entry per call of ScriptedBenchmark while RunningForm is set, thus in the order of
// BenchmarkCalls.
std::vector<TSeenDuringRun> Seen;
// The window to look at during a run, not owned; null turns the snapshots off. TearDown sets it to
// null before the window is destroyed, so it does not point to a dead window in the next test.
QWidget* RunningForm = nullptr;

TSeenDuringRun LookAtWindow();

// Takes the next scripted score of the function, or 100 when its queue is empty or was not filled.
// With {1000, 1012} the first call returns 1000, the second 1012 and a third 100. Looking a
// function up creates an empty queue for it, which is harmless.
double ScriptedBenchmark(TCodePointer address, TZentakChallengeCallback& callback)
{
    const auto key = reinterpret_cast<uintptr_t>(address);
    BenchmarkCalls.push_back(key);
    callback.ReportProgress(1, 2);
    // The snapshot comes between the two progress reports, so the window has already been told of
    // this benchmark and the function has no result yet.
    if (RunningForm)
        Seen.push_back(LookAtWindow());
    callback.ReportProgress(2, 2);
    auto& queue = Scores[key];
    if (queue.empty())
        return 100.0;
    const double score = queue.front();
    queue.pop_front();
    return score;
}

// Provides a second sub-benchmark column without changing the total: a score of 1000 stays 1000 +
// 0, so the tests can expect the scripted score itself under "Result".
double ZeroBenchmark(TCodePointer, TZentakChallengeCallback&)
{
    return 0.0;
}

// A real function to hand to the debug offer, because the entry points of the test functions are
// mere numbers that cannot be called.
int32_t DummyCandidate(const char*, int32_t& Code)
{
    Code = 0;
    return 0;
}

// A function passes unless it is marked in Failing. The debug offer is made before the failure is
// reported, so the box is answered before the message is passed to the callback.
bool ScriptedValidator(TCodePointer address, TZentakChallengeCallback& callback)
{
    const auto key = reinterpret_cast<uintptr_t>(address);
    ValidatorCalls.push_back(key);
    if (!Failing[key])
        return true;
    if (OfferDebug)
        OfferDebugBreak(&DummyCandidate, "Val('1') returned 2", "1");
    callback.ReportMessage(FailureMessage);
    return false;
}

// Three challenges in the shape of the real ones, with two, one and one benchmarks.
class TTestValLong : public TZentakChallenge {
public:
    // The scripted benchmark comes first, so it fills "SubBench 1", and the zero benchmark fills
    // "SubBench 2". The derived class relies on this order when it removes the last one.
    TTestValLong()
    {
        AddBenchmark(&ScriptedBenchmark);
        AddBenchmark(&ZeroBenchmark);
        AddValidator(&ScriptedValidator);
    }
    const TBenchmarkFunctionArray& GetBenchmarks() override { return Benchmarks; }
    std::string GetName() const override { return "ValLong"; }
    const TValidatorFunctionArray& GetValidators() override { return Validators; }
    std::string GetVersion() const override { return "0.7.2"; }
    std::string ClassName() const override { return "TTestValLong"; }
};

class TTestValInt64 : public TTestValLong {
public:
    // The base constructor has already added both benchmarks, so taking off the last leaves the
    // scripted one. TTestValExt inherits this and also has one benchmark.
    TTestValInt64() { Benchmarks.pop_back(); }
    std::string GetName() const override { return "ValInt64"; }
    std::string ClassName() const override { return "TTestValInt64"; }
};

class TTestValExt : public TTestValInt64 {
public:
    std::string GetName() const override { return "ValExt"; }
    std::string ClassName() const override { return "TTestValExt"; }
};

// ValLong: registered Cobalt, Argon, Boron, so the sorted list differs from registration.
constexpr uintptr_t kCobalt = 0x1003;
constexpr uintptr_t kArgon = 0x2001;
// The last hexadecimal digit of these addresses is what the "Alignment" column shows, so A here
// checks a value above 9. Changing an address changes the expected cells.
constexpr uintptr_t kBoron = 0x300A;
// ValInt64: both by one author.
constexpr uintptr_t kDelta = 0x4004;
constexpr uintptr_t kEpsilon = 0x5005;
constexpr uintptr_t kFluor = 0x6006;

// Turns the number into a code pointer and registers it with the challenge. Registration order
// matters to the callers, since rows without results follow it.
TZentakChallengeFunction* Register(TZentakChallenge* c, const char* name, const char* description, uintptr_t address,
                                   uint8_t category, uint8_t author)
{
    return c->RegisterFunction(
        MakeChallengeFunction(name, description, reinterpret_cast<TCodePointer>(address), category, author));
}

// Shared with the environment by address. TearDown fails the test when a message is left, so tests
// that expect an error clear the list after checking it.
std::vector<std::string> ErrorMessages;

// The order of the challenges is the order of the tabs, and tests address them by index: 0 for
// ValLong, 1 for ValInt64, 2 for ValExt. Within ValLong, categories 1, 0, 1 and authors 1, 1, 2
// cut the three functions differently, so selecting by author and by category can be told apart.
void RegisterTestChallenges()
{
    TZentakChallenge* valLong = RegisterChallenge(&CreateChallenge<TTestValLong>);
    TZentakChallenge* valInt64 = RegisterChallenge(&CreateChallenge<TTestValInt64>);
    TZentakChallenge* valExt = RegisterChallenge(&CreateChallenge<TTestValExt>);
    Register(valLong, "Cobalt", "", kCobalt, 1, 1);
    Register(valLong, "Argon", "", kArgon, 0, 1);
    Register(valLong, "Boron", "fast", kBoron, 1, 2);
    Register(valInt64, "Delta", "", kDelta, 0, 4);
    Register(valInt64, "Epsilon", "", kEpsilon, 1, 4);
    Register(valExt, "Fluor", "", kFluor, 0, 3);
}

// Registered during static initialisation, before the tests start, and from then on owned by
// GoogleTest. The environment keeps the address of ErrorMessages, which therefore has to live as
// long as the program.
[[maybe_unused]] testing::Environment* const WindowEnvironment =
    testing::AddGlobalTestEnvironment(new TWindowTestEnvironment({.RegisterChallenges = &RegisterTestChallenges,
                                                                  .ErrorMessages = &ErrorMessages,
                                                                  .RunsInThisProcess = true,
                                                                  .FastCounter = true,
                                                                  .DisplayName = "Zentak B&V"}));

std::string Text(const QString& s)
{
    return ToText(s);
}

// Collects the visible report windows; one that is closed but not yet deleted is left out. Qt
// promises no order for its top-level widgets, so callers must not read the position in the result
// as the order of opening.
std::vector<TReportForm*> ReportWindows()
{
    std::vector<TReportForm*> forms;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<TReportForm*>(w); f && f->isVisible())
            forms.push_back(f);
    return forms;
}

// Reads the cells in the order the rows have in the widget. A column that a row lacks reads as an
// empty text, so a check of Headers is what shows that the column exists.
std::vector<std::string> ColumnOf(const QTreeWidget* results, int column)
{
    std::vector<std::string> cells;
    for (int i = 0; i < results->topLevelItemCount(); ++i)
        cells.push_back(Text(results->topLevelItem(i)->text(column)));
    return cells;
}

// Requires RunningForm to be set. Column 3 is "Result" in the layout with a validation column; in
// the layout of the spread run the same index is "Spread".
TSeenDuringRun LookAtWindow()
{
    TSeenDuringRun seen;
    const auto* results = Child<QTreeWidget>(RunningForm, "ListViewResults");
    seen.Names = ColumnOf(results, 0);
    seen.Results = ColumnOf(results, 3);
    seen.Status = Text(Child<QLabel>(RunningForm, "StatusBarText")->text());
    if (QListWidgetItem* item = Child<QListWidget>(RunningForm, "CheckListBoxFunction")->currentItem())
        seen.Highlighted = Text(item->text());
    return seen;
}

// The sort mark's triangle is wider at its top row than at its bottom row.
bool PointsDown(const QIcon& mark)
{
    // The alpha values are added up because the area around the triangle is transparent. If the
    // top row had 13 opaque pixels and the bottom row one, the sums would be 13 * 255 = 3315 and
    // 255, and the mark would point down.
    const QImage image = mark.pixmap(QSize(13, 7)).toImage();
    int top = 0;
    int bottom = 0;
    for (int x = 0; x < image.width(); ++x) {
        top += image.pixelColor(x, 0).alpha();
        bottom += image.pixelColor(x, image.height() - 1).alpha();
    }
    // An icon without an image gives two sums of 0 and so reads as not pointing down. Tests for
    // the ascending mark should therefore also check that the icon is there.
    return top > bottom;
}

// Drives one window per test, reopened within a test where a clean set of runs is needed. The
// scripted globals, the functions' verdicts and BreakOnFailure outlive a window, so OpenWindow and
// TearDown reset them.
class MainFormTest : public testing::Test {
protected:
    void SetUp() override { OpenWindow(); }

    // A fresh window and manager over unvalidated functions, nothing scripted.
    void OpenWindow()
    {
        Scores.clear();
        BenchmarkCalls.clear();
        ValidatorCalls.clear();
        Failing.clear();
        Seen.clear();
        OfferDebug = false;
        FailureMessage = kFailureMessage;
        ErrorMessages.clear();
        // The functions belong to the registered challenges, not to the window, so their verdicts
        // would survive into the next test and change the cells and the order of the rows.
        for (TZentakChallenge* c : GetChallenges())
            for (int32_t i = 0; i < c->FunctionCount(); ++i)
                c->GetFunctions(i)->ValidationStatus = vsNotValidated;
        // A save dialog that a test did not ask for counts as a failure, and the answer false
        // cancels it. Tests that save install their own callback after this.
        SetSaveDialog([](TSaveDialogRequest&) -> bool {
            ADD_FAILURE() << "unexpected save dialog";
            return false;
        });
        // On a second call in one test the new window is built before the assignment destroys the
        // old one. Pointers to the old window's widgets are dead after this line, hence the fresh
        // lookups below.
        Form = std::make_unique<TMainForm>();
        Form->resize(800, 550 + Form->menuBar()->sizeHint().height());
        Form->show();
        Tabs = Child<QTabBar>(Form.get(), "TabControlTabs");
        List = Child<QListWidget>(Form.get(), "CheckListBoxFunction");
        Results = Child<QTreeWidget>(Form.get(), "ListViewResults");
        Spread = Child<QLineEdit>(Form.get(), "EditSpread");
    }

    // The snapshots are switched off and the report windows closed while the main window still
    // exists. BreakOnFailure is a global that the check box sets, so a test that ticked the box
    // would otherwise leave it on for the next one.
    void TearDown() override
    {
        RunningForm = nullptr;
        // The loop runs over a copy of the list, so closing a window does not disturb it.
        for (TReportForm* f : ReportWindows())
            f->close();
        DeletePostedWindows();
        Form.reset();
        SetSaveDialog(nullptr);
        BreakOnFailure = false;
        EXPECT_TRUE(ErrorMessages.empty()) << ErrorMessages.front();
    }

    // Looks the widget up as QAbstractButton, the common base, so the same helper serves push
    // buttons, tool buttons and check boxes.
    void Click(const char* name) { Child<QAbstractButton>(Form.get(), name)->click(); }
    // Triggering a disabled action has no effect in Qt, which the test of the column popup uses
    // for its "Name" item.
    void Trigger(const char* name) { Child<QAction>(Form.get(), name)->trigger(); }

    std::vector<std::string> ListTexts() const
    {
        std::vector<std::string> texts;
        for (int i = 0; i < List->count(); ++i)
            texts.push_back(Text(List->item(i)->text()));
        return texts;
    }

    std::vector<std::string> CheckedTexts() const
    {
        std::vector<std::string> texts;
        for (int i = 0; i < List->count(); ++i)
            if (List->item(i)->checkState() == Qt::Checked)
                texts.push_back(Text(List->item(i)->text()));
        return texts;
    }

    // Lists the columns that stand in the widget now, from left to right; a hidden result column
    // has been removed and does not appear.
    std::vector<std::string> Headers() const
    {
        std::vector<std::string> captions;
        for (int i = 0; i < Results->columnCount(); ++i)
            captions.push_back(Text(Results->headerItem()->text(i)));
        return captions;
    }

    std::vector<std::string> Column(int column) const { return ColumnOf(Results, column); }

    // Empty lines inside the log are kept, as they separate the entries, but a final line break
    // does not add an empty line at the end. So back() is the last line that carries an entry.
    std::vector<std::string> LogLines() const
    {
        std::vector<std::string> lines;
        std::istringstream in(Text(Child<QPlainTextEdit>(Form.get(), "MemoLog")->toPlainText()));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    QColor SpreadBackground() const { return Spread->palette().color(QPalette::Base); }

    // Selecting as the user does, so the window refreshes itself.
    void UserSelectsTab(int index) { Tabs->setCurrentIndex(index); }

    // Owns the window, and through it the widgets below. The four pointers hold from one
    // OpenWindow to the next and must not be deleted.
    std::unique_ptr<TMainForm> Form;
    QTabBar* Tabs = nullptr;
    QListWidget* List = nullptr;
    QTreeWidget* Results = nullptr;
    QLineEdit* Spread = nullptr;
};

using Strings = std::vector<std::string>;

// ---- Creation, tabs, function list ----

TEST_F(MainFormTest, TabsCaptionAndLogFollowTheRegisteredChallenges)
{
    ASSERT_EQ(Tabs->count(), 3);
    EXPECT_EQ(Text(Tabs->tabText(0)), "ValLong (v 0.7.2)");
    EXPECT_EQ(Text(Tabs->tabText(1)), "ValInt64 (v 0.7.2)");
    EXPECT_EQ(Text(Tabs->tabText(2)), "ValExt (v 0.7.2)");
    EXPECT_EQ(Tabs->currentIndex(), 0);
    EXPECT_EQ(Text(Form->windowTitle()), "ValLong B&V for Zentak version 0.7.2");
    EXPECT_EQ(Headers(), (Strings{"Name", "Alignment"}));

    // Nothing but the tab index changes here; the caption and the function list have to follow
    // from the tab bar's own signal.
    UserSelectsTab(1);
    EXPECT_EQ(Text(Form->windowTitle()), "ValInt64 B&V for Zentak version 0.7.2");
    EXPECT_EQ(ListTexts(), (Strings{"Delta", "Epsilon"}));

    auto* memo = Child<QPlainTextEdit>(Form.get(), "MemoLog");
    EXPECT_EQ(memo->palette().color(QPalette::Base), QApplication::palette().color(QPalette::ToolTipBase));
    EXPECT_TRUE(memo->isReadOnly());
    const Strings log = LogLines();
    // Fixes the length of a new window's log before the indexing below. The messages of later runs
    // come after these five lines.
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[0], "Compiler Used: " + GetCompilerName());
    EXPECT_EQ(log[1], "Compile Flags: " + GetCompileFlags());
    EXPECT_EQ(log[2], "CPU type: " + GetCPUDescription());
    EXPECT_EQ(log[3], "Windows Version: " + GetWindowsVersion());
    EXPECT_EQ(log[4], "Program Version: " + GetProgramVersion());
}

TEST_F(MainFormTest, FunctionListIsSortedShowsDescriptionsAndMarksNothing)
{
    EXPECT_EQ(ListTexts(), (Strings{"Argon", "Boron - fast", "Cobalt"}));
    EXPECT_TRUE(CheckedTexts().empty());
    // Rows show the name alone, in registration order before any run.
    EXPECT_EQ(Column(0), (Strings{"Cobalt", "Argon", "Boron"}));
    // The last hexadecimal digit of the addresses, in the order of the rows: Cobalt 0x1003 gives
    // 3, Argon 0x2001 gives 1 and Boron 0x300A gives A.
    EXPECT_EQ(Column(1), (Strings{"3", "1", "A"}));
    EXPECT_TRUE(Spread->text().isEmpty());
    EXPECT_EQ(SpreadBackground(), QColor(255, 255, 255));
}

TEST_F(MainFormTest, SelectionByAllAuthorAndCategory)
{
    auto* authors = Child<QComboBox>(Form.get(), "ComboBoxAuthor");
    auto* categories = Child<QComboBox>(Form.get(), "ComboBoxCategory");
    // The box offers the authors that occur in this challenge, not the whole table: ValLong has
    // functions of authors 1 and 2.
    ASSERT_EQ(authors->count(), 2);
    EXPECT_EQ(Text(authors->itemText(0)), AuthorNames[1]);
    EXPECT_EQ(Text(authors->itemText(1)), AuthorNames[2]);
    ASSERT_EQ(categories->count(), 2);
    EXPECT_EQ(Text(categories->itemText(0)), CategoryNames[0]);
    EXPECT_EQ(Text(categories->itemText(1)), CategoryNames[1]);

    // Each step starts from the marks the previous one left, so the order of the rows matters.
    // Author 1 marks Argon and Cobalt; deselecting category 1 removes Cobalt; author 2 adds Boron;
    // category 1 brings Cobalt back; deselecting author 1 leaves Boron alone.
    const struct {
        const char* Button;
        int AuthorEntry;
        int CategoryEntry;
        Strings Checked;
    } steps[] = {
        {"ButtonAuthorSelect", 0, 0, {"Argon", "Cobalt"}},
        {"ButtonCategoryDeselect", 0, 1, {"Argon"}},
        {"ButtonAuthorSelect", 1, 1, {"Argon", "Boron - fast"}},
        {"ButtonCategorySelect", 1, 1, {"Argon", "Boron - fast", "Cobalt"}},
        {"ButtonAuthorDeselect", 0, 1, {"Boron - fast"}},
        {"ButtonAllSelect", 0, 0, {"Argon", "Boron - fast", "Cobalt"}},
        {"ButtonCategoryDeselect", 0, 0, {"Boron - fast", "Cobalt"}},
        {"ButtonAllDeselect", 0, 0, {}},
    };
    for (const auto& step : steps) {
        authors->setCurrentIndex(step.AuthorEntry);
        categories->setCurrentIndex(step.CategoryEntry);
        Click(step.Button);
        EXPECT_EQ(CheckedTexts(), step.Checked) << step.Button << " " << step.AuthorEntry << step.CategoryEntry;
    }

    // One author only: the list offers just that one, and it selects every entry.
    UserSelectsTab(1);
    ASSERT_EQ(authors->count(), 1);
    EXPECT_EQ(Text(authors->itemText(0)), AuthorNames[4]);
    // No entry is chosen before this click, so it also shows that the single author is already
    // current after the change of tab.
    Click("ButtonAuthorSelect");
    EXPECT_EQ(CheckedTexts(), (Strings{"Delta", "Epsilon"}));
    // Check marks are not kept across tabs.
    UserSelectsTab(0);
    EXPECT_TRUE(CheckedTexts().empty());
}

// ---- Validation ----

TEST_F(MainFormTest, ValidateSelectedWithNothingCheckedStillResetsTheColumns)
{
    Click("ButtonValidateSel");
    EXPECT_TRUE(ValidatorCalls.empty());
    // A new window shows the first two columns alone; the request adds the validation and
    // benchmark columns even though no function ran.
    EXPECT_EQ(Headers(), (Strings{"Name", "Alignment", "Validation", "Result", "SubBench 1", "SubBench 2"}));
    EXPECT_EQ(Results->topLevelItemCount(), 3);
}

TEST_F(MainFormTest, ValidationRunsInListOrderAndShowsStatusAndLog)
{
    Failing[kBoron] = true;
    // The entries are checked from the bottom up, so the order of the calls below can come from
    // the list and not from the order of checking.
    List->item(2)->setCheckState(Qt::Checked);  // Cobalt
    List->item(1)->setCheckState(Qt::Checked);  // Boron
    Click("ButtonValidateSel");
    EXPECT_EQ(ValidatorCalls, (std::vector<uintptr_t>{kBoron, kCobalt}));
    // Validated rows come first, then the rest, each in registration order.
    EXPECT_EQ(Column(0), (Strings{"Cobalt", "Boron", "Argon"}));
    EXPECT_EQ(Column(2), (Strings{"Passed", "Failed", ""}));
    EXPECT_EQ(List->currentItem(), nullptr);

    const Strings log = LogLines();
    const Strings tail(log.end() - 7, log.end());
    // An entry opens with an empty line and the function's name, then come the messages and the
    // verdict. Boron takes four lines and Cobalt three, which makes the seven taken here.
    EXPECT_EQ(tail,
              (Strings{"", "Validating function Boron", "Val('1') returned 2", "Validation 1 failed :(", "",
                       "Validating function Cobalt", "Validation passed"}));

    Click("ButtonValidateAll");
    // Two calls from the first request and three from this one. With all three validated the rows
    // are back in registration order, Cobalt, Argon, Boron, so "Failed" moves to the end.
    EXPECT_EQ(ValidatorCalls.size(), 5u);
    EXPECT_EQ(Column(2), (Strings{"Passed", "Passed", "Failed"}));
}

// A failing text with a line break and bytes of no letter stays one line of the log, its bytes
// written as \xNN; the log shows its newest line also after the user scrolled up.
TEST_F(MainFormTest, TheLogShowsEachMessageAsOneReadableLineAndFollowsIt)
{
    Failing[kBoron] = true;
    // The carriage return comes out as \x0D and the digit 1 after it stays a digit, which gives
    // \x0D1 in the log. The quotes and other printable characters are left as they are.
    FailureMessage = "Val('\r1\x01\xE9') returned Code 2";
    auto* memo = Child<QPlainTextEdit>(Form.get(), "MemoLog");
    memo->verticalScrollBar()->setValue(0);
    List->item(1)->setCheckState(Qt::Checked);  // Boron
    Click("ButtonValidateSel");
    const Strings log = LogLines();
    const Strings tail(log.end() - 4, log.end());
    EXPECT_EQ(tail,
              (Strings{"", "Validating function Boron", "Val('\\x0D1\\x01\\xE9') returned Code 2",
                       "Validation 1 failed :("}));
    // Without something to scroll, the next check would compare 0 with 0 and prove nothing.
    EXPECT_GT(memo->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(memo->verticalScrollBar()->value(), memo->verticalScrollBar()->maximum());
}

// A "selected" action with nothing checked says so instead of seeming to do nothing.
TEST_F(MainFormTest, SelectedActionsWithNothingCheckedSaySoInTheLog)
{
    for (const char* action : {"validate", "benchmark"}) {
        Click(action == std::string("validate") ? "ButtonValidateSel" : "ButtonBenchmarkSel");
        EXPECT_EQ(LogLines().back(),
                  "No function selected: check the functions to " + std::string(action) + " in the list first");
    }
    EXPECT_TRUE(ValidatorCalls.empty());
    EXPECT_TRUE(BenchmarkCalls.empty());
    // The two notices stay in the log, so the search below has to start after them. The ASSERT
    // makes sure that there are new lines to search.
    const size_t before = LogLines().size();
    List->item(0)->setCheckState(Qt::Checked);
    Click("ButtonValidateSel");
    const Strings log = LogLines();
    ASSERT_GT(log.size(), before);
    for (size_t i = before; i < log.size(); ++i)
        EXPECT_EQ(log[i].find("No function selected"), std::string::npos) << log[i];
}

// The debug offer's box: its text and buttons; No to All ends the offers for the rest of the
// request, and the check box is copied into the flag again when the request ends.
TEST_F(MainFormTest, DebugOfferBoxNoToAllLastsForTheRequest)
{
    // All three functions fail, so without the answer "No to All" there would be three boxes
    // instead of one.
    Failing[kArgon] = Failing[kBoron] = Failing[kCobalt] = true;
    OfferDebug = true;
    Click("BreakOnFailCheckBox");
    ASSERT_TRUE(BreakOnFailure);

    std::vector<std::string> boxTexts;
    bool buttonsAsSpecified = false;
    // The click on "Validate all" returns after the request is over, so the box has to be answered
    // from inside its own message loop. The timer fires there and looks for a modal box; while
    // none is open it does nothing.
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        boxTexts.push_back(Text(box->text()));
        buttonsAsSpecified = box->standardButtons() == (QMessageBox::Yes | QMessageBox::No | QMessageBox::NoToAll) &&
            box->icon() == QMessageBox::Critical;
        box->button(QMessageBox::NoToAll)->click();
    });
    answer.start();
    Click("ButtonValidateAll");
    answer.stop();

    EXPECT_EQ(boxTexts, (Strings{"Val('1') returned 2\r\n\r\nDebug this Function Call?"}));
    EXPECT_TRUE(buttonsAsSpecified);
    // "No to All" ends the questions, not the validation: the other two functions are still
    // called. The flag is set again afterwards because the box on the window is still ticked.
    EXPECT_EQ(ValidatorCalls.size(), 3u);
    EXPECT_TRUE(BreakOnFailure);
}

TEST_F(MainFormTest, ValidatingEveryChallengeReturnsToTheRememberedTab)
{
    // Starting from the middle tab makes the return visible, since the request begins with the
    // first challenge and ends with the last.
    UserSelectsTab(1);
    Trigger("MenuItemValidate");
    // The challenges run in the order of their tabs and their functions in the sorted order of the
    // list, so ValLong gives Argon, Boron, Cobalt although Cobalt was registered first.
    EXPECT_EQ(ValidatorCalls, (std::vector<uintptr_t>{kArgon, kBoron, kCobalt, kDelta, kEpsilon, kFluor}));
    EXPECT_EQ(Tabs->currentIndex(), 1);
    EXPECT_EQ(ListTexts(), (Strings{"Delta", "Epsilon"}));
    EXPECT_EQ(Text(Form->windowTitle()), "ValInt64 B&V for Zentak version 0.7.2");
    EXPECT_EQ(Column(2), (Strings{"Passed", "Passed"}));
}

// ---- Benchmarks ----

TEST_F(MainFormTest, BenchmarkAllRunsInListOrderAndBuildsRowsOnceAfterTheRun)
{
    // Has to be set before the click, because the snapshots are taken inside the benchmark while
    // the click is still being handled.
    RunningForm = Form.get();
    Scores[kArgon] = {1000};
    Scores[kBoron] = {900};
    Scores[kCobalt] = {950};
    Click("ButtonBenchmarkAll");
    EXPECT_EQ(BenchmarkCalls, (std::vector<uintptr_t>{kArgon, kBoron, kCobalt}));
    ASSERT_EQ(Seen.size(), 3u);
    const char* const names[] = {"Argon", "Boron", "Cobalt"};
    // The list entry carries the description while the status line uses the bare name, so Boron
    // differs between the two arrays.
    const char* const entries[] = {"Argon", "Boron - fast", "Cobalt"};
    for (size_t i = 0; i < Seen.size(); ++i) {
        // Rows were rebuilt when the columns were reset and not touched during the run, also
        // after the earlier functions had their results.
        EXPECT_EQ(Seen[i].Names, (Strings{"Cobalt", "Argon", "Boron"})) << i;
        EXPECT_EQ(Seen[i].Results, (Strings{"", "", ""})) << i;
        EXPECT_EQ(Seen[i].Highlighted, entries[i]);
        EXPECT_EQ(Seen[i].Status, std::string("Running benchmark 1 (of 2) on function ") + names[i]);
    }
    // Once the run is over: no entry highlighted, and the rows rebuilt with every result.
    EXPECT_EQ(List->currentItem(), nullptr);
    EXPECT_EQ(Child<QProgressBar>(Form.get(), "ProgressBar")->value(), 0);
    EXPECT_EQ(Headers(), (Strings{"Name", "Alignment", "Validation", "Result", "SubBench 1", "SubBench 2"}));
    // The rows now stand in the order of the runs. They are not ordered by value, as 1000, 900,
    // 950 shows; that takes a click on a header.
    EXPECT_EQ(Column(0), (Strings{"Argon", "Boron", "Cobalt"}));
    EXPECT_EQ(Column(3), (Strings{"1000", "900", "950"}));
    EXPECT_EQ(Column(4), (Strings{"1000", "900", "950"}));
    EXPECT_EQ(Column(5), (Strings{"0", "0", "0"}));
    // One run each: no spread.
    EXPECT_TRUE(Spread->text().isEmpty());
    EXPECT_EQ(SpreadBackground(), QColor(255, 255, 255));
}

// A benchmark action on a busy machine ends with the console's warning line in the log; on a
// quiet one nothing is added.
TEST_F(MainFormTest, ABenchmarkOnABusyMachineEndsWithTheWarningInTheLog)
{
    {
        // The scope has ended by the time of the click. The window must therefore have taken up
        // the scripted noise when it was created, which is why OpenWindow is called inside the
        // braces.
        const TScriptedNoiseScope busy(15, 13.1);
        OpenWindow();
    }
    Click("ButtonBenchmarkAll");
    ASSERT_FALSE(LogLines().empty());
    EXPECT_EQ(LogLines().back(),
              "Warning: other programs kept 13.1 of 15 processors busy during the benchmarks; "
              "times may be slow and uneven.");
    {
        // With 0.2 of 15 processors busy the machine counts as quiet. The new window also starts
        // with a new log, so the warning above cannot be found again.
        const TScriptedNoiseScope quiet(15, 0.2);
        OpenWindow();
    }
    Click("ButtonBenchmarkAll");
    for (const std::string& line : LogLines())
        EXPECT_EQ(line.find("Warning"), std::string::npos) << line;
}

TEST_F(MainFormTest, BenchmarkSelectedRunsTheCheckedEntriesOnly)
{
    List->item(2)->setCheckState(Qt::Checked);
    Click("ButtonBenchmarkSel");
    EXPECT_EQ(BenchmarkCalls, (std::vector<uintptr_t>{kCobalt}));
    // The function with a result comes first and the two without follow in registration order. Its
    // score is 100 because nothing was scripted for it.
    EXPECT_EQ(Column(0), (Strings{"Cobalt", "Argon", "Boron"}));
    EXPECT_EQ(Column(3), (Strings{"100", "", ""}));
}

TEST_F(MainFormTest, BenchmarkTenTimesAlternatesTheOrderAndShowsEverySpread)
{
    // The ten scores average 100 and the furthest of them, 102 and 98, lie 2 away, which is shown
    // as 2.0%. The other two functions return 100 ten times and so have no spread.
    Scores[kArgon] = {100, 102, 100, 100, 100, 100, 100, 100, 100, 98};
    Click("ButtonBenchmarkSpread");
    // The ten runs are five pairs, one through the list and one back, which gives 5 * 6 = 30
    // calls. At the turn Cobalt runs twice in succession, and between pairs Argon does.
    std::vector<uintptr_t> expected;
    for (int pass = 0; pass < 5; ++pass)
        expected.insert(expected.end(), {kArgon, kBoron, kCobalt, kCobalt, kBoron, kArgon});
    EXPECT_EQ(BenchmarkCalls, expected);
    // This request has its own layout: "Spread" appears and "Validation" is gone, so column 3 read
    // below is the spread and not the result.
    EXPECT_EQ(Headers(), (Strings{"Name", "Alignment", "Result", "Spread", "SubBench 1", "SubBench 2"}));
    ASSERT_EQ(Results->topLevelItemCount(), 30);
    for (int i = 0; i < 30; ++i) {
        const std::string name = Text(Results->topLevelItem(i)->text(0));
        EXPECT_EQ(Text(Results->topLevelItem(i)->text(3)), name == "Argon" ? "2.0%" : "0.0%") << i;
    }
    // The field shows the largest spread of the functions, here Argon's, and turns red because it
    // lies above 1%.
    EXPECT_EQ(Text(Spread->text()), "2.0%");
    EXPECT_EQ(SpreadBackground(), QColor(255, 0, 0));
}

TEST_F(MainFormTest, TwoRunsGiveASpreadColouredByTheLimit)
{
    // The limit itself still counts as good: 99 and 101 lie 1 away from their mean of 100, giving
    // 1.0% and green, while 98.9 and 101.1 give 1.1% and red.
    const struct {
        double First, Second;
        const char* Shown;
        QColor Background;
    } cases[] = {
        {99, 101, "1.0%", QColor(0, 128, 0)},  // exactly 0.01
        {98.9, 101.1, "1.1%", QColor(255, 0, 0)},  // above it
        {100, 100, "0.0%", QColor(0, 128, 0)},
    };
    for (const auto& c : cases) {
        // Starts each case without runs; otherwise the runs of the previous case would count
        // towards the spread and the six rows expected below.
        OpenWindow();
        Scores[kBoron] = {c.First, c.Second};
        Click("ButtonBenchmarkAll");
        Click("ButtonBenchmarkAll");
        EXPECT_EQ(Results->topLevelItemCount(), 6);
        EXPECT_EQ(Column(0), (Strings{"Argon", "Boron", "Cobalt", "Argon", "Boron", "Cobalt"}));
        EXPECT_EQ(Text(Spread->text()), c.Shown) << c.First;
        EXPECT_EQ(SpreadBackground(), c.Background) << c.First;
    }
}

// ---- Sorting and columns ----

TEST_F(MainFormTest, HeaderClicksSortNumericallyThenByName)
{
    Scores[kArgon] = {1000};
    Scores[kBoron] = {900};
    Scores[kCobalt] = {1000};
    Click("ButtonBenchmarkAll");
    QHeaderView* header = Results->header();
    const int result = 3;
    // After a run the rows sort by "Result", ascending.
    EXPECT_FALSE(Results->headerItem()->icon(result).isNull());
    EXPECT_FALSE(PointsDown(Results->headerItem()->icon(result)));
    EXPECT_TRUE(Results->headerItem()->icon(0).isNull());

    // The clicks build on one another: a click on the current sort column turns the order round,
    // and a click on another column starts ascending. The direction applies to ties as well, so
    // with Argon and Cobalt both at 1000 the descending order puts Cobalt first.
    const struct {
        int Column;
        bool Descending;
        Strings Names;
    } clicks[] = {
        // "Result" is already the sort column, so the first click sorts descending; ties by name.
        {result, true, {"Cobalt", "Argon", "Boron"}}, {result, false, {"Boron", "Argon", "Cobalt"}},
        {0, false, {"Argon", "Boron", "Cobalt"}},     {0, true, {"Cobalt", "Boron", "Argon"}},
        {2, false, {"Argon", "Boron", "Cobalt"}},  // all validation cells empty: by name
    };
    for (const auto& c : clicks) {
        // Sends the header's own signal instead of a mouse click, so the test does not depend on
        // where the sections lie.
        emit header->sectionClicked(c.Column);
        EXPECT_EQ(Column(0), c.Names) << c.Column << c.Descending;
        for (int i = 0; i < Results->columnCount(); ++i) {
            const QIcon icon = Results->headerItem()->icon(i);
            EXPECT_EQ(icon.isNull(), i != c.Column) << i;
        }
        EXPECT_EQ(PointsDown(Results->headerItem()->icon(c.Column)), c.Descending) << c.Column;
    }
    // Read after the last click, in the order Argon, Boron, Cobalt. The earlier clicks put 900
    // below 1000, which a comparison as texts would have reversed.
    EXPECT_EQ(Column(3), (Strings{"1000", "900", "1000"}));
}

// A caption wider than its column (the columns keep their widths) is drawn cut at its end with
// an ellipsis, not clipped into another word; a caption that fits, beside its sort mark too, is
// drawn whole. Every caption shows whole in its tooltip.
TEST_F(MainFormTest, HeaderCaptionsThatDoNotFitAreElidedAndWholeInTheirTooltips)
{
    Click("ButtonBenchmarkAll");
    QHeaderView* header = Results->header();
    ASSERT_EQ(Headers(), (Strings{"Name", "Alignment", "Validation", "Result", "SubBench 1", "SubBench 2"}));
    for (int i = 0; i < Results->columnCount(); ++i)
        EXPECT_EQ(Results->headerItem()->toolTip(i), Results->headerItem()->text(i)) << i;
    const int alignment = 1;
    const int result = 3;
    // The test depends on this: if the column were wide enough for its caption, both pictures
    // would be equal and the check for a cut would have nothing to find.
    ASSERT_LT(header->sectionSize(alignment), header->fontMetrics().horizontalAdvance("Alignment"));
    ASSERT_FALSE(Results->headerItem()->icon(result).isNull());

    // The same header drawn with elision and without it differs only where a caption is cut.
    EXPECT_EQ(header->textElideMode(), Qt::ElideRight);
    const QImage elided = header->grab().toImage();
    header->setTextElideMode(Qt::ElideNone);
    const QImage clipped = header->grab().toImage();
    header->setTextElideMode(Qt::ElideRight);
    // Cuts the strip of one column out of a picture of the whole header, at the position and width
    // that the section has now.
    auto section = [header](const QImage& image, int i) {
        return image.copy(header->sectionViewportPosition(i), 0, header->sectionSize(i), image.height());
    };
    EXPECT_NE(section(elided, alignment), section(clipped, alignment));
    for (int i : {0, result})
        EXPECT_EQ(section(elided, i), section(clipped, i)) << i;
}

TEST_F(MainFormTest, SortMarksAreThirteenBySevenAndPointTheWayOfTheOrder)
{
    QHeaderView* header = Results->header();
    // The first click makes "Alignment" the sort column and so sorts ascending, the second turns
    // it round. The icon is copied in between because the second click replaces it.
    emit header->sectionClicked(1);
    const QIcon ascending = Results->headerItem()->icon(1);
    emit header->sectionClicked(1);
    const QIcon descending = Results->headerItem()->icon(1);
    EXPECT_EQ(ascending.availableSizes(), QList<QSize>{QSize(13, 7)});
    EXPECT_EQ(descending.availableSizes(), QList<QSize>{QSize(13, 7)});
    EXPECT_FALSE(PointsDown(ascending));
    EXPECT_TRUE(PointsDown(descending));
}

// Rows of one rebuild all have the same cells, so a missing cell cannot be reached through the
// window; the comparison is checked on rows made as the window makes them.
TEST(ResultsListTest, CompareTreatsAMissingCellAsSmallest)
{
    // The rows belong to no tree widget, so the test owns and deletes them. The name goes into
    // column 0 and the listed cells follow, so a row made with {} has no column 1.
    const std::unique_ptr<QTreeWidgetItem> withCell(MakeResultRow("Zinc", {"5"}));
    const std::unique_ptr<QTreeWidgetItem> emptyCell(MakeResultRow("Zinc", {""}));
    const std::unique_ptr<QTreeWidgetItem> without(MakeResultRow("Argon", {}));
    const std::unique_ptr<QTreeWidgetItem> alsoWithout(MakeResultRow("Boron", {}));
    const struct {
        const QTreeWidgetItem* Left;
        const QTreeWidgetItem* Right;
        int32_t SortColumn;
        bool Descending;
        int Sign;
    } cases[] = {
        {without.get(), withCell.get(), 1, false, -1},
        {withCell.get(), without.get(), 1, false, 1},
        {without.get(), withCell.get(), 1, true, 1},
        // An empty cell is still a cell.
        {emptyCell.get(), without.get(), 1, false, 1},
        // Both lack it: by name.
        {alsoWithout.get(), without.get(), 1, false, 1},
        {without.get(), without.get(), 1, false, 0},
        // By name alone.
        {withCell.get(), without.get(), 0, false, 1},
        {withCell.get(), without.get(), 0, true, -1},
    };
    for (const auto& c : cases) {
        const int32_t r = CompareResultRows(*c.Left, *c.Right, c.SortColumn, c.Descending);
        // Reduces the result to -1, 0 or 1, since just its sign carries meaning: a result of 5
        // becomes 1 and one of -3 becomes -1.
        EXPECT_EQ((r > 0) - (r < 0), c.Sign)
            << Text(c.Left->text(0)) << " " << Text(c.Right->text(0)) << " " << c.SortColumn << c.Descending;
    }
}

TEST_F(MainFormTest, PopupHidesColumnsAndTheNameColumnStays)
{
    Click("ButtonBenchmarkAll");
    Click("ButtonBenchmarkAll");
    List->item(1)->setCheckState(Qt::Checked);  // Boron
    Click("ButtonValidateSel");
    ASSERT_EQ(Results->topLevelItemCount(), 6);

    emit Results->header()->customContextMenuRequested(QPoint(10, 5));
    auto* popup = Child<QMenu>(Form.get(), "PopupMenuResultColumns");
    EXPECT_TRUE(popup->isVisible());
    const QList<QAction*> items = popup->actions();
    ASSERT_EQ(items.size(), kResultColumnCount);
    // The position is the number of the result column. The last item stands for all sub-benchmarks
    // together, so the eight items do not match the headers one to one.
    const bool checked[] = {true, true, false, false, true, true, false, true};
    for (int i = 0; i < kResultColumnCount; ++i) {
        QAction* item = items[i];
        EXPECT_EQ(item->objectName().toStdString(), "PopupMenuResultColumnsItem" + std::to_string(i + 1));
        EXPECT_EQ(item->isChecked(), checked[i]) << i;
        EXPECT_EQ(item->isEnabled(), i != 0) << i;
    }
    popup->hide();

    // The steps add up. Hiding "Result" still leaves the sub-benchmarks, so there is a row per
    // run; hiding those as well leaves one row per function. Boron, the validated one, leads until
    // "Validation" goes too. Showing "Spread" at the end brings back a row per run.
    const struct {
        int Item;
        Strings Headers;
        Strings Names;
    } steps[] = {
        {0,
         {"Name", "Alignment", "Validation", "Result", "SubBench 1", "SubBench 2"},
         {"Argon", "Boron", "Cobalt", "Argon", "Boron", "Cobalt"}},  // disabled: nothing happens
        {5,
         {"Name", "Alignment", "Validation", "SubBench 1", "SubBench 2"},
         {"Argon", "Boron", "Cobalt", "Argon", "Boron", "Cobalt"}},
        {7, {"Name", "Alignment", "Validation"}, {"Boron", "Cobalt", "Argon"}},  // validated first
        {4, {"Name", "Alignment"}, {"Cobalt", "Argon", "Boron"}},  // registration order
        {2, {"Name", "Alignment", "Category"}, {"Cobalt", "Argon", "Boron"}},
        {6, {"Name", "Alignment", "Category", "Spread"}, {"Argon", "Boron", "Cobalt", "Argon", "Boron", "Cobalt"}},
    };
    for (const auto& step : steps) {
        items[step.Item]->trigger();
        EXPECT_EQ(Headers(), step.Headers) << step.Item;
        EXPECT_EQ(Column(0), step.Names) << step.Item;
    }
    // The categories of Argon, Boron and Cobalt, which are 0, 1 and 1, repeated for the second
    // run.
    EXPECT_EQ(Column(2),
              (Strings{CategoryNames[0], CategoryNames[1], CategoryNames[1], CategoryNames[0], CategoryNames[1],
                       CategoryNames[1]}));
}

TEST_F(MainFormTest, PopupItemLookupsAssertOutsideTheColumns)
{
    // The values just outside the valid range of 0 to 7, one on either side.
    for (int32_t index : {-1, 8}) {
        try {
            Form->GetPopupMenuResultColumnsItem(index);
            ADD_FAILURE() << "no assertion for " << index;
        } catch (const EAssertionFailed& e) {
            EXPECT_EQ(e.Message(),
                      "TMainForm.GetPopupMenuResultColumnsItem: column index " + std::to_string(index) +
                          " out of bounds");
        }
    }
    for (int32_t index = 0; index < kResultColumnCount; ++index)
        EXPECT_EQ(Form->GetPopupMenuResultColumnsItem(index),
                  Child<QAction>(Form.get(), ("PopupMenuResultColumnsItem" + std::to_string(index + 1)).c_str()));

    // An item whose tag is outside the columns: the click fails the assertion and the columns
    // stay as they were.
    QAction* item = Child<QAction>(Form.get(), "PopupMenuResultColumnsItem3");
    // Here the assertion fails inside the handler of the click, so it arrives through the error
    // reporter instead of as an exception in the test. The message names the other lookup, which
    // goes from item to index.
    for (int tag : {-1, 8}) {
        item->setData(tag);
        item->trigger();
        ASSERT_EQ(ErrorMessages.size(), 1u);
        EXPECT_EQ(ErrorMessages[0],
                  "TMainForm.GetPopupMenuResultColumnsItemIndex: column index " + std::to_string(tag) +
                      " out of bounds");
        ErrorMessages.clear();
        EXPECT_EQ(Headers(), (Strings{"Name", "Alignment"}));
    }
    // With its own tag the item shows its column again.
    item->setData(rcCategory);
    item->trigger();
    EXPECT_EQ(Headers(), (Strings{"Name", "Alignment", "Category"}));
}

TEST_F(MainFormTest, ColumnWidthsFollowTheWeights)
{
    Click("ButtonBenchmarkAll");  // Name 4, Alignment 1, Validation 2, Result 2, two SubBench 2 each
    const int unit = Results->columnWidth(1);
    ASSERT_GT(unit, 0);
    const int weights[] = {4, 1, 2, 2, 2, 2};
    int total = 0;
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(Results->columnWidth(i), unit * weights[i]) << i;
        total += Results->columnWidth(i);
    }
    EXPECT_LE(total, Results->viewport()->width());
    // The unit is the largest whole number that fits, since the weights add up to 13 and one more
    // pixel per unit would need 13 more. With 786 pixels available the unit is 60: 780 are used
    // and 793 would be too many. The scroll bar's width may be kept free.
    EXPECT_GT(total + 13, Results->viewport()->width() - Results->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
}

// ---- Reports ----

TEST_F(MainFormTest, ProposedFileNamesNameTheBenchmarkedChallenges)
{
    // The callback records what was proposed and then cancels, so the names can be checked without
    // writing a file.
    std::vector<TSaveDialogRequest> asked;
    SetSaveDialog([&](TSaveDialogRequest& request) {
        asked.push_back(request);
        return false;
    });
    Trigger("MenuItemReportFileCSV");
    Trigger("MenuItemReportFileTabSeparated");
    Click("ButtonBenchmarkAll");  // ValLong
    UserSelectsTab(2);
    Click("ButtonBenchmarkAll");  // ValExt
    Click("SpeedButton1");
    Click("SpeedButton2");
    ASSERT_EQ(asked.size(), 4u);
    // Before a run the name has no challenge in it. Afterwards ValExt stands before ValLong
    // although it was registered and benchmarked later.
    const char* const names[] = {"BenchReport.csv", "BenchReport.txt", "ValExt_ValLong_BenchReport.csv",
                                 "ValExt_ValLong_BenchReport.txt"};
    const char* const extensions[] = {".csv", ".txt", ".csv", ".txt"};
    for (size_t i = 0; i < asked.size(); ++i) {
        EXPECT_EQ(asked[i].FileName, names[i]);
        EXPECT_EQ(asked[i].DefaultExt, extensions[i]);
        EXPECT_EQ(asked[i].Title, "Save report");
        EXPECT_EQ(asked[i].Filter, "Text and CSV files (*.txt; *.csv)|*.txt; *.csv|All files (*.*)|*.*");
    }
}

// A file that is missing or cannot be opened reads as an empty text, so the searches for report
// text then fail instead of throwing.
std::string ReadFile(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(MainFormTest, SavedReportsAreSeparatedValuesOfEveryChallenge)
{
    const TTempFolder scratch("MainFormTest");
    const std::string& folder = scratch.Path();
    UserSelectsTab(2);
    Click("ButtonBenchmarkAll");
    UserSelectsTab(0);
    Click("ButtonBenchmarkAll");
    // The separator comes from the format settings, so the expected header is built from it and
    // not written out with a fixed character.
    const std::string separator(1, FormatSettings().ListSeparator);
    const struct {
        const char* Button;
        const char* File;
        std::string Expected;
    } cases[] = {
        {"SpeedButton1", "/r.csv", "\"Name\"" + separator + "\"Align\"" + separator + "\"Spread\""},
        {"SpeedButton2", "/r.txt", "Name\tAlign\tSpread"},
    };
    for (const auto& c : cases) {
        // The callback refers to the loop variable, which is fine because the click below uses it
        // within the same pass.
        SetSaveDialog([&](TSaveDialogRequest& request) {
            request.FileName = folder + c.File;
            return true;
        });
        Click(c.Button);
        const std::string text = ReadFile(folder + c.File);
        EXPECT_NE(text.find("Benchmark report"), std::string::npos) << c.File;
        EXPECT_NE(text.find(c.Expected), std::string::npos) << text;
        EXPECT_NE(text.find("Argon"), std::string::npos);
        // Every challenge with results has its section.
        EXPECT_NE(text.find("ValExt challenge"), std::string::npos);
        EXPECT_NE(text.find("ValLong challenge"), std::string::npos);
        // Removes the file after its checks, so the folder is empty again when the failing save is
        // tried.
        std::remove((folder + c.File).c_str());
    }

    // A file that cannot be written: the error is shown and the window keeps its results.
    SetSaveDialog([&](TSaveDialogRequest& request) {
        request.FileName = folder + "/missing/folder/r.csv";
        return true;
    });
    Click("SpeedButton1");
    ASSERT_EQ(ErrorMessages.size(), 1u);
    EXPECT_NE(ErrorMessages[0].find("r.csv"), std::string::npos) << ErrorMessages[0];
    ErrorMessages.clear();
    // The failed save did not touch the runs: the three rows and their results are still in the
    // window.
    EXPECT_EQ(Results->topLevelItemCount(), 3);
    EXPECT_EQ(Column(3), (Strings{"100", "100", "100"}));
}

TEST_F(MainFormTest, ReportWindowsAndClipboardCarryThePlainBenchmarkReport)
{
    // ValInt64 is given results first, so that its absence from the report of the current
    // challenge means it was left out and not that it had nothing to show.
    UserSelectsTab(1);
    Click("ButtonBenchmarkAll");
    UserSelectsTab(0);
    Scores[kArgon] = {1234};
    Click("ButtonBenchmarkAll");
    Click("ButtonReportShow");
    std::vector<TReportForm*> windows = ReportWindows();
    ASSERT_EQ(windows.size(), 1u);
    const std::string shown = windows[0]->ReportText();
    // Without a parent the report is a window of its own and is not deleted together with the main
    // window, which is why TearDown closes it.
    EXPECT_EQ(windows[0]->parent(), nullptr);
    EXPECT_NE(shown.find("Benchmark report"), std::string::npos);
    EXPECT_NE(shown.find("1234"), std::string::npos);
    EXPECT_EQ(shown.find("ValInt64"), std::string::npos);  // the current challenge alone

    Click("ButtonReportCopy");
    const std::string copied = Text(QGuiApplication::clipboard()->text());
    EXPECT_NE(copied.find("1234"), std::string::npos);
    EXPECT_NE(copied.find("\r\n"), std::string::npos);
    EXPECT_EQ(copied.find("ValInt64"), std::string::npos);

    // The menu item covers all challenges with results, unlike the button above, so ValInt64 now
    // appears beside the score of ValLong.
    Trigger("MenuItemReportClipboard");
    const std::string all = Text(QGuiApplication::clipboard()->text());
    EXPECT_NE(all.find("ValInt64"), std::string::npos);
    EXPECT_NE(all.find("1234"), std::string::npos);

    Trigger("MenuItemReport");
    windows = ReportWindows();
    ASSERT_EQ(windows.size(), 2u);
    // A QPointer becomes null when its object is deleted, which lets the test ask about a window
    // after closing it. Either of the two may come first in the list; the checks hold both ways.
    QPointer<TReportForm> first = windows[0];
    QPointer<TReportForm> second = windows[1];
    first->close();
    DeletePostedWindows();
    EXPECT_TRUE(first.isNull());
    ASSERT_FALSE(second.isNull());
    EXPECT_TRUE(second->isVisible());
}

TEST_F(MainFormTest, MenuCarriesItsShortcuts)
{
    // An empty key sequence means that the item has no shortcut, and this is checked as well.
    // "&Validate all" and "&Benchmark all" occur twice, so the items are told apart by object
    // name.
    const struct {
        const char* Name;
        const char* Caption;
        QKeySequence Shortcut;
    } items[] = {
        {"MenuItemExit", "&Exit", {}},
        {"MenuItemSubValidate", "&Validate all", {}},
        {"MenuItemSubBenchmark", "&Benchmark all", {}},
        {"MenuItemValidate", "&Validate all", QKeySequence("Ctrl+V")},
        {"MenuItemBenchmark", "&Benchmark all", QKeySequence("Ctrl+B")},
        {"MenuItemReport", "&Report", QKeySequence("Ctrl+R")},
        {"MenuItemReportClipboard", "Report to &Clipboard", QKeySequence("Ctrl+L")},
        {"MenuItemReportFile", "Report to &File", {}},
        {"MenuItemReportFileCSV", "&CSV", QKeySequence("Ctrl+S")},
        {"MenuItemReportFileTabSeparated", "&Tab separated", {}},
    };
    for (const auto& item : items) {
        auto* action = Form->findChild<QAction*>(item.Name);
        ASSERT_NE(action, nullptr) << item.Name;
        EXPECT_EQ(action->text().toStdString(), item.Caption);
        EXPECT_EQ(action->shortcut(), item.Shortcut) << item.Name;
    }
    // The sub-challenge items act like the buttons.
    Form->findChild<QAction*>("MenuItemSubBenchmark")->trigger();
    // Three calls are the functions of the current challenge alone; an item that covered all
    // challenges would have made six.
    EXPECT_EQ(BenchmarkCalls.size(), 3u);
    Form->findChild<QAction*>("MenuItemSubValidate")->trigger();
    EXPECT_EQ(ValidatorCalls.size(), 3u);
    const struct {
        const char* Name;
        const char* Hint;
    } hints[] = {{"SpeedButton2", "Save (tab-separated)"}, {"SpeedButton1", "Export (CSV)"}, {"SpeedButton3", "Exit"}};
    for (const auto& h : hints) {
        auto* button = Child<QToolButton>(Form.get(), h.Name);
        EXPECT_EQ(button->toolTip().toStdString(), h.Hint);
        EXPECT_FALSE(button->icon().isNull());
    }
}

TEST_F(MainFormTest, GeometryFollowsTheScreen)
{
    // The window keeps the screen's proportions and is centred, with fractions dropped. For 1920 x
    // 1080 a width of 1000 gives a height of 1000 * 1080 / 1920 = 562, a left edge of (1920 -
    // 1000) / 2 = 460 and a top edge of (1080 - 562) / 2 = 259.
    const struct {
        QSize Screen;
        QRect Expected;
    } cases[] = {
        {{1920, 1080}, {460, 259, 1000, 562}},
        {{1024, 768}, {100, 75, 824, 618}},
        {{800, 600}, {50, 37, 700, 525}},
        {{1100, 900}, {100, 82, 900, 736}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MainFormGeometry(c.Screen), c.Expected) << c.Screen.width();
}

// Screenshots at the design size after a run, for a look at the layout.
TEST_F(MainFormTest, Screenshots)
{
    // Two scores for each of two functions, one per benchmark request below, so the picture shows
    // a spread. Cobalt keeps 100 in both runs and supplies the failed verdict.
    Scores[kArgon] = {1000, 1012};
    Scores[kBoron] = {900, 905};
    Failing[kCobalt] = true;
    Click("ButtonValidateAll");
    Click("ButtonBenchmarkAll");
    Click("ButtonBenchmarkAll");
    List->item(0)->setCheckState(Qt::Checked);
    // Lets pending layout and paint work finish before the picture is taken.
    QCoreApplication::processEvents();
    const QPixmap main = Form->grab();
    EXPECT_EQ(main.width(), 800);
    EXPECT_TRUE(SaveScreenshot(main, "MainForm"));

    Click("ButtonReportShow");
    std::vector<TReportForm*> windows = ReportWindows();
    ASSERT_EQ(windows.size(), 1u);
    QCoreApplication::processEvents();
    EXPECT_TRUE(SaveScreenshot(windows[0]->grab(), "ReportForm"));
}

}  // namespace
