/*
 * Takes the default worker count from the affinity mask, or 1 when the query throws.
 */
#include "engine/EngineSettings.h"

#include <algorithm>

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
