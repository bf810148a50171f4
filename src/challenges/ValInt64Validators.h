// The table validators of the ValInt64 challenge. The memory-safety probes (validators
// 7 to 9) live with the challenge class.
//
// The text table of validator 1 (all but its last family, which compares with the reference
// routine), the ranges of validator 2, the values of validators 3 and 4 and the dense runs of
// validator 6 are written over any checker with the check steps of TValInt64Checker, so that the
// exact model of a correct routine is held to the very rows the validators hold a candidate to.
#pragma once

#include <cstdint>
#include <limits>
#include <string_view>

#include "challenges/ValIntegerTexts.h"
#include "framework/ZentakChallengeUnit.h"

bool ValInt64Validator1(TCodePointer address, TZentakChallengeCallback& callback);
bool ValInt64Validator2(TCodePointer address, TZentakChallengeCallback& callback);
bool ValInt64Validator3(TCodePointer address, TZentakChallengeCallback& callback);
bool ValInt64Validator4(TCodePointer address, TZentakChallengeCallback& callback);
bool ValInt64Validator5(TCodePointer address, TZentakChallengeCallback& callback);
bool ValInt64Validator6(TCodePointer address, TZentakChallengeCallback& callback);

namespace ValInt64Tables {

using namespace std::string_view_literals;

inline constexpr int64_t kInt64Min = std::numeric_limits<int64_t>::min();
inline constexpr int64_t kInt64Max = std::numeric_limits<int64_t>::max();

// Steps through the 64-bit values with wrap-around, as the dense runs at the limits need.
constexpr int64_t WrappingAdd(int64_t value, int64_t step)
{
    return static_cast<int64_t>(static_cast<uint64_t>(value) + static_cast<uint64_t>(step));
}

// Both cases are checked wherever the text has hexadecimal letters, except the two-blank "$"
// family; the "$" + hex8 family compares the position alone.
inline constexpr THexFamily kDollarFamilies[] = {
    {1, ""sv, true, false},  {8, ""sv, true, true},     {1, " "sv, true, false},
    {1, "z"sv, true, false}, {1, "  "sv, false, false}, {1, "zz"sv, true, false},
};
inline constexpr THexFamily kZeroXFamilies[] = {
    {1, ""sv, true, false},  {8, ""sv, true, false},   {1, " "sv, true, false},
    {1, "z"sv, true, false}, {1, "  "sv, true, false}, {1, "zz"sv, true, false},
};

inline constexpr TIntegerRow<int64_t> kPrefixesAndSigns[] = {
    {"+"sv, 0, 2},   {"-"sv, 0, 2},   {"x"sv, 0, 2},    {"X"sv, 0, 2},    {"$ "sv, 0, 2},    {"0x"sv, 0, 3},
    {"0X"sv, 0, 3},  {" 0x"sv, 0, 4}, {" 0X"sv, 0, 4},  {"$$"sv, 0, 2},   {"$+"sv, 0, 2},    {"$-"sv, 0, 2},
    {"$0"sv, 0, 0},  {"$g"sv, 0, 2},  {"$x"sv, 0, 2},   {"$x0"sv, 0, 2},  {"0x0"sv, 0, 0},   {"0X0"sv, 0, 0},
    {"0xx"sv, 0, 3}, {"0Xx"sv, 0, 3}, {"0x0x"sv, 0, 4}, {"0x0X"sv, 0, 4}, {"0x0x0"sv, 0, 4}, {"0X0X0"sv, 0, 4},
    {"++"sv, 0, 2},  {"--"sv, 0, 2},  {"+-"sv, 0, 2},   {"-+"sv, 0, 2},   {"+ "sv, 0, 2},    {"- "sv, 0, 2},
    {"+$"sv, 0, 3},  {"-$"sv, 0, 3},  {"$a"sv, 10, 0},  {"$A"sv, 10, 0},  {"$f"sv, 15, 0},   {"$F"sv, 15, 0},
    {"$g"sv, 0, 2},  {"$G"sv, 0, 2},  {"$?"sv, 0, 2},
};

inline constexpr int64_t kDecimalTexts[] = {9999999999999999LL, -9999999999999999LL, 2147483647LL, 2147483648LL,
                                            2147483649LL};
inline constexpr int64_t kNegativeDecimalTexts[] = {-2147483647LL, -2147483648LL, -2147483649LL};

inline constexpr TIntegerRow<int64_t> kHexBeyond32Bits[] = {
    {"$FFFFFFFF"sv, 4294967295LL, 0},
    {"$FFFFFFFFF"sv, 68719476735LL, 0},
    {"-$FFFFFFFF"sv, -4294967295LL, 0},
    {"-$FFFFFFFFF"sv, -68719476735LL, 0},
};

inline constexpr int64_t kLimitValues[] = {kInt64Max, kInt64Min, kInt64Min + 1, kInt64Min + 1, kInt64Min, kInt64Max};

// Past the limits the value is the accumulated number wrapped to 64 bits with the sign
// applied, and the position that of the digit that broke the range.
inline constexpr TIntegerRow<int64_t> kLimits[] = {
    {"999999999999999999"sv, 999999999999999999LL, 0},
    {"-999999999999999999"sv, -999999999999999999LL, 0},
    {"9223372036854775808"sv, kInt64Min, 19},
    {"9223372036854775809"sv, kInt64Min + 1, 19},
    {"-9223372036854775808"sv, kInt64Min, 0},
    {"-9223372036854775809"sv, kInt64Max, 20},
    {"9999999999999999999"sv, 999999999999999999LL, 19},
    {"-9999999999999999999"sv, -999999999999999999LL, 20},
    {"$AAAAAAAAAAAAAAAA"sv, -6148914691236517206LL, 0},
    {"-$AAAAAAAAAAAAAAAA"sv, 6148914691236517206LL, 0},
    {"$AAAAAAAAAAAAAAAAA"sv, -6148914691236517206LL, 18},
    {"-$AAAAAAAAAAAAAAAAA"sv, 6148914691236517206LL, 19},
    {"$FFFFFFFFFFFFFFFFFFFF"sv, -1, 18},
    {"-$FFFFFFFFFFFFFFFFFFFF"sv, 1, 19},
};

// The values of validators 3 and 4: every 999999999999th value from the most negative plus one;
// the last value plus the step is at most the largest 64-bit value, so the walk never wraps.
inline constexpr TSteppedRange kSteppedRange = {kInt64Min + 1, 9223371036854775808LL, 999999999999LL, 64, 18446744};

enum class TDenseForm { Decimal, Hex, HexBothCases };
struct TDenseRun {
    int64_t First;
    int64_t Step;
    TDenseForm Form;
};
inline constexpr int32_t kDenseRunLength = 2000000;
// Across both 64-bit limits (wrapping), and on both sides of the limit of a decimal
// accumulator (922337203685477580) and of 2^59, where sixteen hexadecimal digits begin.
inline constexpr TDenseRun kDenseRuns[] = {
    {kInt64Min + 1000001, -1, TDenseForm::Decimal},      {kInt64Max - 1000000, 1, TDenseForm::Decimal},
    {kInt64Min + 1000001, -1, TDenseForm::Hex},          {kInt64Max - 1000000, 1, TDenseForm::Hex},
    {922337203684477580LL, 1, TDenseForm::Decimal},      {-922337203686477580LL, 1, TDenseForm::Decimal},
    {576460752302423487LL, 1, TDenseForm::HexBothCases}, {-576460752304423487LL, 1, TDenseForm::HexBothCases},
};

}  // namespace ValInt64Tables

