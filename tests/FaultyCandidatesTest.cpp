// Candidates that throw what C++ code commonly throws, leave the floating-point environment
// changed, or execute an illegal instruction: each one fails with its message, the process stays
// alive, and a correct routine validated and benchmarked after it still passes. One test
// challenge per value type, made of the real first table validator and the after-end probe.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <new>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "candidates/ValPVLUnit.h"
#include "challenges/ValExtValidators.h"
#include "challenges/ValInt64Validators.h"
#include "challenges/ValLongValidators.h"
#include "challenges/ValValidationKit.h"
#include "console/StartupUnit.h"
#include "console/ZentakConsoleUnit.h"
#include "framework/ZentakChallengeManagementUnit.h"
#include "platform/Exceptions.h"
#include "platform/ExtendedUnit.h"
#include "platform/PerformanceCounter.h"
#include "support/ConsoleWalk.h"
#include "support/TempFolder.h"
#include "support/TestChallenge.h"
#include "support/TextPattern.h"

namespace {

// Reads the x87 control word without changing it; fnstcw does not wait for pending exceptions, so
// the read itself cannot trap.
uint16_t ControlWord()
{
    uint16_t cw;
    asm volatile("fnstcw %0" : "=m"(cw));
    return cw;
}

uint32_t MXCSR()
{
    uint32_t mxcsr;
    asm volatile("stmxcsr %0" : "=m"(mxcsr));
    return mxcsr;
}

// If the new word unmasks an exception whose flag is already set, the trap comes at a following
// x87 instruction and not at this load.
void LoadControlWord(uint16_t cw)
{
    asm volatile("fldcw %0" : : "m"(cw));
}
void LoadMXCSR(uint32_t mxcsr)
{
    asm volatile("ldmxcsr %0" : : "m"(mxcsr));
}

// The control-word changes, applied to the program's own setting.
uint16_t Precision53(uint16_t cw)
{
    // Bits 8 and 9 select the precision, and both are set for 64 bits, so they must be cleared
    // before 53 bits can be chosen: 0x037F becomes 0x027F.
    return static_cast<uint16_t>((cw & ~0x0300) | 0x0200);
}
uint16_t RoundTowardZero(uint16_t cw)
{
    // Rounding toward zero has both bits of its field set, so a plain OR is enough: 0x037F becomes
    // 0x0F7F.
    return static_cast<uint16_t>(cw | 0x0C00);
}
uint16_t X87Unmasked(uint16_t cw)
{
    // The low six bits are the exception masks, where a cleared bit lets its exception trap:
    // 0x037F becomes 0x0340.
    return static_cast<uint16_t>(cw & ~0x003F);
}
uint32_t MXCSRUnmasked(uint32_t mxcsr)
{
    // The SSE masks sit at bits 7 to 12, so 0x1F80 becomes 0.
    return mxcsr & ~0x1F80u;
}

// What each faulty routine does before it converts its text as the correct one does.
void ThrowsLogicError()
{
    throw std::logic_error("bad text");
}
void ThrowsBadAlloc()
{
    throw std::bad_alloc();
}
// An int is not a std::exception and carries no message, so the expected report names it only as
// unknown.
void ThrowsInt()
{
    throw 42;
}
// The same holds for a thrown string: its text is not expected in the report.
void ThrowsString()
{
    throw std::string("a thrown string");
}
// The word is not restored, so the change outlives the call and reaches whatever runs next on this
// thread.
void LeavesPrecision53()
{
    LoadControlWord(Precision53(ControlWord()));
}
void LeavesRoundingTowardZero()
{
    LoadControlWord(RoundTowardZero(ControlWord()));
}
void UnmasksX87Exceptions()
{
    LoadControlWord(X87Unmasked(ControlWord()));
}
void UnmasksMXCSRExceptions()
{
    LoadMXCSR(MXCSRUnmasked(MXCSR()));
}
// Control does not come back from the trap, so the conversion that follows in Faulty is not
// reached.
void ExecutesAnIllegalInstruction()
{
    __builtin_trap();
}

// A few hundred calls on one text, timed like a benchmark.
template <class TFunction>
double MiniBenchmark(TCodePointer address, TZentakChallengeCallback&)
{
    // The address lost its type when it was registered, so TFunction must be the exact signature
    // of the routine behind it.
    const auto candidate = reinterpret_cast<TFunction>(address);
    const int64_t start = QueryPerformanceCounterTicks();
    int32_t code = 0;
    for (int i = 0; i < 300; ++i)
        candidate("12345", code);
    // Converts ticks to milliseconds: 5000 ticks at 1000000 ticks per second are 5 ms.
    return static_cast<double>(QueryPerformanceCounterTicks() - start) * 1000.0 /
        static_cast<double>(QueryPerformanceFrequencyValue());
}

// Gathers at compile time what the templates below need for one value type: its traits, its names,
// a correct routine to wrap and register, and the table validator. The two structs after it must
// offer the same members.
struct TValLongCase {
    using TTraits = TValLongTraits;
    static constexpr const char* kName = "ValLong";
    static constexpr const char* kClassName = "TFaultyValLong";
    static constexpr TValLongFunction kCorrect = &ValLong_PVL_GEN_8_a;
    static constexpr TValidatorFunction kTableValidator = &ValLongValidator1;
};
struct TValInt64Case {
    using TTraits = TValInt64Traits;
    static constexpr const char* kName = "ValInt64";
    static constexpr const char* kClassName = "TFaultyValInt64";
    static constexpr TValInt64Function kCorrect = &ValInt64_PVL_GEN_8_a;
    static constexpr TValidatorFunction kTableValidator = &ValInt64Validator1;
};
struct TValExtCase {
    using TTraits = TValExtTraits;
    static constexpr const char* kName = "ValExt";
    static constexpr const char* kClassName = "TFaultyValExt";
    static constexpr TValExtFunction kCorrect = &ValExt_PVL_GEN_8_a;
    static constexpr TValidatorFunction kTableValidator = &ValExtValidator1;
};

// The plant is a template argument and not a stored pointer, so each pair of case and plant
// becomes an ordinary function with the signature that the validators call. A plant that throws or
// traps ends the call before the conversion; one that only changes a register lets the conversion
// run under the changed setting.
template <class TCase, void (*kPlant)()>
typename TCase::TTraits::TValue Faulty(const char* S, int32_t& Code)
{
    kPlant();
    return TCase::kCorrect(S, Code);
}

template <class TCase, void (*kPlant)()>
TCodePointer FaultyRoutine()
{
    return reinterpret_cast<TCodePointer>(&Faulty<TCase, kPlant>);
}

// The table validator stands first, which is why the messages name validator 1. Adding 1 to the
// class name skips its leading T: "TFaultyValLong" gives the challenge name "FaultyValLong".
template <class TCase>
class TFaultyChallenge : public TTestChallenge {
public:
    TFaultyChallenge()
        : TTestChallenge(TCase::kClassName + 1, {&MiniBenchmark<typename TCase::TTraits::TFunction>},
                         {TCase::kTableValidator, &AfterEndProbe<typename TCase::TTraits>}, TCase::kClassName)
    {}
};

// Pads to at least four uppercase digits, so 0x27F gives "027F"; a larger value keeps all its
// digits, and even eight of them fit the buffer.
std::string Hex4(uint32_t value)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%04X", value);
    return buffer;
}

