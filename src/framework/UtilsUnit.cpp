/*
 * Converts and compares texts for display and sorting. QuoteLiteral makes control and non-ASCII
 * bytes visible; CompareNumericOrText asks TryTextToFloat whether each side is a number and
 * compares by value or by letters accordingly.
 */
#include "framework/UtilsUnit.h"

#include <cstdlib>

std::string QuoteLiteral(const std::string& text)
{
    if (text.empty())
        return "''";
    std::string result;
    result.reserve(text.size() + 2);
    // True while a quoted run is open; a quote is written only when this changes. The bytes a, 10,
    // b become 'a'#10'b'.
    bool quoted = false;
    for (const char ch : text) {
        const auto code = static_cast<unsigned char>(ch);
        const bool printable = code >= 32 && code <= 127;
        if (printable != quoted) {
            result += '\'';
            quoted = printable;
        }
        if (!printable) {
            result += '#';
            result += std::to_string(code);
        } else if (ch == '\'') {
            result += "''";
        } else {
            result += ch;
        }
    }
    if (quoted)
        result += '\'';
    result.shrink_to_fit();
    return result;
}

bool TryTextToFloat(const std::string& text, double& value, const TFormatSettings& settings)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && text[begin] == ' ')
        ++begin;
    while (end > begin && text[end - 1] == ' ')
        --end;
    // Check the shape ourselves: sign, digits, the user's separator, digits, exponent.
    std::string plain;
    // strtod alone would also take "inf", "nan", hexadecimal numbers and trailing text, so only
    // characters checked here reach it.
    size_t i = begin;
    if (i < end && (text[i] == '+' || text[i] == '-'))
        plain += text[i++];
    // Counts digits on both sides of the separator, so "5." and ".5" (with a point as separator)
    // pass while a lone separator fails.
    size_t digits = 0;
    while (i < end && text[i] >= '0' && text[i] <= '9') {
        plain += text[i++];
        ++digits;
    }
    if (i < end && text[i] == settings.DecimalSeparator) {
        plain += '.';
        ++i;
        while (i < end && text[i] >= '0' && text[i] <= '9') {
            plain += text[i++];
            ++digits;
        }
    }
    if (digits == 0)
        return false;
    if (i < end && (text[i] == 'e' || text[i] == 'E')) {
        plain += 'e';
        ++i;
        if (i < end && (text[i] == '+' || text[i] == '-'))
            plain += text[i++];
        size_t exponentDigits = 0;
        while (i < end && text[i] >= '0' && text[i] <= '9') {
            plain += text[i++];
            ++exponentDigits;
        }
        if (exponentDigits == 0)
            return false;
    }
    // Anything left over, such as a second separator, refuses the text. On every refusal value
    // stays untouched.
    if (i != end)
        return false;
    // LC_NUMERIC stays "C", so strtod reads the point we put in.
    value = std::strtod(plain.c_str(), nullptr);
    return true;
}

int32_t CompareNumericOrText(const std::string& a, const std::string& b, const TFormatSettings& settings)
{
    double x = 0;
    double y = 0;
    const bool aIsNumber = TryTextToFloat(a, x, settings);
    const bool bIsNumber = TryTextToFloat(b, y, settings);
    if (aIsNumber && bIsNumber)
        return x > y ? 1 : (x < y ? -1 : 0);
    if (aIsNumber)
        return -1;
    if (bIsNumber)
        return 1;
    const size_t common = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < common; ++i) {
        // Bytes are compared unsigned, so those above 127 sort after ASCII.
        auto lower = [](char ch) { return static_cast<unsigned char>(ch >= 'A' && ch <= 'Z' ? ch + ('a' - 'A') : ch); };
        const int difference = lower(a[i]) - lower(b[i]);
        if (difference != 0)
            return difference;
    }
    // With an equal beginning the shorter text comes first: "ab" against "abc" gives -1. Callers
    // can rely on the sign only, not the size.
    return static_cast<int32_t>(a.size()) - static_cast<int32_t>(b.size());
}
