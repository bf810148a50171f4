#include "platform/windows/FaultHandler.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <windows.h>

#include "platform/Exceptions.h"
#include "platform/ForeignCode.h"
#include "platform/windows/WindowsSupport.h"

// A fault cannot be thrown out of the handler itself: the system's dispatcher frames lie
// between it and the faulting code. The handler instead makes the faulting thread go on in a
// routine that throws, as if the faulting instruction had called it: it pushes the address just
// past the faulting instruction's first byte as a return address and sends the thread to a
// thunk that calls the thrower. Every frame that can fault carries unwind information
// (-fnon-call-exceptions), so the exception unwinds from there like any other: on x86-64 through
// the system's SEH tables, on 32-bit x86 through MinGW's DWARF tables (the thunk carries CFI).

namespace {

// SSE traps of x86-64 code, which the headers of older SDKs do not name.
constexpr DWORD kFloatMultipleFaults = 0xC00002B4;
constexpr DWORD kFloatMultipleTraps = 0xC00002B5;

struct TPendingFault {
    DWORD Code = 0;
    uintptr_t At = 0;
    uintptr_t Information[2] = {0, 0};
    uint32_t MXCSR = 0;
};

thread_local TPendingFault Pending;

void (*StackOverflowHook)() = nullptr;
DWORD StackOverflowThread = 0;

constexpr ULONG_PTR kStackReserve = 64u << 10;

// The hook runs on a stack of its own, as a signal handler on Linux does on its alternate
// stack: whatever the system leaves of the thread's stack after the overflow (Wine leaves less
// than a page whatever the guarantee) is not enough for a write to a pipe.
alignas(16) char AlternateStack[64u << 10];

[[noreturn]] void RunStackOverflowHook()
{
    StackOverflowHook();
    // The hook ends the process; should it return, there is nowhere to return to.
    for (;;)
        Sleep(INFINITE);
}

// As the C library of Linux prints %p, so that messages read the same on both systems.
std::string Hex(uintptr_t value)
{
    if (value == 0)
        return "(nil)";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "0x%llx", static_cast<unsigned long long>(value));
    return buffer;
}

[[noreturn]] void RaiseFloatFault(uint32_t mxcsr)
{
    // The flags whose exceptions are unmasked (each mask sits seven bits above its flag).
    const uint32_t raised = mxcsr & ~(mxcsr >> 7) & 0x3F;
    if (raised & 0x04)
        throw EFloatZeroDivide("Floating point division by zero");
    if (raised & 0x08)
        throw EOverflow(kFloatingPointOverflow);
    if (raised & 0x10)
        throw EUnderflow("Floating point underflow");
    throw EInvalidOp("Invalid floating point operation");
}

}  // namespace

// Called by the thunk below; the assembler name is fixed, without 32-bit Windows' underscore.
extern "C" [[noreturn]] void zentak_raise_pending_fault() __asm__("zentak_raise_pending_fault");
extern "C" void zentak_pending_fault_thunk() __asm__("zentak_pending_fault_thunk");

extern "C" [[noreturn]] void zentak_raise_pending_fault()
{
    const TPendingFault fault = Pending;
    const std::string at = Hex(fault.At);
    switch (fault.Code) {
    case EXCEPTION_ACCESS_VIOLATION:
    case EXCEPTION_IN_PAGE_ERROR:
    case EXCEPTION_DATATYPE_MISALIGNMENT:
        // The first word tells a read (0), a write (1) or an execution (8).
        throw EAccessViolation("Access violation at address " + at + ". " +
                                   (fault.Information[0] == 1 ? "Write" : "Read") + " of address " +
                                   Hex(fault.Information[1]),
                               reinterpret_cast<const void*>(fault.Information[1]));
    // The processor has one fault for both, the Linux kernel one name: the messages agree.
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_INT_OVERFLOW:
        throw EZeroDivide("Division by zero");
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
        throw EFloatZeroDivide("Floating point division by zero");
    case EXCEPTION_FLT_OVERFLOW:
        throw EOverflow(kFloatingPointOverflow);
    case EXCEPTION_FLT_UNDERFLOW:
        throw EUnderflow("Floating point underflow");
    case EXCEPTION_FLT_INVALID_OPERATION:
    case EXCEPTION_FLT_DENORMAL_OPERAND:
    case EXCEPTION_FLT_INEXACT_RESULT:
    case EXCEPTION_FLT_STACK_CHECK:
        throw EInvalidOp("Invalid floating point operation");
    case kFloatMultipleFaults:
    case kFloatMultipleTraps:
        RaiseFloatFault(fault.MXCSR);
    case EXCEPTION_BREAKPOINT:
        throw EBreakpoint("Breakpoint at address " + at);
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_PRIV_INSTRUCTION:
        // ud2, or an instruction this processor lacks (a routine built for a newer set).
        throw EIllegalInstruction("Illegal instruction at address " + at);
    default: {
        char code[16];
        std::snprintf(code, sizeof code, "%08lX", static_cast<unsigned long>(fault.Code));
        throw EExternal(std::string("External exception ") + code);
    }
    }
}

