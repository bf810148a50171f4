#include "engine/EngineSettings.h"

#include <algorithm>
#include <sched.h>

int32_t DefaultJobCount()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return 1;
    return std::max(1, CPU_COUNT(&set));
}
