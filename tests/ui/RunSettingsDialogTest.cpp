// The run settings dialog typed into and clicked as the user does: each field takes what its
// console switch takes and refuses the rest with the switch's own message, the defaults show,
// Cancel keeps the options, and the window's Global menu opens it and keeps what it returns.
#include "ui/RunSettingsDialog.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "engine/EngineSettings.h"
#include "engine/MemoryLimit.h"
#include "support/TestChallenge.h"
#include "support/WindowTestEnvironment.h"
#include "ui/MainFormUnit.h"
#include "ui/QtText.h"

namespace {

std::vector<std::string> ErrorMessages;

class TPlainChallenge : public TTestChallenge {
public:
    TPlainChallenge() : TTestChallenge("Plain", {}, {}, "TPlainChallenge") { Add("Argon"); }
};

void RegisterTestChallenge()
{
    RegisterChallenge(&CreateChallenge<TPlainChallenge>);
}

[[maybe_unused]] testing::Environment* const WindowEnvironment = testing::AddGlobalTestEnvironment(
    new TWindowTestEnvironment({.RegisterChallenges = &RegisterTestChallenge, .ErrorMessages = &ErrorMessages}));

std::string Text(const QString& s)
{
    return ToText(s);
}

QPushButton* DialogButton(const QDialog& dialog, QDialogButtonBox::StandardButton which)
{
    return Child<QDialogButtonBox>(&dialog, "ButtonsRunSettings")->button(which);
}

void TypeInto(QLineEdit* edit, const std::string& text)
{
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, FromText(text));
}

const char* const kFieldNames[] = {"EditJobs", "EditTimeLimit", "EditMemoryLimit", "EditTextCount", "EditSeed"};

// The option a case sets, read out of the options as one number.
uint64_t OptionOf(const TWindowRunOptions& options, const std::string& field)
{
    if (field == "EditJobs")
        return static_cast<uint64_t>(options.Jobs);
    if (field == "EditTimeLimit")
        return static_cast<uint64_t>(options.TimeLimitSeconds);
    if (field == "EditMemoryLimit")
        return static_cast<uint64_t>(options.MemoryLimitMB);
    if (field == "EditTextCount")
        return options.TextCount;
    return options.Seed;
}

struct TFieldCase {
    const char* Field;
    const char* Input;
    // When Error is empty: the value the option takes.
    uint64_t Value;
    const char* Error;
};

const TFieldCase kFieldCases[] = {
    {"EditJobs", "", 0, ""},
    {"EditJobs", "6", 6, ""},
    {"EditJobs", "0", 0, "-j needs a number of workers from 1 up, not \"0\""},
    {"EditJobs", "abc", 0, "-j needs a number of workers from 1 up, not \"abc\""},
    {"EditJobs", "9999999999", 0, "-j needs a number of workers from 1 up, not \"9999999999\""},
    {"EditTimeLimit", "45", 45, ""},
    {"EditTimeLimit", "", 0, "-t needs a number of seconds from 1 up, and none was given"},
    {"EditTimeLimit", " 45", 0, "-t needs a number of seconds from 1 up, not \" 45\""},
    {"EditMemoryLimit", "", 0, ""},
    {"EditMemoryLimit", "512", 512, ""},
    {"EditMemoryLimit", "1.5", 0, "-m needs a number of MiB from 1 up, not \"1.5\""},
    {"EditTextCount", "1", 1, ""},
    {"EditTextCount", "1000000000000", 1000000000000, ""},
    {"EditTextCount", "0", 0, "-n needs a number of texts from 1 to 1000000000000, not \"0\""},
    {"EditTextCount", "1000000000001", 0, "-n needs a number of texts from 1 to 1000000000000, not \"1000000000001\""},
    {"EditTextCount", "", 0, "-n needs a number of texts from 1 to 1000000000000, and none was given"},
    {"EditSeed", "0", 0, ""},
    {"EditSeed", "18446744073709551615", UINT64_MAX, ""},
    {"EditSeed", "18446744073709551616", 0,
     "-seed needs a seed from 0 to 18446744073709551615, not \"18446744073709551616\""},
    {"EditSeed", "-1", 0, "-seed needs a seed from 0 to 18446744073709551615, not \"-1\""},
};

// Options unlike the defaults, so that a field that lost its value shows.
TWindowRunOptions SetOptions()
{
    TWindowRunOptions options;
    options.Jobs = 3;
    options.TimeLimitSeconds = 120;
    options.MemoryLimitMB = 700;
    options.TextCount = 5000;
    options.Seed = 42;
    return options;
}

