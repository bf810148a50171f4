/*
 * Completes the choices of one invocation into engine settings, replacing each value that is zero
 * or negative by its default.
 */
#include "engine/EngineSettings.h"

#include <algorithm>

#include "engine/MemoryLimit.h"
#include "framework/CandidateLibraryUnit.h"
#include "platform/Exceptions.h"
#include "platform/Processors.h"

int32_t DefaultJobCount()
{
    try {
        return std::max(1, static_cast<int32_t>(AffinityProcessors().size()));
    } catch (const Exception&) {
        return 1;
    }
}

TEngineSettings InvocationEngineSettings(const TEngineChoices& choices)
{
    TEngineSettings settings;
    settings.Jobs = choices.Jobs > 0 ? choices.Jobs : DefaultJobCount();
    settings.TimeLimitSeconds = choices.TimeLimitSeconds > 0 ? choices.TimeLimitSeconds : kDefaultTimeLimitSeconds;
    // Jobs has to be set before this, because the default limit divides half the machine's memory
    // among that many workers.
    settings.MemoryLimitMB = choices.MemoryLimitMB > 0 ? choices.MemoryLimitMB : DefaultMemoryLimitMB(settings.Jobs);
    settings.Libraries = LoadedCandidateLibraries();
    return settings;
}
