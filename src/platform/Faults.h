// Turns processor faults inside called code into C++ exceptions of the program's hierarchy:
// SIGSEGV/SIGBUS -> EAccessViolation, SIGFPE -> EZeroDivide/EIntOverflow/float kinds,
// SIGTRAP (a debug break without a debugger) -> EBreakpoint, SIGILL -> EIllegalInstruction.
#pragma once

// Installs the handlers once; later calls do nothing.
void InstallFaultHandlers();

// Executes a breakpoint trap. Under a debugger it stops there; without one it raises
// EBreakpoint at the caller.
void DebugBreak();

// For worker processes: the handlers move to an alternate signal stack, so that a fault caused
// by running out of stack can still be seen, and such a fault (an address in the guard area
// just below the main thread's stack) calls onOverflow, which must end the process, instead of
// raising. Every other fault still raises as above.
void EnableStackOverflowDetection(void (*onOverflow)());
