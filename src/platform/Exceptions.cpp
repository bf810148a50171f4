/*
 * Throwing helpers kept out of line, so callers need only their declarations.
 */
#include "platform/Exceptions.h"

#include <cerrno>
#include <cstring>

void RaiseLastOSError(const char* call)
{
    // Read before the message is built, as allocating strings may change errno.
    const int code = errno;
    throw EOSError(std::string(call) + " failed. System Error.  Code: " + std::to_string(code) + ".\r\n" +
                       std::strerror(code),
                   code);
}

void AssertionFailed(const std::string& message)
{
    throw EAssertionFailed(message);
}

void AbortAtMessageCap()
{
    throw AbortException("Aborting validation - too many failures");
}
