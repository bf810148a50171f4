// The JSON results file (-rj) and the comparison of two of them (-c): what a session writes is
// what it ran, byte for byte; the verdicts and their statistics; and every kind of bad input
// ending the walk with one line on standard error.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "console/StartupUnit.h"
#include "console/ZentakConsoleUnit.h"
#include "framework/ResultsReportBuilder.h"
#include "platform/PerformanceCounter.h"
#include "reports/ResultsComparison.h"
#include "reports/ResultsFile.h"
#include "support/ConsoleWalk.h"
#include "support/TempFolder.h"
#include "support/TestChallenge.h"
#include "support/TextPattern.h"
#include "support/WorkerSupport.h"

namespace {

constexpr uintptr_t kGood = 0x1003;
constexpr uintptr_t kBad = 0x200C;
constexpr uintptr_t kSecond = 0x3000;

// Messages with everything a JSON string must escape, a NUL, bytes that are not UTF-8 and some
// that are.
const std::vector<std::string> kBadMessages = {
    "quote \" and back\\slash", std::string("nul \0 inside", 12), "\x01\x02\x1b[K\r\n\t\x7f", "latin-1 \xe9\xff",
    "utf-8 \xc3\xa9",
};

// In this process the good routine's first score grows by one per run.
int GoodRuns = 0;

double FirstBenchmark(TCodePointer address, TZentakChallengeCallback&)
{
    switch (reinterpret_cast<uintptr_t>(address)) {
    case kGood:
        return 12.5 + GoodRuns++;
    case kBad:
        return 30.25;
    default:
        return 3.0;
    }
}

double SecondBenchmark(TCodePointer address, TZentakChallengeCallback&)
{
    if (reinterpret_cast<uintptr_t>(address) == kBad)
        throw EZeroDivide("Division by zero");
    return 7.125;
}

bool FirstValidator(TCodePointer address, TZentakChallengeCallback& callback)
{
    if (reinterpret_cast<uintptr_t>(address) != kBad)
        return true;
    for (const std::string& message : kBadMessages)
        callback.ReportMessage(message);
    return false;
}

bool SecondValidator(TCodePointer address, TZentakChallengeCallback& callback)
{
    if (reinterpret_cast<uintptr_t>(address) != kSecond)
        return true;
    callback.ReportMessage("second validator says no");
    return false;
}

class TJsonChallengeA : public TTestChallenge {
public:
    TJsonChallengeA()
        : TTestChallenge("JsonA", {&FirstBenchmark, &SecondBenchmark}, {&FirstValidator, &SecondValidator},
                         "TJsonChallengeA")
    {
        Add("Good", kGood);
        Add("Bad", kBad);
        Add("Second", kSecond);
    }
};

// Never selected: its function stays unvalidated and without runs.
class TJsonChallengeB : public TTestChallenge {
public:
    TJsonChallengeB() : TTestChallenge("JsonB", {&FirstBenchmark}, {&FirstValidator}, "TJsonChallengeB")
    {
        Add("Idle", 0x4001);
    }
};

void RegisterJsonChallenges()
{
    RegisterChallenge(&CreateChallenge<TJsonChallengeA>);
    RegisterChallenge(&CreateChallenge<TJsonChallengeB>);
}

const bool kWorkerSetup = AddWorkerSetup(&RegisterJsonChallenges);

std::string ReadFile(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const std::string& name, const std::string& text)
{
    std::ofstream(name, std::ios::binary) << text;
}

// The exit code of validating the file against docs/results-schema.json.
int SchemaCheck(const std::string& file)
{
    const std::string command =
        "python3 -c 'import json,jsonschema,sys; jsonschema.validate(json.load(open(sys.argv[1])), "
        "json.load(open(sys.argv[2])))' '" +
        file + "' '" + ZENTAK_SOURCE_DIR "/docs/results-schema.json' 2>/dev/null";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class JsonResultsTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The processor line measures its clock once, on the real counter.
        GetCPUDescription();
    }
    void SetUp() override
    {
        GoodRuns = 0;
        RegisterJsonChallenges();
        SetPerformanceCounterSource(&TFastCounter::Frequency, &TFastCounter::Counter);
    }
    void TearDown() override
    {
        SetPerformanceCounterSource(nullptr, nullptr);
        ReleaseChallenges();
    }

    TTempFolder Folder{"dizez-json"};
};

// ---- The file of a session ----

