// The program's exception hierarchy. Every failure the guarded runners report derives from
// Exception and carries a kind name, used in "Uncaught %s exception ..." messages.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : FMessage(std::move(message)) {}
    const std::string& Message() const noexcept { return FMessage; }
    const char* what() const noexcept override { return FMessage.c_str(); }
    virtual const char* ClassName() const noexcept { return "Exception"; }

private:
    std::string FMessage;
};

#define ZENTAK_DECLARE_EXCEPTION(Name, Base)                                                                           \
    class Name : public Base {                                                                                         \
    public:                                                                                                            \
        using Base::Base;                                                                                              \
        const char* ClassName() const noexcept override { return #Name; }                                              \
    }

// Processor faults inside called code.
ZENTAK_DECLARE_EXCEPTION(EExternal, Exception);
// A read, write or execution of an address the process may not touch.
class EAccessViolation : public EExternal {
public:
    using EExternal::EExternal;
    EAccessViolation(std::string message, const void* address) : EExternal(std::move(message)), Address(address) {}
    const char* ClassName() const noexcept override { return "EAccessViolation"; }
    // The address whose access faulted, where the fault handler knows it.
    const void* Address = nullptr;
};
ZENTAK_DECLARE_EXCEPTION(EBreakpoint, EExternal);
ZENTAK_DECLARE_EXCEPTION(EIllegalInstruction, EExternal);
ZENTAK_DECLARE_EXCEPTION(EIntError, EExternal);
ZENTAK_DECLARE_EXCEPTION(EZeroDivide, EIntError);
ZENTAK_DECLARE_EXCEPTION(EIntOverflow, EIntError);
ZENTAK_DECLARE_EXCEPTION(EMathError, EExternal);
ZENTAK_DECLARE_EXCEPTION(EOverflow, EMathError);
ZENTAK_DECLARE_EXCEPTION(EUnderflow, EMathError);
ZENTAK_DECLARE_EXCEPTION(EInvalidOp, EMathError);
ZENTAK_DECLARE_EXCEPTION(EFloatZeroDivide, EMathError);

// Silent end of a run (too many messages); the validator guard swallows it.
ZENTAK_DECLARE_EXCEPTION(AbortException, Exception);

// The abort of a run that sent as many messages as a run may send: one text wherever it is
// raised (by the manager's callback, in a worker, or where a worker's run is replayed).
[[noreturn]] void AbortAtMessageCap();
// A request that the user ended.
ZENTAK_DECLARE_EXCEPTION(EAbort, Exception);
// Programming errors such as an index out of bounds.
ZENTAK_DECLARE_EXCEPTION(EAssertionFailed, Exception);
ZENTAK_DECLARE_EXCEPTION(EListError, Exception);
ZENTAK_DECLARE_EXCEPTION(EConvertError, Exception);
ZENTAK_DECLARE_EXCEPTION(EFileError, Exception);
// A candidate library that cannot be used; nothing of it was registered.
ZENTAK_DECLARE_EXCEPTION(ECandidateLibraryError, Exception);
ZENTAK_DECLARE_EXCEPTION(EStreamError, Exception);
ZENTAK_DECLARE_EXCEPTION(EOutOfMemory, Exception);

// An operating-system call failed; carries errno.
class EOSError : public Exception {
public:
    EOSError(std::string message, int errorCode) : Exception(std::move(message)), ErrorCode(errorCode) {}
    const char* ClassName() const noexcept override { return "EOSError"; }
    int ErrorCode;
};

// Raises EOSError for the current errno, "System Error.  Code: %d.\r\n%s" style text.
[[noreturn]] void RaiseLastOSError(const char* call);

// Raises EAssertionFailed with the message.
[[noreturn]] void AssertionFailed(const std::string& message);

// The message of "Floating point overflow", shared by every extended operation that overflows.
inline constexpr const char* kFloatingPointOverflow = "Floating point overflow";
