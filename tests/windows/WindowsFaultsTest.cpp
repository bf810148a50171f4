// Processor faults on Windows become the exceptions and messages they are on Linux, thrown at
// the faulting instruction: handlers of the faulting routine run, and the thread goes on.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <regex>
#include <string>

#include "platform/Exceptions.h"
#include "platform/Faults.h"

namespace {

[[gnu::noinline]] int ReadNull()
{
    volatile int* nowhere = nullptr;
    return *nowhere;
}

[[gnu::noinline]] int WriteLow()
{
    volatile uintptr_t at = 0x10;
    *reinterpret_cast<volatile int*>(at) = 1;
    return 0;
}

[[gnu::noinline]] int DivideByZero()
{
    volatile int zero = 0;
    return 10 / zero;
}

// The processor's one fault for both kinds of bad division.
[[gnu::noinline]] int DivideSmallestByMinusOne()
{
    volatile int smallest = INT_MIN;
    volatile int minusOne = -1;
    return smallest / minusOne;
}

// x87 with its zero-divide exception unmasked, as a candidate might leave it.
[[gnu::noinline]] int X87DivideByZero()
{
    uint16_t saved;
    asm volatile("fnstcw %0" : "=m"(saved));
    const uint16_t unmasked = static_cast<uint16_t>(saved & ~0x04);
    volatile long double zero = 0.0L;
    long double result = 0;
    try {
        asm volatile("fldcw %0" : : "m"(unmasked));
        result = 1.0L / zero;
        asm volatile("fwait");
    } catch (...) {
        asm volatile("fnclex\n\tfldcw %0" : : "m"(saved));
        throw;
    }
    asm volatile("fldcw %0" : : "m"(saved));
    return static_cast<int>(result);
}

[[gnu::noinline]] int SSEOverflow()
{
    uint32_t saved;
    asm volatile("stmxcsr %0" : "=m"(saved));
    const uint32_t unmasked = saved & ~(1u << 10);
    volatile double huge = 1e308;
    double result = 0;
    try {
        asm volatile("ldmxcsr %0" : : "m"(unmasked));
        result = huge * huge;
    } catch (...) {
        asm volatile("ldmxcsr %0" : : "m"(saved));
        throw;
    }
    asm volatile("ldmxcsr %0" : : "m"(saved));
    return static_cast<int>(result);
}

[[gnu::noinline]] int Trap()
{
    asm volatile("int3");
    return 0;
}

[[gnu::noinline]] int IllegalInstruction()
{
    asm volatile("ud2");
    return 0;
}

// The kind name and the message of what the routine raised; empty when it raised nothing.
std::string Raised(int (*routine)())
{
    try {
        routine();
    } catch (const Exception& e) {
        return std::string(e.ClassName()) + ": " + e.Message();
    }
    return std::string();
}

TEST(WindowsFaultsTest, FaultsBecomeTheExceptionsOfLinux)
{
    InstallFaultHandlers();
    const struct {
        const char* Name;
        int (*Routine)();
        const char* Pattern;
    } cases[] = {
        {"null read", &ReadNull,
         "EAccessViolation: Access violation at address 0x[0-9a-f]+\\. Read of address \\(nil\\)"},
        {"low write", &WriteLow, "EAccessViolation: Access violation at address 0x[0-9a-f]+\\. Write of address 0x10"},
        {"division by zero", &DivideByZero, "EZeroDivide: Division by zero"},
        {"INT_MIN / -1", &DivideSmallestByMinusOne, "EZeroDivide: Division by zero"},
        {"x87 division by zero", &X87DivideByZero, "EFloatZeroDivide: Floating point division by zero"},
        {"SSE overflow", &SSEOverflow, "EOverflow: Floating point overflow"},
        {"int3", &Trap, "EBreakpoint: Breakpoint at address 0x[0-9a-f]+"},
        {"ud2", &IllegalInstruction, "EIllegalInstruction: Illegal instruction at address 0x[0-9a-f]+"},
    };
    for (const auto& c : cases) {
        // Twice: a fault leaves nothing behind that would change the next one.
        for (int round = 0; round < 2; ++round) {
            const std::string raised = Raised(c.Routine);
            EXPECT_TRUE(std::regex_match(raised, std::regex(c.Pattern))) << c.Name << ": " << raised;
        }
    }
}

struct TCleanup {
    int& Count;
    ~TCleanup() { ++Count; }
};

[[gnu::noinline]] int FaultsWithCleanup(int& cleaned)
{
    TCleanup cleanup{cleaned};
    volatile int* nowhere = nullptr;
    return *nowhere;
}

TEST(WindowsFaultsTest, TheFaultingFrameUnwindsAndFloatsStayUsable)
{
    InstallFaultHandlers();
    int cleaned = 0;
    EXPECT_THROW(FaultsWithCleanup(cleaned), EAccessViolation);
    // The destructor in the faulting routine's own frame ran.
    EXPECT_EQ(cleaned, 1);
    // The trapped flags were cleared: arithmetic after the fault does not trap again.
    EXPECT_THROW(X87DivideByZero(), EFloatZeroDivide);
    EXPECT_THROW(SSEOverflow(), EOverflow);
    volatile long double third = 1.0L;
    EXPECT_EQ(static_cast<long double>(third / 3.0L * 3.0L), 1.0L);
    volatile double big = 1e300;
    EXPECT_GT(big * 10.0, 1e300);
    // A C++ exception is no fault: it passes the handler untouched.
    EXPECT_THROW(throw EConvertError("plain"), EConvertError);
}

}  // namespace