void ExpectRun(const TResultsRun& run, std::vector<double> scores, double total, bool failed)
{
    ASSERT_EQ(run.SubResults.size(), scores.size());
    for (size_t i = 0; i < scores.size(); ++i) {
        if (std::isnan(scores[i]))
            EXPECT_TRUE(std::isnan(run.SubResults[i])) << i;
        else
            EXPECT_EQ(run.SubResults[i], scores[i]) << i;
    }
    EXPECT_EQ(run.Failed, failed);
    if (failed)
        EXPECT_TRUE(std::isnan(run.Total));
    else
        EXPECT_EQ(run.Total, total);
}

TEST_F(JsonResultsTest, TheFileHoldsTheSessionsRunsVerdictsAndMessagesByteForByte)
{
    const std::string file = Folder / "session.json";
    const std::time_t before = std::time(nullptr);
    const TConsoleWalk walk =
        WalkConsole({"-v", "TJsonChallengeA", "-b", "TJsonChallengeA", "-b", "TJsonChallengeA", "-rj", file});
    const std::time_t after = std::time(nullptr);
    ASSERT_EQ(walk.ExitCode, 0) << walk.Errors;

    const TResultsReport report = ReadResultsFile(file);
    bool inTime = false;
    for (std::time_t t = before; t <= after; ++t)
        inTime = inTime || report.Generated == FormatUtcMoment(t);
    EXPECT_TRUE(inTime) << report.Generated;
    const TResultsMachine machine = DescribeThisMachine();
    EXPECT_EQ(report.Machine.CPU, machine.CPU);
    EXPECT_EQ(report.Machine.Processors, machine.Processors);
    EXPECT_EQ(report.Machine.ClockMHz, machine.ClockMHz);
    EXPECT_EQ(report.Machine.OS, machine.OS);
    EXPECT_EQ(report.Machine.Compiler, machine.Compiler);
    EXPECT_EQ(report.Machine.CompileFlags, machine.CompileFlags);
    EXPECT_EQ(report.Machine.ProgramVersion, machine.ProgramVersion);

    ASSERT_EQ(report.Challenges.size(), 2u);
    const TResultsChallenge& a = report.Challenges[0];
    EXPECT_EQ(a.Name, "JsonA");
    EXPECT_EQ(a.ClassName, "TJsonChallengeA");
    EXPECT_EQ(a.Version, "1.2");
    EXPECT_EQ(a.BenchmarkCount, 2);
    ASSERT_EQ(a.Functions.size(), 3u);

    const TResultsFunction& good = a.Functions[0];
    EXPECT_EQ(good.Name, "Good");
    EXPECT_EQ(good.Author, AuthorName(2));
    EXPECT_EQ(good.Category, CategoryName(0));
    EXPECT_EQ(good.Alignment, 3u);
    EXPECT_EQ(good.Validation, TResultsValidation::Passed);
    EXPECT_EQ(good.FailedValidator, 0);
    EXPECT_TRUE(good.Messages.empty());
    ASSERT_EQ(good.Runs.size(), 2u);
    ExpectRun(good.Runs[0], {12.5, 7.125}, 19.625, false);
    ExpectRun(good.Runs[1], {13.5, 7.125}, 20.625, false);
    EXPECT_DOUBLE_EQ(good.Spread, 0.5 / 20.125);

    const TResultsFunction& bad = a.Functions[1];
    EXPECT_EQ(bad.Alignment, 12u);
    EXPECT_EQ(bad.Validation, TResultsValidation::Failed);
    EXPECT_EQ(bad.FailedValidator, 1);
    EXPECT_EQ(bad.Messages, kBadMessages);
    ASSERT_EQ(bad.Runs.size(), 2u);
    for (const TResultsRun& run : bad.Runs)
        ExpectRun(run, {30.25, std::nan("")}, 0.0, true);
    // Two equal failed totals: no deviation.
    EXPECT_EQ(bad.Spread, 0.0);

    const TResultsFunction& second = a.Functions[2];
    EXPECT_EQ(second.Validation, TResultsValidation::Failed);
    EXPECT_EQ(second.FailedValidator, 2);
    EXPECT_EQ(second.Messages, std::vector<std::string>{"second validator says no"});
    ASSERT_EQ(second.Runs.size(), 2u);
    ExpectRun(second.Runs[1], {3.0, 7.125}, 10.125, false);

    ASSERT_EQ(report.Challenges[1].Functions.size(), 1u);
    const TResultsFunction& idle = report.Challenges[1].Functions[0];
    EXPECT_EQ(idle.Validation, TResultsValidation::NotValidated);
    EXPECT_TRUE(idle.Runs.empty());
    EXPECT_TRUE(std::isnan(idle.Spread));

    const std::string text = ReadFile(file);
    EXPECT_NE(text.find("\"total\": null,\n              \"failed\": true"), std::string::npos) << text;
    EXPECT_NE(text.find("\"status\": \"not validated\""), std::string::npos);
    EXPECT_EQ(SchemaCheck(file), 0);
}

