// The content of a benchmark chart from a manager that ran a test challenge with scripted
// scores: two runs of most functions, one function that failed validation, one whose runs
// failed and one whose run was cut off by the end of its request.
#include "framework/BenchmarkChartContent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/PerformanceCounter.h"
#include "support/TestChallenge.h"

namespace {

// The scores each routine's benchmarks return, in the order they run; -1 fails a benchmark.
std::map<uintptr_t, std::deque<double>> Scores;

double ScriptedBenchmark(TCodePointer address, TZentakChallengeCallback&)
{
    std::deque<double>& scores = Scores[reinterpret_cast<uintptr_t>(address)];
    const double score = scores.front();
    scores.pop_front();
    return score;
}

constexpr uintptr_t kQuick = 0x1000;
constexpr uintptr_t kMiddle = 0x1001;
constexpr uintptr_t kSlow = 0x1002;
constexpr uintptr_t kBroken = 0x1003;
constexpr uintptr_t kWaiting = 0x1004;

bool MiddleFails(TCodePointer address, TZentakChallengeCallback&)
{
    return reinterpret_cast<uintptr_t>(address) != kMiddle;
}

// Ends a request when it reaches the given function, leaving that function's run unfinished.
class TStoppingManager : public TZentakChallengeManager {
public:
    TZentakChallengeFunction* StopAt = nullptr;

protected:
    void DoBeginBenchmark(TZentakChallenge* Challenge, TZentakChallengeFunction* Function, int32_t Index,
                          int32_t Count) override
    {
        if (Function == StopAt)
            throw EInvalidOp("request ended");
        TZentakChallengeManager::DoBeginBenchmark(Challenge, Function, Index, Count);
    }
};

const char* const kFooter = "CPU: Test processor, 1000.0 MHz   Generated on: 1.2.2003 04:05:06   DizEZ 0.7.2";

// Means: Quick 63 (60, 66), Middle 110 (100, 120; failed validation), Slow 240 (one run),
// Broken: two failed runs, Waiting: cut off. Run out of order of the means on purpose.
class BenchmarkChartContentTest : public testing::Test {
protected:
    void SetUp() override
    {
        SetPerformanceCounterSource(&TFastCounter::Frequency, &TFastCounter::Counter);
        Quick = Challenge.Add("Quick", kQuick);
        Middle = Challenge.Add("Middle", kMiddle);
        Slow = Challenge.Add("Slow", kSlow);
        Broken = Challenge.Add("Broken", kBroken);
        Waiting = Challenge.Add("Waiting", kWaiting);
        Scores = {{kSlow, {150.0, 90.0}},
                  {kMiddle, {60.0, 40.0, 70.0, 50.0}},
                  {kQuick, {40.0, 20.0, 44.0, 22.0}},
                  {kBroken, {7.0, -1.0, 7.0, -1.0}},
                  {0x2000, {1.0, 1.0}}};
        Manager.ValidateFunctions(&Challenge, {Quick, Middle});
        Manager.StopAt = Waiting;
        EXPECT_THROW(Manager.BenchmarkFunctions(&Challenge, {Slow, Broken, Middle, Quick, Waiting}), EInvalidOp);
        Manager.StopAt = nullptr;
        Manager.BenchmarkFunctions(&Challenge, {Middle, Broken, Quick});
        // Another challenge's run is not drawn here.
        Manager.BenchmarkFunctions(&Other, {Other.Add("Elsewhere", 0x2000)});
    }
    void TearDown() override { SetPerformanceCounterSource(nullptr, nullptr); }

    TChartContent Content(const TChartOrder& order = TChartOrder())
    {
        return CollectChartContent(Manager, &Challenge, order, kFooter);
    }

    static std::vector<std::string> Names(const TChartContent& content)
    {
        std::vector<std::string> names;
        for (const TChartBar& bar : content.Bars)
            names.push_back(bar.Name);
        return names;
    }

