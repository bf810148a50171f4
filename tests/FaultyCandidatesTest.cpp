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
#include <unistd.h>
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
#include "support/CaptureOutput.h"
#include "support/TestChallenge.h"

namespace {

enum class TFault {
    LogicError,
    BadAlloc,
    Int,
    String,
    Precision,
    Rounding,
    UnmaskedX87,
    UnmaskedMXCSR,
    IllegalInstruction
};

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
    return static_cast<uint16_t>((cw & ~0x0300) | 0x0200);
}
uint16_t RoundTowardZero(uint16_t cw)
{
    return static_cast<uint16_t>(cw | 0x0C00);
}
uint16_t X87Unmasked(uint16_t cw)
{
    return static_cast<uint16_t>(cw & ~0x003F);
}
uint32_t MXCSRUnmasked(uint32_t mxcsr)
{
    return mxcsr & ~0x1F80u;
}

void Plant(TFault fault)
{
    switch (fault) {
    case TFault::LogicError:
        throw std::logic_error("bad text");
    case TFault::BadAlloc:
        throw std::bad_alloc();
    case TFault::Int:
        throw 42;
    case TFault::String:
        throw std::string("a thrown string");
    case TFault::Precision:
        LoadControlWord(Precision53(ControlWord()));
        break;
    case TFault::Rounding:
        LoadControlWord(RoundTowardZero(ControlWord()));
        break;
    case TFault::UnmaskedX87:
        LoadControlWord(X87Unmasked(ControlWord()));
        break;
    case TFault::UnmaskedMXCSR:
        LoadMXCSR(MXCSRUnmasked(MXCSR()));
        break;
    case TFault::IllegalInstruction:
        __builtin_trap();
    }
}

// A few hundred calls on one text, timed like a benchmark.
template <class TFunction>
double MiniBenchmark(TCodePointer address, TZentakChallengeCallback&)
{
    const auto candidate = reinterpret_cast<TFunction>(address);
    const int64_t start = QueryPerformanceCounterTicks();
    int32_t code = 0;
    for (int i = 0; i < 300; ++i)
        candidate("12345", code);
    return static_cast<double>(QueryPerformanceCounterTicks() - start) * 1000.0 /
        static_cast<double>(QueryPerformanceFrequencyValue());
}

struct TValLongCase {
    using TTraits = TValLongTraits;
    static constexpr const char* kClassName = "TFaultyValLong";
    static constexpr TValLongFunction kCorrect = &ValLong_PVL_GEN_8_a;
    static constexpr TValidatorFunction kTableValidator = &ValLongValidator1;
};
struct TValInt64Case {
    using TTraits = TValInt64Traits;
    static constexpr const char* kClassName = "TFaultyValInt64";
    static constexpr TValInt64Function kCorrect = &ValInt64_PVL_GEN_8_a;
    static constexpr TValidatorFunction kTableValidator = &ValInt64Validator1;
};
struct TValExtCase {
    using TTraits = TValExtTraits;
    static constexpr const char* kClassName = "TFaultyValExt";
    static constexpr TValExtFunction kCorrect = &ValExt_PVL_GEN_8_a;
    static constexpr TValidatorFunction kTableValidator = &ValExtValidator1;
};

template <class TCase, TFault kFault>
typename TCase::TTraits::TValue Faulty(const char* S, int32_t& Code)
{
    Plant(kFault);
    return TCase::kCorrect(S, Code);
}

template <class TCase>
class TFaultyChallenge : public TTestChallenge {
public:
    TFaultyChallenge()
        : TTestChallenge(TCase::kClassName + 1, {&MiniBenchmark<typename TCase::TTraits::TFunction>},
                         {TCase::kTableValidator, &AfterEndProbe<typename TCase::TTraits>}, TCase::kClassName)
    {}
};

template <class TCase>
TCodePointer FaultyAddress(TFault fault)
{
    switch (fault) {
    case TFault::LogicError:
        return reinterpret_cast<TCodePointer>(&Faulty<TCase, TFault::LogicError>);
    case TFault::BadAlloc:
        return reinterpret_cast<TCodePointer>(&Faulty<TCase, TFault::BadAlloc>);
    case TFault::Int:
        return reinterpret_cast<TCodePointer>(&Faulty<TCase, TFault::Int>);
    case TFault::String:
        return reinterpret_cast<TCodePointer>(&Faulty<TCase, TFault::String>);
    case TFault::Precision:
        return reinterpret_cast<TCodePointer>(&Faulty<TCase, TFault::Precision>);
    case TFault::Rounding:
        return reinterpret_cast<TCodePointer>(&Faulty<TCase, TFault::Rounding>);
    case TFault::UnmaskedX87:
        return reinterpret_cast<TCodePointer>(&Faulty<TCase, TFault::UnmaskedX87>);
    case TFault::UnmaskedMXCSR:
        return reinterpret_cast<TCodePointer>(&Faulty<TCase, TFault::UnmaskedMXCSR>);
    case TFault::IllegalInstruction:
        return reinterpret_cast<TCodePointer>(&Faulty<TCase, TFault::IllegalInstruction>);
    }
    return nullptr;
}