TEST(RunSettingsDialogTest, EachFieldTakesWhatItsSwitchTakesAndShowsTheSwitchsMessageForTheRest)
{
    for (const TFieldCase& c : kFieldCases) {
        SCOPED_TRACE(std::string(c.Field) + " \"" + c.Input + "\"");
        const TWindowRunOptions given = SetOptions();
        TRunSettingsDialog dialog(given);
        dialog.show();
        auto* field = Child<QLineEdit>(&dialog, c.Field);
        auto* error = Child<QLabel>(&dialog, "LabelRunSettingsError");
        TypeInto(field, c.Input);
        QTest::mouseClick(DialogButton(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
        if (*c.Error != '\0') {
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_NE(dialog.result(), QDialog::Accepted);
            EXPECT_TRUE(error->isVisible());
            EXPECT_EQ(Text(error->text()), c.Error);
            EXPECT_EQ(dialog.focusWidget(), field);
            // Nothing is taken while a field is wrong.
            EXPECT_EQ(OptionOf(dialog.Options(), c.Field), OptionOf(given, c.Field));
            continue;
        }
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_FALSE(error->isVisible());
        const TWindowRunOptions& taken = dialog.Options();
        for (const char* other : kFieldNames)
            EXPECT_EQ(OptionOf(taken, other), std::string(other) == c.Field ? c.Value : OptionOf(given, other))
                << other;
    }
}

TEST(RunSettingsDialogTest, TheFirstWrongFieldIsNamedAndTheDialogClosesOnceAllAreRight)
{
    TRunSettingsDialog dialog{TWindowRunOptions()};
    dialog.show();
    auto* error = Child<QLabel>(&dialog, "LabelRunSettingsError");
    TypeInto(Child<QLineEdit>(&dialog, "EditMemoryLimit"), "0");
    TypeInto(Child<QLineEdit>(&dialog, "EditSeed"), "x");
    QPushButton* ok = DialogButton(dialog, QDialogButtonBox::Ok);
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(Text(error->text()), "-m needs a number of MiB from 1 up, not \"0\"");
    EXPECT_EQ(dialog.focusWidget(), Child<QLineEdit>(&dialog, "EditMemoryLimit"));

    TypeInto(Child<QLineEdit>(&dialog, "EditMemoryLimit"), "");
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(Text(error->text()), "-seed needs a seed from 0 to 18446744073709551615, not \"x\"");
    EXPECT_EQ(dialog.focusWidget(), Child<QLineEdit>(&dialog, "EditSeed"));
    EXPECT_TRUE(dialog.isVisible());

    TypeInto(Child<QLineEdit>(&dialog, "EditSeed"), "99");
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Options().MemoryLimitMB, 0);
    EXPECT_EQ(dialog.Options().Seed, 99u);
}

TEST(RunSettingsDialogTest, ShowsTheConsolesDefaultsAndTheSwitchOfEachField)
{
    const TWindowRunOptions defaults;
    EXPECT_EQ(defaults.TextCount, 2000000u);
    EXPECT_EQ(defaults.Seed, 20261224u);
    TRunSettingsDialog dialog(defaults);
    EXPECT_EQ(dialog.objectName(), "RunSettingsDialog");
    EXPECT_EQ(Text(dialog.windowTitle()), "Run settings");
    const struct {
        const char* Field;
        const char* Caption;
        const char* Text;
        std::string Placeholder;
    } fields[] = {
        {"EditJobs", "Workers (-j):", "", std::to_string(DefaultJobCount())},
        {"EditTimeLimit", "Time limit per unit in s (-t):", "300", ""},
        {"EditMemoryLimit", "Memory limit per worker in MiB (-m):", "",
         std::to_string(DefaultMemoryLimitMB(DefaultJobCount()))},
        {"EditTextCount", "Generated texts per function (-n):", "2000000", ""},
        {"EditSeed", "Seed (-seed):", "20261224", ""},
    };
    for (const auto& f : fields) {
        SCOPED_TRACE(f.Field);
        auto* edit = Child<QLineEdit>(&dialog, f.Field);
        EXPECT_EQ(Text(edit->text()), f.Text);
        EXPECT_EQ(Text(edit->placeholderText()), f.Placeholder);
        const QLabel* label = nullptr;
        for (const QLabel* l : dialog.findChildren<QLabel*>())
            if (l->buddy() == edit)
                label = l;
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(Text(label->text().remove('&')), f.Caption);
    }
    // The memory default is that of the workers typed.
    TypeInto(Child<QLineEdit>(&dialog, "EditJobs"), "2");
    EXPECT_EQ(Text(Child<QLineEdit>(&dialog, "EditMemoryLimit")->placeholderText()),
              std::to_string(DefaultMemoryLimitMB(2)));

    // Set options show as they are.
    TRunSettingsDialog set(SetOptions());
    EXPECT_EQ(Text(Child<QLineEdit>(&set, "EditJobs")->text()), "3");
    EXPECT_EQ(Text(Child<QLineEdit>(&set, "EditMemoryLimit")->text()), "700");
    EXPECT_EQ(Text(Child<QLineEdit>(&set, "EditSeed")->text()), "42");
}

TEST(RunSettingsDialogTest, DefaultsStandForTheProcessorsAndTheirMemoryShare)
{
    TWindowRunOptions options;
    EXPECT_EQ(RunOptionsJobs(options), DefaultJobCount());
    EXPECT_EQ(RunOptionsMemoryLimitMB(options), DefaultMemoryLimitMB(DefaultJobCount()));
    options.Jobs = 2;
    EXPECT_EQ(RunOptionsMemoryLimitMB(options), DefaultMemoryLimitMB(2));
    options.MemoryLimitMB = 64;
    EXPECT_EQ(RunOptionsJobs(options), 2);
    EXPECT_EQ(RunOptionsMemoryLimitMB(options), 64);
}

// Runs edit while a timer answers the modal dialog once it is up.
bool AnswerRunSettings(TWindowRunOptions& options, const std::function<void(TRunSettingsDialog&)>& answer)
{
    bool seen = false;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<TRunSettingsDialog*>(QApplication::activeModalWidget());
        if (!dialog || seen)
            return;
        seen = true;
        answer(*dialog);
    });
    timer.start();
    const bool confirmed = EditRunSettings(nullptr, options);
    EXPECT_TRUE(seen);
    return confirmed;
}

