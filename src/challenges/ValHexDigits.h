// Hexadecimal digit values for every routine that reads "$1F", "0x1f" and the like: one table,
// so that no routine has letters or digits of its own.
#pragma once

#include <array>
#include <cstdint>

// Each byte's value as a hexadecimal digit ('0'-'9', 'A'-'F', 'a'-'f'), -1 for every other byte.
// One load instead of the data-dependent branches between digits and letters, which mispredict
// on mixed digits.
inline constexpr std::array<int8_t, 256> kHexDigitValues = [] {
    std::array<int8_t, 256> values{};
    values.fill(-1);
    for (int c = '0'; c <= '9'; ++c)
        values[static_cast<std::size_t>(c)] = static_cast<int8_t>(c - '0');
    for (int c = 'A'; c <= 'F'; ++c) {
        values[static_cast<std::size_t>(c)] = static_cast<int8_t>(c - 'A' + 10);
        values[static_cast<std::size_t>(c + 32)] = static_cast<int8_t>(c - 'A' + 10);
    }
    return values;
}();

// Value of a hexadecimal digit, or -1.
constexpr int HexDigitValue(unsigned char c) { return kHexDigitValues[c]; }
constexpr int HexDigitValue(char c) { return HexDigitValue(static_cast<unsigned char>(c)); }

// For a byte already widened (below 256): the digit's value, or 0xFF for every other byte, so
// that one unsigned compare against 15 both tests and bounds the digit.
constexpr uint32_t HexDigitOrFF(uint32_t byte) { return static_cast<uint8_t>(kHexDigitValues[byte]); }
