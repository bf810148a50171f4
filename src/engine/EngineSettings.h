// How the engine runs its workers: how many side by side, how long one unit may take, which
// program they are, and what the program does while it waits for them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct TEngineSettings {
    // Workers that run side by side; at least 1.
    int32_t Jobs = 1;
    // A unit that runs longer is ended and fails.
    int32_t TimeLimitSeconds = 300;  // kDefaultTimeLimitSeconds
    // The data limit of each worker process in MiB (0: none). A unit in which its worker
    // reaches the limit, or grows by more than the margin of MemoryLimit.h, fails, and the
    // worker is replaced.
    int32_t MemoryLimitMB = 0;
    // The program to start as a worker (this process's own executable when empty).
    std::string WorkerExecutable;
    // The candidate libraries every worker loads, in order, before its first unit: those this
    // process has loaded, so that a worker finds their functions by name.
    std::vector<std::string> Libraries;
    // Called at least every 40 ms while the program waits for its workers (a window keeps
    // painting there); may call RequestCancel on the source.
    std::function<void()> Idle;
    // The benchmark worker runs on one processor of the affinity mask, the same one for the
    // whole invocation.
    bool PinBenchmarkWorker = true;
};

// What the user chose of an invocation's engine (the console's -j, -t and -m, the window's run
// settings); 0 where nothing was chosen.
struct TEngineChoices {
    int32_t Jobs = 0;
    int32_t TimeLimitSeconds = 0;
    int32_t MemoryLimitMB = 0;
};

inline constexpr int32_t kDefaultTimeLimitSeconds = 300;

// The number of processors in this process's affinity mask.
int32_t DefaultJobCount();

// The engine settings of the next request, the one place the console and the window make them:
// the choices, else one worker per processor, kDefaultTimeLimitSeconds and DefaultMemoryLimitMB
// for the workers; and every candidate library loaded so far.
TEngineSettings InvocationEngineSettings(const TEngineChoices& choices);
