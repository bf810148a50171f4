/*
 * Runs the challenge framework in this process against stub benchmarks and validators with fixed
 * outcomes: a score, a verdict, a thrown exception or a processor fault. A test registers a
 * function with a challenge, picks a stub by its zero-based place in the constructor's lists, and
 * checks the returned value together with the messages that TRecordingCallback gathers. The
 * messages count benchmarks and validators from one, so index 1 appears as "benchmark 2". Registry
 * tests share one process-wide list, which the fixture empties after each test.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "framework/ZentakChallengeUnit.h"
#include "platform/Exceptions.h"
#include "support/TestChallenge.h"

namespace {

double PassingBenchmark(TCodePointer, TZentakChallengeCallback&)
{
    return 12.5;
}
double RaisingBenchmark(TCodePointer, TZentakChallengeCallback&)
{
    throw EConvertError("it's");
}
double AbortingBenchmark(TCodePointer, TZentakChallengeCallback&)
{
    throw AbortException("stop");
}
double ForeignBenchmark(TCodePointer, TZentakChallengeCallback&)
{
    throw std::runtime_error("foreign");
}

bool PassingValidator(TCodePointer, TZentakChallengeCallback&)
{
    return true;
}
bool FailingValidator(TCodePointer, TZentakChallengeCallback& callback)
{
    callback.ReportMessage("mismatch");
    return false;
}
bool AbortingValidator(TCodePointer, TZentakChallengeCallback&)
{
    throw AbortException("too many");
}
bool FaultingValidator(TCodePointer, TZentakChallengeCallback&)
{
    // The pointee is volatile so that the read has to be carried out; an ordinary read could be
    // optimised away, and no fault would arise.
    volatile int* nowhere = nullptr;
    return *nowhere == 1;
}
bool CallingValidator(TCodePointer address, TZentakChallengeCallback&)
{
    // Calls the registered routine, which faults in the tests that use it.
    return reinterpret_cast<int (*)()>(address)() == 0;
}

// Benchmarks and validators with every kind of outcome, by index.
class TGuardedChallenge : public TTestChallenge {
public:
    // The order of these lists is part of the tests, which pick entries by literal index:
    // benchmark 1 raises EConvertError, validator 3 reads through null and validator 4 calls the
    // registered address. Add new stubs at the end, and adjust the expected counts of 4 and 5 and
    // the out-of-bounds cases with them.
    TGuardedChallenge()
        : TTestChallenge(
              "Test", {&PassingBenchmark, &RaisingBenchmark, &AbortingBenchmark, &ForeignBenchmark},
              {&PassingValidator, &FailingValidator, &AbortingValidator, &FaultingValidator, &CallingValidator})
    {}
};

class TOtherChallenge : public TTestChallenge {
public:
    TOtherChallenge() : TTestChallenge("Other", {}, {}, "TOtherChallenge") {}
};

int DivideByZero()
{
    // A volatile divisor keeps the compiler from working out the quotient in advance, so the
    // division is executed and the processor raises the fault.
    volatile int zero = 0;
    return 10 / zero;
}

int Trap()
{
    // After int3 the processor's saved position is already past the instruction. If execution were
    // merely resumed, the routine would return 0, CallingValidator would answer true and the fault
    // test would fail.
    asm volatile("int3");
    return 0;
}

int IllegalInstruction()
{
    asm volatile("ud2");
    return 0;
}

struct TRecordingCallback {
    TZentakChallengeCallback Callback;
    std::vector<std::string> Messages;
    TRecordingCallback()
    {
        // The handler captures this object's address. A copied or moved recorder would keep
        // appending to the original's Messages, so the tests hold it as a local and pass Callback
        // by reference.
        Callback.MessageHandler = [this](const std::string& text) { Messages.push_back(text); };
    }
};

// The registry is the process's; whatever a failed test left registered goes with it.
class ZentakChallengeUnitTest : public testing::Test {
protected:
    // Runs after a failed ASSERT too, so the next test can count on an empty registry.
    void TearDown() override { ReleaseChallenges(); }
};

}  // namespace

TEST_F(ZentakChallengeUnitTest, RegistryEmptyBeforeRegistrationThenInOrderWithFreshArrays)
{
    EXPECT_TRUE(GetChallenges().empty());
    TZentakChallenge* first = RegisterChallenge(&CreateChallenge<TGuardedChallenge>);
    TZentakChallenge* second = RegisterChallenge(&CreateChallenge<TOtherChallenge>);
    TZentakChallengeArray a = GetChallenges();
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[0], first);
    EXPECT_EQ(a[1], second);
    a.clear();
    EXPECT_EQ(GetChallenges().size(), 2u) << "the caller's array is its own";
    // Called explicitly to check the release itself; TearDown then calls it again on an empty
    // registry.
    ReleaseChallenges();
    EXPECT_TRUE(GetChallenges().empty());
}

TEST_F(ZentakChallengeUnitTest, FunctionRecordsAreCopiesAtDistinctAddresses)
{
    TGuardedChallenge challenge;
    TZentakChallengeFunction record = MakeChallengeFunction("F", "", reinterpret_cast<TCodePointer>(&Trap), 1, 6);
    EXPECT_EQ(record.ValidationStatus, vsNotValidated);
    EXPECT_EQ(record.Category, 1);
    EXPECT_EQ(record.Author, 6);
    TZentakChallengeFunction* a = challenge.RegisterFunction(record);
    // The local record is changed after registration. If the challenge kept a reference to it, the
    // first function's name would become "changed" as well.
    record.Name = "changed";
    TZentakChallengeFunction* b = challenge.RegisterFunction(record);
    EXPECT_NE(a, b);
    // The first pointer is read after a second registration, so adding a function must not move
    // the records already held.
    EXPECT_EQ(a->Name, "F");
    EXPECT_EQ(challenge.FunctionCount(), 2);
    EXPECT_EQ(challenge.GetFunctions(0), a);
    EXPECT_EQ(challenge.GetFunctions(1)->Name, "changed");
}

TEST_F(ZentakChallengeUnitTest, AuthorAndCategoryTablesHoldTheirTexts)
{
    EXPECT_STREQ(AuthorNames[0], "(RTL function)");
    EXPECT_STREQ(AuthorNames[10], "Lio Farrant");
    EXPECT_STREQ(CategoryNames[1], "IA32");
    EXPECT_STREQ(CategoryNames[8], "3D-Now!+");
}

TEST_F(ZentakChallengeUnitTest, IndexErrorsNameTheClassAndIndex)
{
    TGuardedChallenge challenge;
    TRecordingCallback cb;
    // With exactly one function registered, index 1 is the first one past the end. Likewise 4 and
    // 5 below equal the benchmark and validator counts, which makes them the smallest invalid
    // indices.
    TZentakChallengeFunction* f = challenge.RegisterFunction(MakeChallengeFunction("F", "", nullptr, 0, 0));
    const struct {
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {[&] { challenge.GetFunctions(1); }, "TTestChallenge.GetFunctions: function index 1 out of bounds"},
        {[&] { challenge.GetFunctions(-1); }, "TTestChallenge.GetFunctions: function index -1 out of bounds"},
        {[&] { challenge.RunBenchmark(f, 4, cb.Callback); },
         "TTestChallenge.RunBenchmark: benchmark index 4 out of bounds"},
        {[&] { challenge.RunValidator(f, 5, cb.Callback); },
         "TTestChallenge.RunValidator: validator index 5 out of bounds"},
    };
    for (const auto& c : cases) {
        try {
            c.call();
            // Reached only when the call did not throw; an exception of another type leaves the
            // loop and fails the test.
            ADD_FAILURE() << "no assertion for " << c.message;
        } catch (const EAssertionFailed& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

TEST_F(ZentakChallengeUnitTest, BenchmarkScoresAndReportsUncaughtExceptions)
{
    TGuardedChallenge challenge;
    TRecordingCallback cb;
    TZentakChallengeFunction* f = challenge.RegisterFunction(MakeChallengeFunction("F", "", nullptr, 0, 0));
    EXPECT_EQ(challenge.BenchmarkCount(), 4);
    EXPECT_EQ(challenge.ValidatorCount(), 5);
    EXPECT_EQ(challenge.RunBenchmark(f, 0, cb.Callback), 12.5);
    EXPECT_TRUE(cb.Messages.empty());
    // A benchmark that throws scores -1.0, and the exception becomes a message instead of reaching
    // the caller.
    EXPECT_EQ(challenge.RunBenchmark(f, 1, cb.Callback), -1.0);
    EXPECT_EQ(challenge.RunBenchmark(f, 2, cb.Callback), -1.0);
    ASSERT_EQ(cb.Messages.size(), 2u);
    // The quote inside the exception's text is doubled within the quoted message: it's becomes
    // 'it''s'.
    EXPECT_EQ(cb.Messages[0], "Uncaught EConvertError exception in benchmark 2: 'it''s'");
    EXPECT_EQ(cb.Messages[1], "Uncaught AbortException exception in benchmark 3: 'stop'");
    // Exceptions from outside the program's hierarchy are a candidate's fault like any other.
    EXPECT_EQ(challenge.RunBenchmark(f, 3, cb.Callback), -1.0);
    ASSERT_EQ(cb.Messages.size(), 3u);
    EXPECT_EQ(cb.Messages[2], "Uncaught std::runtime_error exception in benchmark 4: 'foreign'");
}

TEST_F(ZentakChallengeUnitTest, ValidatorVerdictsAbortAndFaults)
{
    TGuardedChallenge challenge;
    TRecordingCallback cb;
    TZentakChallengeFunction* f = challenge.RegisterFunction(MakeChallengeFunction("F", "", nullptr, 0, 0));
    EXPECT_TRUE(challenge.RunValidator(f, 0, cb.Callback));
    EXPECT_FALSE(challenge.RunValidator(f, 1, cb.Callback));
    EXPECT_EQ(cb.Messages, std::vector<std::string>{"mismatch"});
    cb.Messages.clear();
    // AbortException is treated differently here: from a benchmark it is reported as uncaught,
    // from a validator it only makes the verdict false.
    EXPECT_FALSE(challenge.RunValidator(f, 2, cb.Callback));
    EXPECT_TRUE(cb.Messages.empty()) << "the abort ends a run silently";
    EXPECT_FALSE(challenge.RunValidator(f, 3, cb.Callback));
    ASSERT_EQ(cb.Messages.size(), 1u);
    // rfind with start position 0 can match only at the beginning, so this is a prefix test; the
    // address that follows varies between runs.
    EXPECT_EQ(
        cb.Messages[0].rfind("Uncaught EAccessViolation exception in validator 4: 'Access violation at address ", 0),
        0u)
        << cb.Messages[0];
    EXPECT_TRUE(challenge.RunValidator(f, 0, cb.Callback)) << "the program goes on after a fault";
}

TEST_F(ZentakChallengeUnitTest, EachFaultKindArrivesAsItsOwnExceptionAgainAndAgain)
{
    TGuardedChallenge challenge;
    TRecordingCallback cb;
    TZentakChallengeFunction* divide =
        challenge.RegisterFunction(MakeChallengeFunction("D", "", reinterpret_cast<TCodePointer>(&DivideByZero), 0, 0));
    TZentakChallengeFunction* trap =
        challenge.RegisterFunction(MakeChallengeFunction("T", "", reinterpret_cast<TCodePointer>(&Trap), 0, 0));
    TZentakChallengeFunction* illegal = challenge.RegisterFunction(
        MakeChallengeFunction("I", "", reinterpret_cast<TCodePointer>(&IllegalInstruction), 0, 0));
    // Repetition shows that the fault handling still works after use; a handler good for one fault
    // only would fail by the second round. Four messages a round give 400, and the last round
    // begins at index 99 * 4 = 396.
    for (int round = 0; round < 100; ++round) {
        EXPECT_FALSE(challenge.RunValidator(divide, 4, cb.Callback));
        EXPECT_FALSE(challenge.RunValidator(trap, 4, cb.Callback));
        // Validator 3 ignores the address it is given, so the divide function yields an access
        // violation here, between the two other kinds of fault.
        EXPECT_FALSE(challenge.RunValidator(divide, 3, cb.Callback));
        EXPECT_FALSE(challenge.RunValidator(illegal, 4, cb.Callback));
    }
    ASSERT_EQ(cb.Messages.size(), 400u);
    EXPECT_EQ(cb.Messages[396], "Uncaught EZeroDivide exception in validator 5: 'Division by zero'");
    EXPECT_EQ(cb.Messages[397].rfind("Uncaught EBreakpoint exception in validator 5: 'Breakpoint at address ", 0), 0u);
    EXPECT_EQ(cb.Messages[398].rfind("Uncaught EAccessViolation exception in validator 4:", 0), 0u);
    EXPECT_EQ(cb.Messages[399].rfind(
                  "Uncaught EIllegalInstruction exception in validator 5: 'Illegal instruction at address ", 0),
              0u)
        << cb.Messages[399];
}

TEST_F(ZentakChallengeUnitTest, CallbackWithUnsetHandlersDoesNothing)
{
    TZentakChallengeCallback callback;
    callback.ReportMessage("x");
    callback.ReportProgress(1, 2);
    int position = 0, maximum = 0;
    // Only the progress handler is set now; the values 3 and 4 differ so that swapped arguments
    // would show.
    callback.ProgressHandler = [&](int32_t p, int32_t m) {
        position = p;
        maximum = m;
    };
    callback.ReportProgress(3, 4);
    EXPECT_EQ(position, 3);
    EXPECT_EQ(maximum, 4);
}