struct TFaultRow {
    const char* Name;
    TCodePointer Address;  // the faulty routine of the challenge under test
    // The messages of which the faulty routine's validation and its benchmark must each send
    // one; a "*" stands for any text (fault addresses differ from run to run).
    std::function<std::vector<std::string>(const char* run)> Expected;
};

// For example, "std::logic_error", "validator" and "'bad text'" give "Uncaught std::logic_error
// exception in validator 1: 'bad text'".
std::string Uncaught(const char* kind, const char* run, const char* message)
{
    return std::string("Uncaught ") + kind + " exception in " + run + " 1: " + message;
}

// Call this while the program's own floating-point setting is in force: the registers are read
// here, and the "left changed" messages are built from those readings.
template <class TCase>
std::vector<TFaultRow> FaultRows()
{
    const uint16_t cw = ControlWord();
    // The low six bits are sticky flags that earlier arithmetic may have set, so they are left out
    // of the expected message.
    const uint32_t mxcsr = MXCSR() & ~0x3Fu;
    const auto x87 = [cw](uint16_t changed) {
        return "x87 control word left changed: " + Hex4(cw) + " became " + Hex4(changed);
    };
    // Unmasked exceptions trap at the next inexact operation, when the run's own code gets there
    // before the guard looks at the registers.
    const auto trapOrChange = [](std::string change) {
        // Either message is accepted, because the trap and the guard's check can each come first.
        return [change](const char* run) {
            return std::vector<std::string>{change, Uncaught("EInvalidOp", run, "'Invalid floating point operation'")};
        };
    };
    // Wraps a single message maker in the list form of Expected. It takes a plain function
    // pointer, so the lambdas given to it must not capture anything.
    const auto only = [](std::string (*message)(const char* run)) {
        return [message](const char* run) { return std::vector<std::string>{message(run)}; };
    };
    return {
        {"logic_error", FaultyRoutine<TCase, &ThrowsLogicError>(),
         only([](const char* run) { return Uncaught("std::logic_error", run, "'bad text'"); })},
        {"bad_alloc", FaultyRoutine<TCase, &ThrowsBadAlloc>(),
         only([](const char* run) { return Uncaught("std::bad_alloc", run, "'std::bad_alloc'"); })},
        {"int", FaultyRoutine<TCase, &ThrowsInt>(),
         only([](const char* run) { return Uncaught("unknown", run, "'unknown exception'"); })},
        {"string", FaultyRoutine<TCase, &ThrowsString>(),
         only([](const char* run) { return Uncaught("unknown", run, "'unknown exception'"); })},
        {"precision", FaultyRoutine<TCase, &LeavesPrecision53>(),
         [=](const char*) { return std::vector<std::string>{x87(Precision53(cw))}; }},
        {"rounding", FaultyRoutine<TCase, &LeavesRoundingTowardZero>(),
         [=](const char*) { return std::vector<std::string>{x87(RoundTowardZero(cw))}; }},
        {"x87 unmasked", FaultyRoutine<TCase, &UnmasksX87Exceptions>(), trapOrChange(x87(X87Unmasked(cw)))},
        {"MXCSR unmasked", FaultyRoutine<TCase, &UnmasksMXCSRExceptions>(),
         trapOrChange("MXCSR left changed: " + Hex4(mxcsr) + " became " + Hex4(MXCSRUnmasked(mxcsr)))},
        {"ud2", FaultyRoutine<TCase, &ExecutesAnIllegalInstruction>(), only([](const char* run) {
             return Uncaught("EIllegalInstruction", run, "'Illegal instruction at address *");
         })},
    };
}

