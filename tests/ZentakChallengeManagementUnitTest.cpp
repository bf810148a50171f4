/*
 * Runs benchmark and validation requests through a TZentakChallengeManager with small scripted
 * functions, then checks the events, result records, spread values and results model that come
 * out. TEventLog turns the manager's callbacks into lines of text, so a test can compare a whole
 * request as one ordered list. Benchmark scores come from the shared queue Scores, which has to be
 * filled before a request that calls ScriptedBenchmark. The fixture swaps the performance counter
 * for TFastCounter before each test and takes it out afterwards, which lets the wait before a
 * benchmark request be counted in readings.
 */
#include "framework/ZentakChallengeManagementUnit.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <deque>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/PerformanceCounter.h"
#include "support/TestChallenge.h"

namespace {

// Scores handed out by ScriptedBenchmark, one per call.
std::deque<double> Scores;

// Takes the next score off the shared queue. The queue must hold one entry for every call a
// request will make, because front() on an empty deque is undefined behaviour.
double ScriptedBenchmark(TCodePointer, TZentakChallengeCallback& callback)
{
    callback.ReportProgress(1, 5);
    const double score = Scores.front();
    Scores.pop_front();
    return score;
}

double TenBenchmark(TCodePointer, TZentakChallengeCallback&)
{
    return 10.0;
}
// A negative score counts as a failure: the tests expect NaN in its place among the sub-results,
// not -1.
double FailingBenchmark(TCodePointer, TZentakChallengeCallback&)
{
    return -1.0;
}
double NaNBenchmark(TCodePointer, TZentakChallengeCallback&)
{
    return std::nan("");
}
// The apostrophe in the text is deliberate: the reported message must show it doubled inside the
// surrounding quotes.
double RaisingBenchmark(TCodePointer, TZentakChallengeCallback&)
{
    throw EAccessViolation("it's bad");
}

// Stops one message short of the cap of 256, so the report of the exception is the message that
// reaches it.
double MessagesThenRaiseBenchmark(TCodePointer, TZentakChallengeCallback& callback)
{
    for (int i = 0; i < 255; ++i)
        callback.ReportMessage("m");
    throw EZeroDivide("Division by zero");
}

bool PassingValidator(TCodePointer, TZentakChallengeCallback& callback)
{
    callback.ReportProgress(3, 4);
    return true;
}

// Two messages before the verdict let the tests check that a validator's own messages are kept in
// order.
bool FailingValidator(TCodePointer, TZentakChallengeCallback& callback)
{
    callback.ReportMessage("check 1 failed");
    callback.ReportMessage("check 2 failed");
    return false;
}

// Goes past the cap of 256. The messages are numbered from 1 so that a test can tell exactly which
// one was the last to get through.
bool Sends300Validator(TCodePointer, TZentakChallengeCallback& callback)
{
    for (int i = 1; i <= 300; ++i)
        callback.ReportMessage("mismatch " + std::to_string(i));
    return false;
}

// One run stays under the cap of 256 while two together, 400 messages, exceed it. That shows
// whether the count restarts between validators.
bool Sends200Validator(TCodePointer, TZentakChallengeCallback& callback)
{
    for (int i = 1; i <= 200; ++i)
        callback.ReportMessage("note");
    return true;
}

// The validator counterpart of MessagesThenRaiseBenchmark: 255 messages, then an exception whose
// report is the 256th.
bool MessagesThenFaultValidator(TCodePointer, TZentakChallengeCallback& callback)
{
    for (int i = 0; i < 255; ++i)
        callback.ReportMessage("m");
    throw EAccessViolation("Access violation");
}

// Records every event of a manager as one line of text.
class TEventLog {
public:
    // The handlers capture this, so the log must stay alive and at the same address while the
    // manager can send events. Attaching replaces the handlers set before, and a test that assigns
    // a handler afterwards takes that event away from the log.
    explicit TEventLog(TZentakChallengeManager& manager)
    {
        // The position i counts from 0 and n is the number of functions in the request, so the
        // second of two functions is logged as 1/2.
        manager.OnBeginBenchmark = [this](TZentakChallengeManager*, TZentakChallenge* c, TZentakChallengeFunction* f,
                                          int32_t i, int32_t n) {
            Add("BeginBenchmark " + c->GetName() + "." + f->Name + " " + std::to_string(i) + "/" + std::to_string(n));
        };
        manager.OnBeginValidation = [this](TZentakChallengeManager*, TZentakChallenge* c, TZentakChallengeFunction* f,
                                           int32_t i, int32_t n) {
            Add("BeginValidation " + c->GetName() + "." + f->Name + " " + std::to_string(i) + "/" + std::to_string(n));
        };
        manager.OnMessage = [this](TZentakChallengeManager*, const std::string& text) { Add("Message " + text); };
        manager.OnProgress = [this](TZentakChallengeManager*, int32_t p, int32_t m) {
            Add("Progress " + std::to_string(p) + "/" + std::to_string(m));
        };
        manager.OnResultsChanged = [this](TZentakChallengeManager*, TZentakChallenge* c) {
            Add("ResultsChanged " + c->GetName());
        };
        // The text may be empty, which leaves a trailing space: the expected line is "Status idle
        // " and not "Status idle".
        manager.OnStatus = [this](TZentakChallengeManager*, const std::string& text, bool busy) {
            Add(std::string("Status ") + (busy ? "busy " : "idle ") + text);
        };
    }

