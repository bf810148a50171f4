#include "challenges/ValInt64Validators.h"

#include <cstdint>
#include <limits>
#include <string_view>

#include "candidates/ValRTLUnit.h"
#include "challenges/ValIntegerTexts.h"
#include "challenges/ValValidationKit.h"

using namespace std::string_view_literals;

namespace {

constexpr int64_t kInt64Min = std::numeric_limits<int64_t>::min();
constexpr int64_t kInt64Max = std::numeric_limits<int64_t>::max();

// Steps through the 64-bit values with wrap-around, as the dense runs at the limits need.
constexpr int64_t WrappingAdd(int64_t value, int64_t step)
{
    return static_cast<int64_t>(static_cast<uint64_t>(value) + static_cast<uint64_t>(step));
}

// Both cases are checked wherever the text has hexadecimal letters, except the two-blank "$"
// family; the "$" + hex8 family compares the position alone.
constexpr THexFamily kDollarFamilies[] = {
    {1, ""sv, true, false},  {8, ""sv, true, true},     {1, " "sv, true, false},
    {1, "z"sv, true, false}, {1, "  "sv, false, false}, {1, "zz"sv, true, false},
};
constexpr THexFamily kZeroXFamilies[] = {
    {1, ""sv, true, false},  {8, ""sv, true, false},   {1, " "sv, true, false},
    {1, "z"sv, true, false}, {1, "  "sv, true, false}, {1, "zz"sv, true, false},
};

}  // namespace

