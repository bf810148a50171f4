// Every report format, byte for byte, against files kept in tests/golden/: the console lines of
// a session, the plain, CSV and tab-separated benchmark and validation reports, the JSON results
// and the comparison of two results files. The session's benchmarks hand out fixed scores, so
// only the moment and the machine differ from run to run; both are masked.
// ZENTAK_WRITE_GOLDEN=1 writes the files instead of comparing (after a deliberate change).
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "framework/ResultsReportBuilder.h"
#include "framework/ZentakChallengeManagementUnit.h"
#include "platform/FormatSettings.h"
#include "reports/ReportWriterUnit.h"
#include "support/ConsoleWalk.h"
#include "support/TempFolder.h"
#include "support/TestChallenge.h"
#include "sysinfo/SystemInfoUnit.h"

namespace {

// Each address carries two things: the part above the low 12 bits picks the counter in Runs, and
// the last digit gives an alignment of 0, 4, C or 8.
constexpr uintptr_t kSteady = 0x1000;
constexpr uintptr_t kDrifting = 0x2004;
constexpr uintptr_t kFailing = 0x300C;
constexpr uintptr_t kFlaky = 0x4008;

// Runs of each routine so far; the scores depend on them, so repeated runs have spreads.
int Runs[5] = {};

// 0x300C >> 12 is 3. Runs has five entries, so an address of 0x5000 or more would index past its
// end; entry 0 stays unused.
int Slot(TCodePointer address)
{
    return static_cast<int>(reinterpret_cast<uintptr_t>(address) >> 12);
}

double FirstBenchmark(TCodePointer address, TZentakChallengeCallback&)
{
    // The only place that counts a run. The first run sees 0, so the drifting routine scores 100,
    // 107.25, 114.5 and so on, while the steady one has no spread.
    const int run = Runs[Slot(address)]++;
    switch (reinterpret_cast<uintptr_t>(address)) {
    case kSteady:
        return 120.5;
    case kDrifting:
        return 100.0 + 7.25 * run;
    case kFailing:
        return 15.0;
    default:
        return 1234.5678 + run;
    }
}

// Relies on FirstBenchmark having counted the run already: the flaky routine sees 1 on its first
// run and succeeds, then 2 on its second and returns -1. The failing routine throws instead, so
// both ways to fail appear in the reports.
double SecondBenchmark(TCodePointer address, TZentakChallengeCallback&)
{
    const uintptr_t a = reinterpret_cast<uintptr_t>(address);
    if (a == kFailing)
        throw EZeroDivide("Division by zero");
    // The flaky routine fails every second run.
    if (a == kFlaky && Runs[Slot(address)] % 2 == 0)
        return -1.0;
    // Multiples of 1/16 are exact in binary: 0.0625, 0.125 and 0.25 for slots 1, 2 and 4.
    return 0.0625 * static_cast<double>(Slot(address));
}

bool TableValidator(TCodePointer address, TZentakChallengeCallback& callback)
{
    if (reinterpret_cast<uintptr_t>(address) != kFailing)
        return true;
    // The quotes, comma and semicolon in these messages are characters that the output formats may
    // have to quote or escape.
    callback.ReportMessage("Expected 12 for \"12\", got 13; Code 0");
    callback.ReportMessage("Expected Code 3 for \"1x\", got 0");
    return false;
}

// The failing routine passes here but not in TableValidator, and the flaky one the other way
// round, so each of the two validators has a failure of its own.
bool ProbeValidator(TCodePointer address, TZentakChallengeCallback& callback)
{
    if (reinterpret_cast<uintptr_t>(address) != kFlaky)
        return true;
    callback.ReportMessage("Accessed Page after End of PChar");
    return false;
}

class TGoldenLong : public TTestChallenge {
public:
    TGoldenLong()
        : TTestChallenge("GoldLong", {&FirstBenchmark, &SecondBenchmark}, {&TableValidator, &ProbeValidator},
                         "TGoldenLong")
    {
        Add("Steady", kSteady);
        // Much longer than the other names, so it sets the width of the Name column.
        Add("Drifting_With_A_Long_Name", kDrifting);
        Add("Failing", kFailing);
        Add("Flaky", kFlaky);
    }
};

// Registered but never run, to show how the formats treat a challenge without results.
class TGoldenIdle : public TTestChallenge {
public:
    TGoldenIdle() : TTestChallenge("GoldIdle", {&FirstBenchmark}, {&TableValidator}, "TGoldenIdle")
    {
        Add("Never_Run", kSteady);
    }
};

std::string ReadFile(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void Replace(std::string& text, const std::string& what, const std::string& with)
{
    // An empty text is found at every position, so the loop would never end. The search resumes
    // behind the inserted text, so a replacement that contains the searched text is not replaced
    // again.
    if (what.empty())
        return;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

// The moment and this machine's description replaced by fixed marks.
std::string Masked(std::string text, std::time_t before, std::time_t after)
{
    // The exact second of a report is not known, only that it lies between the two bounds, so each
    // second is tried, both in the user's format and as a UTC moment.
    for (std::time_t t = before; t <= after; ++t) {
        Replace(text, FormatReportDateTime(t), "<moment>");
        Replace(text, FormatUtcMoment(t), "<moment>");
    }
    Replace(text, GetCPUDescription(), "<cpu>");
    Replace(text, GetWindowsVersion(), "<os>");
    Replace(text, GetCompileFlags(), "<flags>");
    Replace(text, GetCompilerName(), "<compiler>");
    const TResultsMachine machine = DescribeThisMachine();
    Replace(text, machine.CPU, "<cpu>");
    Replace(text, machine.OS, "<os>");
    Replace(text, machine.CompileFlags, "<flags>");
    Replace(text, machine.Compiler, "<compiler>");
    // The clock is a measured number, so it is matched by its key. The pattern after it reduces
    // the padding of the machine table to one blank; it needs the label at the start of a line,
    // which quoted CSV lines do not have.
    text = std::regex_replace(text, std::regex("\"clockMHz\": [0-9.e+-]+"), "\"clockMHz\": <clock>");
    // The plain machine table's padding follows the widths of the masked texts.
    text = std::regex_replace(text,
                              std::regex("^(Compiler:|Compile flags:|CPU:|Generated on:|Windows:|Version:) +(.*?) *\r$",
                                         std::regex::multiline),
                              "$1 $2\r");
    text = std::regex_replace(text, std::regex("\"processors\": [0-9]+"), "\"processors\": <processors>");
    return text;
}

class ReportsGoldenTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        GetCPUDescription();
        // The challenge registered first is the one that the tab-separated test takes from index
        // 0.
        RegisterChallenge(&CreateChallenge<TGoldenLong>);
        RegisterChallenge(&CreateChallenge<TGoldenIdle>);
    }
    static void TearDownTestSuite() { ReleaseChallenges(); }

    void SetUp() override
    {
        // The scores depend on these counters, so without the reset the golden texts would change
        // with the order of the tests.
        for (int& r : Runs)
            r = 0;
        Saved = FormatSettings();
    }
    void TearDown() override { SetFormatSettings(Saved); }

    // Compares the text with the golden file of that name, or writes it.
    static void ExpectGolden(const std::string& name, const std::string& text)
    {
        const std::string path = std::string(ZENTAK_SOURCE_DIR) + "/tests/golden/" + name;
        // Only the exact value 1 writes. The test then returns without comparing anything, so a
        // second run without the variable is needed to check the files.
        if (const char* write = std::getenv("ZENTAK_WRITE_GOLDEN"); write && std::string(write) == "1") {
            std::ofstream(path, std::ios::binary) << text;
            return;
        }
        EXPECT_EQ(text, ReadFile(path)) << "differs from " << path;
    }

    // A session's walk; the console lines and every file it wrote, masked, under the prefix.
    void ExpectSession(const std::string& prefix, const TFormatSettings& settings)
    {
        SetFormatSettings(settings);
        const std::string csv = Folder + "/bench.csv";
        const std::string plain = Folder + "/validation.txt";
        const std::string first = Folder + "/first.json";
        const std::string second = Folder + "/second.json";
        // The first JSON file is saved after two of the five -b commands and the second after all
        // of them, so the two hold different results for the comparison. The report switches
        // appear both with and without a file name.
        const TConsoleWalk walk =
            WalkConsole({"-v",          "-b",  "TGoldenLong", "-b",  "TGoldenLong", "-rj", first, "-b",
                         "TGoldenLong", "-b",  "TGoldenLong", "-b",  "TGoldenLong", "-r",  "-rv", "-r",
                         csv,           "-rv", plain,         "-rj", second,        "-rj"});
        const std::time_t before = walk.Began;
        const std::time_t after = walk.Ended;
        // Failed benchmarks and validations are results, not errors: the session must still exit
        // with 0 and print nothing to the error output.
        EXPECT_EQ(walk.ExitCode, 0) << walk.Errors;
        EXPECT_EQ(walk.Errors, "");
        ExpectGolden(prefix + "session.txt", Masked(walk.Lines, before, after));
        ExpectGolden(prefix + "stdout.txt", Masked(walk.Output, before, after));
        ExpectGolden(prefix + "bench.csv", Masked(ReadFile(csv), before, after));
        ExpectGolden(prefix + "validation.txt", Masked(ReadFile(plain), before, after));
        ExpectGolden(prefix + "first.json", Masked(ReadFile(first), before, after));
        ExpectGolden(prefix + "second.json", Masked(ReadFile(second), before, after));

        // Reads the two files the walk has just written, so it has to come after it. The temporary
        // folder's path is masked in its lines.
        const TConsoleWalk compare = WalkConsole({"-c", first, second});
        EXPECT_EQ(compare.ExitCode, 0) << compare.Errors;
        std::string lines = compare.Lines;
        Replace(lines, Folder, "<folder>");
        ExpectGolden(prefix + "comparison.txt", lines);
    }

    TFormatSettings Saved;
    const TTempFolder Scratch{"dizez_golden"};
    // Refers to Scratch, which must stay declared before it.
    const std::string& Folder = Scratch.Path();
};

}  // namespace