#if defined(_WIN64)
// The faulting instruction's stack may be aligned to 8 where a call expects 16: the thunk
// keeps the faulting stack in its frame pointer, aligns, and calls the thrower. Its unwind
// information restores the frame pointer, so the unwinder lands on the faulting frame.
asm(R"(
    .text
    .p2align 4
    .def zentak_pending_fault_thunk; .scl 2; .type 32; .endef
zentak_pending_fault_thunk:
    .seh_proc zentak_pending_fault_thunk
    pushq %rbp
    .seh_pushreg %rbp
    movq %rsp, %rbp
    .seh_setframe %rbp, 0
    .seh_endprologue
    andq $-16, %rsp
    subq $32, %rsp
    call zentak_raise_pending_fault
    int3
    .seh_endproc
)");
#else
// The same on 32-bit x86, where the stack may hold any multiple of 4: its CFI tells the DWARF
// unwinder that the frame's return address (into the faulting instruction) sits above the saved
// frame pointer.
asm(R"(
    .text
    .p2align 4
    .def zentak_pending_fault_thunk; .scl 2; .type 32; .endef
zentak_pending_fault_thunk:
    .cfi_startproc
    pushl %ebp
    .cfi_def_cfa_offset 8
    .cfi_offset %ebp, -8
    movl %esp, %ebp
    .cfi_def_cfa_register %ebp
    andl $-16, %esp
    call zentak_raise_pending_fault
    int3
    .cfi_endproc
)");

// The guarded call: function(first, second) with a record of the guard linked into the
// thread's chain of exception registrations (fs:0), which is how the handler finds the innermost
// guard without a thread-local lookup. A fault in foreign code resumes at
// zentak_guarded_fault_resume with this frame pointer; the record is unlinked there and the call
// made from there unwinds through this frame, whose CFI restores the callee-saved registers.
// The result registers (eax, edx, st(0)) pass through untouched.
asm(R"(
    .text
    .p2align 4
    .globl zentak_guarded_call
    .def zentak_guarded_call; .scl 2; .type 32; .endef
zentak_guarded_call:
    .cfi_startproc
    pushl %ebp
    .cfi_def_cfa_offset 8
    .cfi_offset %ebp, -8
    movl %esp, %ebp
    .cfi_def_cfa_register %ebp
    pushl %ebx
    .cfi_offset %ebx, -12
    pushl %esi
    .cfi_offset %esi, -16
    pushl %edi
    .cfi_offset %edi, -20
    pushl %ebp
    pushl $zentak_foreign_guard_passes_on
    pushl %fs:0
    movl %esp, %fs:0
    andl $-16, %esp
    subl $8, %esp
    pushl 16(%ebp)
    pushl 12(%ebp)
    call *8(%ebp)
    movl -24(%ebp), %ecx
    movl %ecx, %fs:0
    .cfi_remember_state
    leal -12(%ebp), %esp
    popl %edi
    .cfi_restore %edi
    popl %esi
    .cfi_restore %esi
    popl %ebx
    .cfi_restore %ebx
    popl %ebp
    .cfi_restore %ebp
    .cfi_def_cfa %esp, 4
    ret
    .cfi_restore_state
    .def zentak_guarded_fault_resume; .scl 2; .type 32; .endef
zentak_guarded_fault_resume:
    movl -24(%ebp), %ecx
    movl %ecx, %fs:0
    leal -24(%ebp), %esp
    andl $-16, %esp
    call zentak_raise_pending_fault
    int3
    .cfi_endproc
)");

extern "C" void zentak_guarded_fault_resume() __asm__("zentak_guarded_fault_resume");

// The guard's record handler for the system's own dispatch, which reaches it only for what the
// vectored handler passed on: it passes it on too.
extern "C" EXCEPTION_DISPOSITION zentak_foreign_guard_passes_on(EXCEPTION_RECORD*, void*, CONTEXT*,
                                                                void*) __asm__("zentak_foreign_guard_passes_on");
extern "C" EXCEPTION_DISPOSITION zentak_foreign_guard_passes_on(EXCEPTION_RECORD*, void*, CONTEXT*, void*)
{
    return ExceptionContinueSearch;
}

