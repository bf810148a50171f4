#include "challenges/ValExactModel.h"

#include "reports/ExtendedFindings.h"

const char* FindingKindName(TFindingKind kind)
{
    // The reports hold the names in the kinds' order; None has none.
    if (kind == TFindingKind::None)
        return "";
    return kFindingKinds[static_cast<int>(kind) - 1];
}
