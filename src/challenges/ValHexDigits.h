// Hexadecimal digit values for every routine that reads "$1F", "0x1f" and the like: one table,
// so that no routine has letters or digits of its own.
#pragma once

#include <cstdint>

// Each byte's value as a hexadecimal digit ('0'-'9', 'A'-'F', 'a'-'f'), 0xFF for every other
// byte, so that one unsigned compare against 15 both tests and bounds a digit.
struct THexDigitTable {
    uint8_t Values[256];
    constexpr THexDigitTable() : Values()
    {
        for (int c = 0; c < 256; ++c)
            Values[c] = 0xFF;
        for (int c = '0'; c <= '9'; ++c)
            Values[c] = static_cast<uint8_t>(c - '0');
        for (int c = 'A'; c <= 'F'; ++c) {
            Values[c] = static_cast<uint8_t>(c - 'A' + 10);
            Values[c + 32] = static_cast<uint8_t>(c - 'A' + 10);
        }
    }
};
inline constexpr THexDigitTable kHexDigitValues;

// The table lookup, for the fast forms: one load instead of the data-dependent branches between
// digits and letters, which mispredict on mixed digits. byte is below 256.
constexpr uint32_t HexDigitOrFF(uint32_t byte)
{
    return kHexDigitValues.Values[byte];
}

// Value of a hexadecimal digit, or -1, found by comparisons. The portable routines keep these
// branches rather than the table, and each its own form of them: the routines are timed as
// written, and the table would make them as fast as the forms written for speed.
// For a text read as char: three ranges.
constexpr int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}
// For a text read as unsigned bytes: one range test for the letters of both cases.
constexpr int HexDigitValue(unsigned char c)
{
    if (static_cast<uint32_t>(c - '0') <= 9)
        return c - '0';
    const uint32_t upper = c & ~32u;  // 'a'..'f' onto 'A'..'F'
    if (upper - 'A' <= 5)
        return static_cast<int>(upper - 'A' + 10);
    return -1;
}

// Every lookup gives the table's values for every byte.
static_assert([] {
    for (int c = 0; c < 256; ++c) {
        const int value = HexDigitValue(static_cast<unsigned char>(c));
        if (HexDigitValue(static_cast<char>(c)) != value)
            return false;
        if (HexDigitOrFF(static_cast<uint32_t>(c)) != (value < 0 ? 0xFFu : static_cast<uint32_t>(value)))
            return false;
    }
    return true;
}());