TEST_F(ReportsGoldenTest, EveryFormatWithPointDecimals)
{
    ExpectSession("point-", TFormatSettings{});
}

TEST_F(ReportsGoldenTest, EveryFormatWithCommaDecimalsAndSemicolonLists)
{
    TFormatSettings comma;
    comma.DecimalSeparator = ',';
    // With a comma as decimal separator the list separator has to differ from it, or the two could
    // not be told apart in the CSV file.
    comma.ListSeparator = ';';
    ExpectSession("comma-", comma);
}

// The window copies and saves reports tab-separated without quotes; the same results through a
// manager of its own.
TEST_F(ReportsGoldenTest, TabSeparatedReportsOfAManager)
{
    // A new manager starts without results, so the sessions of the other tests cannot show up in
    // this report.
    TZentakChallengeManager manager;
    TZentakChallenge* challenge = GetChallenges()[0];
    TZentakChallengeFunctionArray functions;
    for (int32_t i = 0; i < challenge->FunctionCount(); ++i)
        functions.push_back(challenge->GetFunctions(i));
    // Taken before the first run, and its counterpart after the last report, so the masked range
    // is sure to include the moment the reports print.
    const std::time_t before = std::time(nullptr);
    manager.ValidateFunctions(challenge, functions);
    for (int run = 0; run < 3; ++run)
        manager.BenchmarkFunctions(challenge, functions);
    std::string text;
    for (TReportKind kind : {rkBenchmark, rkValidation}) {
        TReportWriterTextSeparated writer("\t", false);
        // Passes all registered challenges, so the idle one takes part although only the first was
        // run. Both kinds of report end up in one golden file, benchmark first.
        manager.WriteReport(GetChallenges(), writer, kind);
        text += writer.GetText();
    }
    const std::time_t after = std::time(nullptr);
    ExpectGolden("tab-separated.txt", Masked(text, before, after));
}
