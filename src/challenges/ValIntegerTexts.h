// Text building and the table families shared by the ValLong and ValInt64 validators. Texts
// are built in a fixed buffer on the stack, so the families of tens of thousands of texts
// allocate nothing while they run.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

// A zero-terminated text of at most 63 characters, rebuilt in place.
class TIntegerText {
public:
    TIntegerText() { FData[0] = '\0'; }

    TIntegerText& Clear()
    {
        FLength = 0;
        FData[0] = '\0';
        return *this;
    }
    TIntegerText& Add(std::string_view part)
    {
        std::memcpy(FData + FLength, part.data(), part.size());
        FLength += part.size();
        FData[FLength] = '\0';
        return *this;
    }
    TIntegerText& AddDecimal(int64_t value)
    {
        FLength = static_cast<std::size_t>(std::to_chars(FData + FLength, FData + kCapacity, value).ptr - FData);
        FData[FLength] = '\0';
        return *this;
    }
    // Upper-case digits of the bit pattern, without leading zeros but at least minDigits.
    TIntegerText& AddHex(uint64_t pattern, int minDigits = 1)
    {
        char digits[16];
        int count = 0;
        do {
            digits[count++] = "0123456789ABCDEF"[pattern & 15];
            pattern >>= 4;
        } while (pattern != 0);
        while (count < minDigits)
            digits[count++] = '0';
        while (count > 0)
            FData[FLength++] = digits[--count];
        FData[FLength] = '\0';
        return *this;
    }
    // 'A' to 'Z' become 'a' to 'z'.
    TIntegerText& Lower()
    {
        for (std::size_t i = 0; i < FLength; ++i)
            if (FData[i] >= 'A' && FData[i] <= 'Z')
                FData[i] = static_cast<char>(FData[i] + ('a' - 'A'));
        return *this;
    }

    std::string_view View() const { return {FData, FLength}; }
    std::size_t Length() const { return FLength; }
    char* Data() { return FData; }

private:
    static constexpr std::size_t kCapacity = 63;
    char FData[kCapacity + 1];
    std::size_t FLength = 0;
};

// The characters that may begin an integer: blank, '$', signs, digits, 'X' and 'x'.
constexpr bool MayBeginInteger(unsigned char c)
{
    return c == ' ' || c == '$' || c == '+' || c == '-' || (c >= '0' && c <= '9') || c == 'X' || c == 'x';
}

// A fixed row: text (embedded zero bytes allowed), expected value and position.
template <class TValue>
struct TIntegerRow {
    std::string_view Text;
    TValue Value;
    int32_t Position;
};

template <class TChecker, class TValue, std::size_t N>
void CheckRows(TChecker& check, const TIntegerRow<TValue> (&rows)[N])
{
    for (const TIntegerRow<TValue>& row : rows)
        check.CheckCall(row.Text, static_cast<typename TChecker::TValue>(row.Value), row.Position);
}

// The opening families of both text tables: null, each character that cannot begin a number,
// blank runs, and a blank followed by such a character; one progress step after each.
template <class TChecker>
void CheckRejectedCharacters(TChecker& check, bool blankRunsFirst, int32_t total)
{
    TIntegerText text;
    auto oneCharacter = [&] {
        for (int c = 0; c <= 255; ++c)
            if (!MayBeginInteger(static_cast<unsigned char>(c))) {
                // c = 0 makes a one-character text whose only character is a zero byte.
                const char single[2] = {static_cast<char>(c), '\0'};
                check.CheckCall(std::string_view(single, 1), 0, 1);
            }
    };
    auto blankRuns = [&] {
        text.Clear();
        for (int32_t blanks = 1; blanks <= 19; ++blanks)
            check.CheckCall(text.Add(" ").View(), 0, blanks + 1);
    };

    check.CheckCall(std::string_view(), 0, 1);
    check.Progress(1, total);
    if (blankRunsFirst)
        blankRuns();
    else
        oneCharacter();
    check.Progress(2, total);
    if (blankRunsFirst)
        oneCharacter();
    else
        blankRuns();
    check.Progress(3, total);
    for (int c = 0; c <= 255; ++c)
        if (!MayBeginInteger(static_cast<unsigned char>(c))) {
            const char pair[3] = {' ', static_cast<char>(c), '\0'};
            check.CheckCall(std::string_view(pair, 2), 0, 2);
        }
    check.Progress(4, total);
}

