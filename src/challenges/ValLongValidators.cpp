#include "challenges/ValLongValidators.h"

#include <array>
#include <cstring>
#include <memory>
#include <string_view>

#include "challenges/ValIntegerTexts.h"
#include "challenges/ValValidationKit.h"

using namespace std::string_view_literals;

namespace {

// A value computed in 64 bits, wrapped to 32 and read as signed.
constexpr int32_t Wrap32(int64_t value)
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}

// The six hexadecimal families, in table order.
constexpr THexFamily kHexFamilies[] = {
    {1, ""sv, false, false},  {8, ""sv, false, false},   {1, " "sv, false, false},
    {1, "z"sv, false, false}, {1, "  "sv, false, false}, {1, "zz"sv, false, false},
};

// Four-character groups for the exhaustive validators: the candidate's text is rewritten in
// place from these, so the loop of four billion calls formats nothing.
using TGroupTable = std::unique_ptr<std::array<char, 4>[]>;

TGroupTable MakeGroupTable(int32_t count, int32_t radix)
{
    TGroupTable table(new std::array<char, 4>[static_cast<std::size_t>(count)]);
    for (int32_t k = 0; k < count; ++k) {
        int32_t rest = k;
        for (int i = 3; i >= 0; --i) {
            table[static_cast<std::size_t>(k)][static_cast<std::size_t>(i)] = "0123456789ABCDEF"[rest % radix];
            rest /= radix;
        }
    }
    return table;
}

// The decimal texts of base + k (or base - k for negative bases), k = 0 to 9999, by rewriting
// the last four characters of dec(base). Stops at the first mismatch with its one message.
bool CheckTenThousand(TValLongChecker& check, const TGroupTable& groups, int32_t base)
{
    TIntegerText text;
    text.AddDecimal(base);
    char* const last4 = text.Data() + text.Length() - 4;
    const char* const chars = text.Data();
    const TValLongFunction candidate = check.Candidate();
    const int32_t step = base < 0 ? -1 : 1;
    int32_t expected = base;
    int32_t code;
    for (int32_t k = 0; k < 10000; ++k, expected += step) {
        std::memcpy(last4, groups[static_cast<std::size_t>(k)].data(), 4);
        const int32_t value = candidate(chars, code);
        if (code != 0) [[unlikely]] {
            check.ReportCodeMismatchOfferingDebugCall(text.View(), code);
            return false;
        }
        if (value != expected) [[unlikely]] {
            check.ReportValueMismatchOfferingDebugCall(text.View(), value);
            return false;
        }
    }
    return true;
}

}  // namespace

