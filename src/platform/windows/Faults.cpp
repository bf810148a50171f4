/*
 * Passes fault handling on to the vectored handler, which, once installed, turns the int3 here
 * into EBreakpoint.
 */
#include "platform/Faults.h"

#include "platform/windows/FaultHandler.h"

void InstallFaultHandlers()
{
    InstallVectoredFaultHandler();
}

void DebugBreak()
{
    asm volatile("int3" ::: "memory");
}

void EnableStackOverflowDetection(void (*onOverflow)())
{
    InstallVectoredFaultHandler();
    DetectStackOverflow(onOverflow);
}