bool ValInt64Validator1(TCodePointer address, TZentakChallengeCallback& callback)
{
    constexpr int32_t kTotal = 40;
    TValInt64Checker check(address, callback);

    CheckRejectedCharacters(check, true, kTotal);

    static constexpr TIntegerRow<int64_t> kPrefixesAndSigns[] = {
        {"+"sv, 0, 2},   {"-"sv, 0, 2},   {"x"sv, 0, 2},    {"X"sv, 0, 2},    {"$ "sv, 0, 2},    {"0x"sv, 0, 3},
        {"0X"sv, 0, 3},  {" 0x"sv, 0, 4}, {" 0X"sv, 0, 4},  {"$$"sv, 0, 2},   {"$+"sv, 0, 2},    {"$-"sv, 0, 2},
        {"$0"sv, 0, 0},  {"$g"sv, 0, 2},  {"$x"sv, 0, 2},   {"$x0"sv, 0, 2},  {"0x0"sv, 0, 0},   {"0X0"sv, 0, 0},
        {"0xx"sv, 0, 3}, {"0Xx"sv, 0, 3}, {"0x0x"sv, 0, 4}, {"0x0X"sv, 0, 4}, {"0x0x0"sv, 0, 4}, {"0X0X0"sv, 0, 4},
        {"++"sv, 0, 2},  {"--"sv, 0, 2},  {"+-"sv, 0, 2},   {"-+"sv, 0, 2},   {"+ "sv, 0, 2},    {"- "sv, 0, 2},
        {"+$"sv, 0, 3},  {"-$"sv, 0, 3},  {"$a"sv, 10, 0},  {"$A"sv, 10, 0},  {"$f"sv, 15, 0},   {"$F"sv, 15, 0},
        {"$g"sv, 0, 2},  {"$G"sv, 0, 2},  {"$?"sv, 0, 2},
    };
    CheckRows(check, kPrefixesAndSigns);
    check.Progress(5, kTotal);

    TIntegerText text;
    for (int64_t v : {9999999999999999LL, -9999999999999999LL, 2147483647LL, 2147483648LL, 2147483649LL})
        check.CheckCall(text.Clear().AddDecimal(v).View(), v, 0);
    check.Progress(6, kTotal);
    for (int64_t v : {-2147483647LL, -2147483648LL, -2147483649LL})
        check.CheckCall(text.Clear().AddDecimal(v).View(), v, 0);
    check.Progress(7, kTotal);

    int32_t step = 8;
    for (std::string_view suffix : {" "sv, "z"sv, "  "sv, "zz"sv}) {
        CheckDecimalSuffixes(check, suffix);
        check.Progress(step++, kTotal);
    }

    static constexpr TIntegerRow<int64_t> kHexBeyond32Bits[] = {
        {"$FFFFFFFF"sv, 4294967295LL, 0},
        {"$FFFFFFFFF"sv, 68719476735LL, 0},
        {"-$FFFFFFFF"sv, -4294967295LL, 0},
        {"-$FFFFFFFFF"sv, -68719476735LL, 0},
    };
    CheckRows(check, kHexBeyond32Bits);
    for (const THexFamily& family : kDollarFamilies) {
        CheckHexFamily(check, "$"sv, family);
        check.Progress(step++, kTotal);
    }
    for (const THexFamily& family : kZeroXFamilies) {
        CheckHexFamily(check, "0x"sv, family);
        check.Progress(step++, kTotal);
    }

    for (int64_t v : {kInt64Max, kInt64Min, kInt64Min + 1, kInt64Min + 1, kInt64Min, kInt64Max})
        check.CheckCall(text.Clear().AddDecimal(v).View(), v, 0);
    check.Progress(24, kTotal);

    // Past the limits the value is the accumulated number wrapped to 64 bits with the sign
    // applied, and the position that of the digit that broke the range.
    static constexpr TIntegerRow<int64_t> kLimits[] = {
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
    CheckRows(check, kLimits);
    check.Progress(25, kTotal);

    // Every text of three bytes against the reference, zero bytes included, so the shorter
    // texts occur as the routines see them.
    const TValInt64Function candidate = check.Candidate();
    char bytes[4] = {};
    const std::string_view view(bytes, 3);
    int32_t referenceCode;
    int32_t code;
    step = 26;
    for (int b1 = 0; b1 <= 255; ++b1) {
        if (b1 % 16 == 0)
            check.Progress(step++, kTotal);
        bytes[0] = static_cast<char>(b1);
        for (int b2 = 0; b2 <= 255; ++b2) {
            bytes[1] = static_cast<char>(b2);
            for (int b3 = 0; b3 <= 255; ++b3) {
                bytes[2] = static_cast<char>(b3);
                const int64_t expected = ReferenceValInt64(bytes, referenceCode);
                const int64_t value = candidate(bytes, code);
                if (code != referenceCode) [[unlikely]]
                    check.ReportCodeMismatchOfferingDebugCall(view, code);
                if (value != expected) [[unlikely]]
                    check.ReportValueMismatchOfferingDebugCall(view, value);
            }
        }
    }
    return check.Verdict();
}

bool ValInt64Validator2(TCodePointer address, TZentakChallengeCallback& callback)
{
    constexpr int32_t kTotal = 8;
    TValInt64Checker check(address, callback);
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
    return check.Verdict();
}

// The values of validators 3 and 4.
// Every 999999999999th value from the most negative plus one; the last value plus the step is
// at most the largest 64-bit value, so the walk never wraps.
constexpr TSteppedRange kSteppedRange = {kInt64Min + 1, 9223371036854775808LL, 999999999999LL, 64, 18446744};

bool ValInt64Validator3(TCodePointer address, TZentakChallengeCallback& callback)
{
    TValInt64Checker check(address, callback);
    CheckSteppedDecimal(check, kSteppedRange);
    return check.Verdict();
}

bool ValInt64Validator4(TCodePointer address, TZentakChallengeCallback& callback)
{
    TValInt64Checker check(address, callback);
    CheckSteppedHex(check, kSteppedRange);
    return check.Verdict();
}

bool ValInt64Validator5(TCodePointer address, TZentakChallengeCallback& callback)
{
    TValInt64Checker check(address, callback);
    CheckCopiedConstants(check);
    return check.Verdict();
}

bool ValInt64Validator6(TCodePointer address, TZentakChallengeCallback& callback)
{
    constexpr int32_t kTotal = 16000000;
    constexpr int32_t kRunLength = 2000000;
    enum class TForm { Decimal, Hex, HexBothCases };
    struct TRun {
        int64_t First;
        int64_t Step;
        TForm Form;
    };
    // Across both 64-bit limits (wrapping), and on both sides of the limit of a decimal
    // accumulator (922337203685477580) and of 2^59, where sixteen hexadecimal digits begin.
    static constexpr TRun kRuns[] = {
        {kInt64Min + 1000001, -1, TForm::Decimal},      {kInt64Max - 1000000, 1, TForm::Decimal},
        {kInt64Min + 1000001, -1, TForm::Hex},          {kInt64Max - 1000000, 1, TForm::Hex},
        {922337203684477580LL, 1, TForm::Decimal},      {-922337203686477580LL, 1, TForm::Decimal},
        {576460752302423487LL, 1, TForm::HexBothCases}, {-576460752304423487LL, 1, TForm::HexBothCases},
    };

    TValInt64Checker check(address, callback);
    TIntegerText text;
    int32_t count = 0;
    for (const TRun& run : kRuns) {
        int64_t v = run.First;
        for (int32_t i = 0; i < kRunLength; ++i, v = WrappingAdd(v, run.Step)) {
            if (run.Form == TForm::Decimal) {
                check.CheckCall(text.Clear().AddDecimal(v).View(), v, 0);
            } else {
                check.CheckCall(text.Clear().Add("$").AddHex(static_cast<uint64_t>(v)).View(), v, 0);
                if (run.Form == TForm::HexBothCases)
                    check.CheckCall(text.Lower().View(), v, 0);
            }
            if (++count % 2048 == 0)
                check.Progress(count, kTotal);
        }
    }
    return check.Verdict();
}
