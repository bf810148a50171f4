// The workers' default memory limit: the machine's memory read from meminfo and the memory
// control groups (v1 and v2, the group's own limit and those above it), and the share of it
// each worker gets.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "engine/MemoryLimit.h"
#include "support/TempFolder.h"

namespace {

// Both constants are 64-bit, so a product such as 4 * kGiB (4294967296) is worked out in 64 bits
// and does not wrap.
constexpr uint64_t kMiB = 1024 * 1024;
constexpr uint64_t kGiB = 1024 * kMiB;

struct TFile {
    std::string Path;  // below the fake root
    std::string Text;
};

TEST(MemoryLimitTest, PhysicalMemoryIsTheSmallestOfMeminfoAndTheGroupLimits)
{
    // MemTotal counts units of 1024 bytes, so the cases without a smaller group limit expect
    // 24680640 * 1024 = 25272975360 bytes. The MemFree line is there to show that it does not
    // enter the result.
    const std::string meminfo = "MemTotal:       24680640 kB\nMemFree:        1000 kB\n";
    const struct {
        const char* Why;
        std::vector<TFile> Files;
        uint64_t Expected;
    } cases[] = {
        {"no control group limit", {{"proc/meminfo", meminfo}, {"proc/self/cgroup", "0::/\n"}}, 24680640ull * 1024},
        {"v2: a limit above the group's own \"max\"",
         {{"proc/meminfo", meminfo},
          {"proc/self/cgroup", "0::/user/session\n"},
          {"cg/cgroup.controllers", "memory\n"},
          {"cg/user/session/memory.max", "max\n"},
          {"cg/user/memory.max", "4294967296\n"}},
         4 * kGiB},
        {"v2 mounted apart beside v1 hierarchies",
         {{"proc/meminfo", meminfo},
          {"proc/self/cgroup", "4:memory:/\n0::/job\n"},
          {"cg/unified/cgroup.controllers", "memory\n"},
          {"cg/unified/job/memory.max", "1073741824\n"},
          {"cg/memory/memory.limit_in_bytes", "9223372036854771712\n"}},
         1 * kGiB},
        {"v1: the group's limit",
         {{"proc/meminfo", meminfo},
          {"proc/self/cgroup", "5:cpu,cpuacct:/a\n4:memory,hugetlb:/a/b\n"},
          {"cg/memory/a/b/memory.limit_in_bytes", "2147483648\n"}},
         2 * kGiB},
        {"a group limit above MemTotal",
         {{"proc/meminfo", meminfo},
          {"proc/self/cgroup", "0::/\n"},
          {"cg/cgroup.controllers", "memory\n"},
          {"cg/memory.max", "99999999999999\n"}},
         24680640ull * 1024},
        {"nothing readable", {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Why);
        const TTempFolder root("dizez-memory");
        // The last case has no files, so this loop writes nothing and neither "proc" nor "cg" is
        // created for it; the expected 0 stands for unknown memory.
        for (const TFile& file : c.Files) {
            const std::filesystem::path path = root / file.Path;
            std::filesystem::create_directories(path.parent_path());
            // An ofstream does not create folders, hence the call before it. The unnamed stream is
            // destroyed at the end of the statement, which flushes and closes the file before the
            // function under test reads it.
            std::ofstream(path) << file.Text;
        }
        EXPECT_EQ(PhysicalMemoryBytes(root / "proc", root / "cg"), c.Expected);
    }
}

TEST(MemoryLimitTest, EachWorkerGetsHalfTheMemoryOverTheWorkersUpTo2GiB)
{
    const struct {
        uint64_t Physical;
        int32_t Workers;
        int32_t ExpectedMB;
    } cases[] = {
        {24680640ull * 1024, 15, 803},  // this kind of machine
        {8 * kGiB, 2, 2048},  // capped
        {8 * kGiB, 16, 256},
        {64 * kMiB, 64, 1},  // never 0
        {0, 4, 2048},  // unknown memory
        {4 * kGiB, 0, 2048},  // no workers counts as one
    };
    // The first row traced: half of 25272975360 bytes over 15 workers is 842432512 bytes, or 803.4
    // MiB, cut to 803. With 64 MiB and 64 workers the share is half a MiB, which is raised to 1.
    for (const auto& c : cases)
        EXPECT_EQ(MemoryLimitFor(c.Physical, c.Workers), c.ExpectedMB) << c.Physical << " " << c.Workers;
}

// A limit of 4 GiB or more must reach the system whole, also where rlim_t could be 32 bits.
TEST(MemoryLimitTest, AWorkersLimitOf4GiBOrMoreIsSetAsGiven)
{
    if (!MemoryLimitsSupported())
        GTEST_SKIP() << "no memory limits in sanitizer builds";
    for (const int32_t limitMB : {4096, 5000}) {
        // A resource limit holds for the whole process, so it is set in a child and the test
        // process keeps its own.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ApplyWorkerMemoryLimit(limitMB);
            rlimit limit{};
            getrlimit(RLIMIT_DATA, &limit);
            // The child reports through its exit code, because a failed expectation there would
            // not reach the parent's results. _exit also skips the exit handlers and the buffers
            // copied by fork. In 32 bits 4096 MiB would wrap to 0 and 5000 MiB to 904 MiB, so
            // either would show here.
            _exit(limit.rlim_cur == static_cast<uint64_t>(limitMB) * kMiB ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << limitMB;
    }
}

}  // namespace
