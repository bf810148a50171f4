/*
 * Holds ValLong_TUM_GEN_1_a to its own table and then to ReferenceValLong over many generated
 * texts. The two routines differ by design in a few places, so a mismatch on a short text is first
 * classified by the shape of the text and then has to show exactly the difference that class
 * allows. The random texts avoid those places and must agree outright.
 */
#include <gtest/gtest.h>

#include "candidates/ValRTLUnit.h"
#include "candidates/ValTUMUnit.h"
#include "support/CandidateTestSupport.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

namespace {

// A decimal that does not fit stops before the offending digit: "2147483648" gives 214748364 with
// code 10, where the reference gives INT32_MIN and 11. After '-' the ten digits of 2147483648 are
// taken and a further digit wraps in 32 bits: 21474836480 is 5 * 2^32, so "-21474836485" ends as
// -5 with code 0. The byte B1 in the last row is '1' with the top bit set and must not pass for a
// digit.
const TConversion<int32_t> kCases[] = {
    {nullptr, 0, 1},
    {"$", 0, 2},
    {"x", 0, 2},
    {"-$", 0, 3},
    {"0x", 0, 3},
    {"2147483648", 214748364, 10},
    {"-2147483648", INT32_MIN, 0},
    {"-2147483649", 214748364, 11},
    {"21474836480", 214748364, 10},
    {"-21474836485", -5, 0},
    {"-1x", -1, 3},
    {"$FFFFFFFFF", 268435455, 10},
    {"-$FFFFFFFFF", 268435455, 11},
    {"$80000001", -2147483647, 0},
    // The departures the routine is known for, and further texts of the same rules.
    {"$80000000F", 0x08000000, 10},
    {"$8000000z", -2013265920, 0},
    {"$095A5748A", 0x095A5748, 10},
    {"-21474836480", 0, 0},
    {"  +", 0, 2},
    {"+", 0, 2},
    {"-", 0, 2},
    {"", 0, 1},
    {"   ", 0, 4},
    {"$FFFFFFFF", -1, 0},
    {"-$80000000", INT32_MIN, 0},
    {"$7FFFFFFF", 2147483647, 0},
    {"$12345678", 0x12345678, 0},
    {"$123456789", 0x12345678, 10},
    {"0x1F", 31, 0},
    {"-0x1F", -31, 0},
    {"+X1f", 31, 0},
    {"X1", 1, 0},
    {"-$1g", 1, 4},
    {"12 ", 12, 3},
    {"-12 ", -12, 4},
    {"0", 0, 0},
    {"-0", 0, 0},
    {"007", 7, 0},
    {"00x", 0, 3},
    {"2147483647", 2147483647, 0},
    {"-2147483647", -2147483647, 0},
    {" -2147483648", INT32_MIN, 0},
    {"\t1", 0, 1},
    {"+-1", 0, 2},
    {"1\xB1", 1, 2},
};

TEST(ValTUMUnitTest, Table)
{
    ExpectConversions(kCases, ValLong_TUM_GEN_1_a);
}

// Where a short text may part from the reference: an empty hexadecimal prefix, a sign as the last
// character, and a decimal failure after '-', which keeps its sign here.
enum class TShortDeparture { None, EmptyPrefix, LoneSign, SignedFailure };

// The order of the tests matters. A lone sign leaves an empty rest, which would otherwise fall
// under None, and a bare prefix must be caught before the wider test for texts that merely begin
// with one.
TShortDeparture ShortDepartureOf(const std::string& text)
{
    const auto [start, hasSign, negative] = SkipBlanksAndSign(text);
    if (hasSign && start == text.size())
        return TShortDeparture::LoneSign;
    const std::string rest = text.substr(start);
    for (const char* prefix : {"$", "x", "X", "0x", "0X"})
        if (rest == prefix)
            return TShortDeparture::EmptyPrefix;
    // rfind with position 0 tests only the start of the string. Hexadecimal texts with something
    // after the prefix end here, even after '-', so they are allowed no difference.
    if (rest.empty() || rest[0] == '$' || rest[0] == 'x' || rest[0] == 'X' || rest.rfind("0x", 0) == 0 ||
        rest.rfind("0X", 0) == 0)
        return TShortDeparture::None;
    return negative ? TShortDeparture::SignedFailure : TShortDeparture::None;
}

TEST(ValTUMUnitTest, ShortTextsAgreeWithTheReferenceExceptWhereTheyPart)
{
    int failures = 0;
    auto compare = [&](const std::string& text) {
        int32_t referenceCode = -99, code = -99;
        const int32_t reference = ReferenceValLong(text.c_str(), referenceCode);
        const int32_t result = ValLong_TUM_GEN_1_a(text.c_str(), code);
        bool agrees = reference == result && referenceCode == code;
        // The class is asked for only after a mismatch, so a text of a departing class may also
        // simply agree.
        if (!agrees) {
            switch (ShortDepartureOf(text)) {
            case TShortDeparture::EmptyPrefix:  // the terminator's position, the reference one more
                agrees = result == 0 && reference == 0 && code == referenceCode - 1;
                break;
            case TShortDeparture::LoneSign:
                // The code is 2 even when blanks come first: "  +" gives 2 although its terminator
                // is at 4.
                agrees = result == 0 && code == 2;
                break;
            case TShortDeparture::SignedFailure:
                // For "-12 " the routine gives -12 and the reference 12, both with code 4.
                agrees = code == referenceCode && referenceCode != 0 && result == -reference;
                break;
            case TShortDeparture::None:
                break;
            }
        }
        // The count rises only on a mismatch, and the output stops after 20 of them; the test has
        // failed by then anyway.
        if (!agrees && ++failures <= 20)
            ADD_FAILURE() << ShowText(text) << ": reference " << reference << ", " << referenceCode << "; TUM "
                          << result << ", " << code;
    };
    ForEachShortText(compare);
}

// Every value of the 32-bit range written in the usual ways converts as the reference does,
// except hexadecimal texts that need the top bit, where the routine has its own rule.
TEST(ValTUMUnitTest, InRangeTextsAgreeWithTheReference)
{
    std::mt19937 random(99);
    std::uniform_int_distribution<int64_t> values(INT32_MIN, INT32_MAX);
    int failures = 0;
    for (int i = 0; i < 200000; ++i) {
        // The first 20 rounds walk down from INT32_MAX, a limit random values would hardly hit.
        const int64_t value = i < 20 ? INT32_MAX - i : values(random);
        char text[40];
        const char* const kBlanks[] = {"", " ", "   "};
        const char* blanks = kBlanks[i % 3];
        if (i % 2 == 0) {
            std::snprintf(text, sizeof text, "%s%s%lld", blanks, value >= 0 && i % 4 == 0 ? "+" : "",
                          static_cast<long long>(value));
        } else {
            const char* const kPrefixes[] = {"$", "0x", "0X", "x", "X"};
            // Clearing the top bit turns -5, FFFFFFFB, into 7FFFFFFB, so the texts stay out of the
            // range where the two routines have different rules.
            const uint32_t magnitude = static_cast<uint32_t>(value) & 0x7FFFFFFF;  // first digit below 8
            // The sign and the blanks both follow i % 3, so a negative hexadecimal text has
            // exactly one blank in front.
            std::snprintf(text, sizeof text, "%s%s%s%X", blanks, i % 3 == 1 ? "-" : "", kPrefixes[i % 5], magnitude);
        }
        int32_t referenceCode = -99, code = -99;
        const int32_t reference = ReferenceValLong(text, referenceCode);
        const int32_t result = ValLong_TUM_GEN_1_a(text, code);
        if ((reference != result || referenceCode != code) && ++failures <= 20)
            ADD_FAILURE() << ShowText(text) << ": reference " << reference << ", " << referenceCode << "; TUM "
                          << result << ", " << code;
    }
}

TEST(ValTUMUnitTest, ReadsNothingOutsideTheText)
{
    ExpectConversionsGuarded(kCases, ValLong_TUM_GEN_1_a);
}

}  // namespace
