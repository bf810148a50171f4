/*
 * Runs ShrinkValText on texts with a known failure and checks that it ends on the expected
 * smallest text. A failure is a predicate that says whether a text still fails, and small helpers
 * read digits, exponents and magnitudes for these predicates. The shrinker is called with a
 * predicate that counts its calls, so that the number it reports can be held against the real one.
 * Further tests cover long digit runs, the stop at a call bound and the order that decides which
 * text is smaller.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "challenges/ValExtendedValidation.h"
#include "challenges/ValTextShrinker.h"
#include "platform/WideInteger.h"

namespace {

bool IsDigit(char c)
{
    // A plain range test also works for negative char values, such as bytes from 0x80 up where
    // char is signed, which std::isdigit must not be given.
    return c >= '0' && c <= '9';
}

int64_t CountDigits(const std::string& text)
{
    return std::count_if(text.begin(), text.end(), IsDigit);
}

// The exponent after the last 'e' or 'E': an optional sign and at least one digit; false
// without one. Magnitudes beyond 18 digits are clamped, which keeps their side of any edge.
bool ReadExponent(const std::string& text, int64_t& exponent, std::size_t& letter)
{
    // The position is written even when the function then returns false; the exponent is written
    // only on success.
    letter = text.find_last_of("eE");
    if (letter == std::string::npos)
        return false;
    std::size_t i = letter + 1;
    const bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    // Ends such as "1e" or "1e+" have no digit and do not count as an exponent.
    if (i == text.size())
        return false;
    int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        if (!IsDigit(text[i]))
            return false;
        magnitude = std::min<int64_t>(magnitude * 10 + (text[i] - '0'), 1000000000000000000);
    }
    exponent = negative ? -magnitude : magnitude;
    return true;
}

// A non-zero digit before the exponent, which must pass the bound.
bool ExponentBeyond(const std::string& text, bool above, int64_t bound)
{
    int64_t exponent;
    std::size_t letter;
    if (!ReadExponent(text, exponent, letter))
        return false;
    const std::string significand = text.substr(0, letter);
    // A zero stays zero under any exponent, so "0e5000" is refused. This is why the expected texts
    // keep a 1, as in "1e4933".
    if (significand.find_first_of("123456789") == std::string::npos)
        return false;
    return above ? exponent > bound : exponent < bound;
}

// Blanks, the given sign (optional if it is '+'; another sign gives 0) and digits, read as a magnitude;
// 0 for any other text, beyond 30 digits the largest magnitude.
TUInt128 ReadUnsigned(const std::string& text, char sign)
{
    std::size_t i = text.find_first_not_of(' ');
    if (i == std::string::npos)
        return 0;
    if (text[i] == '+' || text[i] == '-') {
        if (text[i] != sign)
            return 0;
        ++i;
    } else if (sign == '-') {
        // A text without a sign reads as 0 when '-' is asked for, so the shrinker cannot drop the
        // minus and still fail.
        return 0;
    }
    // 30 digits stay below 10^30, far under 2^128, so the loop below cannot wrap.
    if (i == text.size() || text.size() - i > 30)
        return i == text.size() ? 0 : ~TUInt128(0);
    TUInt128 value = 0;
    for (; i < text.size(); ++i) {
        if (!IsDigit(text[i]))
            return 0;
        value = value * 10 + static_cast<unsigned>(text[i] - '0');
    }
    return value;
}

struct TShrinkCase {
    const char* Name;
    std::string Text;
    // True while a text still shows the failure. It must hold for Text itself and give the same
    // answer each time, as the runs are compared call by call.
    TStillFails StillFails;
    std::string Smallest;
};

TEST(ValTextShrinkerTest, FindsTheKnownSmallestText)
{
    // The digits come from a fixed recurrence in unsigned 64-bit arithmetic, which wraps the same
    // way everywhere, so the text is the same in each run.
    const std::string longDigits = [] {
        std::string text;
        uint64_t x = 12345;
        for (int i = 0; i < 3000; ++i) {
            x = x * 6364136223846793005ull + 1442695040888963407ull;
            text += static_cast<char>('0' + (x >> 33) % 10);
        }
        return text;
    }();
    // Each expected text is the least under ShrinkOrderLess. In the first case 11 digits are the
    // fewest above 10, the leading 2 is required and the others can fall to 0, which gives
    // "20000000000".
    const std::vector<TShrinkCase> cases = {
        {"more than 10 digits, starting with 2", "293847561029384756102938475610",
         [](const std::string& t) { return CountDigits(t) > 10 && t[0] == '2'; }, "20000000000"},
        {"'x' after a digit", "  -$12x34 zz",
         [](const std::string& t) {
             // Written as i + 1 < size, since size() - 1 would wrap to a huge value for an empty
             // text.
             for (std::size_t i = 0; i + 1 < t.size(); ++i)
                 if (IsDigit(t[i]) && t[i + 1] == 'x')
                     return true;
             return false;
         },
         "0x"},
        {"an exponent above 4932", "  -98.765e+05000",
         [](const std::string& t) { return ExponentBeyond(t, true, 4932); }, "1e4933"},
        {"an exponent below -4951 from beyond 32 bits", "7.25E-99999999999",
         [](const std::string& t) { return ExponentBeyond(t, false, -4951); }, "1E-4952"},
        {"a digit run of at least 5 after a point", "0.000123456789e-17",
         [](const std::string& t) {
             const std::size_t point = t.find('.');
             // The point and five digits take six characters, so this size check must come before
             // the iterators are formed. With the point at 0, ".00000" just meets it.
             return point != std::string::npos && t.size() >= point + 6 &&
                 std::all_of(t.begin() + static_cast<std::ptrdiff_t>(point) + 1,
                             t.begin() + static_cast<std::ptrdiff_t>(point) + 6, IsDigit);
         },
         ".00000"},
        {"three nines among thousands of digits", longDigits,
         [](const std::string& t) { return std::count(t.begin(), t.end(), '9') >= 3; }, "999"},
        {"a blank between digits", "$1234 5678",
         [](const std::string& t) {
             const std::size_t blank = t.find(' ');
             // The bounds are checked first, as a blank at either end has no neighbour to read
             // there.
             return blank != std::string::npos && blank > 0 && blank + 1 < t.size() && IsDigit(t[blank - 1]) &&
                 IsDigit(t[blank + 1]);
         },
         "0 0"},
        {"a decimal beyond 32 bits", "  +000098765432109",
         [](const std::string& t) { return ReadUnsigned(t, '+') > 2147483647; }, "2147483648"},
        {"a negative decimal beyond 64 bits", "-99999999999999999999",
         [](const std::string& t) { return ReadUnsigned(t, '-') > TUInt128(1) << 63; }, "-9223372036854775809"},
        {"anything fails", "-123.5e7", [](const std::string&) { return true; }, ""},
        {"only the text itself fails", "-2147483649", [](const std::string& t) { return t == "-2147483649"; },
         "-2147483649"},
    };
    for (const TShrinkCase& c : cases) {
        SCOPED_TRACE(c.Name);
        int64_t calls = 0;
        // Counts outside the shrinker, so that Calls is compared with what really happened.
        const TStillFails counted = [&](const std::string& t) {
            ++calls;
            return c.StillFails(t);
        };
        const TShrinkResult result = ShrinkValText(c.Text, counted);
        EXPECT_EQ(result.Text, c.Smallest);
        EXPECT_EQ(result.Calls, calls);
        EXPECT_FALSE(result.BoundReached);
        EXPECT_LE(result.Calls, kDefaultShrinkCalls);
        // Asks the uncounted predicate, as the shrunk text must itself still fail, not just match
        // the expected string.
        EXPECT_TRUE(c.StillFails(result.Text));
        // The same text again: the same answer through the same calls.
        const TShrinkResult again = ShrinkValText(c.Text, c.StillFails);
        EXPECT_EQ(again.Text, result.Text);
        EXPECT_EQ(again.Calls, result.Calls);
    }
}

// A routine overflowed on a value below one once its fraction held about 4930 digits with a bad
// character after them; dropping pieces of such a text spent the extended validation's bound
// long before it was small.
TEST(ValTextShrinkerTest, LongDigitRunsComeDownWithinTheFindingsBound)
{
    std::string digits;
    // As 7 and 9 share no factor, the digits run through 1, 8, 6, 4, 2, 9, 7, 5, 3 and repeat.
    // There is no zero among them, so the zeros in the expected text, apart from the one before
    // the point, must be put there by the shrinker.
    for (int i = 0; i < 5000; ++i)
        digits += static_cast<char>('1' + (i * 7) % 9);
    // The digit count is tested first, so back() is never called on an empty text.
    const TStillFails stillFails = [](const std::string& t) { return CountDigits(t) >= 4000 && t.back() == 'h'; };
    const TShrinkResult result = ShrinkValText("0." + digits + "h", stillFails, kFindingShrinkCalls);
    // The point is not needed for the failure and goes too: 5003 characters come down to 4001.
    EXPECT_EQ(result.Text, std::string(4000, '0') + "h");
    EXPECT_FALSE(result.BoundReached);
}

TEST(ValTextShrinkerTest, StaysWithinTheCallBound)
{
    // Only the original fails: every step is tried and refused, so the bound is what stops it.
    std::string text;
    for (int i = 0; i < 400; ++i)
        text += "12345.";
    const TStillFails onlyItself = [&](const std::string& t) { return t == text; };
    // Keeping 400 of 500 nines refuses most steps too.
    std::string nines;
    for (int i = 0; i < 500; ++i)
        nines += "9x";
    const TStillFails manyNines = [](const std::string& t) { return std::count(t.begin(), t.end(), '9') >= 400; };
    // With a bound of 0 the predicate may not be called even once, not even to confirm that the
    // start fails.
    for (const int64_t bound : {int64_t(0), int64_t(1), int64_t(25), int64_t(500)}) {
        SCOPED_TRACE(bound);
        // The pairs hold references, so the long texts and the predicates are not copied; they
        // outlive the loop.
        for (const auto& [start, stillFails] :
             {std::pair<const std::string&, const TStillFails&>{text, onlyItself}, {nines, manyNines}}) {
            int64_t calls = 0;
            const TShrinkResult result = ShrinkValText(
                start,
                [&](const std::string& t) {
                    ++calls;
                    return stillFails(t);
                },
                bound);
            EXPECT_EQ(calls, result.Calls);
            // Equality, not just at most: both starts have more steps to try than the largest
            // bound allows.
            EXPECT_EQ(result.Calls, bound);
            EXPECT_TRUE(result.BoundReached);
            // Stopping early must still leave a failing text, never a candidate that was refused
            // or not yet tried.
            EXPECT_TRUE(stillFails(result.Text));
            // The result may equal the start, as it must for onlyItself, but may not be larger.
            EXPECT_FALSE(ShrinkOrderLess(start, result.Text));
        }
    }
}

TEST(ValTextShrinkerTest, OrderIsShorterFirstThenBytewise)
{
    struct TCase {
        std::string Smaller;
        std::string Larger;
    };
    // "zz" comes before "000" because length decides first, although 'z' is the larger byte. The
    // byte 0x80 must follow 'a', which a comparison of signed char would reverse.
    const TCase cases[] = {
        {"9", "10"}, {"zz", "000"}, {"10", "11"}, {"1e4933", "1e5000"}, {"a", "\x80"},  // bytes compare unsigned
        {"", " "},
    };
    for (const TCase& c : cases) {
        EXPECT_TRUE(ShrinkOrderLess(c.Smaller, c.Larger)) << c.Smaller << " < " << c.Larger;
        EXPECT_FALSE(ShrinkOrderLess(c.Larger, c.Smaller)) << c.Larger << " < " << c.Smaller;
        // The order is strict: a text is not less than itself.
        EXPECT_FALSE(ShrinkOrderLess(c.Smaller, c.Smaller));
    }
}

}  // namespace
