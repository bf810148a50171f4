// The conversion behind FormatSettingsOfLocale on Windows.
#pragma once

#include <string>

// A date or time picture of Windows ("dd.MM.yyyy", "h:mm:ss tt") in the letters the reports
// use ("dd.mm.yyyy", "h:nn:ss AM/PM"): minutes are "m" there and "n" here, "H" (24 hours) and
// "h" (12 hours) are both "h" with "tt" as AM/PM, quoted text stays, names of days and months
// (four or three letters) have no letter here and are dropped.
std::string ReportLettersOfPicture(const std::string& picture);