namespace {

// As zentak_guarded_call lays it out below its saved registers.
struct TForeignGuard {
    TForeignGuard* Next;
    void* Handler;
    uintptr_t Frame;
};

// The program's own image: code the unwinder can read.
uintptr_t ProgramLow = 0;
uintptr_t ProgramHigh = 0;

void FindProgramImage()
{
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&FindProgramImage), &module))
        RaiseLastWindowsError("GetModuleHandleExW");
    const auto base = reinterpret_cast<uintptr_t>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + static_cast<uintptr_t>(dos->e_lfanew));
    ProgramLow = base;
    ProgramHigh = base + headers->OptionalHeader.SizeOfImage;
}

// Where a fault goes on from: the innermost guard when the fault lies outside the program's
// code, else nullptr (thrown at the faulting instruction). The chain is read only within the
// thread's stack: a routine that wrote over its stack may have spoilt it.
const TForeignGuard* GuardToResumeIn(uintptr_t at)
{
    if (at >= ProgramLow && at < ProgramHigh)
        return nullptr;
    ULONG_PTR low = 0;
    ULONG_PTR high = 0;
    GetCurrentThreadStackLimits(&low, &high);
    const auto handler = reinterpret_cast<void*>(&zentak_foreign_guard_passes_on);
    for (uintptr_t record = ForeignGuardChain();
         record >= low && record + sizeof(TForeignGuard) <= high && record % alignof(TForeignGuard) == 0;) {
        const auto* guard = reinterpret_cast<const TForeignGuard*>(record);
        if (guard->Handler == handler)
            return guard;
        record = reinterpret_cast<uintptr_t>(guard->Next);
    }
    return nullptr;
}

}  // namespace

uintptr_t ForeignGuardChain()
{
    uintptr_t head;
    __asm__ volatile("movl %%fs:0, %0" : "=r"(head));
    return head;
}

void RestoreForeignGuardChain(uintptr_t head)
{
    __asm__ volatile("movl %0, %%fs:0" : : "r"(head) : "memory");
}
#endif

namespace {

bool IsProcessorFault(DWORD code)
{
    switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
    case EXCEPTION_IN_PAGE_ERROR:
    case EXCEPTION_DATATYPE_MISALIGNMENT:
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_INT_OVERFLOW:
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
    case EXCEPTION_FLT_OVERFLOW:
    case EXCEPTION_FLT_UNDERFLOW:
    case EXCEPTION_FLT_INVALID_OPERATION:
    case EXCEPTION_FLT_DENORMAL_OPERAND:
    case EXCEPTION_FLT_INEXACT_RESULT:
    case EXCEPTION_FLT_STACK_CHECK:
    case kFloatMultipleFaults:
    case kFloatMultipleTraps:
    case EXCEPTION_BREAKPOINT:
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_PRIV_INSTRUCTION:
    case EXCEPTION_STACK_OVERFLOW:
        return true;
    default:
        // C++ exceptions, the debugger's and the system's own notices pass on.
        return false;
    }
}

// An overflow is the system's own notice, or (once the guard page is spent) an access in the
// lowest pages the thread's stack may grow into.
bool IsStackOverflow(const EXCEPTION_RECORD& record)
{
    if (StackOverflowHook == nullptr || GetCurrentThreadId() != StackOverflowThread)
        return false;
    if (record.ExceptionCode == EXCEPTION_STACK_OVERFLOW)
        return true;
    if (record.ExceptionCode != EXCEPTION_ACCESS_VIOLATION || record.NumberParameters < 2)
        return false;
    ULONG_PTR low = 0;
    ULONG_PTR high = 0;
    GetCurrentThreadStackLimits(&low, &high);
    const ULONG_PTR address = record.ExceptionInformation[1];
    return address >= low && address < low + kStackReserve;
}

#if defined(_WIN64)
using TRegister = DWORD64;

TRegister& StackPointer(CONTEXT& context)
{
    return context.Rsp;
}

TRegister& InstructionPointer(CONTEXT& context)
{
    return context.Rip;
}

// The SSE control and status register, and its copy in the saved x87 and SSE state.
void ClearFloatFlags(CONTEXT& context)
{
    context.FltSave.StatusWord &= static_cast<WORD>(~0x80FF);
    context.FltSave.MxCsr &= ~0x3Fu;
    context.MxCsr &= ~0x3Fu;
}

uint32_t SseControlStatus(const CONTEXT& context)
{
    return context.MxCsr;
}

// At the entry of a routine the stack is 8 below a multiple of 16, with the 32 bytes of the
// callee's home area above the return address.
constexpr uintptr_t kHookStackOffset = 40;
#else
using TRegister = DWORD;

TRegister& StackPointer(CONTEXT& context)
{
    return context.Esp;
}

TRegister& InstructionPointer(CONTEXT& context)
{
    return context.Eip;
}

