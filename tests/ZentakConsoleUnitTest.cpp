// Console transcripts of the run commands, with two small registered challenges whose
// benchmarks and validators behave by the entry point they are given.
#include "console/ZentakConsoleUnit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "framework/ZentakChallengeManagementUnit.h"
#include "platform/Exceptions.h"
#include "platform/PerformanceCounter.h"
#include "support/ConsoleWalk.h"
#include "support/TestChallenge.h"

namespace {

// These entry points are never called, only compared by the stubs. They also decide the Align
// column of the expected reports: 0x200C ends in the hexadecimal digit C, the other two in 0.
constexpr uintptr_t kGood = 0x1000;
constexpr uintptr_t kBad = 0x200C;
constexpr uintptr_t kSpam = 0x3000;

// The good routine's first score grows by one per run, so repeated runs have a spread.
int GoodRuns = 0;

double FirstBenchmark(TCodePointer address, TZentakChallengeCallback&)
{
    // The increment comes after the value is taken, so the good routine scores 10, then 11, while
    // the bad one stays at 20. Only calls of this benchmark for kGood advance the counter.
    return reinterpret_cast<uintptr_t>(address) == kGood ? 10.0 + GoodRuns++ : 20.0;
}

double SecondBenchmark(TCodePointer address, TZentakChallengeCallback&)
{
    // The bad routine thus has a first score but no second. In the reports its SubBench2 cell is
    // blank and its total reads 4294967295.
    if (reinterpret_cast<uintptr_t>(address) == kBad)
        throw EZeroDivide("Division by zero");
    return 5.0;
}

double OneBenchmark(TCodePointer, TZentakChallengeCallback&)
{
    return 1.0;
}

bool CheckingValidator(TCodePointer address, TZentakChallengeCallback& callback)
{
    if (reinterpret_cast<uintptr_t>(address) != kBad)
        return true;
    // Two messages before the verdict show that a validator may report more than once, and that
    // the lines appear in the order sent.
    callback.ReportMessage("bad 1");
    callback.ReportMessage("bad 2");
    return false;
}

bool PassingValidator(TCodePointer, TZentakChallengeCallback&)
{
    return true;
}

bool Sends300Validator(TCodePointer, TZentakChallengeCallback& callback)
{
    // More messages than the console prints: the expected transcript stops at "mismatch 256" and
    // goes straight on to the failure line.
    for (int i = 1; i <= 300; ++i)
        callback.ReportMessage("mismatch " + std::to_string(i));
    return false;
}

class TConsoleValA : public TTestChallenge {
public:
    TConsoleValA()
        : TTestChallenge("ValA", {&FirstBenchmark, &SecondBenchmark}, {&CheckingValidator, &PassingValidator},
                         "TConsoleValA")
    {
        // The order of these calls is the order of the functions in the transcripts, listings and
        // report rows.
        Add("A_Good", kGood);
        Add("A_Bad", kBad);
    }
};

class TConsoleValB : public TTestChallenge {
public:
    TConsoleValB() : TTestChallenge("ValB", {&OneBenchmark}, {&Sends300Validator}, "TConsoleValB")
    {
        Add("B_Spam", kSpam);
    }
};

std::string ReadFile(const std::string& name)
{
    // Binary mode keeps the report's CR LF pairs as written, so the text can be compared byte for
    // byte. A file that cannot be opened gives an empty string, which then fails the comparison.
    std::ifstream in(name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The commands run in this process, where the test challenges, their run counter and the
// scripted performance counter live, by the application the program makes, whose lines and
// reports share standard output. (RunConsoleMode sends -v and -b to worker processes; that the
// lines stay the same there is ConsoleWorkersTest's subject.)
const TConsoleWalkOptions kAsTheProgram = [] {
    TConsoleWalkOptions options;
    options.LinesOnStandardOutput = true;
    return options;
}();

class ZentakConsoleUnitTest : public testing::Test {
protected:
    // Runs once before the first SetUp, so the processor's clock is measured before the scripted
    // counter is installed. The challenges stay registered for the whole suite, in the order ValA,
    // ValB that the expected texts rely on.
    static void SetUpTestSuite()
    {
        // The processor line measures its clock once, on the real counter.
        GetCPUDescription();
        RegisterChallenge(&CreateChallenge<TConsoleValA>);
        RegisterChallenge(&CreateChallenge<TConsoleValB>);
    }
    static void TearDownTestSuite() { ReleaseChallenges(); }

    void SetUp() override
    {
        // Without this reset the first score would depend on which tests ran earlier, and the
        // reports expect it to be 10.
        GoodRuns = 0;
        // The current settings are saved before the defaults replace them; the other way round,
        // TearDown would put back the defaults.
        Saved = FormatSettings();
        SetFormatSettings(TFormatSettings{});
        SetPerformanceCounterSource(&TFastCounter::Frequency, &TFastCounter::Counter);
        // The function records outlive a test, and so would their verdicts. The validation report
        // that leaves B_Spam's cell blank needs this reset, as ValB is validated in other tests.
        for (TZentakChallenge* c : GetChallenges())
            for (int32_t i = 0; i < c->FunctionCount(); ++i)
                c->GetFunctions(i)->ValidationStatus = vsNotValidated;
    }
    void TearDown() override
    {
        // The counter source and the format settings belong to the process, so they are undone
        // here, which also happens when an ASSERT has ended the test early.
        SetPerformanceCounterSource(nullptr, nullptr);
        SetFormatSettings(Saved);
        // A name is listed before its file exists; removing one that was never created just fails,
        // and the result is ignored.
        for (const std::string& name : Files)
            std::remove(name.c_str());
    }

    // Runs the commands, which must not end the walk with an error.
    static TConsoleWalk Walk(const std::vector<std::string>& arguments)
    {
        TConsoleWalk walk = WalkConsole(arguments, kAsTheProgram);
        // EXPECT is needed rather than ASSERT, which returns without a value and cannot be used in
        // a function that returns one. A failing walk is therefore still handed back and compared.
        EXPECT_EQ(walk.Errors, "");
        return walk;
    }
    // What the commands printed; the "Generated on:" moment of any report is masked.
    static std::string Run(const std::vector<std::string>& arguments)
    {
        const TConsoleWalk walk = Walk(arguments);
        return walk.Masked(walk.Output);
    }
    static std::string MaskedMoment() { return TConsoleWalk::MaskedMoment(); }

    std::string TempName(const char* suffix)
    {
        // Relative: an argument that begins with "/" is read as a switch.
        Files.push_back("dizez_console_" + std::to_string(getpid()) + suffix);
        // The process id separates test processes running side by side. Within one test only the
        // suffix tells names apart, so two calls with the same suffix give the same file.
        return Files.back();
    }

    TFormatSettings Saved;
    std::vector<std::string> Files;
};

// A_Bad has no line for validator 2 because validation of a function stops at the first validator
// that fails. The number in "Validation 1 failed" is that validator's, counted from one.
const std::string kValidateA = "\r\n"
                               "Validating ValA.A_Good\r\n"
                               "\r\n"
                               "Validating function A_Good\r\n"
                               "Running validator 1 (of 2) on function A_Good\r\n"
                               "Running validator 2 (of 2) on function A_Good\r\n"
                               "Validation passed\r\n"
                               "\r\n"
                               "Validating ValA.A_Bad\r\n"
                               "\r\n"
                               "Validating function A_Bad\r\n"
                               "Running validator 1 (of 2) on function A_Bad\r\n"
                               "bad 1\r\n"
                               "bad 2\r\n"
                               "Validation 1 failed :(\r\n";

// Unlike validation, benchmarking prints no scores and no closing line, so the same text fits
// every run although A_Good's score grows.
const std::string kBenchmarkA = "\r\n"
                                "Benchmarking ValA.A_Good\r\n"
                                "Running benchmark 1 (of 2) on function A_Good\r\n"
                                "Running benchmark 2 (of 2) on function A_Good\r\n"
                                "\r\n"
                                "Benchmarking ValA.A_Bad\r\n"
                                "Running benchmark 1 (of 2) on function A_Bad\r\n"
                                "Running benchmark 2 (of 2) on function A_Bad\r\n"
                                "Uncaught EZeroDivide exception in benchmark 2: 'Division by zero'\r\n";

const std::string kBenchmarkB = "\r\n"
                                "Benchmarking ValB.B_Spam\r\n"
                                "Running benchmark 1 (of 1) on function B_Spam\r\n";

TEST_F(ZentakConsoleUnitTest, RunCommandTranscripts)
{
    std::string spam = "\r\n"
                       "Validating ValB.B_Spam\r\n"
                       "\r\n"
                       "Validating function B_Spam\r\n"
                       "Running validator 1 (of 1) on function B_Spam\r\n";
    for (int i = 1; i <= 256; ++i)
        spam += "mismatch " + std::to_string(i) + "\r\n";
    spam += "Validation 1 failed :(\r\n";

    const struct {
        std::vector<std::string> Arguments;
        std::string Transcript;
    } cases[] = {
        {{"-v", "TConsoleValA"}, kValidateA},
        {{"/v", "TConsoleValB"}, spam},
        {{"-v"}, kValidateA + spam},
        // Class names are compared exactly; an unknown one selects nothing.
        {{"-v", "tconsolevala"}, ""},
        {{"-b", "TConsoleValA"}, kBenchmarkA},
        {{"-b", "NoSuchClass", "-b", "TConsoleValB"}, kBenchmarkB},
        {{"-v", "TConsoleValB", "x"}, spam + "\r\n*** \"x\" is not a valid command ***\r\n"},
    };
    for (const auto& c : cases) {
        // The bare -v case has no second argument, hence the fallback to the first for the trace.
        SCOPED_TRACE(c.Arguments.size() > 1 ? c.Arguments[1] : c.Arguments[0]);
        // The cases run one after another on the same challenges, so each also shows that earlier
        // runs leave no trace in later output.
        EXPECT_EQ(Run(c.Arguments), c.Transcript);
    }
}

TEST_F(ZentakConsoleUnitTest, BenchmarkThenReportToStandardOutput)
{
    // -b -r: the -b option is empty because -r is a switch; every challenge is benchmarked.
    const std::string expected = kBenchmarkA + kBenchmarkB + "Benchmark report\r\n\r\n" +
        MachineDescriptionTable(MaskedMoment()) +
        "Benchmark report for ValA challenge (B&V version 1.2)\r\n\r\n"
        "Name   Align Spread SubBench1 SubBench2 Benchmark  \r\n"
        "----   ----- ------ --------- --------- ---------  \r\n"
        "A_Good 0            10        5         15         \r\n"
        "A_Bad  C            20                  4294967295 \r\n"
        "\r\n"
        "\r\n\r\n"
        "Benchmark report for ValB challenge (B&V version 1.2)\r\n\r\n"
        "Name   Align Spread SubBench1 Benchmark \r\n"
        "----   ----- ------ --------- --------- \r\n"
        "B_Spam 0            1         1         \r\n"
        "\r\n"
        "\r\n\r\n"
        "\r\n\r\n";
    // One run for each function gives no spread, so that column stays blank and no "Worst spread"
    // line appears. A_Good's total is 10 + 5 = 15.
    EXPECT_EQ(Run({"-b", "-r"}), expected);
}

TEST_F(ZentakConsoleUnitTest, ReportBeforeAnyBenchmarkThenTheNextSwitch)
{
    std::string listing = "\r\nChallenge \"ValA\"\tversion 1.2\tTConsoleValA\r\nA_Good\r\nA_Bad\r\n"
                          "\r\nChallenge \"ValB\"\tversion 1.2\tTConsoleValB\r\nB_Spam\r\n";
    // With nothing benchmarked, the report holds its title and the machine table but no challenge
    // tables. The -i after -r is taken as the next command and not as a file name, so the listing
    // follows.
    EXPECT_EQ(Run({"-r", "-i"}),
              "Benchmark report\r\n\r\n" + MachineDescriptionTable(MaskedMoment()) + "\r\n\r\n" + listing);
}

TEST_F(ZentakConsoleUnitTest, TwoBenchmarkRunsGiveSpreadsInTheReport)
{
    // A_Good totals 10 + 5 = 15 and then 11 + 5 = 16. The expected 3.2% agrees with half their
    // difference over their mean, 0.5 / 15.5, and stands in both rows. A_Bad repeats its results,
    // which gives 0.0%, so the worst spread is A_Good's. ValB was not benchmarked and has no
    // table.
    const std::string text = Run({"-b", "TConsoleValA", "-b", "TConsoleValA", "-r"});
    const std::string table = "Benchmark report for ValA challenge (B&V version 1.2)\r\n\r\n"
                              "Worst spread: 3.2%\r\n"
                              "Name   Align Spread SubBench1 SubBench2 Benchmark  \r\n"
                              "----   ----- ------ --------- --------- ---------  \r\n"
                              "A_Good 0     3.2%   10        5         15         \r\n"
                              "A_Good 0     3.2%   11        5         16         \r\n"
                              "A_Bad  C     0.0%   20                  4294967295 \r\n"
                              "A_Bad  C     0.0%   20                  4294967295 \r\n"
                              "\r\n"
                              "\r\n\r\n"
                              "\r\n\r\n";
    EXPECT_EQ(text,
              kBenchmarkA + kBenchmarkA + "Benchmark report\r\n\r\n" + MachineDescriptionTable(MaskedMoment()) + table);
}

TEST_F(ZentakConsoleUnitTest, ValidationReportToStandardOutputAndToAPlainFile)
{
    const std::string file = TempName(".txt");
    const std::string report = "Validation report\r\n\r\n" + MachineDescriptionTable(MaskedMoment()) +
        "Validation report for ValA challenge (B&V version 1.2)\r\n\r\n"
        "Name   Align Validation \r\n"
        "----   ----- ---------- \r\n"
        "A_Good 0     passed     \r\n"
        "A_Bad  C     FAILED     \r\n"
        "\r\n"
        "\r\n\r\n"
        "Validation report for ValB challenge (B&V version 1.2)\r\n\r\n"
        "Name   Align Validation \r\n"
        "----   ----- ---------- \r\n"
        "B_Spam 0                \r\n"
        "\r\n"
        "\r\n\r\n"
        "\r\n\r\n";
    // The first -rv is followed by a switch and so writes to standard output; the second takes the
    // file name. ValB was not validated, yet the validation report lists it with an empty cell,
    // whereas a benchmark report leaves such a challenge out.
    const TConsoleWalk walk = Walk({"-v", "TConsoleValA", "-rv", "-rv", file});
    EXPECT_EQ(walk.Masked(walk.Output), kValidateA + report);
    EXPECT_EQ(walk.Masked(ReadFile(file)), report);
}

TEST_F(ZentakConsoleUnitTest, BenchmarkReportFileIsQuotedWithTheListSeparator)
{
    TFormatSettings comma;
    // Both separators differ from those in the other reports: the decimal comma shows in "0,0%",
    // and the semicolon stands between the quoted cells.
    comma.DecimalSeparator = ',';
    comma.ListSeparator = ';';
    SetFormatSettings(comma);
    const std::string file = TempName(".csv");
    // Two runs are needed for a spread to be printed at all. Both score 1, so it is zero, but it
    // still carries the decimal separator under test.
    const TConsoleWalk walk = Walk({"-b", "TConsoleValB", "-b", "TConsoleValB", "-r", file});
    EXPECT_EQ(walk.Masked(walk.Output), kBenchmarkB + kBenchmarkB);
    const std::string text = walk.Masked(ReadFile(file));
    // Only the beginning, the masked moment and the end of the file are compared; the machine
    // details between them depend on where the test runs.
    EXPECT_EQ(text.rfind("\"Benchmark report\"\r\n\r\n\"Compiler:\";\"" + GetCompilerName() + "\"\r\n", 0), 0u);
    EXPECT_NE(text.find("\r\n\"Generated on:\";\"" + MaskedMoment() + "\"\r\n"), std::string::npos);
    const std::string tail = "\"Benchmark report for ValB challenge (B&V version 1.2)\"\r\n\r\n"
                             "\"Worst spread: 0,0%\"\r\n"
                             "\"Name\";\"Align\";\"Spread\";\"SubBench1\";\"Benchmark\"\r\n"
                             "\"B_Spam\";\"0\";\"0,0%\";\"1\";\"1\"\r\n"
                             "\"B_Spam\";\"0\";\"0,0%\";\"1\";\"1\"\r\n"
                             "\r\n\r\n"
                             "\r\n\r\n"
                             "\r\n\r\n";
    // Must stop the test: with a shorter text the unsigned subtraction below would wrap round and
    // substr would throw.
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

TEST_F(ZentakConsoleUnitTest, ReportFileThatCannotBeCreatedEndsTheWalk)
{
    // WalkConsole is called directly because Walk insists on an empty error text. The -i at the
    // end is there to be skipped: the empty output proves that no command runs after the failure.
    const TConsoleWalk walk = WalkConsole({"-rv", "nonexistent-dir/report.txt", "-i"}, kAsTheProgram);
    EXPECT_EQ(walk.ExitCode, 1);
    EXPECT_EQ(walk.Errors.rfind("DizEZ: EFileError: ", 0), 0u) << walk.Errors;
    EXPECT_EQ(walk.Output, "");
}

TEST_F(ZentakConsoleUnitTest, WithoutStandardOutputLinesAreDroppedAndAReportFails)
{
    // A copy is altered, since the shared options serve the other tests. The validation lines
    // vanish without an error, but the report needs the stream and ends the walk with exit code 1.
    TConsoleWalkOptions withoutOutput = kAsTheProgram;
    withoutOutput.WithoutStandardOutput = true;
    const TConsoleWalk walk = WalkConsole({"-v", "TConsoleValA", "-r"}, withoutOutput);
    EXPECT_EQ(walk.ExitCode, 1);
    EXPECT_EQ(walk.Errors.rfind("DizEZ: EStreamError: ", 0), 0u) << walk.Errors;
    // The validation itself still ran.
    EXPECT_EQ(GetChallenges()[0]->GetFunctions(0)->ValidationStatus, vsPassed);
}

}  // namespace