// Console runs send the work to worker processes, which replay the messages here.
TEST_F(JsonResultsTest, ValidationMessagesAreKeptWhenWorkersRunTheValidators)
{
    const std::string file = Folder / "workers.json";
    const TConsoleWalk walk = WalkConsole({"-j", "2", "-v", "TJsonChallengeA", "-b", "TJsonChallengeA", "-rj", file});
    ASSERT_EQ(walk.ExitCode, 0) << walk.Errors;
    const TResultsReport report = ReadResultsFile(file);
    ASSERT_EQ(report.Challenges.size(), 2u);
    const auto& functions = report.Challenges[0].Functions;
    ASSERT_EQ(functions.size(), 3u);
    EXPECT_EQ(functions[0].Validation, TResultsValidation::Passed);
    EXPECT_EQ(functions[1].FailedValidator, 1);
    EXPECT_EQ(functions[1].Messages, kBadMessages);
    EXPECT_EQ(functions[2].FailedValidator, 2);
    ASSERT_EQ(functions[1].Runs.size(), 1u);
    EXPECT_TRUE(functions[1].Runs[0].Failed);
    EXPECT_EQ(CountRuns(report), 3u);
    EXPECT_EQ(SchemaCheck(file), 0);
}

// Without a file name the same JSON goes to standard output, as the other reports do.
TEST_F(JsonResultsTest, WithoutAFileNameTheResultsGoToStandardOutput)
{
    const TConsoleWalk walk = WalkConsole({"-v", "TJsonChallengeA", "-rj"});
    ASSERT_EQ(walk.ExitCode, 0) << walk.Errors;
    const TResultsReport report = ResultsFromJson(walk.Output, "standard output");
    ASSERT_EQ(report.Challenges.size(), 2u);
    EXPECT_EQ(report.Challenges[0].Functions.at(1).Messages, kBadMessages);
}

TEST_F(JsonResultsTest, HelpNamesTheResultsSwitches)
{
    const TConsoleWalk walk = WalkConsole({"-h"});
    for (const char* item : {"\r\n  -rj [file name] ", "\r\n  -c old new "})
        EXPECT_NE(walk.Lines.find(item), std::string::npos) << item;
}

TEST_F(JsonResultsTest, TheSchemaCheckRefusesAFileThatBreaksTheLayout)
{
    const std::string file = Folder / "broken.json";
    ASSERT_EQ(WalkConsole({"-b", "TJsonChallengeA", "-rj", file}).ExitCode, 0);
    std::string text = ReadFile(file);
    const std::string alignment = "\"alignment\": 3";
    ASSERT_NE(text.find(alignment), std::string::npos);
    WriteFile(file, text.replace(text.find(alignment), alignment.size(), "\"alignment\": 16"));
    EXPECT_EQ(SchemaCheck(file), 1);
}

// Every text survives, whatever its bytes; well-formed UTF-8 stays a readable string.
TEST(JsonResultsTexts, EveryByteStringRoundTripsAndOnlyNonUtf8OnesAreHex)
{
    const struct {
        std::string Text;
        bool Utf8;
    } cases[] = {
        {"", true},
        {"plain", true},
        {std::string("\0", 1), true},
        {"\x01\x1f\x7f\"\\/\b\f\n\r\t", true},
        {"\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \xf4\x8f\xbf\xbf", true},
        {"\xff", false},
        {"\x80", false},
        {"\xc0\xaf", false},  // overlong "/"
        {"\xe0\x80\xaf", false},  // overlong "/"
        {"\xed\xa0\x80", false},  // a surrogate
        {"\xf4\x90\x80\x80", false},  // above U+10FFFF
        {"\xe2\x82", false},  // cut short
        {"\xc3\xa9\xe9", false},  // good then bad
        {"\xf8\x88\x80\x80\x80", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.Text));
        TResultsReport report;
        report.Generated = "2024-05-01T12:34:56Z";
        report.Machine.CPU = c.Text;
        TResultsFunction function;
        function.Name = c.Text;
        function.Validation = TResultsValidation::Failed;
        function.FailedValidator = 3;
        function.Messages = {c.Text, "x" + c.Text + "y"};
        report.Challenges.push_back(TResultsChallenge{c.Text, "T", "1", 0, {function}});
        const std::string json = ResultsToJson(report);
        EXPECT_EQ(json.find("\"hex\"") == std::string::npos, c.Utf8) << json;
        const TResultsReport back = ResultsFromJson(json, "texts.json");
        EXPECT_EQ(back.Machine.CPU, c.Text);
        EXPECT_EQ(back.Challenges.at(0).Name, c.Text);
        EXPECT_EQ(back.Challenges.at(0).Functions.at(0).Name, c.Text);
        EXPECT_EQ(back.Challenges.at(0).Functions.at(0).Messages, function.Messages);
        EXPECT_EQ(back.Challenges.at(0).Functions.at(0).FailedValidator, 3);
    }
}

