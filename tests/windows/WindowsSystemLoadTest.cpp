// The machine's load and a process's figures on Windows, against what the process itself did:
// a thread that spins shows in its own processor time and in the busy time of the processors.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/Affinity.h"
#include "platform/Processors.h"
#include "platform/SystemLoad.h"

namespace {

// Spins until this process has spent the processor time (100 ns ticks), or the wall time is up:
// on a busy machine the spinning thread gets less than its share of the wall time.
void SpinFor(uint64_t ticks, std::chrono::seconds longest)
{
    const uint64_t start = ReadProcessFigures(0).ProcessorTicks;
    const auto end = std::chrono::steady_clock::now() + longest;
    volatile uint64_t sink = 0;
    while (ReadProcessFigures(0).ProcessorTicks - start < ticks && std::chrono::steady_clock::now() < end)
        for (int i = 0; i < 100000; ++i)
            sink = sink + 1;
}

TEST(WindowsSystemLoadTest, SpinningShowsInTheProcessAndInTheProcessorsBusyTime)
{
    const std::vector<TProcessorTimes> before = ReadProcessorTimes();
    const TProcessFigures own = ReadProcessFigures(0);
    SpinFor(3000000, std::chrono::seconds(20));
    const std::vector<TProcessorTimes> after = ReadProcessorTimes();
    const TProcessFigures ownAfter = ReadProcessFigures(0);

    SYSTEM_INFO system;
    GetSystemInfo(&system);
    ASSERT_EQ(after.size(), system.dwNumberOfProcessors);
    ASSERT_EQ(before.size(), after.size());
    uint64_t busy = 0;
    uint64_t all = 0;
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].Number, static_cast<int32_t>(i));
        EXPECT_EQ(after[i].Steal, 0u);
        ASSERT_GE(after[i].All(), before[i].All());
        busy += after[i].Busy - before[i].Busy;
        all += after[i].All() - before[i].All();
    }
    // 300 ms of processor time are 3000000 ticks of 100 ns; the processors' busy time holds
    // them (the counters' resolution is coarse).
    ASSERT_TRUE(own.Known && ownAfter.Known);
    const uint64_t spun = ownAfter.ProcessorTicks - own.ProcessorTicks;
    EXPECT_GE(spun, 3000000u);
    EXPECT_GE(busy, spun / 2);
    EXPECT_GE(all, busy);
    EXPECT_EQ(ownAfter.InvoluntarySwitches, -1);
    EXPECT_EQ(ownAfter.Migrations, -1);
    EXPECT_EQ(ClockTicksPerSecond(), 1e7);
}

TEST(WindowsSystemLoadTest, ThePriorityClassReadsAsANiceValue)
{
    const DWORD was = GetPriorityClass(GetCurrentProcess());
    ASSERT_TRUE(SetPriorityClass(GetCurrentProcess(), BELOW_NORMAL_PRIORITY_CLASS));
    EXPECT_EQ(OwnNiceValue(), 5);
    ASSERT_TRUE(SetPriorityClass(GetCurrentProcess(), NORMAL_PRIORITY_CLASS));
    EXPECT_EQ(OwnNiceValue(), 0);
    SetPriorityClass(GetCurrentProcess(), was);
}

TEST(WindowsSystemLoadTest, APinnedProcessRunsOnTheOneProcessorOfTheMask)
{
    const std::vector<int> mask = AffinityProcessors();
    ASSERT_FALSE(mask.empty());
    const int32_t chosen = QuietestProcessor(std::chrono::milliseconds(50));
    EXPECT_NE(std::find(mask.begin(), mask.end(), chosen), mask.end());
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &process, &system));
    ASSERT_TRUE(PinProcess(0, chosen));
    DWORD_PTR pinned = 0;
    ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &pinned, &system));
    EXPECT_EQ(pinned, static_cast<DWORD_PTR>(1) << chosen);
    EXPECT_FALSE(PinProcess(0, 64));
    SetProcessAffinityMask(GetCurrentProcess(), process);
}

}  // namespace
