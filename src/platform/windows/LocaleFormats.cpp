// The user's formats as the regional settings of Windows tell them.
#include "platform/FormatSettings.h"

#include <string>
#include <windows.h>

#include "platform/windows/LocaleFormats.h"
#include "platform/windows/WindowsSupport.h"

namespace {

// One setting of the locale; empty when the locale or the setting is unknown.
std::string LocaleText(const std::wstring& locale, LCTYPE type)
{
    // An empty name selects the current user's regional settings.
    const wchar_t* name = locale.empty() ? LOCALE_NAME_USER_DEFAULT : locale.c_str();
    wchar_t buffer[128];
    const int length = GetLocaleInfoEx(name, type, buffer, 128);
    // The length counts the closing null: "," comes back as 2 and keeps one character, while 1 is
    // an empty setting and 0 a failure.
    return length > 1 ? Narrowed(std::wstring(buffer, static_cast<size_t>(length - 1))) : std::string();
}

}  // namespace

std::string ReportLettersOfPicture(const std::string& picture)
{
    std::string result;
    size_t i = 0;
    while (i < picture.size()) {
        const char c = picture[i];
        if (c == '\'') {
            const size_t end = picture.find('\'', i + 1);
            // The quotes are copied along with their text; an unclosed quote takes the rest of the
            // picture.
            const size_t stop = end == std::string::npos ? picture.size() : end + 1;
            result += picture.substr(i, stop - i);
            i = stop;
            continue;
        }
        // A run of the same character is handled as one unit, since its length decides the
        // meaning.
        size_t n = 1;
        while (i + n < picture.size() && picture[i + n] == c)
            ++n;
        switch (c) {
        case 'd':
        case 'M':
            // A dropped name leaves its separators behind: "ddd dd/MM/yyyy" becomes " dd/mm/yyyy".
            if (n <= 2)
                result.append(n, c == 'd' ? 'd' : 'm');
            break;
        case 'y':
            result += n <= 2 ? "yy" : "yyyy";
            break;
        case 'h':
        case 'H':
            result.append(n >= 2 ? 2 : 1, 'h');
            break;
        case 'm':
            // "m" already stands for the month in the result, so minutes need "n".
            result.append(n >= 2 ? 2 : 1, 'n');
            break;
        case 's':
            result.append(n >= 2 ? 2 : 1, 's');
            break;
        case 't':
            result += "AM/PM";
            break;
        default:
            result.append(n, c);
            break;
        }
        i += n;
    }
    return result;
}

TFormatSettings FormatSettingsOfLocale(const char* localeName)
{
    TFormatSettings settings;
    const std::wstring locale = Widened(localeName ? localeName : "");
    const std::string decimal = LocaleText(locale, LOCALE_SDECIMAL);
    // The field holds a single char, so a separator of any other length leaves the default in
    // place.
    if (decimal.size() == 1)
        settings.DecimalSeparator = decimal[0];
    const std::string list = LocaleText(locale, LOCALE_SLIST);
    // The fallback depends on the decimal separator set just above: with a decimal comma the list
    // takes ";", so that "1,5;2" still splits into two numbers.
    settings.ListSeparator = list.size() == 1 ? list[0] : settings.DecimalSeparator == ',' ? ';' : ',';
    const std::string date = LocaleText(locale, LOCALE_SSHORTDATE);
    if (!date.empty())
        settings.ShortDateFormat = ReportLettersOfPicture(date);
    const std::string time = LocaleText(locale, LOCALE_STIMEFORMAT);
    if (!time.empty())
        settings.LongTimeFormat = ReportLettersOfPicture(time);
    return settings;
}