// ---- The statistics ----

// The two-sided permutation p of the rank sum by trying every split of the pooled values.
double BruteForceP(const std::vector<double>& a, const std::vector<double>& b)
{
    std::vector<double> pooled(a);
    pooled.insert(pooled.end(), b.begin(), b.end());
    const size_t n = pooled.size();
    const double mean = static_cast<double>(a.size() * b.size()) / 2.0;
    const double observed = std::fabs(MannWhitneyU(a, b) - mean);
    size_t extreme = 0;
    size_t all = 0;
    for (uint32_t mask = 0; mask < (1u << n); ++mask) {
        if (static_cast<size_t>(__builtin_popcount(mask)) != a.size())
            continue;
        std::vector<double> x;
        std::vector<double> y;
        for (size_t i = 0; i < n; ++i)
            ((mask >> i) & 1u ? x : y).push_back(pooled[i]);
        ++all;
        if (std::fabs(MannWhitneyU(x, y) - mean) >= observed - 1e-9)
            ++extreme;
    }
    return static_cast<double>(extreme) / static_cast<double>(all);
}

TEST(JsonResultsStatistics, ExactPIsThePermutationDistributionTiesIncluded)
{
    const struct {
        std::vector<double> A;
        std::vector<double> B;
    } cases[] = {
        {{1, 2, 3, 4}, {5, 6, 7, 8}},
        {{1, 2, 3, 5}, {4, 6, 7, 8}},
        {{1, 2, 3, 4}, {4, 5, 6, 7}},
        {{3, 3, 3, 3}, {3, 3, 3, 3}},
        {{1, 1, 2, 2, 2}, {2, 3, 3, 1, 4, 4}},
        {{10, 12, 11, 15, 9, 14}, {13, 8, 16, 7, 17}},
        {{5, 5, 6, 6, 7, 7, 8}, {6, 7, 7, 8, 8, 9, 9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.A) + " " + testing::PrintToString(c.B));
        EXPECT_NEAR(MannWhitneyExactP(c.A, c.B), BruteForceP(c.A, c.B), 1e-12);
        EXPECT_NEAR(MannWhitneyExactP(c.B, c.A), BruteForceP(c.A, c.B), 1e-12);
    }
    // The textbook values: complete separation of 4 and 4 is 2 of C(8, 4) = 70 splits.
    EXPECT_NEAR(MannWhitneyExactP({1, 2, 3, 4}, {5, 6, 7, 8}), 2.0 / 70.0, 1e-15);
    EXPECT_NEAR(MannWhitneyExactP({1, 2, 3, 5}, {4, 6, 7, 8}), 4.0 / 70.0, 1e-15);
}

// Without ties the normal approximation comes close to the exact p of large samples.
TEST(JsonResultsStatistics, NormalApproximationFollowsTheExactPOfLargeSamples)
{
    std::vector<double> a;
    std::vector<double> b;
    for (int i = 0; i < 25; ++i) {
        a.push_back(100.0 + i * 1.0);
        b.push_back(103.5 + i * 1.0);
    }
    const double exact = MannWhitneyExactP(a, b);
    ASSERT_GT(exact, 0.05);
    ASSERT_LT(exact, 0.5);
    EXPECT_NEAR(MannWhitneyNormalP(a, b), exact, 0.02 * exact);
    EXPECT_EQ(MannWhitneyNormalP({2, 2, 2, 2}, {2, 2, 2, 2}), 1.0);
}

