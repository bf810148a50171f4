// The general number format of the reports and messages.
#pragma once

#include <string>

#include "platform/Extended.h"

// General format: at most 15 significant digits rounded to nearest from the exact value, no
// trailing fraction zeros, '.' as decimal point whatever the locale. Plain notation while the
// value has at most 15 integer digits and is at least 0.0001 in magnitude, otherwise
// "d.dddE<exp>" ("1.23456789012346E17", "1.5E-20"). Zero is "0" ("-0" for negative zero);
// infinities and NaN are "INF", "-INF", "NAN".
std::string FormatGeneral(Extended x);