// Registers the challenge with a faulty routine first and the correct one after it.
template <class TCase>
TZentakChallenge* RegisterFaultyChallenge(TCodePointer faulty)
{
    // The order of registration fixes the indexes: the tests fetch the faulty routine as function
    // 0 and the correct one as function 1, and the correct one must run second to show what the
    // fault left behind.
    TZentakChallenge* challenge = RegisterChallenge(&CreateChallenge<TFaultyChallenge<TCase>>);
    challenge->RegisterFunction(MakeChallengeFunction("Faulty", "", faulty, 0, 2));
    challenge->RegisterFunction(
        MakeChallengeFunction("Correct", "", reinterpret_cast<TCodePointer>(TCase::kCorrect), 0, 2));
    return challenge;
}

template <class TCase>
class FaultyCandidatesTest : public testing::Test {
protected:
    // The release is needed here too, because a failed ASSERT leaves the test body before its own
    // call.
    void TearDown() override
    {
        ReleaseChallenges();
        // A failed expectation must not leave a changed environment to the next case.
        SetExtendedEnvironment();
    }
};

// GoogleTest asks this for the suffix of each typed suite, so a failure names ValLong, ValInt64 or
// ValExt and not a bare index.
struct TChallengeName {
    template <class TCase>
    static std::string GetName(int)
    {
        return TCase::kName;
    }
};

using TChallengeCases = testing::Types<TValLongCase, TValInt64Case, TValExtCase>;
TYPED_TEST_SUITE(FaultyCandidatesTest, TChallengeCases, TChallengeName);

