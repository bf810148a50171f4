#include "platform/Faults.h"

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <pthread.h>
#include <ucontext.h>
#include <unistd.h>

#include "platform/Exceptions.h"

namespace {

std::string Hex(const void* p)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%p", p);
    return buffer;
}

const void* FaultAddress(void* context)
{
    auto* uc = static_cast<ucontext_t*>(context);
#if defined(__x86_64__)
    return reinterpret_cast<const void*>(uc->uc_mcontext.gregs[REG_RIP]);
#else
    return reinterpret_cast<const void*>(uc->uc_mcontext.gregs[REG_EIP]);
#endif
}

// Set by EnableStackOverflowDetection: the hook and the lowest address of the main stack.
void (*StackOverflowHook)() = nullptr;
uintptr_t StackLow = 0;

bool IsStackOverflow(const void* address)
{
    const auto at = reinterpret_cast<uintptr_t>(address);
    // The guard gap below the stack, and the first pages of the stack itself.
    return StackOverflowHook != nullptr && at + (1u << 20) >= StackLow && at < StackLow + (64u << 10);
}

// Throwing out of the handler works because every frame that can fault carries unwind
// information (-fnon-call-exceptions) and the kernel's signal frame is described to the
// unwinder; SA_NODEFER keeps the signal unblocked for the next fault.
[[noreturn]] void HandleFault(int signal, siginfo_t* info, void* context)
{
    const std::string at = Hex(FaultAddress(context));
    switch (signal) {
    case SIGSEGV:
    case SIGBUS: {
        if (IsStackOverflow(info->si_addr))
            StackOverflowHook();
        const auto* uc = static_cast<ucontext_t*>(context);
        const bool write = (uc->uc_mcontext.gregs[REG_ERR] & 2) != 0;
        throw EAccessViolation("Access violation at address " + at + ". " + (write ? "Write" : "Read") +
                                   " of address " + Hex(info->si_addr),
                               info->si_addr);
    }
    case SIGFPE:
        switch (info->si_code) {
        case FPE_INTDIV:
            throw EZeroDivide("Division by zero");
        case FPE_INTOVF:
            throw EIntOverflow("Integer overflow");
        case FPE_FLTDIV:
            throw EFloatZeroDivide("Floating point division by zero");
        case FPE_FLTOVF:
            throw EOverflow(kFloatingPointOverflow);
        case FPE_FLTUND:
            throw EUnderflow("Floating point underflow");
        default:
            throw EInvalidOp("Invalid floating point operation");
        }
    case SIGTRAP:
        throw EBreakpoint("Breakpoint at address " + at);
    case SIGILL:
        // ud2, or an instruction this processor lacks (a routine built for a newer set).
        throw EIllegalInstruction("Illegal instruction at address " + at);
    default:
        throw EExternal("External exception " + std::to_string(signal));
    }
}

bool Installed = false;

void InstallHandlers(int flags)
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = &HandleFault;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGTRAP, SIGILL})
        if (sigaction(signal, &action, nullptr) != 0)
            RaiseLastOSError("sigaction");
}

}  // namespace

void InstallFaultHandlers()
{
    if (Installed)
        return;
    InstallHandlers(SA_SIGINFO | SA_NODEFER);
    Installed = true;
}

void DebugBreak()
{
    asm volatile("int3" ::: "memory");
}

void EnableStackOverflowDetection(void (*onOverflow)())
{
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0)
        return;
    void* low = nullptr;
    size_t size = 0;
    pthread_attr_getstack(&attributes, &low, &size);
    pthread_attr_destroy(&attributes);
    // Never freed: the handlers use it for the rest of the process.
    static char* const alternate = new char[1u << 16];
    stack_t stack;
    std::memset(&stack, 0, sizeof stack);
    stack.ss_sp = alternate;
    stack.ss_size = 1u << 16;
    if (sigaltstack(&stack, nullptr) != 0)
        RaiseLastOSError("sigaltstack");
    StackLow = reinterpret_cast<uintptr_t>(low);
    StackOverflowHook = onOverflow;
    InstallHandlers(SA_SIGINFO | SA_NODEFER | SA_ONSTACK);
    Installed = true;
}
