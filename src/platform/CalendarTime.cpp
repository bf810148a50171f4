/*
 * Both conversions use the reentrant library calls, so threads share no static result.
 */
#include "platform/CalendarTime.h"

std::tm LocalCalendarTime(std::time_t moment)
{
    std::tm parts{};
    localtime_r(&moment, &parts);
    return parts;
}

std::tm UniversalCalendarTime(std::time_t moment)
{
    std::tm parts{};
    gmtime_r(&moment, &parts);
    return parts;
}
