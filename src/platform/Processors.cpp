/*
 * Lists the processors this process may use, pins a process to one of them, and runs a probe on a
 * list of processors through one pinned thread each. The probe threads share a results vector held
 * by shared pointers, so it lives until its last user ends. Each thread writes its own element,
 * and the caller reads the vector only after every join has succeeded.
 */
#include "platform/Processors.h"

#include <cerrno>
#include <ctime>
#include <memory>
#include <pthread.h>
#include <sched.h>
#include <sys/utsname.h>

#include "platform/Cleanup.h"
#include "platform/Exceptions.h"

namespace {

// Value slots outlive the call: a probe that misses the deadline is detached and may still
// write its slot afterwards.
struct TProbeSlot {
    std::shared_ptr<std::vector<uint32_t>> Values;
    std::size_t Index;
    uint32_t (*Probe)();
};

void* ProbeThread(void* argument)
{
    // The thread owns its slot from here, so returning frees it along with its share of the
    // vector.
    std::unique_ptr<TProbeSlot> slot(static_cast<TProbeSlot*>(argument));
    (*slot->Values)[slot->Index] = slot->Probe();
    return nullptr;
}

[[noreturn]] void RaiseOSError(const char* call, int code)
{
    // The pthread functions return their error instead of setting errno, so it is put there before
    // raising.
    errno = code;
    RaiseLastOSError(call);
}

}  // namespace

// The set grows until the kernel's mask fits, so machines with more than CPU_SETSIZE
// processors are counted too.
std::vector<int> AffinityProcessors()
{
    for (std::size_t size = 1024;; size *= 2) {
        cpu_set_t* set = CPU_ALLOC(size);
        if (!set)
            throw EOutOfMemory("Out of memory");
        const std::size_t bytes = CPU_ALLOC_SIZE(size);
        CPU_ZERO_S(bytes, set);
        if (sched_getaffinity(0, bytes, set) != 0) {
            const int code = errno;
            CPU_FREE(set);
            // EINVAL here means the mask is shorter than the kernel's: the size doubles from 1024,
            // and a failure at 1048576 is raised.
            if (code == EINVAL && size < (1 << 20))
                continue;
            errno = code;
            RaiseLastOSError("sched_getaffinity");
        }
        std::vector<int> processors;
        for (std::size_t cpu = 0; cpu < size; ++cpu)
            if (CPU_ISSET_S(cpu, bytes, set))
                processors.push_back(static_cast<int>(cpu));
        CPU_FREE(set);
        return processors;
    }
}

std::vector<uint32_t> ProbeEachProcessor(const std::vector<int>& processors, uint32_t (*probe)())
{
    const auto values = std::make_shared<std::vector<uint32_t>>(processors.size(), 0);
    std::vector<pthread_t> threads;
    // Reserved up front so that push_back cannot throw once a thread runs, which would leave it
    // neither joined nor detached.
    threads.reserve(processors.size());
    std::size_t joined = 0;
    // Probes that cannot be waited for any more are left to finish on their own; once all are
    // joined there is none.
    const ScopeExit release([&] {
        for (std::size_t i = joined; i < threads.size(); ++i)
            pthread_detach(threads[i]);
    });
    for (std::size_t i = 0; i < processors.size(); ++i) {
        pthread_attr_t attributes;
        pthread_attr_init(&attributes);
        const auto processor = static_cast<std::size_t>(processors[i]);
        // Sized by the processor's number, so one beyond the fixed cpu_set_t fits too: processor
        // 1500 needs 1501 bits.
        cpu_set_t* set = CPU_ALLOC(processor + 1);
        if (!set) {
            pthread_attr_destroy(&attributes);
            throw EOutOfMemory("Out of memory");
        }
        const std::size_t bytes = CPU_ALLOC_SIZE(processor + 1);
        CPU_ZERO_S(bytes, set);
        CPU_SET_S(processor, bytes, set);
        int code = pthread_attr_setaffinity_np(&attributes, bytes, set);
        CPU_FREE(set);
        if (code != 0) {
            pthread_attr_destroy(&attributes);
            RaiseOSError("pthread_attr_setaffinity_np", code);
        }
        pthread_attr_setstacksize(&attributes, 64 * 1024);
        auto slot = std::make_unique<TProbeSlot>(TProbeSlot{values, i, probe});
        pthread_t thread;
        code = pthread_create(&thread, &attributes, &ProbeThread, slot.get());
        pthread_attr_destroy(&attributes);
        if (code != 0)
            RaiseOSError("pthread_create", code);
        // Given up only once the thread exists; when pthread_create fails, the unique_ptr still
        // frees the slot.
        slot.release();
        threads.push_back(thread);
    }
    // One absolute time for all joins: the whole wait is limited to a second, not each thread's.
    timespec deadline;
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += 1;
    // The count moves on only after a successful join, so a timeout leaves this thread and the
    // later ones to be detached by the guard.
    for (; joined < threads.size(); ++joined) {
        const int code = pthread_timedjoin_np(threads[joined], nullptr, &deadline);
        if (code != 0)
            RaiseOSError("pthread_timedjoin_np", code);
    }
    return *values;
}

TKernelNames KernelNames()
{
    utsname names;
    if (uname(&names) != 0)
        RaiseLastOSError("uname");
    return TKernelNames{names.sysname, names.release, names.version};
}

bool PinProcess(int64_t pid, int32_t processor)
{
    // CPU_SET on a fixed cpu_set_t has room only for numbers 0 to CPU_SETSIZE - 1.
    if (processor < 0 || processor >= CPU_SETSIZE)
        return false;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(static_cast<std::size_t>(processor), &set);
    return sched_setaffinity(static_cast<pid_t>(pid), sizeof set, &set) == 0;
}