// The tie correction and the continuity correction, on values worked out apart from the code:
// variance n1 n2 / 12 ((N + 1) - sum(t^3 - t) / (N (N - 1))), z = (|U - n1 n2 / 2| - 0.5) / sd.
TEST(JsonResultsStatistics, NormalApproximationCorrectsForTiesAndContinuity)
{
    // {1, 2} against {2, 3}: U = 0.5, one pair tied, variance 1.5, z = 1 / sqrt(1.5).
    EXPECT_NEAR(MannWhitneyNormalP({1, 2}, {2, 3}), std::erfc(1.0 / std::sqrt(1.5) / std::sqrt(2.0)), 1e-15);
    // 25 values on three levels a side (10, 10, 5 against 3, 9, 13); without the tie correction
    // p would be 0.01198.
    std::vector<double> c;
    std::vector<double> d;
    for (int i = 0; i < 25; ++i) {
        c.push_back(i < 10 ? 1.0 : i < 20 ? 2.0 : 3.0);
        d.push_back(i < 3 ? 1.0 : i < 12 ? 2.0 : 3.0);
    }
    EXPECT_NEAR(MannWhitneyNormalP(c, d), 0.0074369775882406584, 1e-12);
    EXPECT_NEAR(MannWhitneyNormalP(d, c), 0.0074369775882406584, 1e-12);
}

// ---- The comparison ----

struct TFunctionRuns {
    std::string Challenge;
    std::string Function;
    std::vector<double> Totals;  // NaN: a failed run
};

TResultsReport MakeReport(const std::vector<TFunctionRuns>& functions, const std::string& cpu = "CPU X, 3000.0 MHz")
{
    TResultsReport report;
    report.Generated = "2024-05-01T12:34:56Z";
    report.Machine.CPU = cpu;
    report.Machine.Compiler = "GNU C++ 12.2.0";
    report.Machine.CompileFlags = "O2";
    for (const TFunctionRuns& f : functions) {
        if (report.Challenges.empty() || report.Challenges.back().Name != f.Challenge)
            report.Challenges.push_back(TResultsChallenge{f.Challenge, "T" + f.Challenge, "1", 1, {}});
        TResultsFunction function;
        function.Name = f.Function;
        for (double total : f.Totals)
            function.Runs.push_back(TResultsRun{{total}, total, std::isnan(total)});
        report.Challenges.back().Functions.push_back(function);
    }
    return report;
}

std::vector<double> Series(double first, double step, int count)
{
    std::vector<double> values;
    for (int i = 0; i < count; ++i)
        values.push_back(first + step * i);
    return values;
}

