/*
 * Picks the allowed processor that gained the most idle time between two counter readings,
 * sleeping in the calling thread for the window between them. It gives -1 when the allowed set is
 * empty or cannot be read.
 */
#include "platform/Affinity.h"

#include <thread>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/Processors.h"
#include "platform/SystemLoad.h"

int32_t QuietestProcessor(std::chrono::milliseconds window)
{
    std::vector<int> mask;
    try {
        mask = AffinityProcessors();
    } catch (const EOSError&) {
        return -1;
    }
    if (mask.empty())
        return -1;
    const std::vector<TProcessorTimes> before = ReadProcessorTimes();
    std::this_thread::sleep_for(window);
    const std::vector<TProcessorTimes> after = ReadProcessorTimes();
    int32_t chosen = mask.back();
    // Ties go to the later processor: gains of 5, 9 and 9 choose the third. Counters that ran
    // backwards are skipped.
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