// dec(n) + suffix for n = 0 to 999; the first suffix character is where conversion stops.
template <class TChecker>
void CheckDecimalSuffixes(TChecker& check, std::string_view suffix)
{
    TIntegerText text;
    for (int32_t n = 0; n <= 999; ++n) {
        text.Clear().AddDecimal(n);
        const int32_t position = static_cast<int32_t>(text.Length()) + 1;
        check.CheckCall(text.Add(suffix).View(), n, position);
    }
}

// One family of prefix + hex(h) + suffix for h = 0 to 65535.
struct THexFamily {
    int MinDigits;  // 1 for hex(h), 8 for hex8(h)
    std::string_view Suffix;  // empty: the text converts whole
    bool AlsoLower;  // check lower(text) right after the text
    bool PositionOnly;  // compare the position alone
};

template <class TChecker>
void CheckHexFamily(TChecker& check, std::string_view prefix, const THexFamily& family)
{
    TIntegerText text;
    for (int32_t h = 0; h <= 65535; ++h) {
        text.Clear().Add(prefix).AddHex(static_cast<uint64_t>(h), family.MinDigits);
        const int32_t position = family.Suffix.empty() ? 0 : static_cast<int32_t>(text.Length()) + 1;
        text.Add(family.Suffix);
        for (int pass = 0; pass < (family.AlsoLower ? 2 : 1); ++pass) {
            if (pass == 1)
                text.Lower();
            if (family.PositionOnly)
                check.CheckPosition(text.View(), position);
            else
                check.CheckCall(text.View(), h, position);
        }
    }
}

// The stepped families: values from First while below Limit, Step apart, one progress step
// after every Every values against Total.
struct TSteppedRange {
    int64_t First;
    int64_t Limit;
    int64_t Step;
    int32_t Every;
    int32_t Total;
};

template <class TChecker, class TCheckValue>
void ForSteppedRange(TChecker& check, const TSteppedRange& range, TCheckValue checkValue)
{
    using TValue = typename TChecker::TValue;
    // One step per value, so that a chunk of the validator covers a share of the values.
    // The span of a 64-bit range exceeds 64 signed bits, never 64 unsigned ones; the values
    // themselves never do.
    const uint64_t span =
        range.Limit > range.First ? static_cast<uint64_t>(range.Limit) - static_cast<uint64_t>(range.First) : 0;
    const uint64_t step = static_cast<uint64_t>(range.Step);
    const auto count = static_cast<int64_t>(span / step + (span % step != 0 ? 1 : 0));
    for (const int64_t k : check.Steps(count)) {
        const uint64_t offset = static_cast<uint64_t>(k) * static_cast<uint64_t>(range.Step);
        checkValue(static_cast<TValue>(static_cast<int64_t>(static_cast<uint64_t>(range.First) + offset)));
        const int64_t done = k + 1;
        if (done % range.Every == 0)
            check.Progress(static_cast<int32_t>(done), range.Total);
    }
}

// dec(v) for every stepped value, in the combined check.
template <class TChecker>
void CheckSteppedDecimal(TChecker& check, const TSteppedRange& range)
{
    TIntegerText text;
    ForSteppedRange(check, range, [&](auto v) { check.CheckCallCombined(text.Clear().AddDecimal(v).View(), v); });
}

// "$" + hex of the value's pattern, then the same text in lower case, for every stepped value.
template <class TChecker>
void CheckSteppedHex(TChecker& check, const TSteppedRange& range)
{
    using TPattern = std::make_unsigned_t<typename TChecker::TValue>;
    TIntegerText text;
    ForSteppedRange(check, range, [&](auto v) {
        check.CheckCall(text.Clear().Add("$").AddHex(static_cast<TPattern>(v)).View(), v, 0);
        check.CheckCall(text.Lower().View(), v, 0);
    });
}

// The texts copied from zero-terminated constants: only their positions are compared.
template <class TChecker>
void CheckCopiedConstants(TChecker& check)
{
    check.CheckCopiedText("", 1);
    check.CheckCopiedText(" ", 2);
    check.CheckCopiedText("0", 0);
}
