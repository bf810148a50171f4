// The composed reports byte for byte through the real writers, the number formatters, and the
// closing of every opened section, table and row when a step fails.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <limits>
#include <string>
#include <vector>

#include "framework/ZentakChallengeManagementUnit.h"
#include "platform/Exceptions.h"
#include "platform/PerformanceCounter.h"
#include "reports/ReportWriterUnit.h"
#include "support/TestChallenge.h"
#include "sysinfo/SystemInfoUnit.h"

namespace {

// 80000 seconds past 2023-11-14 00:00:00 UTC (1699920000): 22 * 3600 + 13 * 60 + 20 = 80000. The
// date-time test below uses that midnight as its second moment.
constexpr std::time_t kMoment = 1700000000;  // 2023-11-14 22:13:20 UTC

// Shared by both sub-benchmarks of Bench and used up from the front, one score per call. A test
// must queue a score for every benchmark call it causes, since front() on an empty deque is
// undefined behaviour.
std::deque<double> Scores;

// Both slots of Bench hold this one function, so only the order of calls decides which score lands
// where: a function's SubBench1, then its SubBench2, then the next function. A negative score
// stands for a failed benchmark.
double ScriptedBenchmark(TCodePointer, TZentakChallengeCallback&)
{
    // Copied before pop_front(), which destroys the element that front() refers to.
    const double score = Scores.front();
    Scores.pop_front();
    return score;
}

// Passes only the routine at 0x1000.
bool AddressValidator(TCodePointer address, TZentakChallengeCallback&)
{
    // Compares the whole address, so A passes and B at 0x100C fails. The addresses in these tests
    // are plain numbers; nothing here may call or read through them.
    return reinterpret_cast<uintptr_t>(address) == 0x1000;
}

// The real manager with only its clock pinned. Without it the machine table would carry the
// current time and no report could be compared byte for byte.
class TFixedTimeManager : public TZentakChallengeManager {
protected:
    std::time_t ReportTime() const override { return kMoment; }
};

// The moment is kMoment in the default formats and in UTC, as SetUp arranges. The other values
// come from the machine that runs the test, so the expectations hold on any host. Call it after
// the format settings are in place, not before.
std::string MachineTable()
{
    return MachineDescriptionTable("2023-11-14 22:13:20");
}

// Googletest builds a new fixture for each test, so results gathered in Manager and functions
// added to the challenges do not carry over. The format settings, the counter source and Scores
// are global, and SetUp and TearDown have to look after them.
class ReportCompositionTest : public testing::Test {
protected:
    // The processor line measures the clock on the performance counter once; do that on the
    // real counter before the tests replace it.
    static void SetUpTestSuite() { GetCPUDescription(); }

    void SetUp() override
    {
        // Report times are expected in UTC; tzset() makes the C library take up the changed
        // variable.
        setenv("TZ", "UTC", 1);
        tzset();
        // Must be read before the next line replaces the settings, or TearDown would put the
        // test's own settings back.
        Saved = FormatSettings();
        SetFormatSettings(TFormatSettings{});
        SetPerformanceCounterSource(&TFastCounter::Frequency, &TFastCounter::Counter);
        // A test that stopped at a failed ASSERT may have left scores behind, which would shift
        // every score of the next test.
        Scores.clear();
        // The low four bits of the addresses give the Align column: 0, C and F. The names are 6, 7
        // and 8 characters long, so the width of the Name column shows which functions a report
        // contains.
        A = Bench.Add("ValX_A", 0x1000);
        B = Bench.Add("ValX_BB", 0x100C);
        C = Bench.Add("ValX_CCC", 0x100F);
    }
    void TearDown() override
    {
        SetPerformanceCounterSource(nullptr, nullptr);
        SetFormatSettings(Saved);
    }

    // Takes a new writer each time, so reports never run together, while Manager keeps its
    // results: a later report in the same test also shows the earlier runs.
    std::string Report(const TZentakChallengeArray& challenges, TReportKind kind)
    {
        TReportWriterTextPlain writer;
        Manager.WriteReport(challenges, writer, kind);
        return writer.GetText();
    }

