#include "challenges/ValExactModel.h"

const char* FindingKindName(TFindingKind kind)
{
    switch (kind) {
    case TFindingKind::Fault:
        return "fault";
    case TFindingKind::WrongErrorPosition:
        return "wrong error position";
    case TFindingKind::AcceptsOutOfRange:
        return "accepts an out-of-range value";
    case TFindingKind::OverflowInRange:
        return "overflow where the value is in range";
    case TFindingKind::ValueBeyondAllowance:
        return "value beyond the allowance";
    case TFindingKind::None:
        break;
    }
    return "";
}