// Validator 1's checks up to its last family, in order, with its progress (steps 1 to 25 of 40).
template <class TChecker>
void CheckValInt64TextTable(TChecker& check, int32_t total)
{
    using namespace ValInt64Tables;

    CheckRejectedCharacters(check, true, total);
    CheckRows(check, kPrefixesAndSigns);
    check.Progress(5, total);

    TIntegerText text;
    for (int64_t v : kDecimalTexts)
        check.CheckCall(text.Clear().AddDecimal(v).View(), v, 0);
    check.Progress(6, total);
    for (int64_t v : kNegativeDecimalTexts)
        check.CheckCall(text.Clear().AddDecimal(v).View(), v, 0);
    check.Progress(7, total);

    int32_t step = 8;
    for (std::string_view suffix : {" "sv, "z"sv, "  "sv, "zz"sv}) {
        CheckDecimalSuffixes(check, suffix);
        check.Progress(step++, total);
    }

    CheckRows(check, kHexBeyond32Bits);
    for (const THexFamily& family : kDollarFamilies) {
        CheckHexFamily(check, "$"sv, family);
        check.Progress(step++, total);
    }
    for (const THexFamily& family : kZeroXFamilies) {
        CheckHexFamily(check, "0x"sv, family);
        check.Progress(step++, total);
    }

    for (int64_t v : kLimitValues)
        check.CheckCall(text.Clear().AddDecimal(v).View(), v, 0);
    check.Progress(24, total);

    CheckRows(check, kLimits);
    check.Progress(25, total);
}

