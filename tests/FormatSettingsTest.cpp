// The regional formats: printf with the user's decimal separator, and the date and time format
// letters.
#include "platform/FormatSettings.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FormatSettingsTest, FormatWithDecimalSeparatorReplacesOnlyPrintfsPoint)
{
    TFormatSettings comma;
    comma.DecimalSeparator = ',';
    const TFormatSettings point;
    EXPECT_EQ(FormatWithDecimalSeparator(comma, "%.1f%%", 4.56), "4,6%");
    EXPECT_EQ(FormatWithDecimalSeparator(point, "%.1f%%", 4.56), "4.6%");
    EXPECT_EQ(FormatWithDecimalSeparator(comma, "%d items", 12), "12 items");
    // Only the first point is printf's; a point in the rest of the format stays.
    EXPECT_EQ(FormatWithDecimalSeparator(comma, "%.2f MHz.", 2400.0), "2400,00 MHz.");
    EXPECT_EQ(FormatWithDecimalSeparator('\'', "%.14LE", 1.5L), "1'50000000000000E+00");
    // Longer than any fixed buffer a copy might have used.
    const std::string wide = FormatWithDecimalSeparator(comma, "%300.3f", 1.25);
    EXPECT_EQ(wide.size(), 300u);
    EXPECT_EQ(wide.substr(wide.size() - 5), "1,250");
}

std::tm Moment(int year, int month, int day, int hour, int minute, int second)
{
    std::tm moment{};
    moment.tm_year = year - 1900;
    moment.tm_mon = month - 1;
    moment.tm_mday = day;
    moment.tm_hour = hour;
    moment.tm_min = minute;
    moment.tm_sec = second;
    return moment;
}

TEST(FormatSettingsTest, FormatDateTimeTextLetters)
{
    const std::tm evening = Moment(2023, 11, 4, 22, 3, 9);
    const std::tm midnight = Moment(2005, 1, 2, 0, 0, 0);
    const std::tm noon = Moment(2005, 1, 2, 12, 30, 0);
    const struct {
        const char* Format;
        const std::tm& At;
        const char* Text;
    } cases[] = {
        {"yyyy-mm-dd", evening, "2023-11-04"},
        {"d.m.yy", evening, "4.11.23"},
        {"YYYY/MM/DD", evening, "2023/11/04"},
        {"hh:nn:ss", evening, "22:03:09"},
        {"h:n:s", evening, "22:3:9"},
        {"h:nn AM/PM", evening, "10:03 PM"},
        {"hh:nn am/pm", midnight, "12:00 am"},
        {"h:nn AM/PM", noon, "12:30 PM"},
        {"hh:nn", midnight, "00:00"},
        // Quoted text is copied without its quotes, letters in it included; an unclosed quote
        // runs to the end.
        {"dd 'de' mm", evening, "04 de 11"},
        {"\"day\" d", evening, "day 4"},
        {"d 'o''clock", evening, "4 oclock"},
        {"d 'rest", evening, "4 rest"},
        {"dd. xx", evening, "04. xx"},
        {"", evening, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDateTimeText(c.Format, c.At), c.Text) << c.Format;
}

}  // namespace