    TTestChallenge Challenge{"Fixed", {&ScriptedBenchmark, &ScriptedBenchmark}, {&MiddleFails}};
    TTestChallenge Other{"Other", {&ScriptedBenchmark, &ScriptedBenchmark}, {}};
    TStoppingManager Manager;
    TZentakChallengeFunction* Quick = nullptr;
    TZentakChallengeFunction* Middle = nullptr;
    TZentakChallengeFunction* Slow = nullptr;
    TZentakChallengeFunction* Broken = nullptr;
    TZentakChallengeFunction* Waiting = nullptr;
};

TEST_F(BenchmarkChartContentTest, ContentHoldsTheMeansRangesAndSplitsOfFinishedRuns)
{
    const TChartContent content = Content();
    EXPECT_EQ(content.Title, "Fixed (v 1.2)");
    EXPECT_EQ(content.Footer, kFooter);
    EXPECT_EQ(content.SegmentNames, (std::vector<std::string>{"SubBench 1", "SubBench 2"}));
    ASSERT_EQ(Names(content), (std::vector<std::string>{"Quick", "Middle", "Slow", "Broken"}));
    const struct {
        int32_t Runs;
        int32_t FailedRuns;
        double Mean;
        double Lowest;
        double Highest;
        std::vector<double> Segments;
        bool FailedValidation;
    } expected[] = {
        {2, 0, 63.0, 60.0, 66.0, {42.0, 21.0}, false},
        {2, 0, 110.0, 100.0, 120.0, {65.0, 45.0}, true},
        {1, 0, 240.0, 240.0, 240.0, {150.0, 90.0}, false},
        {0, 2, std::nan(""), std::nan(""), std::nan(""), {}, false},
    };
    for (size_t i = 0; i < std::size(expected); ++i) {
        const TChartBar& bar = content.Bars[i];
        SCOPED_TRACE(bar.Name);
        EXPECT_EQ(bar.Function, (std::vector<const TZentakChallengeFunction*>{Quick, Middle, Slow, Broken}[i]));
        EXPECT_EQ(bar.Runs, expected[i].Runs);
        EXPECT_EQ(bar.FailedRuns, expected[i].FailedRuns);
        EXPECT_EQ(bar.HasBar(), expected[i].Runs > 0);
        EXPECT_EQ(bar.HasRange(), expected[i].Runs >= 2);
        EXPECT_EQ(bar.FailedValidation, expected[i].FailedValidation);
        if (bar.HasBar()) {
            EXPECT_DOUBLE_EQ(bar.Mean, expected[i].Mean);
            EXPECT_DOUBLE_EQ(bar.Lowest, expected[i].Lowest);
            EXPECT_DOUBLE_EQ(bar.Highest, expected[i].Highest);
        }
        ASSERT_EQ(bar.Segments.size(), expected[i].Segments.size());
        for (size_t k = 0; k < bar.Segments.size(); ++k)
            EXPECT_DOUBLE_EQ(bar.Segments[k], expected[i].Segments[k]);
    }
}

TEST_F(BenchmarkChartContentTest, BarsFollowTheRequestedOrder)
{
    const struct {
        const char* What;
        std::vector<const TZentakChallengeFunction*> Functions;
        bool Descending;
        std::vector<std::string> Names;
    } cases[] = {
        {"fastest first", {}, false, {"Quick", "Middle", "Slow", "Broken"}},
        {"slowest first, failed runs as the slowest", {}, true, {"Broken", "Slow", "Middle", "Quick"}},
        {"as the results list sorts", {Slow, Broken, Quick, Middle}, false, {"Slow", "Broken", "Quick", "Middle"}},
        {"listed ones first, the rest by mean", {Slow, Waiting}, false, {"Slow", "Quick", "Middle", "Broken"}},
    };
    for (const auto& c : cases) {
        TChartOrder order;
        order.Functions = c.Functions;
        order.Descending = c.Descending;
        EXPECT_EQ(Names(Content(order)), c.Names) << c.What;
    }
}

// Equal means and names keep the order in which the functions first ran; a run without a
// finite total is drawn as failed.
TEST_F(BenchmarkChartContentTest, TiesKeepTheOrderOfTheFirstRunsAndInfiniteTotalsCountAsFailed)
{
    TTestChallenge twins{"Twins", {&ScriptedBenchmark}, {}};
    TZentakChallengeFunction* first = twins.Add("Same", 0x3000);
    TZentakChallengeFunction* second = twins.Add("Same", 0x3001);
    TZentakChallengeFunction* endless = twins.Add("Endless", 0x3002);
    Scores[0x3000] = {5.0};
    Scores[0x3001] = {5.0};
    Scores[0x3002] = {INFINITY, 8.0};
    Manager.BenchmarkFunctions(&twins, {second, first, endless});
    Manager.BenchmarkFunctions(&twins, {endless});
    const TChartContent content = CollectChartContent(Manager, &twins, TChartOrder(), kFooter);
    ASSERT_EQ(content.Bars.size(), 3u);
    EXPECT_EQ(content.Bars[0].Function, second);
    EXPECT_EQ(content.Bars[1].Function, first);
    EXPECT_EQ(content.Bars[2].Name, "Endless");
    EXPECT_EQ(content.Bars[2].Runs, 1);
    EXPECT_EQ(content.Bars[2].FailedRuns, 1);
    EXPECT_EQ(content.Bars[2].Mean, 8.0);
}

TEST_F(BenchmarkChartContentTest, AnotherChallengesRunsMakeItsOwnChart)
{
    const TChartContent other = CollectChartContent(Manager, &Other, TChartOrder(), kFooter);
    EXPECT_EQ(Names(other), std::vector<std::string>{"Elsewhere"});
    EXPECT_EQ(other.Title, "Other (v 1.2)");
}

}  // namespace

