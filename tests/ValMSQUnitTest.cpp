/*
 * Holds ValInt64_MSQ_GEN_1_a to a fixed table of texts and then to ReferenceValInt64 on short and
 * random texts. Where the two disagree, DepartureOf sorts the text into a class from its
 * characters alone, by replaying the decimal accumulation, and the comparison accepts the
 * difference only if it suits that class. A count for each class shows at the end that the texts
 * really reached it. The table serves a second time for the guarded run.
 */
#include <gtest/gtest.h>

#include "candidates/ValMSQUnit.h"
#include "candidates/ValRTLUnit.h"
#include "support/CandidateTestSupport.h"

#include <climits>
#include <cstdint>
#include <random>
#include <string>

namespace {

// Each row gives the text, the value and the position: 0 if the whole text converts, otherwise the
// failing character counted from 1, with the partial value. "-9223372036854775809" shows the
// missing negation: the magnitude 2^63 + 1 is read as signed and gives -9223372036854775807.
const TConversion<int64_t> kCases[] = {
    {"x1", 0, 1},
    {"X", 0, 1},
    {"$", 0, 2},
    {"0x", 0, 3},
    {"9223372036854775808", INT64_MIN, 19},
    {"92233720368547758080", 0, 0},
    {"-9223372036854775809", -9223372036854775807, 20},
    {"-1x", -1, 3},
    // Further texts of the same rules.
    {nullptr, 0, 1},
    {"", 0, 1},
    {"  ", 0, 3},
    {"-", 0, 2},
    {"0", 0, 0},
    {"-0", 0, 0},
    {"0x1F", 31, 0},
    {"-0X1f", -31, 0},
    {"$FFFFFFFFFFFFFFFF", -1, 0},
    {"$FFFFFFFFFFFFFFFFF", -1, 18},
    {"$1000000000000000", 0x1000000000000000, 0},
    {"$10000000000000000", 0x1000000000000000, 18},
    {"-$8000000000000000", INT64_MIN, 0},
    {"  +x5", 0, 4},
    {"9223372036854775807", INT64_MAX, 0},
    {"-9223372036854775808", INT64_MIN, 0},
    {"9223372036854775810", 922337203685477581, 19},
    {"92233720368547758091", 11, 0},  // (2^63 + 1) * 10 + 1 wraps to 11
    {"9223372036854775808x", INT64_MIN, 19},
    {"-92233720368547758080", 0, 0},
    {"12 ", 12, 3},
    {"007", 7, 0},
    {"\xB1", 0, 1},
};

TEST(ValMSQUnitTest, Table)
{
    ExpectConversions(kCases, ValInt64_MSQ_GEN_1_a);
}

// Which of the routine's three departures from the reference a text belongs to.
enum class TDeparture { None, LetterPrefix, AccumulatesPastTopBit, UnsignedMagnitude };

// Blanks and one sign are skipped first, so " -x5" is a LetterPrefix like "x5". '$' and "0x" lead
// to hexadecimal, where no difference is allowed.
TDeparture DepartureOf(const std::string& text)
{
    const TNumberStart start = SkipBlanksAndSign(text);
    const bool negative = start.Negative;
    size_t i = start.Index;
    if (i < text.size() && (text[i] == 'x' || text[i] == 'X'))
        return TDeparture::LetterPrefix;
    if (i < text.size() && text[i] == '$')
        return TDeparture::None;
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X'))
        return TDeparture::None;
    const uint64_t topBit = uint64_t{1} << 63;
    uint64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Reached only with another digit at hand: "92233720368547758080" holds 2^63 when its
        // twentieth digit comes. This test must precede the next one, which 2^63 would also meet.
        if (value == topBit || value == topBit + 1)
            return TDeparture::AccumulatesPastTopBit;
        if (value > 922337203685477580u)
            return TDeparture::None;
        value = value * 10 + static_cast<unsigned>(text[i] - '0');
    }
    // The largest value possible here is 922337203685477580 * 10 + 9, which is 2^63 + 1, so this
    // class holds just that magnitude after a '-'.
    return negative && value > topBit ? TDeparture::UnsignedMagnitude : TDeparture::None;
}

std::string RandomText(std::mt19937& random)
{
    static const char* const kPieces[] = {
        " ",
        "-",
        "+",
        "$",
        "x",
        "X",
        "0x",
        "0X",
        "0",
        "\x80",
        "\xFF",
        "g",
        "F",
        "a",
        "9223372036854775807",
        "9223372036854775808",
        "9223372036854775809",
        "922337203685477580",
        "18446744073709551615",
        "FFFFFFFFFFFFFFFF",
        "0FFFFFFFFFFFFFFF",
        "8000000000000000",
    };
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    std::string text;
    for (int pieces = pick(1, 4); pieces > 0; --pieces) {
        if (pick(0, 1) == 0) {
            // The inner pick decides anew for each character whether to draw from the ten decimal
            // digits or from all 22 characters.
            for (int count = pick(1, 21); count > 0; --count)
                text += "0123456789ABCDEFabcdef"[pick(0, pick(0, 1) ? 9 : 21)];
        } else {
            text += kPieces[pick(0, static_cast<int>(std::size(kPieces)) - 1)];
        }
    }
    return text;
}

TEST(ValMSQUnitTest, AgreesWithTheReferenceExceptInItsThreeDepartures)
{
    int seen[4] = {};
    int failures = 0;
    auto compare = [&](const std::string& text) {
        // No position is negative, so a Code left unset shows up as -99.
        int32_t referenceCode = -99, code = -99;
        const int64_t reference = ReferenceValInt64(text.c_str(), referenceCode);
        const int64_t result = ValInt64_MSQ_GEN_1_a(text.c_str(), code);
        const TDeparture departure = DepartureOf(text);
        bool agrees = reference == result && referenceCode == code;
        if (!agrees) {
            ++seen[static_cast<int>(departure)];
            if (departure == TDeparture::LetterPrefix) {
                // Stops at the letter with nothing taken.
                agrees = result == 0 && code == static_cast<int32_t>(text.find_first_of("xX")) + 1;
            } else if (departure == TDeparture::UnsignedMagnitude) {
                // Negated as unsigned, since INT64_MIN has no positive counterpart in int64_t.
                agrees = code == referenceCode && static_cast<uint64_t>(result) == 0 - static_cast<uint64_t>(reference);
            } else {
                // Past the top bit any outcome is accepted; a difference on a text classed None is
                // a failure.
                agrees = departure == TDeparture::AccumulatesPastTopBit;
            }
        }
        if (!agrees && ++failures <= 20)
            ADD_FAILURE() << ShowText(text) << ": reference " << reference << ", " << referenceCode << "; MSQ "
                          << result << ", " << code;
    };
    ForEachShortText(compare);
    std::mt19937 random(4711);
    for (int i = 0; i < 300000; ++i)
        compare(RandomText(random));
    // Each departure is actually met.
    EXPECT_GT(seen[static_cast<int>(TDeparture::LetterPrefix)], 0);
    EXPECT_GT(seen[static_cast<int>(TDeparture::AccumulatesPastTopBit)], 0);
    EXPECT_GT(seen[static_cast<int>(TDeparture::UnsignedMagnitude)], 0);
}

TEST(ValMSQUnitTest, ReadsNothingOutsideTheText)
{
    ExpectConversionsGuarded(kCases, ValInt64_MSQ_GEN_1_a);
}

}  // namespace
