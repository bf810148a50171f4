/*
 * Lowers the process's nice value and later puts back the saved one; while Raised is set, another
 * raise keeps the value saved first.
 */
#include "platform/Priority.h"

#include <cerrno>
#include <sys/resource.h>

namespace {
bool Raised = false;
int SavedNice = 0;
}  // namespace

void RaiseProcessPriority()
{
    if (!Raised) {
        // -1 is also a valid nice value, so only errno can tell a failure.
        errno = 0;
        const int nice = getpriority(PRIO_PROCESS, 0);
        if (errno != 0)
            return;
        SavedNice = nice;
        Raised = true;
    }
    // Try the strongest first; an unprivileged process keeps its current value.
    for (int value = -20; value <= SavedNice; ++value)
        if (setpriority(PRIO_PROCESS, 0, value) == 0)
            break;
}

void RestoreProcessPriority()
{
    if (!Raised)
        return;
    setpriority(PRIO_PROCESS, 0, SavedNice);
    Raised = false;
}
