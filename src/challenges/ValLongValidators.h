// The table validators of the ValLong challenge. The memory-safety probes (validators
// 6 to 8) live with the challenge class.
//
// The text table of validator 1, the ranges of validator 2 and the values of validators 3 and 4
// are written over any checker with the check steps of TValLongChecker, so that the exact model
// of a correct routine is held to the very rows the validators hold a candidate to.
#pragma once

#include <cstdint>
#include <string_view>

#include "challenges/ValIntegerTexts.h"
#include "framework/ZentakChallengeUnit.h"

bool ValLongValidator1(TCodePointer address, TZentakChallengeCallback& callback);
bool ValLongValidator2(TCodePointer address, TZentakChallengeCallback& callback);
bool ValLongValidator3(TCodePointer address, TZentakChallengeCallback& callback);
bool ValLongValidator4(TCodePointer address, TZentakChallengeCallback& callback);
bool ValLongValidator5(TCodePointer address, TZentakChallengeCallback& callback);
bool ValLongValidator9(TCodePointer address, TZentakChallengeCallback& callback);
bool ValLongValidator10(TCodePointer address, TZentakChallengeCallback& callback);

namespace ValLongTables {

using namespace std::string_view_literals;

// A value computed in 64 bits, wrapped to 32 and read as signed.
constexpr int32_t Wrap32(int64_t value)
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}

// The six hexadecimal families, in table order.
inline constexpr THexFamily kHexFamilies[] = {
    {1, ""sv, false, false},  {8, ""sv, false, false},   {1, " "sv, false, false},
    {1, "z"sv, false, false}, {1, "  "sv, false, false}, {1, "zz"sv, false, false},
};

inline constexpr TIntegerRow<int32_t> kPrefixesAndSigns[] = {
    {"0000"sv, 0, 0},
    {"+"sv, 0, 2},
    {"-"sv, 0, 2},
    {"x"sv, 0, 2},
    {"X"sv, 0, 2},
    {"$ "sv, 0, 2},
    {"1x"sv, 1, 2},
    {"0x"sv, 0, 3},
    {"0X"sv, 0, 3},
    {" 0x"sv, 0, 4},
    {" 0X"sv, 0, 4},
    {"x1"sv, 1, 0},
    {"xe"sv, 14, 0},
    {"$$"sv, 0, 2},
    {"$+"sv, 0, 2},
    {"$-"sv, 0, 2},
    {"$0"sv, 0, 0},
    {"$g"sv, 0, 2},
    {"$x"sv, 0, 2},
    {"$x0"sv, 0, 2},
    {"00x"sv, 0, 3},
    {"0x0"sv, 0, 0},
    {"0X0"sv, 0, 0},
    {"0xx"sv, 0, 3},
    {"0x "sv, 0, 3},
    {"0Xx"sv, 0, 3},
    {"0x0x"sv, 0, 4},
    {"0x0X"sv, 0, 4},
    {"0x0x0"sv, 0, 4},
    {"0X0X0"sv, 0, 4},
    {"$a"sv, 10, 0},
    {"$A"sv, 10, 0},
    {"$f"sv, 15, 0},
    {"$F"sv, 15, 0},
    {"$g"sv, 0, 2},
    {"$G"sv, 0, 2},
    {"$?"sv, 0, 2},
    {"++"sv, 0, 2},
    {"--"sv, 0, 2},
    {"+-"sv, 0, 2},
    {"-+"sv, 0, 2},
    {"+ "sv, 0, 2},
    {"- "sv, 0, 2},
    {"+$"sv, 0, 3},
    {"-$"sv, 0, 3},
    // Zero bytes end the text wherever they stand, whatever follows them.
    {"0\0\0"sv, 0, 0},
    {"-1x"sv, -1, 3},
    {"123\0"
     "456"sv,
     123, 0},
};

inline constexpr TIntegerRow<int32_t> kLongTexts[] = {
    {"000000000012345678"sv, 12345678, 0},   {"$000000000012345678"sv, 0x12345678, 0},
    {"$2000000000000000"sv, 0x20000000, 10}, {"9999999999999999"sv, 999999999, 10},
    {"-9999999999999999"sv, -999999999, 11},
};

