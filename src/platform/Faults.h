// Turns processor faults inside called code into C++ exceptions of the program's hierarchy:
// SIGSEGV/SIGBUS -> EAccessViolation, SIGFPE -> EZeroDivide/EIntOverflow/float kinds,
// SIGTRAP (a debug break without a debugger) -> EBreakpoint, SIGILL -> EIllegalInstruction.
#pragma once

// Installs the handlers once; later calls do nothing.
void InstallFaultHandlers();

// Executes a breakpoint trap. Under a debugger it stops there; without one it raises
// EBreakpoint at the caller.
void DebugBreak();
