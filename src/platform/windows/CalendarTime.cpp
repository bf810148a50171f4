/*
 * Splits a moment into local or UTC calendar fields with the Windows runtime's result-first
 * functions.
 */
#include "platform/CalendarTime.h"

std::tm LocalCalendarTime(std::time_t moment)
{
    std::tm parts{};
    localtime_s(&parts, &moment);
    return parts;
}

std::tm UniversalCalendarTime(std::time_t moment)
{
    std::tm parts{};
    gmtime_s(&parts, &moment);
    return parts;
}