    void Add(const std::string& line) { Lines.push_back(line); }
    // Counts lines that begin with the prefix: rfind with position 0 can match at the start of the
    // line and nowhere else. A prefix also matches longer lines, so "Message mismatch " counts
    // every numbered mismatch.
    int Count(const std::string& prefix) const
    {
        int n = 0;
        for (const auto& line : Lines)
            n += line.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }

    std::vector<std::string> Lines;
};

// Gives each test an empty score queue and a counter that advances by reading it, so no test
// depends on the real clock or on what an earlier test left behind.
class ZentakChallengeManagementUnitTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A test that stopped early may leave scores behind, and the next ScriptedBenchmark call
        // would take them as its own.
        Scores.clear();
        SetPerformanceCounterSource(&TFastCounter::Frequency, &TFastCounter::Counter);
    }
    // Also removes the throwing counter that some tests install, which would otherwise make later
    // benchmark requests fail.
    void TearDown() override { SetPerformanceCounterSource(nullptr, nullptr); }

    // Runs one benchmark request per entry of totals on function f of a one-benchmark challenge.
    void RunTotals(TZentakChallengeManager& manager, TTestChallenge& challenge, TZentakChallengeFunction* f,
                   const std::vector<double>& totals)
    {
        // Every total becomes a request of its own and so a separate result record. One score is
        // queued per request, which fits only a challenge whose single benchmark is
        // ScriptedBenchmark; a second scripted benchmark would find the queue empty.
        for (double total : totals) {
            Scores.push_back(total);
            manager.BenchmarkFunctions(&challenge, {f});
        }
    }
};

// The first benchmark is scripted and the second returns 10, so F1 takes 2.5 and totals 12.5, and
// F2 takes 7 and totals 17.
TEST_F(ZentakChallengeManagementUnitTest, BenchmarkRequestEventsAndResults)
{
    TTestChallenge challenge("Bench", {&ScriptedBenchmark, &TenBenchmark}, {});
    auto* f1 = challenge.Add("F1");
    auto* f2 = challenge.Add("F2");
    TZentakChallengeManager manager;
    TEventLog log(manager);
    Scores = {2.5, 7.0};

    manager.BenchmarkFunctions(&challenge, {f1, f2});

    // TenBenchmark reports no progress, so a progress line follows just the first benchmark of
    // each function. ResultsChanged comes once per function, after its last benchmark, not once
    // per benchmark.
    const std::vector<std::string> expected = {
        "BeginBenchmark Bench.F1 0/2",
        "Status busy Running benchmark 1 (of 2) on function F1",
        "Progress 1/5",
        "Status idle ",
        "Status busy Running benchmark 2 (of 2) on function F1",
        "Status idle ",
        "ResultsChanged Bench",
        "BeginBenchmark Bench.F2 1/2",
        "Status busy Running benchmark 1 (of 2) on function F2",
        "Progress 1/5",
        "Status idle ",
        "Status busy Running benchmark 2 (of 2) on function F2",
        "Status idle ",
        "ResultsChanged Bench",
    };
    EXPECT_EQ(log.Lines, expected);
    ASSERT_EQ(manager.ResultCount(), 2);
    const TFunctionResultRec* r1 = manager.GetResult(0);
    const TFunctionResultRec* r2 = manager.GetResult(1);
    EXPECT_EQ(r1->Challenge, &challenge);
    EXPECT_EQ(r1->Function, f1);
    EXPECT_EQ(r1->SubResults, (TSubBenchmarkResultArray{2.5, 10.0}));
    EXPECT_EQ(r1->Total, 12.5);
    EXPECT_EQ(r2->Function, f2);
    EXPECT_EQ(r2->Total, 17.0);
    // With two records the valid indices are 0 and 1; an index on either side of that range raises
    // EListError.
    EXPECT_THROW(manager.GetResult(2), EListError);
    EXPECT_THROW(manager.GetResult(-1), EListError);
}