std::string Hex4(uint32_t value)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%04X", value);
    return buffer;
}

struct TFaultRow {
    const char* Name;
    TFault Fault;
    // The messages of which the faulty routine's validation and its benchmark must each send
    // one; a trailing "*" matches any rest (fault addresses differ from run to run).
    std::function<std::vector<std::string>(const char* run)> Expected;
};

std::string Uncaught(const char* kind, const char* run, const char* message)
{
    return std::string("Uncaught ") + kind + " exception in " + run + " 1: " + message;
}

std::vector<TFaultRow> FaultRows()
{
    const uint16_t cw = ControlWord();
    const uint32_t mxcsr = MXCSR() & ~0x3Fu;
    const auto x87 = [cw](uint16_t changed) {
        return "x87 control word left changed: " + Hex4(cw) + " became " + Hex4(changed);
    };
    // Unmasked exceptions trap at the next inexact operation, when the run's own code gets there
    // before the guard looks at the registers.
    const auto trapOrChange = [](std::string change) {
        return [change](const char* run) {
            return std::vector<std::string>{change, Uncaught("EInvalidOp", run, "'Invalid floating point operation'")};
        };
    };
    const auto only = [](std::string (*message)(const char* run)) {
        return [message](const char* run) { return std::vector<std::string>{message(run)}; };
    };
    return {
        {"logic_error", TFault::LogicError,
         only([](const char* run) { return Uncaught("std::logic_error", run, "'bad text'"); })},
        {"bad_alloc", TFault::BadAlloc,
         only([](const char* run) { return Uncaught("std::bad_alloc", run, "'std::bad_alloc'"); })},
        {"int", TFault::Int, only([](const char* run) { return Uncaught("unknown", run, "'unknown exception'"); })},
        {"string", TFault::String,
         only([](const char* run) { return Uncaught("unknown", run, "'unknown exception'"); })},
        {"precision", TFault::Precision, [=](const char*) { return std::vector<std::string>{x87(Precision53(cw))}; }},
        {"rounding", TFault::Rounding, [=](const char*) { return std::vector<std::string>{x87(RoundTowardZero(cw))}; }},
        {"x87 unmasked", TFault::UnmaskedX87, trapOrChange(x87(X87Unmasked(cw)))},
        {"MXCSR unmasked", TFault::UnmaskedMXCSR,
         trapOrChange("MXCSR left changed: " + Hex4(mxcsr) + " became " + Hex4(MXCSRUnmasked(mxcsr)))},
        {"ud2", TFault::IllegalInstruction, only([](const char* run) {
             return Uncaught("EIllegalInstruction", run, "'Illegal instruction at address *");
         })},
    };
}

bool Matches(const std::string& line, const std::string& expected)
{
    if (!expected.empty() && expected.back() == '*')
        return line.rfind(expected.substr(0, expected.size() - 1), 0) == 0;
    return line == expected;
}

bool AnyMatches(const std::vector<std::string>& lines, const std::vector<std::string>& expected)
{
    for (const std::string& line : lines)
        for (const std::string& one : expected)
            if (Matches(line, one))
                return true;
    return false;
}

// Registers the challenge with a faulty routine first and the correct one after it.
template <class TCase>
TZentakChallenge* RegisterFaultyChallenge(TFault fault)
{
    TZentakChallenge* challenge = RegisterChallenge(&CreateChallenge<TFaultyChallenge<TCase>>);
    challenge->RegisterFunction(MakeChallengeFunction("Faulty", "", FaultyAddress<TCase>(fault), 0, 2));
    challenge->RegisterFunction(
        MakeChallengeFunction("Correct", "", reinterpret_cast<TCodePointer>(TCase::kCorrect), 0, 2));
    return challenge;
}

class FaultyCandidatesTest : public testing::TestWithParam<int> {
protected:
    void TearDown() override
    {
        ReleaseChallenges();
        // A failed expectation must not leave a changed environment to the next case.
        SetExtendedEnvironment();
    }