TEST(JsonResultsComparison, VerdictsAndTheirMethods)
{
    const double nan = std::nan("");
    const struct {
        const char* Name;
        std::vector<double> Old;
        std::vector<double> New;
        TVerdict Verdict;
        TVerdictMethod Method;
    } cases[] = {
        {"clearly faster", Series(100, 1, 10), Series(80, 1, 10), TVerdict::Faster, TVerdictMethod::RankExact},
        {"clearly slower", Series(80, 1, 10), Series(100, 1, 10), TVerdict::Slower, TVerdictMethod::RankExact},
        {"overlapping", Series(100, 2, 10), Series(101, 2, 10), TVerdict::Same, TVerdictMethod::RankExact},
        // Four apart on each side is the smallest sample the exact test can call.
        {"four each apart", {10, 11, 12, 13}, {14, 15, 16, 17}, TVerdict::Slower, TVerdictMethod::RankExact},
        {"four each, one swap", {10, 11, 12, 14}, {13, 15, 16, 17}, TVerdict::Same, TVerdictMethod::RankExact},
        {"many runs", Series(100, 1, 25), Series(90, 1, 25), TVerdict::Faster, TVerdictMethod::RankNormal},
        // A failed run leaves the rank test with three: the spreads decide.
        {"failed run", {100, 101, 102, nan}, {90, 91, 92, 93}, TVerdict::Faster, TVerdictMethod::Spread},
        {"beyond the spread", {100, 102, 104}, {90, 91, 92}, TVerdict::Faster, TVerdictMethod::Spread},
        {"within the spread", {100, 102, 104}, {101, 103, 105}, TVerdict::Same, TVerdictMethod::Spread},
        {"one run each", {100}, {100.5}, TVerdict::Slower, TVerdictMethod::Spread},
        {"equal single runs", {100}, {100}, TVerdict::Same, TVerdictMethod::Spread},
        {"only failed runs", {nan, nan}, {90, 91}, TVerdict::NotComparable, TVerdictMethod::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TComparison comparison =
            CompareResults(MakeReport({{"ValLong", "F", c.Old}}), MakeReport({{"ValLong", "F", c.New}}));
        ASSERT_EQ(comparison.Rows.size(), 1u);
        const TComparisonRow& row = comparison.Rows[0];
        EXPECT_EQ(row.Verdict, c.Verdict);
        EXPECT_EQ(row.Method, c.Method);
        EXPECT_EQ(row.OldRuns, c.Old.size());
        EXPECT_EQ(row.NewRuns, c.New.size());
        EXPECT_TRUE(comparison.MachineNotes.empty());
        if (c.Method == TVerdictMethod::RankExact || c.Method == TVerdictMethod::RankNormal) {
            EXPECT_FALSE(std::isnan(row.P));
        }
    }
}

TEST(JsonResultsComparison, FunctionsAreMatchedByChallengeAndNameAndTheRestAddedOrRemoved)
{
    const TResultsReport old = MakeReport(
        {{"ValLong", "Kept", {10}}, {"ValLong", "Gone", {10}}, {"ValExt", "Kept", {30}}, {"ValExt", "Idle", {}}});
    const TResultsReport now = MakeReport(
        {{"ValLong", "Fresh", {5}}, {"ValLong", "Kept", {20}}, {"ValExt", "Kept", {15}}, {"ValExt", "Idle", {}}});
    const TComparison comparison = CompareResults(old, now);
    ASSERT_EQ(comparison.Rows.size(), 4u);
    const struct {
        const char* Challenge;
        const char* Function;
        TVerdict Verdict;
        double Ratio;
    } expected[] = {
        {"ValLong", "Kept", TVerdict::Slower, 2.0},
        {"ValLong", "Gone", TVerdict::Removed, kNoValue},
        {"ValExt", "Kept", TVerdict::Faster, 0.5},
        {"ValLong", "Fresh", TVerdict::Added, kNoValue},
    };
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(comparison.Rows[i].Challenge, expected[i].Challenge);
        EXPECT_EQ(comparison.Rows[i].Function, expected[i].Function);
        EXPECT_EQ(comparison.Rows[i].Verdict, expected[i].Verdict);
        if (std::isnan(expected[i].Ratio))
            EXPECT_TRUE(std::isnan(comparison.Rows[i].Ratio));
        else
            EXPECT_DOUBLE_EQ(comparison.Rows[i].Ratio, expected[i].Ratio);
    }
    EXPECT_EQ(comparison.Rows[3].NewMean, 5.0);
}

TEST(JsonResultsComparison, MachineNotesNameWhatDiffersButNotTheMeasuredClock)
{
    const std::vector<TFunctionRuns> runs = {{"ValLong", "F", {10}}};
    const TResultsReport base = MakeReport(runs, "Ryzen (AuthenticAMD, type 0), 3000.0 MHz, 8 CPU cores");
    EXPECT_TRUE(CompareResults(base, MakeReport(runs, "Ryzen (AuthenticAMD, type 0), 3012.7 MHz, 8 CPU cores"))
                    .MachineNotes.empty());
    EXPECT_TRUE(CompareResults(base, MakeReport(runs, "Ryzen (AuthenticAMD, type 0), 3012,7 MHz, 8 CPU cores"))
                    .MachineNotes.empty());
    const TComparison cpu =
        CompareResults(base, MakeReport(runs, "Xeon (GenuineIntel, type 0), 3000.0 MHz, 8 CPU cores"));
    ASSERT_EQ(cpu.MachineNotes.size(), 1u);
    EXPECT_EQ(cpu.MachineNotes[0].rfind("CPU: \"Ryzen", 0), 0u) << cpu.MachineNotes[0];

    TResultsReport build = base;
    build.Machine.Compiler = "clang 16";
    build.Machine.CompileFlags = "O3";
    const TComparison notes = CompareResults(base, build);
    EXPECT_EQ(
        notes.MachineNotes,
        (std::vector<std::string>{"Compiler: \"GNU C++ 12.2.0\" -> \"clang 16\"", "Compile flags: \"O2\" -> \"O3\""}));
}