// The 32-bit context keeps the SSE state in the FXSAVE image of its extended registers, whose
// status and control register sits at byte 24; the x87 status word is in the x87 save area.
constexpr size_t kFxsaveStatusWord = 2;
constexpr size_t kFxsaveMxcsr = 24;

uint32_t SseControlStatus(const CONTEXT& context)
{
    if ((context.ContextFlags & CONTEXT_EXTENDED_REGISTERS) != CONTEXT_EXTENDED_REGISTERS)
        return 0;
    uint32_t mxcsr = 0;
    std::memcpy(&mxcsr, context.ExtendedRegisters + kFxsaveMxcsr, sizeof mxcsr);
    return mxcsr;
}

void ClearFloatFlags(CONTEXT& context)
{
    context.FloatSave.StatusWord &= ~0x80FFu;
    if ((context.ContextFlags & CONTEXT_EXTENDED_REGISTERS) != CONTEXT_EXTENDED_REGISTERS)
        return;
    uint16_t status = 0;
    std::memcpy(&status, context.ExtendedRegisters + kFxsaveStatusWord, sizeof status);
    status &= static_cast<uint16_t>(~0x80FF);
    std::memcpy(context.ExtendedRegisters + kFxsaveStatusWord, &status, sizeof status);
    const uint32_t mxcsr = SseControlStatus(context) & ~0x3Fu;
    std::memcpy(context.ExtendedRegisters + kFxsaveMxcsr, &mxcsr, sizeof mxcsr);
}

// A routine is entered with the return address at a multiple of 16, less 4.
constexpr uintptr_t kHookStackOffset = 4;
#endif

LONG CALLBACK OnException(EXCEPTION_POINTERS* pointers)
{
    const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
    CONTEXT& context = *pointers->ContextRecord;
    if (IsStackOverflow(record)) {
        StackPointer(context) = reinterpret_cast<uintptr_t>(AlternateStack + sizeof AlternateStack) - kHookStackOffset;
        InstructionPointer(context) = reinterpret_cast<uintptr_t>(&RunStackOverflowHook);
        return EXCEPTION_CONTINUE_EXECUTION;
    }
    if (!IsProcessorFault(record.ExceptionCode))
        return EXCEPTION_CONTINUE_SEARCH;
    // Without a hook a stack overflow has no stack left to throw on: it ends the process.
    if (record.ExceptionCode == EXCEPTION_STACK_OVERFLOW)
        return EXCEPTION_CONTINUE_SEARCH;
    Pending.Code = record.ExceptionCode;
    Pending.At = reinterpret_cast<uintptr_t>(record.ExceptionAddress);
    for (DWORD i = 0; i < 2; ++i)
        Pending.Information[i] = i < record.NumberParameters ? record.ExceptionInformation[i] : 0;
    Pending.MXCSR = SseControlStatus(context);
    // The flags that trapped would trap again at the next floating-point instruction, the
    // thrower's own included.
    ClearFloatFlags(context);
#if !defined(_WIN64)
    if (const TForeignGuard* guard = GuardToResumeIn(InstructionPointer(context))) {
        context.Ebp = static_cast<TRegister>(guard->Frame);
        StackPointer(context) = static_cast<TRegister>(reinterpret_cast<uintptr_t>(guard));
        InstructionPointer(context) = static_cast<TRegister>(reinterpret_cast<uintptr_t>(&zentak_guarded_fault_resume));
        return EXCEPTION_CONTINUE_EXECUTION;
    }
#endif
    // The faulting instruction "calls" the thrower: the return address points into it, so the
    // unwinder finds the faulting routine's frame and its handlers for that instruction.
    StackPointer(context) -= sizeof(TRegister);
    *reinterpret_cast<TRegister*>(StackPointer(context)) = InstructionPointer(context) + 1;
    InstructionPointer(context) = static_cast<TRegister>(reinterpret_cast<uintptr_t>(&zentak_pending_fault_thunk));
    return EXCEPTION_CONTINUE_EXECUTION;
}

}  // namespace

void InstallVectoredFaultHandler()
{
    // The thread's slot is made now, not by the handler, which may run with the heap's lock held.
    Pending.Code = 0;
#if !defined(_WIN64)
    if (ProgramHigh == 0)
        FindProgramImage();
#endif
    static void* const handler = AddVectoredExceptionHandler(1, &OnException);
    if (handler == nullptr)
        RaiseLastWindowsError("AddVectoredExceptionHandler");
}

void DetectStackOverflow(void (*onOverflow)())
{
    // Room for the system to deliver the overflow with a little more than the handler needs.
    ULONG reserve = static_cast<ULONG>(kStackReserve);
    if (!SetThreadStackGuarantee(&reserve))
        RaiseLastWindowsError("SetThreadStackGuarantee");
    StackOverflowThread = GetCurrentThreadId();
    StackOverflowHook = onOverflow;
}
