// The user's formats read from the regional settings of Windows: the separators, and Windows'
// date and time pictures in the report letters.
#include "platform/windows/LocaleFormats.h"
#include "platform/FormatSettings.h"

#include <gtest/gtest.h>

namespace {

TEST(LocaleFormatsTest, PicturesInTheReportLetters)
{
    const struct {
        const char* Picture;
        const char* Letters;
    } cases[] = {
        {"dd.MM.yyyy", "dd.mm.yyyy"},
        {"M/d/yy", "m/d/yy"},
        {"yyyy-MM-dd", "yyyy-mm-dd"},
        // Minutes are m in Windows' pictures, n in the reports'; tt is the AM/PM marker.
        {"h:mm:ss tt", "h:nn:ss AM/PM"},
        {"HH:mm:ss", "hh:nn:ss"},
        {"H.m", "h.n"},
        // Names of days and months have no letter of their own: they are dropped.
        {"dddd, d. MMMM yyyy", ", d.  yyyy"},
        // Quoted text stays as it is, letters in it included.
        {"HH 'h' mm", "hh 'h' nn"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReportLettersOfPicture(c.Picture), c.Letters) << c.Picture;
}

TEST(LocaleFormatsTest, SeparatorsOfWindowsLocales)
{
    const struct {
        const char* Locale;
        char Decimal;
        char List;
    } cases[] = {
        {"en-US", '.', ','},
        {"de-DE", ',', ';'},
    };
    for (const auto& c : cases) {
        const TFormatSettings settings = FormatSettingsOfLocale(c.Locale);
        EXPECT_EQ(settings.DecimalSeparator, c.Decimal) << c.Locale;
        EXPECT_EQ(settings.ListSeparator, c.List) << c.Locale;
        // The date in report letters: day, month and year, whichever widths the locale has.
        EXPECT_NE(settings.ShortDateFormat.find('d'), std::string::npos) << c.Locale;
        EXPECT_NE(settings.ShortDateFormat.find('m'), std::string::npos) << c.Locale;
        EXPECT_NE(settings.ShortDateFormat.find("yy"), std::string::npos) << c.Locale;
        EXPECT_EQ(settings.ShortDateFormat.find('M'), std::string::npos) << c.Locale;
    }
}

TEST(LocaleFormatsTest, UnknownLocaleGivesTheDefaults)
{
    const TFormatSettings defaults;
    const TFormatSettings settings = FormatSettingsOfLocale("xx-NOWHERE");
    EXPECT_EQ(settings.DecimalSeparator, defaults.DecimalSeparator);
    EXPECT_EQ(settings.ListSeparator, defaults.ListSeparator);
    EXPECT_EQ(settings.ShortDateFormat, defaults.ShortDateFormat);
    EXPECT_EQ(settings.LongTimeFormat, defaults.LongTimeFormat);
}

}  // namespace
