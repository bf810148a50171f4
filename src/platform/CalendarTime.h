// A moment broken into its calendar parts, in the user's time zone or in UTC.
#pragma once

#include <ctime>

std::tm LocalCalendarTime(std::time_t moment);
std::tm UniversalCalendarTime(std::time_t moment);