    TZentakChallenge* Register(TFault fault)
    {
        switch (GetParam()) {
        case 0:
            return RegisterFaultyChallenge<TValLongCase>(fault);
        case 1:
            return RegisterFaultyChallenge<TValInt64Case>(fault);
        default:
            return RegisterFaultyChallenge<TValExtCase>(fault);
        }
    }
};

TEST_P(FaultyCandidatesTest, ThroughTheManagersRequests)
{
    const TFloatEnvironment programSetting = ReadFloatEnvironment();
    for (const TFaultRow& row : FaultRows()) {
        SCOPED_TRACE(row.Name);
        TZentakChallenge* challenge = Register(row.Fault);
        TZentakChallengeFunction* faulty = challenge->GetFunctions(0);
        TZentakChallengeFunction* correct = challenge->GetFunctions(1);
        TZentakChallengeManager manager;
        std::vector<std::string> messages;
        manager.OnMessage = [&](TZentakChallengeManager*, const std::string& text) { messages.push_back(text); };

        manager.ValidateFunctions(challenge, {faulty, correct});
        EXPECT_EQ(faulty->ValidationStatus, vsFailed);
        EXPECT_TRUE(AnyMatches(messages, row.Expected("validator"))) << testing::PrintToString(messages);
        EXPECT_TRUE(AnyMatches(messages, {"Validation 1 failed :("})) << testing::PrintToString(messages);
        EXPECT_EQ(correct->ValidationStatus, vsPassed) << testing::PrintToString(messages);
        EXPECT_EQ(messages.back(), "Validation passed");
        EXPECT_TRUE(ReadFloatEnvironment() == programSetting);

        messages.clear();
        manager.BenchmarkFunctions(challenge, {faulty, correct});
        ASSERT_EQ(manager.ResultCount(), 2);
        EXPECT_EQ(manager.GetResult(0)->Total, kFailedTotal);
        EXPECT_TRUE(AnyMatches(messages, row.Expected("benchmark"))) << testing::PrintToString(messages);
        EXPECT_GE(manager.GetResult(1)->Total, 0.0);
        EXPECT_TRUE(ReadFloatEnvironment() == programSetting);
        ReleaseChallenges();
    }
}

TEST_P(FaultyCandidatesTest, ThroughTheConsoleEntry)
{
    for (const TFaultRow& row : FaultRows()) {
        SCOPED_TRACE(row.Name);
        TZentakChallenge* challenge = Register(row.Fault);
        const std::string className = challenge->ClassName();
        TCapturedOutput output;
        char folder[] = "/tmp/dizez-faulty-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        const std::string reportName = std::string(folder) + "/validation.txt";
        const int exitCode = RunGuardedEntry([&] {
            TZentakConsoleModeApplication application(output.Handle(), -1);
            application.Run({"-v", className, "-b", className, "-rv", reportName});
            return application.ExitCode();
        });
        EXPECT_EQ(exitCode, 0);
        std::ifstream reportFile(reportName, std::ios::binary);
        const std::string report((std::istreambuf_iterator<char>(reportFile)), std::istreambuf_iterator<char>());
        std::remove(reportName.c_str());
        rmdir(folder);
        EXPECT_TRUE(std::regex_search(
            report, std::regex("\r\nFaulty +[0-9A-F]+ +FAILED +\r\nCorrect +[0-9A-F]+ +passed +\r\n")))
            << report;
        const std::string text = output.Text();
        std::vector<std::string> lines;
        for (size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
            lines.push_back(text.substr(start, end - start));
        EXPECT_TRUE(AnyMatches(lines, row.Expected("validator"))) << text;
        EXPECT_TRUE(AnyMatches(lines, row.Expected("benchmark"))) << text;
        // The correct routine after the faulty one, in the console lines and in the report.
        EXPECT_NE(text.find("Validating function Correct\r\nRunning validator 1 (of 2) on function Correct\r\n"
                            "Running validator 2 (of 2) on function Correct\r\nValidation passed\r\n"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("Benchmarking " + challenge->GetName() + ".Correct"), std::string::npos) << text;
        ReleaseChallenges();
    }
}

std::string ChallengeName(const testing::TestParamInfo<int>& info)
{
    static const char* const names[] = {"ValLong", "ValInt64", "ValExt"};
    return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(AllThreeChallenges, FaultyCandidatesTest, testing::Values(0, 1, 2), ChallengeName);

}  // namespace