    // A: 10.4 + 20.5; B: 5, then a failing benchmark.
    void RunFirstRequest()
    {
        // A takes the first two scores and totals 30.9, shown as 10, 21 and 31. B takes 5.0 and
        // -1.0, so its second cell stays empty and its total reads 4294967295.
        Scores = {10.4, 20.5, 5.0, -1.0};
        Manager.BenchmarkFunctions(&Bench, {A, B});
    }

    TFormatSettings Saved;
    TTestChallenge Bench{"Bench", {&ScriptedBenchmark, &ScriptedBenchmark}, {&AddressValidator}};
    TTestChallenge Idle{"Idle", {&ScriptedBenchmark}, {&AddressValidator}};
    TZentakChallengeFunction* A = nullptr;
    TZentakChallengeFunction* B = nullptr;
    TZentakChallengeFunction* C = nullptr;
    TFixedTimeManager Manager;
};

// Bench has functions but no runs, and Idle has neither; a benchmark report gives such challenges
// no section at all. The last two line ends are those of the closing outer section.
TEST_F(ReportCompositionTest, NothingBenchmarkedGivesTitleAndMachineTableOnly)
{
    EXPECT_EQ(Report({&Bench, &Idle}, rkBenchmark), "Benchmark report\r\n\r\n" + MachineTable() + "\r\n\r\n");
}

TEST_F(ReportCompositionTest, BenchmarkReportOneRowPerRunSortedWithWorstSpread)
{
    RunFirstRequest();
    // The machine table follows the decimal separator too, so it is laid out per setting.
    const auto head = [] {
        return "Benchmark report\r\n\r\n" + MachineTable() +
            "Benchmark report for Bench challenge (B&V version 1.2)\r\n\r\n";
    };
    // Two line ends close the challenge's section and two more close the report's section. The
    // table's own closing blank line is part of the row texts.
    const std::string tail = "\r\n\r\n\r\n\r\n";

    // One run per function: no spread anywhere, no worst-spread line. The failed run shows its
    // completed time, an empty cell and the failure total, and sorts last.
    EXPECT_EQ(Report({&Bench, &Idle}, rkBenchmark),
              head() +
                  "Name    Align Spread SubBench1 SubBench2 Benchmark  \r\n"
                  "----    ----- ------ --------- --------- ---------  \r\n"
                  "ValX_A  0            10        21        31         \r\n"
                  "ValX_BB C            5                   4294967295 \r\n"
                  "\r\n" +
                  tail);

    // A second run of A: both of its rows show its spread, each sorted by its own total.
    Scores = {12.0, 20.0};
    // Adds to the results of the first request instead of replacing them, so A now has two rows
    // and B keeps its failed one.
    Manager.BenchmarkFunctions(&Bench, {A});
    // A's totals are 30.9 and 32.0, with a mean of 31.45. Each lies 0.55 from it, and 0.55 / 31.45
    // is 1.749%, shown as 1.7%. B has a single run and so an empty Spread cell.
    const std::string twice = "Name    Align Spread SubBench1 SubBench2 Benchmark  \r\n"
                              "----    ----- ------ --------- --------- ---------  \r\n"
                              "ValX_A  0     1.7%   10        21        31         \r\n"
                              "ValX_A  0     1.7%   12        20        32         \r\n"
                              "ValX_BB C            5                   4294967295 \r\n"
                              "\r\n";
    EXPECT_EQ(Report({&Bench, &Idle}, rkBenchmark), head() + "Worst spread: 1.7%\r\n" + twice + tail);

    TFormatSettings comma;
    comma.DecimalSeparator = ',';
    comma.ListSeparator = ';';
    SetFormatSettings(comma);
    std::string commaTwice = twice;
    // Searching from the start each time still ends, because a changed "1,7%" no longer matches.
    // One character replaces one, so the column widths stay as they were.
    for (size_t at = commaTwice.find("1.7%"); at != std::string::npos; at = commaTwice.find("1.7%"))
        commaTwice[at + 1] = ',';
    EXPECT_EQ(Report({&Bench, &Idle}, rkBenchmark), head() + "Worst spread: 1,7%\r\n" + commaTwice + tail);
}

// Rows are ordered by total, not by the time of the run: C's 3 comes first although it ran last.
// Its longer name also widens the Name column by one for all rows, underline included.
TEST_F(ReportCompositionTest, FastRunOfAnotherFunctionSortsBeforeEarlierRuns)
{
    RunFirstRequest();
    Scores = {1.0, 2.0};
    Manager.BenchmarkFunctions(&Bench, {C});
    EXPECT_EQ(Report({&Bench}, rkBenchmark),
              "Benchmark report\r\n\r\n" + MachineTable() +
                  "Benchmark report for Bench challenge (B&V version 1.2)\r\n\r\n"
                  "Name     Align Spread SubBench1 SubBench2 Benchmark  \r\n"
                  "----     ----- ------ --------- --------- ---------  \r\n"
                  "ValX_CCC F            1         2         3          \r\n"
                  "ValX_A   0            10        21        31         \r\n"
                  "ValX_BB  C            5                   4294967295 \r\n"
                  "\r\n"
                  "\r\n\r\n\r\n\r\n");
}

// Unlike the benchmark report, this one also lists functions without a result. C was never
// validated and has an empty cell, and Idle gets a section although nothing in it ran.
TEST_F(ReportCompositionTest, ValidationReportListsEveryFunctionOfEveryChallenge)
{
    Manager.ValidateFunctions(&Bench, {A, B});
    // Added after the validation request, which named only Bench's A and B, so its Validation cell
    // must be empty. The address ends in 1, hence the Align digit.
    Idle.Add("ValY_D", 0x2001);
    EXPECT_EQ(Report({&Bench, &Idle}, rkValidation),
              "Validation report\r\n\r\n" + MachineTable() +
                  "Validation report for Bench challenge (B&V version 1.2)\r\n\r\n"
                  "Name     Align Validation \r\n"
                  "----     ----- ---------- \r\n"
                  "ValX_A   0     passed     \r\n"
                  "ValX_BB  C     FAILED     \r\n"
                  "ValX_CCC F                \r\n"
                  "\r\n"
                  "\r\n\r\n"
                  "Validation report for Idle challenge (B&V version 1.2)\r\n\r\n"
                  "Name   Align Validation \r\n"
                  "----   ----- ---------- \r\n"
                  "ValY_D 1                \r\n"
                  "\r\n"
                  "\r\n\r\n"
                  "\r\n\r\n");
}

TEST_F(ReportCompositionTest, SeparatedWriterQuotesEveryCell)
{
    RunFirstRequest();
    TReportWriterTextSeparated writer(";", true);
    Manager.WriteReport({&Bench}, writer, rkBenchmark);
    const std::string text = writer.GetText();
    // Empty cells are still written as a pair of quotes, which keeps later values under their
    // headings: B's total stays in the sixth column although its SubBench2 is missing.
    const std::string expected = "\"Benchmark report for Bench challenge (B&V version 1.2)\"\r\n\r\n"
                                 "\"Name\";\"Align\";\"Spread\";\"SubBench1\";\"SubBench2\";\"Benchmark\"\r\n"
                                 "\"ValX_A\";\"0\";\"\";\"10\";\"21\";\"31\"\r\n"
                                 "\"ValX_BB\";\"C\";\"\";\"5\";\"\";\"4294967295\"\r\n"
                                 "\r\n\r\n"
                                 "\r\n\r\n"
                                 "\r\n\r\n";
    // Only the end and the start of the text are compared, since the machine table between them
    // differs from host to host. The size check comes first because the subtraction below would
    // wrap around on a shorter text and substr() would throw.
    ASSERT_GE(text.size(), expected.size());
    EXPECT_EQ(text.substr(text.size() - expected.size()), expected);
    // rfind() with position 0 can match only at the start, so this is a test for a prefix.
    EXPECT_EQ(text.rfind("\"Benchmark report\"\r\n\r\n\"Compiler:\";\"", 0), 0u);
}

// Records the writer operations and throws from the cell or line whose text is Trigger.
class TRecordingWriter : public TReportWriter {
public:
    explicit TRecordingWriter(std::string trigger) : Trigger(std::move(trigger)) {}

