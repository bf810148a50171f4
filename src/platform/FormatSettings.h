// The user's regional number, list, date and time formats, read once at start-up. Separators
// are applied by our own formatting code; the C library's LC_NUMERIC stays "C".
#pragma once

#include <ctime>
#include <string>

struct TFormatSettings {
    char DecimalSeparator = '.';
    char ListSeparator = ',';
    std::string ShortDateFormat = "yyyy-mm-dd";
    std::string LongTimeFormat = "hh:nn:ss";
};

// Settings of the named locale ("" = the user's): on Linux a C library locale ("de_DE.UTF-8"),
// whose list separator is ';' when the decimal separator is ',', else ','; on Windows a locale
// name ("de-DE") with its own list separator. An unknown locale gives the defaults.
TFormatSettings FormatSettingsOfLocale(const char* localeName);

// The process-wide record; ReadFormatSettings fills it from the environment.
const TFormatSettings& FormatSettings();
void ReadFormatSettings();
// For tests: replace the process-wide record.
void SetFormatSettings(const TFormatSettings& settings);

// printf into a string, then the first '.' (printf's point, LC_NUMERIC being "C") becomes the
// given decimal separator. Meant for formats with one number in them.
std::string FormatWithDecimalSeparator(const TFormatSettings& settings, const char* format, ...)
    __attribute__((format(gnu_printf, 2, 3)));
std::string FormatWithDecimalSeparator(char decimalSeparator, const char* format, ...)
    __attribute__((format(gnu_printf, 2, 3)));

// A moment in one of the user's date or time formats: d/dd, m/mm, yy/yyyy, h/hh, n/nn, s/ss
// (letters in either case), AM/PM (also am/pm; makes the hours 12-hour) and text in single or
// double quotes; every other character stands for itself.
std::string FormatDateTimeText(const std::string& format, const std::tm& moment);