// A negative score, NaN and an exception must all end a function's run in the same way; the
// exception differs only by its extra message.
TEST_F(ZentakChallengeManagementUnitTest, FailedBenchmarkEndsTheRunWithoutFinalStatus)
{
    struct Case {
        const char* Name;
        TBenchmarkFunction Second;
        std::vector<std::string> ExtraMessages;
    };
    // The failing benchmark stands second of three, so there is a good score before it and a
    // benchmark after it that must not run.
    const Case cases[] = {
        {"negative", &FailingBenchmark, {}},
        {"NaN", &NaNBenchmark, {}},
        {"raises", &RaisingBenchmark, {"Message Uncaught EAccessViolation exception in benchmark 2: 'it''s bad'"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TTestChallenge challenge("Bench", {&TenBenchmark, c.Second, &TenBenchmark}, {});
        auto* f1 = challenge.Add("F1");
        auto* f2 = challenge.Add("F2");
        TZentakChallengeManager manager;
        TEventLog log(manager);

        manager.BenchmarkFunctions(&challenge, {f1, f2});

        // No "Status idle" line follows the failing benchmark and benchmark 3 is never announced:
        // ResultsChanged comes next.
        std::vector<std::string> expected = {
            "BeginBenchmark Bench.F1 0/2",
            "Status busy Running benchmark 1 (of 3) on function F1",
            "Status idle ",
            "Status busy Running benchmark 2 (of 3) on function F1",
        };
        expected.insert(expected.end(), c.ExtraMessages.begin(), c.ExtraMessages.end());
        expected.push_back("ResultsChanged Bench");
        // The next function of the request still runs.
        expected.push_back("BeginBenchmark Bench.F2 1/2");
        // Must stop the test here if the log is too short, because the range built next would run
        // past its end.
        ASSERT_GE(log.Lines.size(), expected.size());
        EXPECT_EQ(std::vector<std::string>(log.Lines.begin(),
                                           log.Lines.begin() + static_cast<std::ptrdiff_t>(expected.size())),
                  expected);
        const TFunctionResultRec* r = manager.GetResult(0);
        // In the result record a failed run has this fixed total instead of a sum. The score of 10
        // from the first benchmark is kept, while the failed benchmark and the one that was
        // skipped both read NaN.
        EXPECT_EQ(r->Total, 4294967295.0);
        ASSERT_EQ(r->SubResults.size(), 3u);
        EXPECT_EQ(r->SubResults[0], 10.0);
        EXPECT_TRUE(std::isnan(r->SubResults[1]));
        EXPECT_TRUE(std::isnan(r->SubResults[2]));
        EXPECT_EQ(manager.GetResult(1)->Total, 4294967295.0);
    }
}

TEST_F(ZentakChallengeManagementUnitTest, BenchmarkRequestWaitsAQuarterSecondOnTheCounterFirst)
{
    TTestChallenge challenge("Bench", {&TenBenchmark}, {});
    auto* f = challenge.Add("F");
    TZentakChallengeManager manager;

    // Zero functions: the wait still happens, and no event is sent.
    TEventLog log(manager);
    // Set to zero right before the request, so the count covers this request's readings and
    // nothing earlier.
    TFastCounter::Reads = 0;
    manager.BenchmarkFunctions(&challenge, {});
    EXPECT_TRUE(log.Lines.empty());
    // 4000 ticks per second, one tick per reading: the start reading plus 1000 more.
    EXPECT_EQ(TFastCounter::Reads, 1001);
    EXPECT_EQ(manager.ResultCount(), 0);

    // Starts at -1, which no reading count can equal, so a handler that is never called makes the
    // test fail.
    int64_t readsAtFirstBenchmark = -1;
    // Takes the place of the log's handler and notes the count when the first function begins. A
    // value of 1001 shows that the wait was already complete by then.
    manager.OnBeginBenchmark = [&](TZentakChallengeManager*, TZentakChallenge*, TZentakChallengeFunction*, int32_t,
                                   int32_t) { readsAtFirstBenchmark = TFastCounter::Reads; };
    TFastCounter::Reads = 0;
    manager.BenchmarkFunctions(&challenge, {f});
    EXPECT_EQ(readsAtFirstBenchmark, 1001);
}

TEST_F(ZentakChallengeManagementUnitTest, CounterFailureEndsTheRequestBeforeAnyBenchmark)
{
    TTestChallenge challenge("Bench", {&TenBenchmark}, {});
    auto* f = challenge.Add("F");
    TZentakChallengeManager manager;
    TEventLog log(manager);
    // The frequency can still be read but the first counter reading throws, so the request breaks
    // off inside its wait.
    SetPerformanceCounterSource(&TFastCounter::Frequency, []() -> int64_t { throw EOSError("clock failed", 5); });

    EXPECT_THROW(manager.BenchmarkFunctions(&challenge, {f}), EOSError);
    EXPECT_TRUE(log.Lines.empty());
    // The record was made before the wait and stays unfinished.
    ASSERT_EQ(manager.ResultCount(), 1);
    EXPECT_TRUE(std::isnan(manager.GetResult(0)->Total));
}

TEST_F(ZentakChallengeManagementUnitTest, HasResultsAsSoonAsARequestBegan)
{
    TTestChallenge challenge("Bench", {&TenBenchmark}, {});
    TTestChallenge other("Other", {&TenBenchmark}, {});
    auto* f = challenge.Add("F");
    TZentakChallengeManager manager;
    EXPECT_FALSE(manager.HasResults(&challenge));
    bool seenDuringRun = false;
    double totalDuringRun = 0;
    // Looks at the manager from inside a running request: the record already exists, so
    // GetResult(0) is valid, but its total is still NaN because no benchmark has finished.
    manager.OnBeginBenchmark = [&](TZentakChallengeManager* sender, TZentakChallenge* c, TZentakChallengeFunction*,
                                   int32_t, int32_t) {
        seenDuringRun = sender->HasResults(c);
        totalDuringRun = sender->GetResult(0)->Total;
    };

    manager.BenchmarkFunctions(&challenge, {f});

    EXPECT_TRUE(seenDuringRun);
    EXPECT_TRUE(std::isnan(totalDuringRun));
    EXPECT_TRUE(manager.HasResults(&challenge));
    EXPECT_FALSE(manager.HasResults(&other));
}

TEST_F(ZentakChallengeManagementUnitTest, BenchmarkAbortAtTheMessageCapEndsTheWholeRequest)
{
    // 255 messages, then the guard's report of the exception is the 256th: the abort leaves
    // the guard while it handles the first exception.
    TTestChallenge challenge("Bench", {&MessagesThenRaiseBenchmark}, {});
    auto* f1 = challenge.Add("F1");
    auto* f2 = challenge.Add("F2");
    TZentakChallengeManager manager;
    TEventLog log(manager);

    // Unlike an ordinary exception in a benchmark, which fails one function and lets the next one
    // run, the abort leaves BenchmarkFunctions and reaches the caller.
    EXPECT_THROW(manager.BenchmarkFunctions(&challenge, {f1, f2}), AbortException);

    EXPECT_EQ(log.Count("Message "), 256);
    EXPECT_EQ(log.Lines.back(), "Message Uncaught EZeroDivide exception in benchmark 1: 'Division by zero'");
    EXPECT_EQ(log.Count("ResultsChanged"), 0);
    EXPECT_EQ(log.Count("BeginBenchmark Bench.F2"), 0);
    // Both records were made when the request began, so index 1 exists even though F2 never
    // started.
    EXPECT_TRUE(std::isnan(manager.GetResult(0)->Total));
    EXPECT_TRUE(std::isnan(manager.GetResult(1)->Total));
}

TEST_F(ZentakChallengeManagementUnitTest, ValidationRequestEventsAndStatus)
{
    TTestChallenge challenge("Val", {}, {&PassingValidator, &FailingValidator, &PassingValidator});
    TTestChallenge passing("Ok", {}, {&PassingValidator, &PassingValidator});
    auto* f = challenge.Add("F");
    auto* g = passing.Add("G");
    TZentakChallengeManager manager;
    TEventLog log(manager);

    manager.ValidateFunctions(&challenge, {f});
    manager.ValidateFunctions(&passing, {g});

    // The second validator fails, so the third is never announced. The two outcomes also differ in
    // order: the failure message comes before the idle status, the pass message after it.
    const std::vector<std::string> expected = {
        "BeginValidation Val.F 0/1",
        "Message ",
        "Message Validating function F",
        "Status busy Running validator 1 (of 3) on function F",
        "Progress 3/4",
        "Status busy Running validator 2 (of 3) on function F",
        "Message check 1 failed",
        "Message check 2 failed",
        "Message Validation 2 failed :(",
        "Status idle ",
        "ResultsChanged Val",
        "BeginValidation Ok.G 0/1",
        "Message ",
        "Message Validating function G",
        "Status busy Running validator 1 (of 2) on function G",
        "Progress 3/4",
        "Status busy Running validator 2 (of 2) on function G",
        "Progress 3/4",
        "Status idle ",
        "Message Validation passed",
        "ResultsChanged Ok",
    };
    EXPECT_EQ(log.Lines, expected);
    EXPECT_EQ(f->ValidationStatus, vsFailed);
    EXPECT_EQ(g->ValidationStatus, vsPassed);
    // Validation makes no result records and does not wait.
    EXPECT_EQ(manager.ResultCount(), 0);
    EXPECT_FALSE(manager.HasResults(&challenge));
}

// Reaching the cap inside a validator fails that function and the request goes on to the next one.
// This differs from reaching it in the report of an exception, which ends the whole request.
TEST_F(ZentakChallengeManagementUnitTest, MessageCapPassesOn256MessagesAndFailsTheValidator)
{
    TTestChallenge challenge("Val", {}, {&Sends300Validator, &PassingValidator});
    auto* f = challenge.Add("F");
    auto* g = challenge.Add("G");
    TZentakChallengeManager manager;
    TEventLog log(manager);

    manager.ValidateFunctions(&challenge, {f, g});

    // Each of the two functions passes on its first 256 messages; the cap restarts per run.
    EXPECT_EQ(log.Count("Message mismatch "), 2 * 256);
    EXPECT_EQ(log.Count("Message mismatch 256"), 2);
    EXPECT_EQ(log.Count("Message mismatch 257"), 0);
    // Hitting the cap must not be reported as an uncaught exception of the validator.
    EXPECT_EQ(log.Count("Message Uncaught"), 0);
    EXPECT_EQ(log.Count("Message Validation 1 failed :("), 2);
    EXPECT_EQ(f->ValidationStatus, vsFailed);
    EXPECT_EQ(g->ValidationStatus, vsFailed);
    EXPECT_EQ(log.Count("Status busy Running validator 2"), 0);
}

TEST_F(ZentakChallengeManagementUnitTest, MessageCountRestartsForEachValidator)
{
    // 200 + 200 messages in one function: under the cap for each run.
    TTestChallenge challenge("Val", {}, {&Sends200Validator, &Sends200Validator});
    auto* f = challenge.Add("F");
    TZentakChallengeManager manager;
    TEventLog log(manager);

    manager.ValidateFunctions(&challenge, {f});

    EXPECT_EQ(log.Count("Message note"), 400);
    EXPECT_EQ(f->ValidationStatus, vsPassed);
}

TEST_F(ZentakChallengeManagementUnitTest, ValidationAbortFromTheGuardsReportEndsTheRequest)
{
    TTestChallenge challenge("Val", {}, {&PassingValidator});
    TTestChallenge faulty("Bad", {}, {&MessagesThenFaultValidator});
    auto* f = challenge.Add("F");
    auto* bad = faulty.Add("Bad1");
    auto* next = faulty.Add("Bad2");
    TZentakChallengeManager manager;
    manager.ValidateFunctions(&challenge, {f});
    // Gives the function an earlier verdict, so the test can tell a verdict left alone from one
    // that was reset or overwritten by the cut-off validation.
    bad->ValidationStatus = vsPassed;
    // Attached after the first request, so the log holds the events of the faulty challenge alone.
    TEventLog log(manager);

    EXPECT_THROW(manager.ValidateFunctions(&faulty, {bad, next}), AbortException);

    EXPECT_EQ(log.Lines.back(), "Message Uncaught EAccessViolation exception in validator 1: 'Access violation'");
    EXPECT_EQ(bad->ValidationStatus, vsPassed);
    // The second function was never reached and keeps its initial status.
    EXPECT_EQ(next->ValidationStatus, vsNotValidated);
    EXPECT_EQ(log.Count("ResultsChanged"), 0);
}

// Returns the nice value of the calling process; a lower number means a stronger priority.
int CurrentNice()
{
    errno = 0;
    return getpriority(PRIO_PROCESS, 0);
}

// Covers three ways out of a request: a normal end, an abort during a benchmark and a counter
// failure during the wait. The nice value must be back at its starting point after each.
TEST_F(ZentakChallengeManagementUnitTest, PriorityRaisedForTheRunsAndRestoredOnEveryPath)
{
    TTestChallenge challenge("Bench", {&TenBenchmark}, {});
    TTestChallenge aborting("Abort", {&MessagesThenRaiseBenchmark}, {});
    auto* f = challenge.Add("F");
    auto* g = aborting.Add("G");
    TZentakChallengeManager manager;
    const int before = CurrentNice();
    std::vector<int> during;
    manager.OnBeginBenchmark = [&](TZentakChallengeManager*, TZentakChallenge*, TZentakChallengeFunction*, int32_t,
                                   int32_t) { during.push_back(CurrentNice()); };

    manager.BenchmarkFunctions(&challenge, {f});
    EXPECT_EQ(CurrentNice(), before);
    EXPECT_THROW(manager.BenchmarkFunctions(&aborting, {g}), AbortException);
    EXPECT_EQ(CurrentNice(), before);
    SetPerformanceCounterSource(&TFastCounter::Frequency, []() -> int64_t { throw EOSError("clock failed", 5); });
    EXPECT_THROW(manager.BenchmarkFunctions(&challenge, {f}), EOSError);
    EXPECT_EQ(CurrentNice(), before);

    // The third request fails in its wait, before any function begins, so the handler ran just
    // twice. The check also guards the two index accesses below.
    ASSERT_EQ(during.size(), 2u);
    // Only a privileged process gets a stronger priority; then it must be in force for the runs.
    if (setpriority(PRIO_PROCESS, 0, before - 1) == 0) {
        // Undoes the probe in the condition, which really changed the priority of the test
        // process.
        setpriority(PRIO_PROCESS, 0, before);
        EXPECT_LT(during[0], before);
        EXPECT_LT(during[1], before);
    }
}

// Checks how far a function's totals lie apart relative to their mean. Fewer than two runs, or a
// mean of 0, give NaN.
TEST_F(ZentakChallengeManagementUnitTest, SpreadOfRepeatedRuns)
{
    TTestChallenge challenge("Bench", {&ScriptedBenchmark}, {});
    TTestChallenge other("Other", {&ScriptedBenchmark}, {});
    auto* f = challenge.Add("F");
    auto* g = challenge.Add("G");
    auto* h = challenge.Add("H");
    auto* z = challenge.Add("Z");
    auto* o = other.Add("O");
    TZentakChallengeManager manager;

    EXPECT_TRUE(std::isnan(manager.GetSpread(&challenge, f)));
    RunTotals(manager, challenge, f, {90});
    EXPECT_TRUE(std::isnan(manager.GetSpread(&challenge, f)));
    RunTotals(manager, challenge, f, {100, 110});
    // The totals 90, 100 and 110 have a mean of 100, and the farthest lies 10 away: 10 / 100 =
    // 0.1.
    EXPECT_NEAR(manager.GetSpread(&challenge, f), 0.1, 1e-12);

    // The failed run counts: mean about 2147483697, deviation nearly the whole mean.
    RunTotals(manager, challenge, g, {100, -1.0});
    // Records are numbered across functions: the three runs of f take 0 to 2 and g takes 3 and 4,
    // so index 4 is the failed run.
    EXPECT_EQ(manager.GetResult(4)->Total, 4294967295.0);
    const double failedSpread = manager.GetSpread(&challenge, g);
    // The totals 100 and 4294967295 each lie 2147483597.5 from their mean of 2147483697.5, which
    // gives just under 1. A sample standard deviation would fit the 0.1 above but give about 1.414
    // here.
    EXPECT_NEAR(failedSpread, (4294967295.0 - 2147483697.5) / 2147483697.5, 1e-12);
    EXPECT_GT(failedSpread, 0.9999);

    // A mean of 0 has no relative spread.
    RunTotals(manager, challenge, z, {0, 0});
    // Also shows that 0 is a valid score: two failed runs would both total 4294967295 and have a
    // spread of 0, not NaN.
    EXPECT_TRUE(std::isnan(manager.GetSpread(&challenge, z)));

    // Runs of another challenge's function, and of functions never run, do not mix in.
    RunTotals(manager, other, o, {1000});
    EXPECT_TRUE(std::isnan(manager.GetSpread(&other, o)));
    EXPECT_TRUE(std::isnan(manager.GetSpread(&challenge, h)));
    EXPECT_NEAR(manager.GetSpread(&challenge, f), 0.1, 1e-12);
}

TEST_F(ZentakChallengeManagementUnitTest, SpreadIgnoresRunsCutOffByAnAbort)
{
    TTestChallenge challenge("Bench", {&ScriptedBenchmark}, {});
    TTestChallenge aborting("Abort", {&MessagesThenRaiseBenchmark}, {});
    auto* f = challenge.Add("F");
    TZentakChallengeManager manager;
    RunTotals(manager, challenge, f, {100, 100});
    // Two equal totals give exactly 0, which is distinct from the NaN for too few runs.
    EXPECT_EQ(manager.GetSpread(&challenge, f), 0.0);
    // A record of f whose run never finished keeps NaN and stays out.
    EXPECT_THROW(manager.BenchmarkFunctions(&aborting, {f}), AbortException);
    EXPECT_EQ(manager.GetSpread(&challenge, f), 0.0);
}

// The model holds each function's last verdict with the failing validator (from 1) and its
// messages, and each finished run as finished or failed in the order the runs took place; a run
// or a validation cut off by an abort leaves it as it was.
TEST_F(ZentakChallengeManagementUnitTest, ModelHoldsVerdictsAndFinishedRunsOnly)
{
    TTestChallenge challenge("Model", {&ScriptedBenchmark, &ScriptedBenchmark}, {&PassingValidator, &FailingValidator});
    TTestChallenge aborting("Abort", {&MessagesThenRaiseBenchmark}, {&MessagesThenFaultValidator});
    // The address 0x100C lies 12 above 0x1000, which is where the Alignment of 12 expected below
    // comes from.
    auto* f = challenge.Add("F", 0x100C);
    auto* g = challenge.Add("G");
    TZentakChallengeManager manager;
    // Before any request has involved the function there is no entry, and the result is null
    // rather than an empty entry.
    EXPECT_EQ(manager.FunctionResults(&challenge, f), nullptr);

    manager.ValidateFunctions(&challenge, {f});
    // Two scores go to each run in request order: f gets 4 and 5 (total 9), g gets 6 and -1
    // (failed), and f in the second request gets 7 and 8 (total 15).
    Scores = {4.0, 5.0, 6.0, -1.0, 7.0, 8.0};
    manager.BenchmarkFunctions(&challenge, {f, g});
    manager.BenchmarkFunctions(&challenge, {f});
    // f's run in the other challenge is cut off: it is no run of the model, and no verdict.
    EXPECT_THROW(manager.BenchmarkFunctions(&aborting, {f}), AbortException);
    EXPECT_THROW(manager.ValidateFunctions(&aborting, {f}), AbortException);

    const TResultsFunction* results = manager.FunctionResults(&challenge, f);
    ASSERT_NE(results, nullptr);
    EXPECT_EQ(results->Name, "F");
    EXPECT_EQ(results->Author, AuthorName(2));
    EXPECT_EQ(results->Alignment, 12u);
    EXPECT_EQ(results->Validation, TResultsValidation::Failed);
    EXPECT_EQ(results->FailedValidator, 2);
    // Holds what the validator itself sent; the manager's own line "Validation 2 failed :(" is not
    // among them.
    EXPECT_EQ(results->Messages, (std::vector<std::string>{"check 1 failed", "check 2 failed"}));
    ASSERT_EQ(results->Runs.size(), 2u);
    EXPECT_EQ(results->Runs[0].State, TRunState::Finished);
    EXPECT_EQ(results->Runs[0].SubResults, (std::vector<double>{4.0, 5.0}));
    EXPECT_EQ(results->Runs[0].Total, 9.0);
    EXPECT_EQ(results->Runs[0].Order, 0u);
    // Order counts runs across the functions of the challenge. The failed run of g took 1, so the
    // second run of f is 2.
    EXPECT_EQ(results->Runs[1].Order, 2u);
    EXPECT_EQ(results->Runs[1].Total, 15.0);

    const TResultsFunction* failed = manager.FunctionResults(&challenge, g);
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->Validation, TResultsValidation::NotValidated);
    ASSERT_EQ(failed->Runs.size(), 1u);
    EXPECT_EQ(failed->Runs[0].State, TRunState::Failed);
    // The model marks a failed run by its State and a NaN total, whereas the result record of the
    // same run carries 4294967295.
    EXPECT_TRUE(std::isnan(failed->Runs[0].Total));
    ASSERT_EQ(failed->Runs[0].SubResults.size(), 2u);
    EXPECT_EQ(failed->Runs[0].SubResults[0], 6.0);
    EXPECT_TRUE(std::isnan(failed->Runs[0].SubResults[1]));

    // Entries are kept per challenge and function together, so f has a second entry here. It
    // exists although both requests were cut off, but holds no run and no verdict.
    const TResultsFunction* cutOff = manager.FunctionResults(&aborting, f);
    ASSERT_NE(cutOff, nullptr);
    EXPECT_TRUE(cutOff->Runs.empty());
    EXPECT_EQ(cutOff->Validation, TResultsValidation::NotValidated);
}

// A function may stand in one request more than once (the window's repeated benchmarks): each
// of its runs keeps the place it was made in.
TEST_F(ZentakChallengeManagementUnitTest, AFunctionTwiceInARequestKeepsEachRunInItsPlace)
{
    TTestChallenge challenge("Bench", {&ScriptedBenchmark}, {});
    auto* f = challenge.Add("F");
    auto* g = challenge.Add("G");
    TZentakChallengeManager manager;
    Scores = {1.0, 2.0, 3.0};
    // The scores 1, 2 and 3 go to f, g and f in turn, so f ends with totals 1 and 3 at places 0
    // and 2, and g holds place 1.
    manager.BenchmarkFunctions(&challenge, {f, g, f});
    const TResultsFunction* results = manager.FunctionResults(&challenge, f);
    ASSERT_NE(results, nullptr);
    ASSERT_EQ(results->Runs.size(), 2u);
    EXPECT_EQ(results->Runs[0].Total, 1.0);
    EXPECT_EQ(results->Runs[0].Order, 0u);
    EXPECT_EQ(results->Runs[1].Total, 3.0);
    EXPECT_EQ(results->Runs[1].Order, 2u);
    // Once the request has ended normally, no run may be left waiting as unfinished.
    EXPECT_TRUE(results->UnfinishedRuns.empty());
    EXPECT_EQ(manager.FunctionResults(&challenge, g)->Runs[0].Order, 1u);
}

TEST_F(ZentakChallengeManagementUnitTest, CompareTotalsOrdersByAscendingTotal)
{
    TFunctionResultRec a;
    a.Total = 50;
    TFunctionResultRec b;
    b.Total = 60;
    TFunctionResultRec c;
    c.Total = 50;
    EXPECT_EQ(TZentakChallengeManager::CompareTotals(&a, &a), 0);
    EXPECT_EQ(TZentakChallengeManager::CompareTotals(&a, &b), -1);
    EXPECT_EQ(TZentakChallengeManager::CompareTotals(&b, &a), 1);
    // Two different records with equal totals compare as 0, so the comparison alone does not
    // settle their order in a sorted list.
    EXPECT_EQ(TZentakChallengeManager::CompareTotals(&a, &c), 0);
}

}  // namespace