    void EndSection() override { Log.push_back("EndSection"); }
    void WriteLine(const std::string& text) override
    {
        // Logged before the check, so the failing operation itself is in the log and whatever
        // follows it was called during cleanup.
        Log.push_back("WriteLine");
        Check(text);
    }
    // Titles are neither recorded nor checked, so a failure can come only from a cell or a free
    // line.
    void BeginSection(const std::string&) override { Log.push_back("BeginSection"); }
    void EndTable() override { Log.push_back("EndTable"); }
    void AddCell(const std::string& text) override
    {
        Log.push_back("AddCell");
        Check(text);
    }
    void EndRow() override { Log.push_back("EndRow"); }
    void BeginRow(bool) override { Log.push_back("BeginRow"); }
    void BeginTable(const std::string&) override { Log.push_back("BeginTable"); }

    std::vector<std::string> Log;

private:
    // Needs the whole text to match, so the trigger "CPU:" hits the label cell and not a longer
    // text that contains it.
    void Check(const std::string& text)
    {
        if (text == Trigger)
            throw EStreamError("writer failed");
    }
    std::string Trigger;
};

// Throws at five different depths of a report and checks that the open parts are closed in reverse
// order and that the writer's exception reaches the caller.
TEST_F(ReportCompositionTest, FailingStepClosesEverythingOpenAndPassesOn)
{
    RunFirstRequest();
    // The second run of A is what brings the "Worst spread" line into the report, and the
    // validation below brings the "passed" cell; both serve as triggers.
    Scores = {12.0, 20.0};
    Manager.BenchmarkFunctions(&Bench, {A});
    Manager.ValidateFunctions(&Bench, {A});
    struct Case {
        std::string Trigger;
        TReportKind Kind;
        std::vector<std::string> Open;  // what is open when the trigger throws, outermost first
    };
    // The machine table sits in the report's section alone, hence one BeginSection for "CPU:". The
    // other triggers lie inside a challenge's section, and the spread line comes before its table
    // opens.
    const Case cases[] = {
        {"CPU:", rkBenchmark, {"BeginSection", "BeginTable", "BeginRow"}},
        {"Worst spread: 1.7%", rkBenchmark, {"BeginSection", "BeginSection"}},
        {"SubBench2", rkBenchmark, {"BeginSection", "BeginSection", "BeginTable", "BeginRow"}},
        {"4294967295", rkBenchmark, {"BeginSection", "BeginSection", "BeginTable", "BeginRow"}},
        {"passed", rkValidation, {"BeginSection", "BeginSection", "BeginTable", "BeginRow"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Trigger);
        TRecordingWriter writer(c.Trigger);
        EXPECT_THROW(Manager.WriteReport({&Bench}, writer, c.Kind), EStreamError);
        // Replay the log: every Begin is closed by its own End, innermost first.
        std::vector<std::string> open;
        for (const std::string& op : writer.Log) {
            if (op.rfind("Begin", 0) == 0) {
                open.push_back(op);
            } else if (op.rfind("End", 0) == 0) {
                ASSERT_FALSE(open.empty()) << op;
                // Strips "Begin" and "End" so that only the kinds are compared: "BeginRow" and
                // "EndRow" both leave "Row".
                EXPECT_EQ(open.back().substr(5), op.substr(3));
                open.pop_back();
            }
        }
        EXPECT_TRUE(open.empty());
        // After the failing operation come only the closes of what was open then.
        const size_t closes = c.Open.size();
        // Room for the failing operation plus its closes; without this check the iterator
        // arithmetic below could step in front of the log.
        ASSERT_GE(writer.Log.size(), closes + 1);
        std::vector<std::string> tail(writer.Log.end() - static_cast<std::ptrdiff_t>(closes), writer.Log.end());
        // For "CPU:" this becomes EndRow, EndTable, EndSection, the reverse of the order of
        // opening.
        std::vector<std::string> expectedTail;
        for (auto it = c.Open.rbegin(); it != c.Open.rend(); ++it)
            expectedTail.push_back("End" + it->substr(5));
        EXPECT_EQ(tail, expectedTail);
        // The entry just before the closes must be the one that threw. A second EndRow or a
        // further cell after the failure would shift it and show up here.
        const std::string& failing = *(writer.Log.end() - static_cast<std::ptrdiff_t>(closes) - 1);
        EXPECT_TRUE(failing == "AddCell" || failing == "WriteLine") << failing;
    }
}

// 2.5 is the telling case: rounding halves to even would give 2, while 3.5 gives 4 either way. NaN
// means no value and stays empty, but an infinity of either sign reads "failed". The last two
// cases check that values at and above the 32-bit limit are not cut off; 1e15 + 0.5 is exact in a
// double.
TEST_F(ReportCompositionTest, FormatTimeRoundsHalvesAwayFromZero)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double Value;
        const char* Text;
    } cases[] = {
        {std::nan(""), ""},
        {inf, "failed"},
        {-inf, "failed"},
        {2.5, "3"},
        {3.5, "4"},
        {0.4, "0"},
        {1234567.49, "1234567"},
        {0.0, "0"},
        {4294967295.0, "4294967295"},
        {1e15 + 0.5, "1000000000000001"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatTime(c.Value), c.Text) << c.Value;
}

// The value is a fraction: 0.0456 is 4.56% and rounds to 4.6%. The pair 0.00049 and 0.00051 lies
// on either side of the 0.05% rounding limit. NaN gives an empty text, without even the percent
// sign.
TEST_F(ReportCompositionTest, FormatSpreadIsAPercentageWithTheDecimalSeparator)
{
    TFormatSettings point;
    TFormatSettings comma;
    comma.DecimalSeparator = ',';
    const struct {
        double Value;
        const char* Point;
        const char* Comma;
    } cases[] = {
        {0.0456, "4.6%", "4,6%"},  {0.0123, "1.2%", "1,2%"},  {0.0, "0.0%", "0,0%"},  {1.0, "100.0%", "100,0%"},
        {0.00049, "0.0%", "0,0%"}, {0.00051, "0.1%", "0,1%"}, {std::nan(""), "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatSpread(c.Value, point), c.Point) << c.Value;
        EXPECT_EQ(FormatSpread(c.Value, comma), c.Comma) << c.Value;
    }
}

// 0x40101F keeps only its last digit, F. The 9 and A cases cover the step from digits to letters.
TEST_F(ReportCompositionTest, FormatAlignmentIsTheLowFourBitsAsOneUpperCaseDigit)
{
    const struct {
        uintptr_t Address;
        const char* Digit;
    } cases[] = {{0x401000, "0"}, {0x40100C, "C"}, {0x401009, "9"}, {0x40100A, "A"}, {0x40101F, "F"}};
    for (const auto& c : cases)
        EXPECT_EQ(FormatAlignment(reinterpret_cast<TCodePointer>(c.Address)), c.Digit);
}

TEST_F(ReportCompositionTest, FormatReportDateTimeInTheUserFormats)
{
    setenv("TZ", "UTC", 1);
    tzset();
    // "n" stands for minutes, since "m" is the month. A single letter drops the leading zero, as
    // in 3:4:5 for 03:04:05. An am/pm mark switches to the 12-hour clock, where 22 becomes 10 and
    // midnight 12, and the mark keeps the case used in the format.
    const struct {
        const char* Date;
        const char* Time;
        std::time_t Moment;
        const char* Text;
    } cases[] = {
        {"yyyy-mm-dd", "hh:nn:ss", kMoment, "2023-11-14 22:13:20"},
        {"dd/mm/yyyy", "h:nn:ss AM/PM", kMoment, "14/11/2023 10:13:20 PM"},
        {"d.m.yy", "hh:nn", kMoment, "14.11.23 22:13"},
        {"mm/dd/yy", "h:nn am/pm", 1699920000, "11/14/23 12:00 am"},
        {"m/d/yyyy", "h:n:s", 1699920000 + 3 * 3600 + 4 * 60 + 5, "11/14/2023 3:4:5"},
    };
    for (const auto& c : cases) {
        TFormatSettings settings;
        settings.ShortDateFormat = c.Date;
        settings.LongTimeFormat = c.Time;
        EXPECT_EQ(FormatReportDateTime(c.Moment, settings), c.Text);
    }
}

}  // namespace