bool ValLongValidator1(TCodePointer address, TZentakChallengeCallback& callback)
{
    constexpr int32_t kTotal = 24;
    TValLongChecker check(address, callback);

    CheckRejectedCharacters(check, false, kTotal);

    static constexpr TIntegerRow<int32_t> kPrefixesAndSigns[] = {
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
    CheckRows(check, kPrefixesAndSigns);
    check.Progress(5, kTotal);

    static constexpr TIntegerRow<int32_t> kLongTexts[] = {
        {"000000000012345678"sv, 12345678, 0},   {"$000000000012345678"sv, 0x12345678, 0},
        {"$2000000000000000"sv, 0x20000000, 10}, {"9999999999999999"sv, 999999999, 10},
        {"-9999999999999999"sv, -999999999, 11},
    };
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

    static constexpr TIntegerRow<int32_t> kHexLimits[] = {
        {"$FFFFFFFF"sv, -1, 0},   {"$FFFFFFFFF"sv, -1, 10}, {"-$FFFFFFFF"sv, 1, 0},
        {"-$FFFFFFFFF"sv, 1, 11}, {"$F FFFFFFF"sv, 15, 3},
    };
    CheckRows(check, kHexLimits);
    for (std::string_view prefix : {"$"sv, "0x"sv})
        for (const THexFamily& family : kHexFamilies) {
            CheckHexFamily(check, prefix, family);
            check.Progress(step++, kTotal);
        }

    check.CheckCall("-1x"sv, -1, 3);
    check.Progress(24, kTotal);
    return check.Verdict();
}

bool ValLongValidator2(TCodePointer address, TZentakChallengeCallback& callback)
{
    constexpr int32_t kTotal = 8;
    TValLongChecker check(address, callback);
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
    return check.Verdict();
}

// The values of validators 3 and 4.
// Every 9999th value from the most negative plus one.
constexpr TSteppedRange kSteppedRange = {-2147483647, 2147473648, 9999, 16, 429538};

bool ValLongValidator3(TCodePointer address, TZentakChallengeCallback& callback)
{
    TValLongChecker check(address, callback);
    CheckSteppedDecimal(check, kSteppedRange);
    return check.Verdict();
}

bool ValLongValidator4(TCodePointer address, TZentakChallengeCallback& callback)
{
    TValLongChecker check(address, callback);
    CheckSteppedHex(check, kSteppedRange);
    return check.Verdict();
}

bool ValLongValidator5(TCodePointer address, TZentakChallengeCallback& callback)
{
    TValLongChecker check(address, callback);
    CheckCopiedConstants(check);
    return check.Verdict();
}

bool ValLongValidator9(TCodePointer address, TZentakChallengeCallback& callback)
{
    constexpr int32_t kTotal = 429496;
    TValLongChecker check(address, callback);
    TIntegerText text;

    // The values that the rewritten groups below do not reach: around zero and at both limits.
    auto checkRun = [&](int64_t from, int64_t to, int64_t step) {
        for (int64_t v = from;; v += step) {
            check.CheckCallCombined(text.Clear().AddDecimal(v).View(), static_cast<int32_t>(v));
            if (!check.Verdict())
                return false;
            if (v == to)
                return true;
        }
    };
    // Step 0 is those values; then each step is one block of ten thousand, the positive bases
    // 10000 .. 2147470000 upwards, then the negative ones downwards.
    constexpr int64_t kBlocksPerSign = 214747;
    const TGroupTable groups = MakeGroupTable(10000, 10);
    for (const int64_t step : check.Steps(1 + 2 * kBlocksPerSign)) {
        if (step == 0) {
            if (!checkRun(-10000, 10000, 1) || !checkRun(2147483647, 2147480000, -1) ||
                !checkRun(-2147483648, -2147480000, 1))
                return false;
            continue;
        }
        const int64_t block = step - 1;
        const auto base =
            static_cast<int32_t>(block < kBlocksPerSign ? 10000 * (block + 1) : -10000 * (block - kBlocksPerSign + 1));
        if (!CheckTenThousand(check, groups, base))
            return false;
        check.Progress(static_cast<int32_t>(step), kTotal);
    }
    return true;
}

bool ValLongValidator10(TCodePointer address, TZentakChallengeCallback& callback)
{
    constexpr int32_t kTotal = 65534;
    TValLongChecker check(address, callback);
    const TGroupTable groups = MakeGroupTable(65536, 16);
    const TValLongFunction candidate = check.Candidate();

    char text[] = "$00000000";
    const std::string_view view(text, 9);
    int32_t code;
    for (const int64_t step : check.Steps(65536)) {
        const auto high = static_cast<uint32_t>(step);
        std::memcpy(text + 1, groups[high].data(), 4);
        for (uint32_t low = 0; low <= 65535; ++low) {
            std::memcpy(text + 5, groups[low].data(), 4);
            const int32_t value = candidate(text, code);
            if (code != 0) [[unlikely]] {
                check.ReportCodeMismatchOfferingDebugCall(view, code);
                return false;
            }
            if (value != static_cast<int32_t>(high << 16 | low)) [[unlikely]] {
                check.ReportValueMismatchOfferingDebugCall(view, value);
                return false;
            }
        }
        check.Progress(static_cast<int32_t>(high + 1), kTotal);
    }
    return true;
}
