#include "platform/Affinity.h"

#include <sched.h>

#include <thread>

#include "platform/SystemLoad.h"

std::vector<int32_t> AffinityProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int32_t> processors;
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return processors;
    for (size_t i = 0; i < CPU_SETSIZE; ++i)
        if (CPU_ISSET(i, &set))
            processors.push_back(static_cast<int32_t>(i));
    return processors;
}

bool PinProcess(pid_t pid, int32_t processor)
{
    if (processor < 0 || processor >= CPU_SETSIZE)
        return false;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(static_cast<size_t>(processor), &set);
    return sched_setaffinity(pid, sizeof set, &set) == 0;
}

int32_t QuietestProcessor(std::chrono::milliseconds window)
{
    const std::vector<int32_t> mask = AffinityProcessors();
    if (mask.empty())
        return -1;
    const std::vector<TProcessorTimes> before = ReadProcessorTimes();
    std::this_thread::sleep_for(window);
    const std::vector<TProcessorTimes> after = ReadProcessorTimes();
    int32_t chosen = mask.back();
    uint64_t mostIdle = 0;
    for (int32_t processor : mask)
        for (const TProcessorTimes& a : after)
            for (const TProcessorTimes& b : before)
                if (a.Number == processor && b.Number == processor && a.Idle >= b.Idle && a.Idle - b.Idle >= mostIdle) {
                    mostIdle = a.Idle - b.Idle;
                    chosen = processor;
                }
    return chosen;
}
