// The user's formats as the C library's locale tells them.
#include "platform/FormatSettings.h"

#include <langinfo.h>
#include <locale.h>
#include <string>

namespace {

// strftime-style formats to the day/month/year letters the reports use.
std::string ConvertFormat(const char* format)
{
    // For example, "%d.%m.%Y" becomes "dd.mm.yyyy".
    std::string result;
    for (const char* p = format; *p; ++p) {
        // A '%' at the very end has no letter after it and is copied, which keeps ++p below from
        // stepping onto the terminator.
        if (*p != '%' || !p[1]) {
            result += *p;
            continue;
        }
        switch (*++p) {
        case 'd':
            result += "dd";
            break;
        case 'e':
            result += "d";
            break;
        case 'm':
            result += "mm";
            break;
        case 'y':
            result += "yy";
            break;
        case 'Y':
            result += "yyyy";
            break;
        case 'H':
            result += "hh";
            break;
        // Same letters as for %H: FormatDateTimeText turns to 12 hours when the format holds
        // AM/PM, which %p supplies.
        case 'I':
            result += "hh";
            break;
        case 'M':
            result += "nn";
            break;
        case 'S':
            result += "ss";
            break;
        case 'p':
            result += "AM/PM";
            break;
        case 'T':
            result += "hh:nn:ss";
            break;
        case 'D':
            result += "mm/dd/yy";
            break;
        case 'F':
            result += "yyyy-mm-dd";
            break;
        // Any other conversion is dropped, both the percent sign and the character after it.
        default:
            break;
        }
    }
    return result;
}

}  // namespace

// Works on a locale object of its own, so the program's current locale is not changed. A setting
// keeps its default when the locale gives nothing usable for it.
TFormatSettings FormatSettingsOfLocale(const char* localeName)
{
    TFormatSettings settings;
    locale_t locale = newlocale(LC_ALL_MASK, localeName, static_cast<locale_t>(0));
    if (locale == static_cast<locale_t>(0))
        return settings;
    const char* radix = nl_langinfo_l(RADIXCHAR, locale);
    // The separator is a single char, so an empty or multibyte one leaves '.' in place.
    if (radix && radix[0] && !radix[1])
        settings.DecimalSeparator = radix[0];
    const char* date = nl_langinfo_l(D_FMT, locale);
    if (date && *date)
        settings.ShortDateFormat = ConvertFormat(date);
    const char* time = nl_langinfo_l(T_FMT, locale);
    if (time && *time)
        settings.LongTimeFormat = ConvertFormat(time);
    // The strings from nl_langinfo_l belong to the locale, so it is freed only after their
    // conversion.
    freelocale(locale);
    settings.ListSeparator = settings.DecimalSeparator == ',' ? ';' : ',';
    return settings;
}