TEST(RunSettingsDialogTest, CancelKeepsTheOptionsAndOkTakesTheFields)
{
    TWindowRunOptions options = SetOptions();
    EXPECT_FALSE(AnswerRunSettings(options, [](TRunSettingsDialog& dialog) {
        TypeInto(Child<QLineEdit>(&dialog, "EditTextCount"), "77");
        TypeInto(Child<QLineEdit>(&dialog, "EditJobs"), "");
        QTest::mouseClick(DialogButton(dialog, QDialogButtonBox::Cancel), Qt::LeftButton);
    }));
    EXPECT_EQ(options.TextCount, 5000u);
    EXPECT_EQ(options.Jobs, 3);

    EXPECT_TRUE(AnswerRunSettings(options, [](TRunSettingsDialog& dialog) {
        TypeInto(Child<QLineEdit>(&dialog, "EditTextCount"), "77");
        TypeInto(Child<QLineEdit>(&dialog, "EditJobs"), "");
        QTest::mouseClick(DialogButton(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    }));
    EXPECT_EQ(options.TextCount, 77u);
    EXPECT_EQ(options.Jobs, 0);
    EXPECT_EQ(options.Seed, 42u);
}

TEST(RunSettingsDialogTest, TheGlobalMenuEditsTheWindowsOptions)
{
    ErrorMessages.clear();
    auto form = std::make_unique<TMainForm>();
    auto* item = Child<QAction>(form.get(), "MenuItemRunSettings");
    EXPECT_EQ(Text(item->text()), "Run &settings...");
    bool inGlobal = false;
    for (const QAction* menu : form->menuBar()->actions())
        if (menu->text() == "&Global" && menu->menu())
            inGlobal = menu->menu()->actions().contains(item);
    EXPECT_TRUE(inGlobal);
    EXPECT_EQ(form->WindowRunOptions().TextCount, TWindowRunOptions().TextCount);

    std::vector<uint64_t> shownSeeds;
    SetRunSettingsDialog([&](TWindowRunOptions& options) {
        shownSeeds.push_back(options.Seed);
        options.Seed = 1234;
        options.Jobs = 2;
        return true;
    });
    item->trigger();
    EXPECT_EQ(form->WindowRunOptions().Seed, 1234u);
    EXPECT_EQ(form->WindowRunOptions().Jobs, 2);

    // A cancelled dialog leaves them as they were, whatever it did to its copy.
    SetRunSettingsDialog([&](TWindowRunOptions& options) {
        shownSeeds.push_back(options.Seed);
        options.Seed = 5;
        return false;
    });
    item->trigger();
    SetRunSettingsDialog(nullptr);
    EXPECT_EQ(form->WindowRunOptions().Seed, 1234u);
    EXPECT_EQ(shownSeeds, (std::vector<uint64_t>{TWindowRunOptions().Seed, 1234u}));
    EXPECT_TRUE(ErrorMessages.empty());
}

}  // namespace
