/*
 * Keeps one process-wide record of regional formats and turns numbers and moments into text. The
 * record starts with the struct's defaults and changes only when it is read from the locale or set
 * outright. The formatting functions do not consult it; they work from the settings, separator or
 * format string passed in. There is no lock, so replace the record only while no other thread uses
 * it.
 */
#include "platform/FormatSettings.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <vector>

namespace {

TFormatSettings Current;

}  // namespace

// Hands out the record itself, so a caller that keeps the reference sees later replacements.
const TFormatSettings& FormatSettings()
{
    return Current;
}

void ReadFormatSettings()
{
    Current = FormatSettingsOfLocale("");
}

void SetFormatSettings(const TFormatSettings& settings)
{
    Current = settings;
}

namespace {

std::string PrintfWithDecimalSeparator(char decimalSeparator, const char* format, va_list args)
{
    // The first vsnprintf uses up args, so a second attempt needs its own copy, taken beforehand.
    va_list again;
    va_copy(again, args);
    char small[128];
    const int length = std::vsnprintf(small, sizeof small, format, args);
    std::string result;
    if (length < 0) {
        // An encoding error: nothing printable came out.
    } else if (static_cast<size_t>(length) < sizeof small) {
        result.assign(small, static_cast<size_t>(length));
    } else {
        // The returned length leaves out the terminator: 127 characters still fit small, 128 need
        // a buffer of 129.
        std::vector<char> large(static_cast<size_t>(length) + 1);
        std::vsnprintf(large.data(), large.size(), format, again);
        result.assign(large.data(), static_cast<size_t>(length));
    }
    va_end(again);
    const size_t point = result.find('.');
    if (point != std::string::npos)
        result[point] = decimalSeparator;
    return result;
}

// Appends the value with at least `width` digits.
void AppendNumber(std::string& out, int value, int width)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%0*d", width, value);
    out += buffer;
}

char LowerAscii(char ch)
{
    // tolower is undefined for negative values other than EOF, which a signed char can hold, hence
    // the cast.
    return static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
}

// Counts how often the letter repeats from position i (case-insensitive).
size_t RunLength(const std::string& format, size_t i)
{
    const char letter = LowerAscii(format[i]);
    size_t n = 0;
    while (i + n < format.size() && LowerAscii(format[i + n]) == letter)
        ++n;
    return n;
}

bool StartsWithAmPm(const std::string& format, size_t i)
{
    // Needs i no greater than the size, or the unsigned subtraction wraps; the callers' loops keep
    // it below.
    if (format.size() - i < 5)
        return false;
    std::string part = format.substr(i, 5);
    for (char& ch : part)
        ch = LowerAscii(ch);
    return part == "am/pm";
}

bool HasAmPm(const std::string& format)
{
    for (size_t i = 0; i < format.size(); ++i)
        if (StartsWithAmPm(format, i))
            return true;
    return false;
}

}  // namespace

std::string FormatWithDecimalSeparator(const TFormatSettings& settings, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string result = PrintfWithDecimalSeparator(settings.DecimalSeparator, format, args);
    va_end(args);
    return result;
}

std::string FormatWithDecimalSeparator(char decimalSeparator, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string result = PrintfWithDecimalSeparator(decimalSeparator, format, args);
    va_end(args);
    return result;
}

std::string FormatDateTimeText(const std::string& format, const std::tm& moment)
{
    // Settled before the loop, since an hour may stand ahead of the AM/PM mark that decides how it
    // is written.
    const bool twelveHour = HasAmPm(format);
    std::string out;
    size_t i = 0;
    while (i < format.size()) {
        const char ch = format[i];
        if (ch == '\'' || ch == '"') {
            const size_t end = format.find(ch, i + 1);
            // A quote that is never closed takes the rest of the format as text, and i then ends
            // the loop.
            const size_t stop = end == std::string::npos ? format.size() : end;
            out += format.substr(i + 1, stop - i - 1);
            i = end == std::string::npos ? stop : stop + 1;
            continue;
        }
        if (StartsWithAmPm(format, i)) {
            // The letters come from the format itself, so "am/pm" gives "am" and "AM/PM" gives
            // "AM".
            out += moment.tm_hour < 12 ? format.substr(i, 2) : format.substr(i + 3, 2);
            i += 5;
            continue;
        }
        const size_t n = RunLength(format, i);
        switch (LowerAscii(ch)) {
        // tm_year counts from 1900: 124 gives "2024" for three or more letters and "24" for one or
        // two.
        case 'y':
            if (n >= 3)
                AppendNumber(out, moment.tm_year + 1900, 4);
            else
                AppendNumber(out, (moment.tm_year + 1900) % 100, 2);
            break;
        case 'm':
            AppendNumber(out, moment.tm_mon + 1, n >= 2 ? 2 : 1);
            break;
        case 'd':
            AppendNumber(out, moment.tm_mday, n >= 2 ? 2 : 1);
            break;
        case 'h': {
            int hour = moment.tm_hour;
            if (twelveHour) {
                // Hours 0 and 12 both become 12, and 13 becomes 1.
                hour %= 12;
                if (hour == 0)
                    hour = 12;
            }
            AppendNumber(out, hour, n >= 2 ? 2 : 1);
            break;
        }
        // Minutes use 'n' because 'm' is the month.
        case 'n':
            AppendNumber(out, moment.tm_min, n >= 2 ? 2 : 1);
            break;
        case 's':
            AppendNumber(out, moment.tm_sec, n >= 2 ? 2 : 1);
            break;
        default:
            out.append(n, ch);
            break;
        }
        // The run holds at least the letter at i, so the loop moves on each time.
        i += n;
    }
    return out;
}