// A ranked function shows its rank before its name and the interval of its totals as its mark;
// one with fewer than 4 successful runs keeps the range of its runs. The legend gives the
// levels the intervals reach.
TEST_F(BenchmarkChartContentTest, RanksBeforeTheNamesAndIntervalsAsTheMarksOfRankedFunctions)
{
    TTestChallenge ranked{"Ranked", {&ScriptedBenchmark}, {}};
    TZentakChallengeFunction* many = ranked.Add("Many", 0x4000);
    TZentakChallengeFunction* four = ranked.Add("Four", 0x4001);
    TZentakChallengeFunction* two = ranked.Add("Two", 0x4002);
    Scores[0x4000] = {10, 11, 12, 13, 14, 15, 16, 17, 40};
    Scores[0x4001] = {50, 51, 52, 53};
    Scores[0x4002] = {5, 6};
    for (int run = 0; run < 9; ++run) {
        std::vector<TZentakChallengeFunction*> request = {many};
        if (run < 4)
            request.push_back(four);
        if (run < 2)
            request.push_back(two);
        Manager.BenchmarkFunctions(&ranked, request);
    }
    const TChartContent content = CollectChartContent(Manager, &ranked, TChartOrder(), kFooter);
    ASSERT_EQ(content.Bars.size(), 3u);
    const TChartBar& fastest = content.Bars[0];
    EXPECT_EQ(fastest.Label(), "Two");
    EXPECT_FALSE(fastest.IntervalMark);
    EXPECT_EQ(fastest.Lowest, 5.0);
    EXPECT_EQ(fastest.Highest, 6.0);
    // Nine runs: the second smallest and second largest, not the outlier.
    const TChartBar& nine = content.Bars[1];
    EXPECT_EQ(nine.Label(), "1 Many");
    EXPECT_TRUE(nine.IntervalMark);
    EXPECT_EQ(nine.Lowest, 11.0);
    EXPECT_EQ(nine.Highest, 17.0);
    EXPECT_DOUBLE_EQ(nine.Mean, 148.0 / 9.0);
    const TChartBar& fourRuns = content.Bars[2];
    EXPECT_EQ(fourRuns.Label(), "2 Four");
    EXPECT_TRUE(fourRuns.IntervalMark);
    EXPECT_EQ(fourRuns.Lowest, 50.0);
    EXPECT_EQ(fourRuns.Highest, 53.0);
    EXPECT_EQ(content.IntervalLegend, "interval of the median, 87.5-96.09 %");
    // Without ranked functions there is no interval legend.
    EXPECT_EQ(Content().IntervalLegend, "");
}
