#include "platform/Priority.h"

#include <windows.h>

namespace {
bool Raised = false;
DWORD SavedClass = NORMAL_PRIORITY_CLASS;
int SavedThreadPriority = THREAD_PRIORITY_NORMAL;
}  // namespace

void RaiseProcessPriority()
{
    if (!Raised) {
        const DWORD priorityClass = GetPriorityClass(GetCurrentProcess());
        const int threadPriority = GetThreadPriority(GetCurrentThread());
        if (priorityClass == 0 || threadPriority == THREAD_PRIORITY_ERROR_RETURN)
            return;
        SavedClass = priorityClass;
        SavedThreadPriority = threadPriority;
        Raised = true;
    }
    // High, not realtime: a realtime process can starve the system's own threads. Without the
    // right to raise it the process keeps what it has.
    SetPriorityClass(GetCurrentProcess(), HIGH_PRIORITY_CLASS);
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
}

void RestoreProcessPriority()
{
    if (!Raised)
        return;
    SetThreadPriority(GetCurrentThread(), SavedThreadPriority);
    SetPriorityClass(GetCurrentProcess(), SavedClass);
    Raised = false;
}