TYPED_TEST(FaultyCandidatesTest, ThroughTheManagersRequests)
{
    // Taken before a faulty routine runs, this is the setting that every validation and benchmark
    // below must leave in place.
    const TFloatEnvironment programSetting = ReadFloatEnvironment();
    for (const TFaultRow& row : FaultRows<TypeParam>()) {
        SCOPED_TRACE(row.Name);
        TZentakChallenge* challenge = RegisterFaultyChallenge<TypeParam>(row.Address);
        TZentakChallengeFunction* faulty = challenge->GetFunctions(0);
        TZentakChallengeFunction* correct = challenge->GetFunctions(1);
        TZentakChallengeManager manager;
        std::vector<std::string> messages;
        manager.OnMessage = [&](TZentakChallengeManager*, const std::string& text) { messages.push_back(text); };

        manager.ValidateFunctions(challenge, {faulty, correct});
        EXPECT_EQ(faulty->ValidationStatus, vsFailed);
        EXPECT_TRUE(AnyLineMatches(messages, row.Expected("validator"))) << testing::PrintToString(messages);
        EXPECT_TRUE(AnyLineMatches(messages, {"Validation 1 failed :("})) << testing::PrintToString(messages);
        EXPECT_EQ(correct->ValidationStatus, vsPassed) << testing::PrintToString(messages);
        // The correct routine is validated last, so its verdict must be the final message.
        EXPECT_EQ(messages.back(), "Validation passed");
        EXPECT_TRUE(ReadFloatEnvironment() == programSetting);

        // Drops the validation messages, so that the search below can only match what the
        // benchmark sent.
        messages.clear();
        manager.BenchmarkFunctions(challenge, {faulty, correct});
        // This must be an ASSERT, since the next lines read results 0 and 1.
        ASSERT_EQ(manager.ResultCount(), 2);
        EXPECT_EQ(manager.GetResult(0)->Total, kFailedTotal);
        EXPECT_TRUE(AnyLineMatches(messages, row.Expected("benchmark"))) << testing::PrintToString(messages);
        // A time of zero is allowed, as the few calls may be shorter than one tick; the check only
        // tells a measured total from a failed one.
        EXPECT_GE(manager.GetResult(1)->Total, 0.0);
        EXPECT_TRUE(ReadFloatEnvironment() == programSetting);
        ReleaseChallenges();
    }
}

// Sends the same faults through the command line, validating and then benchmarking in one request,
// and looks for the outcome in both the console lines and the written report.
TYPED_TEST(FaultyCandidatesTest, ThroughTheConsoleEntry)
{
    for (const TFaultRow& row : FaultRows<TypeParam>()) {
        SCOPED_TRACE(row.Name);
        TZentakChallenge* challenge = RegisterFaultyChallenge<TypeParam>(row.Address);
        const std::string className = challenge->ClassName();
        const TTempFolder folder("dizez-faulty");
        const std::string reportName = folder / "validation.txt";
        const TConsoleWalk walk = WalkConsole({"-v", className, "-b", className, "-rv", reportName});
        // A failing candidate is a result and not an error of the console, so the exit code stays
        // 0.
        EXPECT_EQ(walk.ExitCode, 0) << walk.Errors;
        std::ifstream reportFile(reportName, std::ios::binary);
        const std::string report((std::istreambuf_iterator<char>(reportFile)), std::istreambuf_iterator<char>());
        // The addresses are matched as any run of hex digits because they differ between builds
        // and runs. The pattern also demands that the row of the correct routine directly follows
        // the faulty one.
        EXPECT_TRUE(std::regex_search(
            report, std::regex("\r\nFaulty +[0-9A-F]+ +FAILED +\r\nCorrect +[0-9A-F]+ +passed +\r\n")))
            << report;
        const std::string& text = walk.Lines;
        std::vector<std::string> lines;
        // Cuts the output at each CR LF and skips both characters, so "a\r\nb\r\n" gives "a" and
        // "b"; text after the last line end would be dropped.
        for (size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
            lines.push_back(text.substr(start, end - start));
        EXPECT_TRUE(AnyLineMatches(lines, row.Expected("validator"))) << text;
        EXPECT_TRUE(AnyLineMatches(lines, row.Expected("benchmark"))) << text;
        // The correct routine after the faulty one, in the console lines and in the report.
        EXPECT_NE(text.find("Validating function Correct\r\nRunning validator 1 (of 2) on function Correct\r\n"
                            "Running validator 2 (of 2) on function Correct\r\nValidation passed\r\n"),
                  std::string::npos)
            << text;
        // Shows that the benchmark went on to the correct routine after the faulty one. The
        // challenge's name is read here, before the release below.
        EXPECT_NE(text.find("Benchmarking " + challenge->GetName() + ".Correct"), std::string::npos) << text;
        ReleaseChallenges();
    }
}

}  // namespace
