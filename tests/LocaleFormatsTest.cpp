// The user's formats read from the C library's locales.
#include "platform/FormatSettings.h"

#include <gtest/gtest.h>

namespace {

TEST(LocaleFormatsTest, UnknownLocaleGivesTheDefaults)
{
    const TFormatSettings defaults;
    for (const char* name : {"C", "xx_NOWHERE.UTF-8"}) {
        const TFormatSettings settings = FormatSettingsOfLocale(name);
        EXPECT_EQ(settings.DecimalSeparator, '.') << name;
        EXPECT_EQ(settings.ListSeparator, ',') << name;
    }
    EXPECT_EQ(FormatSettingsOfLocale("xx_NOWHERE.UTF-8").ShortDateFormat, defaults.ShortDateFormat);
    EXPECT_EQ(FormatSettingsOfLocale("xx_NOWHERE.UTF-8").LongTimeFormat, defaults.LongTimeFormat);
    // The C locale's "%m/%d/%y" and "%H:%M:%S" in the report letters.
    EXPECT_EQ(FormatSettingsOfLocale("C").ShortDateFormat, "mm/dd/yy");
    EXPECT_EQ(FormatSettingsOfLocale("C").LongTimeFormat, "hh:nn:ss");
}

}  // namespace