TEST_F(JsonResultsTest, CompareCommandPrintsTheTableWithTheNote)
{
    const std::string oldFile = Folder / "old.json";
    const std::string newFile = Folder / "new.json";
    SaveResultsFile(oldFile, MakeReport({{"ValLong", "F", Series(100, 1, 10)}}));
    SaveResultsFile(newFile,
                    MakeReport({{"ValLong", "F", Series(80, 1, 10)}, {"ValLong", "G", {50}}}, "CPU Y, 3000.0 MHz"));
    const TConsoleWalk walk = WalkConsole({"-c", oldFile, newFile, "-i"});
    EXPECT_EQ(walk.ExitCode, 0) << walk.Errors;
    EXPECT_EQ(walk.Errors, "");
    const std::string expected = "Comparison of " + oldFile + " (old) and " + newFile +
        " (new)\r\n"
        "\r\n"
        "Note: the two files come from different machines or builds:\r\n"
        "  CPU: \"CPU X, 3000.0 MHz\" -> \"CPU Y, 3000.0 MHz\"\r\n"
        "\r\n"
        "Challenge Function Old runs New runs Old mean New mean New/old Old spread New spread Verdict Method        p  "
        "     \r\n"
        "--------- -------- -------- -------- -------- -------- ------- ---------- ---------- ------- ------        -  "
        "     \r\n"
        "ValLong   F        10       10       104.5    84.5     0.809   4.3%       5.3%       faster  U test, exact "
        "<0.0001 \r\n"
        "ValLong   G                 1                 50.0                                   added                    "
        "     \r\n";
    ASSERT_GE(walk.Lines.size(), expected.size());
    EXPECT_EQ(walk.Lines.substr(0, expected.size()), expected);
    // The walk goes on after the comparison.
    EXPECT_NE(walk.Lines.find("Challenge \"JsonA\""), std::string::npos);
}

// ---- Bad input ----

// A valid file of one function with one run, as text, for cases that change one thing in it.
std::string ValidFileText()
{
    return ResultsToJson(MakeReport({{"ValLong", "F", {10}}}));
}

std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    if (at == std::string::npos)
        throw std::logic_error("no \"" + from + "\" in the file");
    return text.replace(at, from.size(), to);
}

