#include "platform/Faults.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <ucontext.h>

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
    return reinterpret_cast<const void*>(uc->uc_mcontext.gregs[REG_RIP]);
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
        const auto* uc = static_cast<ucontext_t*>(context);
        const bool write = (uc->uc_mcontext.gregs[REG_ERR] & 2) != 0;
        throw EAccessViolation("Access violation at address " + at + ". " + (write ? "Write" : "Read") +
                               " of address " + Hex(info->si_addr));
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

} // namespace

void InstallFaultHandlers()
{
    if (Installed)
        return;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = &HandleFault;
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGTRAP, SIGILL})
        if (sigaction(signal, &action, nullptr) != 0)
            RaiseLastOSError("sigaction");
    Installed = true;
}

void DebugBreak()
{
    asm volatile("int3" ::: "memory");
}
