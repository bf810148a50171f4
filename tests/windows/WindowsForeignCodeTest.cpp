// Faults in code outside the program, which carries no unwind information the program can read
// (a candidate DLL's): on 32-bit Windows they become the exceptions faults of the program's own
// code become, and the caller goes on with its registers and the thread's chain of exception
// registrations as they were.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/ForeignCode.h"

// Declared here, not through Faults.h, whose DebugBreak would clash with the one of windows.h.
void InstallFaultHandlers();

namespace {

#if ZENTAK_GUARDS_FOREIGN_CODE

// Machine code in a page of its own, outside every image.
class TForeignCode {
public:
    explicit TForeignCode(const std::vector<uint8_t>& bytes)
    {
        FPage = VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
        if (FPage == nullptr)
            throw std::runtime_error("VirtualAlloc failed");
        std::memcpy(FPage, bytes.data(), bytes.size());
        DWORD old = 0;
        VirtualProtect(FPage, 4096, PAGE_EXECUTE_READ, &old);
        FlushInstructionCache(GetCurrentProcess(), FPage, 4096);
    }
    ~TForeignCode() { VirtualFree(FPage, 0, MEM_RELEASE); }
    TForeignCode(const TForeignCode&) = delete;
    TForeignCode& operator=(const TForeignCode&) = delete;

    template <class TResult>
    TResult (*As() const)(const char*, int32_t&)
    {
        return reinterpret_cast<TResult (*)(const char*, int32_t&)>(FPage);
    }
    std::string HexAt(size_t offset) const
    {
        char text[32];
        std::snprintf(text, sizeof text, "0x%llx",
                      static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(FPage) + offset));
        return text;
    }

private:
    void* FPage = nullptr;
};

// Saves the four registers a routine must keep, puts other values in them and goes 64 bytes
// deeper into the stack, as a routine that faults halfway through its work would have.
const std::vector<uint8_t> kClobbering = {
    0x53, 0x56, 0x57, 0x55,  // push ebx, esi, edi, ebp
    0xBB, 0x11, 0x11, 0x11, 0x11,  // mov ebx, 0x11111111
    0xBE, 0x22, 0x22, 0x22, 0x22,  // mov esi, 0x22222222
    0xBF, 0x33, 0x33, 0x33, 0x33,  // mov edi, 0x33333333
    0xBD, 0x44, 0x44, 0x44, 0x44,  // mov ebp, 0x44444444
    0x83, 0xEC, 0x40,  // sub esp, 64
};

std::vector<uint8_t> Then(std::vector<uint8_t> bytes, const std::vector<uint8_t>& more)
{
    bytes.insert(bytes.end(), more.begin(), more.end());
    return bytes;
}

std::string Raised(int32_t (*routine)(const char*, int32_t&))
{
    int32_t code = 0;
    try {
        CallCandidate(routine, "1", code);
    } catch (const Exception& e) {
        return std::string(e.ClassName()) + ": " + e.Message();
    }
    return std::string();
}

TEST(WindowsForeignCodeTest, FaultsBecomeTheExceptionsOfTheProgramsOwnFaults)
{
    InstallFaultHandlers();
    const size_t at = kClobbering.size();
    const TForeignCode write(Then(kClobbering, {0xA3, 0x10, 0x00, 0x00, 0x00}));  // mov [0x10], eax
    const TForeignCode illegal(Then(kClobbering, {0x0F, 0x0B}));  // ud2
    const TForeignCode division(Then(kClobbering, {0x31, 0xC9, 0xF7, 0xF1}));  // xor ecx, ecx; div ecx
    const TForeignCode trap(Then(kClobbering, {0xCC}));  // int3
    const struct {
        const char* Name;
        const TForeignCode& Code;
        std::string Expected;
    } cases[] = {
        {"write", write,
         "EAccessViolation: Access violation at address " + write.HexAt(at) + ". Write of address 0x10"},
        {"ud2", illegal, "EIllegalInstruction: Illegal instruction at address " + illegal.HexAt(at)},
        {"division", division, "EZeroDivide: Division by zero"},
        {"int3", trap, "EBreakpoint: Breakpoint at address " + trap.HexAt(at)},
    };
    const uintptr_t chain = ForeignGuardChain();
    for (const auto& c : cases) {
        // Twice: a fault leaves nothing behind that would change the next one.
        for (int round = 0; round < 2; ++round)
            EXPECT_EQ(Raised(c.Code.As<int32_t>()), c.Expected) << c.Name;
        EXPECT_EQ(ForeignGuardChain(), chain) << c.Name;
    }
}