// Validator 2's checks, in order, with its progress.
template <class TChecker>
void CheckValInt64Ranges(TChecker& check)
{
    constexpr int32_t kTotal = 8;
    TIntegerText text;

    for (int64_t i = -99999; i <= 99999; ++i)
        check.CheckCall(text.Clear().AddDecimal(i).View(), i, 0);
    check.Progress(1, kTotal);
    for (int64_t i = -99999; i <= 99999; ++i)
        check.CheckCall(text.Clear().Add("  ").AddDecimal(i).View(), i, 0);
    check.Progress(2, kTotal);
    for (int64_t i = -99999; i <= 99999; ++i) {
        check.CheckCall(text.Clear().Add("$").AddHex(static_cast<uint64_t>(i)).View(), i, 0);
        check.CheckCall(text.Lower().View(), i, 0);
    }
    check.Progress(3, kTotal);
    for (int64_t i = -99999; i <= 99999; ++i) {
        check.CheckCall(text.Clear().Add("-$").AddHex(static_cast<uint64_t>(i)).View(), -i, 0);
        check.CheckCall(text.Lower().View(), -i, 0);
    }
    check.Progress(4, kTotal);
    for (int64_t v = 2147483648; v <= 2147583646; ++v)
        check.CheckPosition(text.Clear().AddDecimal(v).View(), 0);
    check.Progress(5, kTotal);
    for (int64_t v = 2147483646; v >= 2147383648; --v)
        check.CheckCall(text.Clear().AddDecimal(v).View(), v, 0);
    check.Progress(6, kTotal);
    for (int64_t v = -2147483647; v <= -2147383649; ++v)
        check.CheckCall(text.Clear().AddDecimal(v).View(), v, 0);
    check.Progress(7, kTotal);
    for (int64_t v = -2147483649; v >= -2147583647; --v)
        check.CheckPosition(text.Clear().AddDecimal(v).View(), 0);
    check.Progress(8, kTotal);
}

// Validator 6's checks, in order, with its progress.
template <class TChecker>
void CheckValInt64DenseRuns(TChecker& check)
{
    using namespace ValInt64Tables;
    constexpr int32_t kTotal = 16000000;
    TIntegerText text;
    int32_t count = 0;
    for (const TDenseRun& run : kDenseRuns) {
        int64_t v = run.First;
        for (int32_t i = 0; i < kDenseRunLength; ++i, v = WrappingAdd(v, run.Step)) {
            if (run.Form == TDenseForm::Decimal) {
                check.CheckCall(text.Clear().AddDecimal(v).View(), v, 0);
            } else {
                check.CheckCall(text.Clear().Add("$").AddHex(static_cast<uint64_t>(v)).View(), v, 0);
                if (run.Form == TDenseForm::HexBothCases)
                    check.CheckCall(text.Lower().View(), v, 0);
            }
            if (++count % 2048 == 0)
                check.Progress(count, kTotal);
        }
    }
}
