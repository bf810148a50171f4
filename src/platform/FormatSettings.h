// The user's regional number and list formats, read once at start-up. Separators are applied
// by our own formatting code; the C library's LC_NUMERIC stays "C".
#pragma once

#include <string>

struct TFormatSettings {
    char DecimalSeparator = '.';
    char ListSeparator = ',';
    std::string ShortDateFormat = "yyyy-mm-dd";
    std::string LongTimeFormat = "hh:nn:ss";
};

// Settings of the named locale ("" = the environment's); the list separator is ';' when the
// decimal separator is ',', else ','. An unknown locale gives the defaults.
TFormatSettings FormatSettingsOfLocale(const char* localeName);

// The process-wide record; ReadFormatSettings fills it from the environment.
const TFormatSettings& FormatSettings();
void ReadFormatSettings();
// For tests: replace the process-wide record.
void SetFormatSettings(const TFormatSettings& settings);
