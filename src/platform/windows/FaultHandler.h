// The vectored exception handler behind Faults.h on Windows, apart because <windows.h> has a
// DebugBreak of its own that Faults.h's would clash with.
#pragma once

// Installs the handler once; later calls do nothing.
void InstallVectoredFaultHandler();
// Stack overflows of this thread call onOverflow (which must end the process) instead of
// raising; the thread keeps enough stack in reserve for it to run.
void DetectStackOverflow(void (*onOverflow)());