inline constexpr TIntegerRow<int32_t> kHexLimits[] = {
    {"$FFFFFFFF"sv, -1, 0},   {"$FFFFFFFFF"sv, -1, 10}, {"-$FFFFFFFF"sv, 1, 0},
    {"-$FFFFFFFFF"sv, 1, 11}, {"$F FFFFFFF"sv, 15, 3},
};

// The values of validators 3 and 4: every 9999th value from the most negative plus one.
inline constexpr TSteppedRange kSteppedRange = {-2147483647, 2147473648, 9999, 16, 429538};

}  // namespace ValLongTables

// Validator 1's checks, in order, with its progress.
template <class TChecker>
void CheckValLongTextTable(TChecker& check)
{
    using namespace ValLongTables;
    constexpr int32_t kTotal = 24;

    CheckRejectedCharacters(check, false, kTotal);
    CheckRows(check, kPrefixesAndSigns);
    check.Progress(5, kTotal);

    CheckRows(check, kLongTexts);
    // Out of range, the value is the accumulated number wrapped to 32 bits, and the position
    // that of the last digit.
    TIntegerText text;
    for (int64_t v = 2147483647; v <= 2147483649; ++v) {
        text.Clear().AddDecimal(v);
        check.CheckCall(text.View(), Wrap32(v), v > 2147483647 ? static_cast<int32_t>(text.Length()) : 0);
    }
    check.Progress(6, kTotal);
    for (int64_t v = -2147483647; v >= -2147483649; --v) {
        text.Clear().AddDecimal(v);
        check.CheckCall(text.View(), Wrap32(v), v < -2147483648 ? static_cast<int32_t>(text.Length()) : 0);
    }
    check.Progress(7, kTotal);

    int32_t step = 8;
    for (std::string_view suffix : {" "sv, "z"sv, "  "sv, "zz"sv}) {
        CheckDecimalSuffixes(check, suffix);
        check.Progress(step++, kTotal);
    }

    CheckRows(check, kHexLimits);
    for (std::string_view prefix : {"$"sv, "0x"sv})
        for (const THexFamily& family : kHexFamilies) {
            CheckHexFamily(check, prefix, family);
            check.Progress(step++, kTotal);
        }

    check.CheckCall("-1x"sv, -1, 3);
    check.Progress(24, kTotal);
}

// Validator 2's checks, in order, with its progress.
template <class TChecker>
void CheckValLongRanges(TChecker& check)
{
    constexpr int32_t kTotal = 8;
    TIntegerText text;

    for (int32_t i = -99999; i <= 99999; ++i)
        check.CheckCall(text.Clear().AddDecimal(i).View(), i, 0);
    check.Progress(1, kTotal);
    for (int32_t i = -99999; i <= 99999; ++i)
        check.CheckCall(text.Clear().Add("  ").AddDecimal(i).View(), i, 0);
    check.Progress(2, kTotal);
    for (int32_t i = -99999; i <= 99999; ++i)
        check.CheckCall(text.Clear().Add("$").AddHex(static_cast<uint32_t>(i)).View(), i, 0);
    check.Progress(3, kTotal);
    for (int32_t i = -99999; i <= 99999; ++i)
        check.CheckCall(text.Clear().Add("-$").AddHex(static_cast<uint32_t>(i)).View(), -i, 0);
    check.Progress(4, kTotal);
    for (int64_t v = 2147483648; v <= 2147583646; ++v)
        check.CheckPosition(text.Clear().AddDecimal(v).View(), 10);
    check.Progress(5, kTotal);
    for (int64_t v = 2147483646; v >= 2147383648; --v)
        check.CheckCall(text.Clear().AddDecimal(v).View(), static_cast<int32_t>(v), 0);
    check.Progress(6, kTotal);
    for (int64_t v = -2147483647; v <= -2147383649; ++v)
        check.CheckCall(text.Clear().AddDecimal(v).View(), static_cast<int32_t>(v), 0);
    check.Progress(7, kTotal);
    for (int64_t v = -2147483649; v >= -2147583647; --v)
        check.CheckPosition(text.Clear().AddDecimal(v).View(), 11);
    check.Progress(8, kTotal);
}