// Five values live across the call: some of them are kept in the registers the routine changed.
[[gnu::noinline]] uint32_t LiveAcrossAFault(int32_t (*routine)(const char*, int32_t&), uint32_t seed)
{
    uint32_t a = seed * 3;
    const uint32_t b = seed ^ 0x5A5Au;
    const uint32_t c = seed + 77;
    const uint32_t d = seed * seed;
    const uint32_t e = seed >> 3;
    int32_t code = 0;
    try {
        CallCandidate(routine, "1", code);
    } catch (const EAccessViolation&) {
        a += 1;
    }
    return a + b * 7 + c * 13 + d * 17 + e * 19;
}

TEST(WindowsForeignCodeTest, TheCallerGoesOnWithItsOwnRegisters)
{
    InstallFaultHandlers();
    const TForeignCode write(Then(kClobbering, {0xA3, 0x10, 0x00, 0x00, 0x00}));
    for (uint32_t seed : {1u, 12345u, 0xDEADBEEFu}) {
        const uint32_t expected =
            (seed * 3 + 1) + (seed ^ 0x5A5Au) * 7 + (seed + 77) * 13 + seed * seed * 17 + (seed >> 3) * 19;
        EXPECT_EQ(LiveAcrossAFault(write.As<int32_t>(), seed), expected) << seed;
    }
}

TEST(WindowsForeignCodeTest, EveryResultFormComesBackThroughTheGuard)
{
    // mov ecx, [esp+8]; mov dword [ecx], 7; then the result: eax and edx, or st(0).
    const std::vector<uint8_t> setsCode = {0x8B, 0x4C, 0x24, 0x08, 0xC7, 0x01, 0x07, 0x00, 0x00, 0x00};
    // mov eax, 42; mov edx, 1; ret
    const TForeignCode integer(Then(setsCode, {0xB8, 0x2A, 0x00, 0x00, 0x00, 0xBA, 0x01, 0x00, 0x00, 0x00, 0xC3}));
    const TForeignCode extended(Then(setsCode, {0xD9, 0xE8, 0xC3}));  // fld1; ret
    int32_t code = 0;
    EXPECT_EQ(CallCandidate(integer.As<int32_t>(), "1", code), 42);
    EXPECT_EQ(code, 7);
    code = 0;
    EXPECT_EQ(CallCandidate(integer.As<int64_t>(), "1", code), 0x10000002ALL);
    EXPECT_EQ(code, 7);
    code = 0;
    EXPECT_EQ(CallCandidate(extended.As<long double>(), "1", code), 1.0L);
    EXPECT_EQ(code, 7);
}

struct TCleanup {
    int& Count;
    ~TCleanup() { ++Count; }
};

TEST(WindowsForeignCodeTest, GuardsNestAndTheInnermostTakesTheFault)
{
    InstallFaultHandlers();
    const TForeignCode write(Then(kClobbering, {0xA3, 0x10, 0x00, 0x00, 0x00}));
    const auto routine = write.As<int32_t>();
    const uintptr_t chain = ForeignGuardChain();
    int inner = 0;
    bool reachedTheBareCall = false;
    try {
        GuardForeignCode([&] {
            // A guarded call inside the guard: its own guard takes the fault, the body goes on.
            int32_t code = 0;
            try {
                CallCandidate(routine, "1", code);
            } catch (const EAccessViolation&) {
                ++inner;
            }
            // A bare call, as the benchmark loop makes them: the outer guard takes this fault.
            reachedTheBareCall = true;
            routine("1", code);
            ADD_FAILURE() << "the bare call returned";
        });
        ADD_FAILURE() << "nothing was thrown";
    } catch (const EAccessViolation& e) {
        EXPECT_EQ(e.Message(),
                  "Access violation at address " + write.HexAt(kClobbering.size()) + ". Write of address 0x10");
    }
    EXPECT_EQ(inner, 1);
    EXPECT_TRUE(reachedTheBareCall);
    EXPECT_EQ(ForeignGuardChain(), chain);
}

TEST(WindowsForeignCodeTest, WhatTheProgramsOwnCodeRaisesUnderAGuardUnwindsAsEver)
{
    InstallFaultHandlers();
    const uintptr_t chain = ForeignGuardChain();
    const struct {
        const char* Name;
        void (*Body)();
    } cases[] = {
        {"a fault", [] { *static_cast<volatile int*>(nullptr) = 1; }},
        {"a C++ exception", [] { throw EAccessViolation("thrown", nullptr); }},
    };
    for (const auto& c : cases) {
        int cleaned = 0;
        EXPECT_THROW(GuardForeignCode([&] {
                         TCleanup cleanup{cleaned};
                         c.Body();
                     }),
                     EAccessViolation)
            << c.Name;
        // Thrown where it arose: the body's own destructor ran.
        EXPECT_EQ(cleaned, 1) << c.Name;
        EXPECT_EQ(ForeignGuardChain(), chain) << c.Name;
    }
}

#else

TEST(WindowsForeignCodeTest, TheSystemsUnwinderReadsEveryModuleOnThisWidth)
{
    GTEST_SKIP() << "calls into foreign code are guarded on 32-bit Windows only";
}

#endif

}  // namespace