TEST_F(JsonResultsTest, EveryBadInputIsOneErrorLineAndExitCodeOneWithNothingPrinted)
{
    const std::string good = Folder / "good.json";
    WriteFile(good, ValidFileText());
    const std::string bad = Folder / "bad.json";
    const std::string prefix = "DizEZ: EResultsFileError: Results file \"" + bad + "\" ";
    const std::string invalid = prefix + "is not a valid results file: ";
    const std::string deep = std::string(65, '[') + std::string(65, ']');
    const std::string deepest = std::string(64, '[') + std::string(64, ']');

    const struct {
        const char* Name;
        std::function<void()> Make;  // writes the bad file, if any
        std::string Error;  // the line; a "*" stands for any text
    } cases[] = {
        {"missing", [] {}, prefix + "cannot be read: No such file or directory\n"},
        {"a folder", [&] { mkdir(bad.c_str(), 0700); }, prefix + "cannot be read: Is a directory\n"},
        {"not JSON", [&] { WriteFile(bad, "Benchmark report\r\n"); },
         prefix + "is not JSON: parse error at line 1, column 1: syntax error*"},
        {"empty", [&] { WriteFile(bad, ""); }, prefix + "is not JSON: parse error at line 1, column 1*"},
        {"cut short", [&] { WriteFile(bad, ValidFileText().substr(0, 200)); }, prefix + "is not JSON: *"},
        {"not UTF-8", [&] { WriteFile(bad, Replaced(ValidFileText(), "\"F\"", "\"\xff\"")); },
         prefix + "is not JSON: *"},
        {"an array", [&] { WriteFile(bad, "[1, 2]"); },
         prefix + "is not a results file: its top level is not an object\n"},
        {"no schema", [&] { WriteFile(bad, "{\"runs\": []}"); },
         prefix + "is not a results file: it has no schema number\n"},
        {"schema 2", [&] { WriteFile(bad, Replaced(ValidFileText(), "\"schema\": 1", "\"schema\": 2")); },
         prefix + "has schema 2; this program reads schema 1\n"},
        {"schema text", [&] { WriteFile(bad, Replaced(ValidFileText(), "\"schema\": 1", "\"schema\": \"1\"")); },
         prefix + "has schema \"1\"; this program reads schema 1\n"},
        {"no runs",
         [&] {
             WriteFile(bad, ResultsToJson(MakeReport({{"ValLong", "F", {}}})));
         },
         "DizEZ: EResultsFileError: Results file \"" + bad + "\" holds no benchmark runs\n"},
        {"processors a string",
         [&] { WriteFile(bad, Replaced(ValidFileText(), "\"processors\": 0", "\"processors\": \"8\"")); },
         invalid + "machine.processors is a string, not an integer\n"},
        {"fractional alignment",
         [&] { WriteFile(bad, Replaced(ValidFileText(), "\"alignment\": 0", "\"alignment\": 0.5")); },
         invalid + "challenges[0].functions[0].alignment is a fractional number, not an integer\n"},
        {"total a string", [&] { WriteFile(bad, Replaced(ValidFileText(), "\"total\": 10.0", "\"total\": \"10\"")); },
         invalid + "challenges[0].functions[0].runs[0].total is a string, not a number\n"},
        {"failed not boolean", [&] { WriteFile(bad, Replaced(ValidFileText(), "\"failed\": false", "\"failed\": 0")); },
         invalid + "challenges[0].functions[0].runs[0].failed is a number, not true or false\n"},
        {"name a number", [&] { WriteFile(bad, Replaced(ValidFileText(), "\"name\": \"F\"", "\"name\": 7")); },
         invalid + "challenges[0].functions[0].name is a number, not a string or {\"hex\": string}\n"},
        {"odd hex", [&] { WriteFile(bad, Replaced(ValidFileText(), "\"name\": \"F\"", "\"name\": {\"hex\": \"4\"}")); },
         invalid + "challenges[0].functions[0].name.hex has an odd number of digits\n"},
        {"messages an object",
         [&] { WriteFile(bad, Replaced(ValidFileText(), "\"messages\": []", "\"messages\": {}")); },
         invalid + "challenges[0].functions[0].validation.messages is an object, not an array\n"},
        {"machine missing", [&] { WriteFile(bad, Replaced(ValidFileText(), "\"machine\"", "\"machina\"")); },
         invalid + "machine is missing\n"},
        {"status unknown", [&] { WriteFile(bad, Replaced(ValidFileText(), "\"not validated\"", "\"maybe\"")); },
         invalid +
             "challenges[0].functions[0].validation.status is \"maybe\", not \"passed\", \"failed\" or \"not "
             "validated\"\n"},
        {"scores not matching",
         [&] { WriteFile(bad, Replaced(ValidFileText(), "\"benchmarkCount\": 1", "\"benchmarkCount\": 2")); },
         invalid + "challenges[0].functions[0].runs[0].subResults holds 1 scores, not the challenge's 2\n"},
        {"too deep", [&] { WriteFile(bad, deep); }, prefix + "is nested deeper than 64 levels\n"},
        // At the limit the parser goes on to the layout, which an array is not.
        {"deepest allowed", [&] { WriteFile(bad, deepest); },
         prefix + "is not a results file: its top level is not an object\n"},
        {"very deep", [&] { WriteFile(bad, std::string(1000000, '[')); }, prefix + "is nested deeper than 64 levels\n"},
        {"too large",
         [&] {
             WriteFile(bad, "{}");
             ASSERT_EQ(truncate(bad.c_str(), static_cast<off_t>(kMaxResultsFileSize) + 1), 0);
         },
         prefix + "is larger than the limit of 64 MiB\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::system(("rm -rf '" + bad + "'").c_str());
        c.Make();
        for (const auto& arguments :
             {std::vector<std::string>{"-c", bad, good, "-i"}, std::vector<std::string>{"-c", good, bad, "-i"}}) {
            const TConsoleWalk walk = WalkConsole(arguments);
            EXPECT_EQ(walk.ExitCode, 1);
            EXPECT_EQ(walk.Lines, "");
            ASSERT_FALSE(walk.Errors.empty());
            EXPECT_EQ(walk.Errors.find('\n'), walk.Errors.size() - 1) << walk.Errors;
            EXPECT_TRUE(MatchesPattern(walk.Errors, c.Error)) << walk.Errors;
        }
    }
}

TEST_F(JsonResultsTest, CompareNeedsTwoFileNames)
{
    const std::string good = Folder / "good.json";
    WriteFile(good, ValidFileText());
    for (const auto& arguments : {std::vector<std::string>{"-c"}, std::vector<std::string>{"-c", good},
                                  std::vector<std::string>{"-c", good, "-i"}}) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        const TConsoleWalk walk = WalkConsole(arguments);
        EXPECT_EQ(walk.ExitCode, 1);
        EXPECT_EQ(walk.Lines, "");
        EXPECT_EQ(walk.Errors, "DizEZ: EResultsFileError: -c needs two results files, the old one and the new one\n");
    }
}

}  // namespace
