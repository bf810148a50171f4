/*
 * Runs four validators of text-to-number conversions against a conforming candidate and against
 * wrappers of it, then checks verdicts, messages, progress steps and the texts handed over. A
 * validator gets only a code address, so the wrappers take their setup from globals: FaultyValExt
 * reads Fault, and RecordingValExt appends to Seen. A test sets Fault first and then usually calls
 * RunValidatorOn, which gathers what the callback reports into a TRun. The fixture resets this
 * shared state around each test, since leftovers would change the next result.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "ValExtTestCandidates.h"
#include "challenges/ValExtValidators.h"
#include "challenges/ValValidationKit.h"
#include "framework/ZentakChallengeUnit.h"
#include "platform/FormatSettings.h"

namespace {

// One deviation from the conforming candidate, on one text only.
enum class TFaultKind {
    None,
    Nan,
    UlpUp,
    UlpDown,
    ValuePlusOne,
    CodePlusOne,
    CodeZero,
    // Gives the unadjusted reference result, for both value and Code.
    Reference,
    // The two relative errors lie on either side of validator 3's tolerance: for "1.002001", 1e-15
    // must pass and 1e-13 must be reported.
    Relative13,
    Relative15,
    // Absolute results for a text whose value is zero, where a relative error would change
    // nothing. Validator 4 must accept 1e-17 and report 1e-15.
    Return1em17,
    Return1em15
};

struct TFault {
    TFaultKind Kind = TFaultKind::None;
    std::string Text;  // matched by content; "" also matches the null pointer
} Fault;

// The conforming conversion runs first, so Code is already set and most faults alter just the
// value or just Code. A message can then be traced to one cause.
long double FaultyValExt(const char* S, int32_t& Code)
{
    const long double value = ConformingValExt(S, Code);
    // strcmp must not receive null, hence the "" in its place. The whole text has to match: a
    // fault on "-1x" leaves "-1" alone.
    if (Fault.Kind == TFaultKind::None || std::strcmp(S ? S : "", Fault.Text.c_str()) != 0)
        return value;
    switch (Fault.Kind) {
    case TFaultKind::Nan:
        return std::numeric_limits<long double>::quiet_NaN();
    case TFaultKind::UlpUp:
        // Moves to the adjacent extended value towards plus infinity, so a negative value comes
        // closer to zero.
        return std::nextafter(value, std::numeric_limits<long double>::infinity());
    case TFaultKind::UlpDown:
        return std::nextafter(value, -std::numeric_limits<long double>::infinity());
    case TFaultKind::ValuePlusOne:
        return value + 1;
    case TFaultKind::CodePlusOne:
        ++Code;
        return value;
    case TFaultKind::CodeZero:
        Code = 0;
        return value;
    case TFaultKind::Reference:
        // Overwrites value and Code from the first call. For "-1x" the value becomes 1 instead of
        // -1, because the sign correction is lost.
        return ReferenceValExt(S, Code);
    case TFaultKind::Relative13:
        return value * (1 + 1e-13L);
    case TFaultKind::Relative15:
        return value * (1 + 1e-15L);
    case TFaultKind::Return1em17:
        return 1e-17L;
    case TFaultKind::Return1em15:
        return 1e-15L;
    case TFaultKind::None:
        break;
    }
    return value;
}

// Every text the candidate receives (null marked apart from a pointer to a zero byte).
struct TSeenText {
    bool Null;
    std::string Text;
    // Compares both fields, so null and a pointer to a zero byte stay different although Text is
    // empty for both. The tests use it to compare whole vectors.
    bool operator==(const TSeenText&) const = default;
};
// Grows by one entry per call, in call order, and is emptied only by the fixture. A second
// recorded run in the same test would append to the first.
std::vector<TSeenText> Seen;

long double RecordingValExt(const char* S, int32_t& Code)
{
    // The text is copied because the caller's buffer need not outlive the call. A std::string
    // cannot be built from null, so null is stored as a flag with an empty text.
    Seen.push_back({S == nullptr, S ? S : ""});
    return ConformingValExt(S, Code);
}

// The cast removes the signature from the type. Taking TValExtFunction as the parameter keeps the
// compiler's check that the candidate has the right form.
TCodePointer Address(TValExtFunction f)
{
    return reinterpret_cast<TCodePointer>(f);
}

struct TRun {
    bool Verdict = false;
    std::vector<std::string> Messages;
    // Pairs of (step, total) in the order reported.
    std::vector<std::pair<int32_t, int32_t>> Progress;
};

TRun RunValidatorOn(TValidatorFunction validator, TValExtFunction candidate)
{
    TRun run;
    TZentakChallengeCallback callback;
    // Both handlers refer to the local run, so they may be called only while this function is
    // active.
    callback.MessageHandler = [&](const std::string& text) { run.Messages.push_back(text); };
    callback.ProgressHandler = [&](int32_t step, int32_t total) { run.Progress.emplace_back(step, total); };
    run.Verdict = validator(Address(candidate), callback);
    return run;
}

class ValExtValidatorsTest : public testing::Test {
protected:
    void SetUp() override
    {
        Fault = TFault();
        Seen.clear();
        BreakOnFailure = false;
        // The expected messages are written with '.', and the separator in a message follows these
        // settings, so each test starts from default ones.
        SetFormatSettings(TFormatSettings());
    }
    // The format settings outlive the test object, so the ',' chosen by one test has to be undone
    // here.
    void TearDown() override
    {
        Fault = TFault();
        Seen.clear();
        SetFormatSettings(TFormatSettings());
    }
};

// The parts of an 80-bit extended number, whose magnitude is Significand / 2^63 * 2^Exponent for
// normal values. For 0.1 the significand stands for about 1.6 and the exponent is -4: 1.6 / 16 =
// 0.1.
struct TExtBits {
    uint64_t Significand;
    int32_t Exponent;  // unbiased
    bool Negative;
};

// Relies on the little-endian x87 layout: eight bytes of significand, then two of sign and
// exponent. Any padding after the tenth byte is ignored. An Extended of fewer than ten bytes would
// make the second copy read past the array.
TExtBits BitsOf(Extended x)
{
    unsigned char bytes[sizeof(Extended)];
    std::memcpy(bytes, &x, sizeof x);
    TExtBits bits;
    uint16_t signAndExponent;
    std::memcpy(&bits.Significand, bytes, 8);
    std::memcpy(&signAndExponent, bytes + 8, 2);
    bits.Negative = (signAndExponent & 0x8000) != 0;
    // The low 15 bits hold the exponent plus 16383; 0.1 stores 16379, which gives -4.
    bits.Exponent = (signAndExponent & 0x7FFF) - 16383;
    return bits;
}

}  // namespace

TEST_F(ValExtValidatorsTest, TableValuesHaveTheirBitPatterns)
{
    const TExtBits tenth = BitsOf(ExtTenth);
    EXPECT_EQ(tenth.Significand, 0xCCCCCCCCCCCCCCCDull);
    EXPECT_EQ(tenth.Exponent, -4);
    EXPECT_FALSE(tenth.Negative);
    EXPECT_EQ(ExtTenth, 0.1L);  // the compiler's nearest extended value

    const TExtBits thirty = BitsOf(ExtThirtyDigits);
    EXPECT_EQ(thirty.Significand, 0xC77487FB61B9F076ull);
    EXPECT_EQ(thirty.Exponent, 96);
    EXPECT_FALSE(thirty.Negative);
    char digits[64];
    // With exponent 96, one unit in the last place is 2^(96-63) = 8589934592. The printed integer
    // is 9902688978 below the thirty-digit number, which is more than one unit, so the next value
    // up lies nearer.
    std::snprintf(digits, sizeof digits, "%.0Lf", ExtThirtyDigits);
    EXPECT_STREQ(digits, "123456789012345678891331878912");
    // One unit in the last place below the value nearest to the thirty-digit number.
    EXPECT_EQ(std::nextafter(ExtThirtyDigits, 1e30L), 123456789012345678901234567890.0L);

    // And it is what digit-by-digit accumulation with a rounding after every step gives.
    long double v = 0;
    // The first twenty digits stay below 2^64 and are accumulated exactly; rounding starts with
    // the twenty-first. The sum must stay in long double, since narrower steps would end on
    // another value.
    for (const char* p = "123456789012345678901234567890"; *p; ++p)
        v = v * 10.0 + (*p - '0');
    EXPECT_EQ(v, ExtThirtyDigits);

    // Shows the argument convention: a significand with only its top bit set means 1.0, the
    // exponent is unbiased, and true makes the number negative.
    EXPECT_EQ(ExtendedFromBits(0x8000000000000000ull, 0, true), -1.0L);
}

TEST_F(ValExtValidatorsTest, ConformingCandidatePassesEveryTableValidator)
{
    const TValidatorFunction validators[] = {&ValExtValidator1, &ValExtValidator2, &ValExtValidator3,
                                             &ValExtValidator4};
    for (std::size_t i = 0; i < std::size(validators); ++i) {
        const TRun run = RunValidatorOn(validators[i], &ConformingValExt);
        EXPECT_TRUE(run.Verdict) << "validator " << i + 1;
        // Checked apart from the verdict, so a validator that reports a message and still returns
        // true fails here.
        EXPECT_EQ(run.Messages, std::vector<std::string>()) << "validator " << i + 1;
    }
}

// Each faulty candidate deviates on one text; the verdict and the exact messages show whether
// the row exists, what it expects and how it compares.
TEST_F(ValExtValidatorsTest, FaultsOnSingleTextsAreFoundAsTheTablesDefine)
{
    // Each row names a validator by its number from 1, the fault, the one text it applies to and
    // the messages it must cause. For "+e 1" the conforming Code is 3, the position of the blank,
    // so CodePlusOne must be reported as 4.
    const struct {
        int validator;
        TFaultKind kind;
        std::string text;
        // Empty means the validator must tolerate the fault or does not check that aspect of the
        // text. Values are printed with 15 significant digits, too few to show one unit in the
        // last place, so a reported value can look equal to the expected one.
        std::vector<std::string> messages;
    } cases[] = {
        {1, TFaultKind::Nan, "1e1", {"Val('1e1') returned Value NAN"}},
        // A positive expected value allows value / 10^14; a negative one only itself.
        {1, TFaultKind::UlpUp, "123456789012345678901234567890", {}},
        {1, TFaultKind::UlpDown, "123456789012345678901234567890", {}},
        {1,
         TFaultKind::UlpUp,
         "-123456789012345678901234567890",
         {"Val('-123456789012345678901234567890') returned Value -1.23456789012346E+029"}},
        {1,
         TFaultKind::UlpDown,
         "-123456789012345678901234567890x",
         {"Val('-123456789012345678901234567890x') returned Value -1.23456789012346E+029"}},
        {1, TFaultKind::UlpUp, "-2147483649", {"Val('-2147483649') returned Value -2.14748364900000E+009"}},
        {1, TFaultKind::CodePlusOne, "+e 1", {"Val('+e 1') returned Code 4"}},
        {1, TFaultKind::CodePlusOne, "+e+-1", {"Val('+e+-1') returned Code 5"}},
        {1, TFaultKind::CodePlusOne, "-1x", {"Val('-1x') returned Code 4"}},
        {1, TFaultKind::CodeZero, "$", {"Val('$') returned Code 0"}},
        {1, TFaultKind::CodeZero, "\x80", {"Val('\x80') returned Code 0"}},
        {1, TFaultKind::CodeZero, std::string(19, ' '), {"Val('" + std::string(19, ' ') + "') returned Code 0"}},
        {1, TFaultKind::CodePlusOne, "42  ", {"Val('42  ') returned Code 4"}},
        {1, TFaultKind::ValuePlusOne, "500z", {"Val('500z') returned Value 5.01000000000000E+002"}},
        {1, TFaultKind::ValuePlusOne, "999zz", {"Val('999zz') returned Value 1.00000000000000E+003"}},
        {1, TFaultKind::UlpUp, ".1", {}},
        {1, TFaultKind::ValuePlusOne, ".1", {"Val('.1') returned Value 1.10000000000000E+000"}},
        // The reference's departures from the table, one at a time.
        // "." and " ." are rows and also among the rejected characters.
        {1, TFaultKind::Reference, ".", {"Val('.') returned Code 0", "Val('.') returned Code 0"}},
        {1, TFaultKind::Reference, " .", {"Val(' .') returned Code 0", "Val(' .') returned Code 0"}},
        {1, TFaultKind::Reference, "-1x", {"Val('-1x') returned Value 1.00000000000000E+000"}},
        {1,
         TFaultKind::Reference,
         "-123456789012345678901234567890x",
         {"Val('-123456789012345678901234567890x') returned Value 1.23456789012346E+029"}},
        // Validator 2 compares exactly; its texts just past the 32-bit limits by position only.
        {2, TFaultKind::UlpUp, "12345", {"Val('12345') returned Value 1.23450000000000E+004"}},
        {2, TFaultKind::UlpDown, "  -777", {"Val('  -777') returned Value -7.77000000000000E+002"}},
        {2, TFaultKind::UlpDown, "2147383648", {"Val('2147383648') returned Value 2.14738364800000E+009"}},
        {2, TFaultKind::UlpUp, "-2147383649", {"Val('-2147383649') returned Value -2.14738364900000E+009"}},
        {2, TFaultKind::ValuePlusOne, "2147483650", {}},
        {2, TFaultKind::ValuePlusOne, "-2147583647", {}},
        {2, TFaultKind::CodePlusOne, "2147583646", {"Val('2147583646') returned Code 1"}},
        {2, TFaultKind::CodePlusOne, "1.00020001", {"Val('1.00020001') returned Code 1"}},
        {2, TFaultKind::ValuePlusOne, "1.00020001", {}},
        {3, TFaultKind::Relative15, "1.002001", {}},
        {3, TFaultKind::Relative13, "1.002001", {"Val('1.002001') returned Value 1.00200100000010E+000"}},
        {3, TFaultKind::CodePlusOne, "1.002001", {"Val('1.002001') returned Code 1"}},
        {4, TFaultKind::Return1em17, "", {}},
        {4, TFaultKind::Return1em15, "", {"Val('') returned Value 1.00000000000000E-015"}},
        {4, TFaultKind::CodePlusOne, " ", {"Val(' ') returned Code 3"}},
        {4, TFaultKind::Nan, "0", {"Val('0') returned Value NAN"}},
    };
    const TValidatorFunction validators[] = {&ValExtValidator1, &ValExtValidator2, &ValExtValidator3,
                                             &ValExtValidator4};
    for (const auto& c : cases) {
        // Both fields are replaced for every row, so no fault carries over to the next.
        Fault.Kind = c.kind;
        Fault.Text = c.text;
        const TRun run = RunValidatorOn(validators[c.validator - 1], &FaultyValExt);
        EXPECT_EQ(run.Verdict, c.messages.empty()) << "validator " << c.validator << " on '" << c.text << "'";
        EXPECT_EQ(run.Messages, c.messages) << "validator " << c.validator << " on '" << c.text << "'";
    }
}

TEST_F(ValExtValidatorsTest, ProgressStepsAndTotals)
{
    const TRun first = RunValidatorOn(&ValExtValidator1, &ConformingValExt);
    std::vector<std::pair<int32_t, int32_t>> expected;
    // The steps run to 11 against a total of 10, so a change to either number in the validator
    // shows up here.
    for (int32_t step = 1; step <= 11; ++step)
        expected.emplace_back(step, 10);
    EXPECT_EQ(first.Progress, expected);

    const TRun second = RunValidatorOn(&ValExtValidator2, &ConformingValExt);
    expected.clear();
    for (int32_t step = 1; step <= 7; ++step)
        expected.emplace_back(step, 8);
    EXPECT_EQ(second.Progress, expected);

    EXPECT_TRUE(RunValidatorOn(&ValExtValidator4, &ConformingValExt).Progress.empty());
}

// Validator 3's progress interleaves with its calls: one step after every 64th value.
TEST_F(ValExtValidatorsTest, ThirdValidatorTextsAndProgress)
{
    std::vector<std::pair<std::size_t, int32_t>> callsAtStep;  // (calls so far, step)
    bool totalsRight = true;
    TZentakChallengeCallback callback;
    // Seen.size() is read while the validator runs, which ties each step to the number of calls
    // made so far. A TRun keeps no such link, so the validator is called directly.
    callback.ProgressHandler = [&](int32_t step, int32_t total) {
        callsAtStep.emplace_back(Seen.size(), step);
        totalsRight = totalsRight && total == 15624;
    };
    EXPECT_TRUE(ValExtValidator3(Address(&RecordingValExt), callback));
    EXPECT_TRUE(totalsRight);
    // Fatal on failure, because the lines below index into the vector. Steps come after calls 1,
    // 65, 129 and so on, so a million calls give 15625 steps, the last at 64 * 15624 + 1 = 999937.
    ASSERT_EQ(callsAtStep.size(), 15625u);
    EXPECT_EQ(callsAtStep.front(), std::make_pair(std::size_t(1), 1));
    EXPECT_EQ(callsAtStep[1], std::make_pair(std::size_t(65), 2));
    EXPECT_EQ(callsAtStep.back(), std::make_pair(std::size_t(999937), 15625));

    ASSERT_EQ(Seen.size(), 1000000u);
    EXPECT_EQ(Seen.front().Text, "1.002001");
    const std::string& last = Seen.back().Text;
    // The texts fit powers of 1.001 from its square, 1.002001, onwards: a million factors more
    // reach about 10^434. That is far beyond the range of double, so the candidate has to work in
    // long double.
    EXPECT_EQ(last.substr(last.size() - 4), "E434");
    std::size_t firstExponent = 0;
    // Finds the first text in exponent form. The front text has no 'E', so there is a plain text
    // before the one found.
    while (firstExponent < Seen.size() && Seen[firstExponent].Text.find('E') == std::string::npos)
        ++firstExponent;
    ASSERT_LT(firstExponent, Seen.size());
    EXPECT_EQ(Seen[firstExponent].Text.substr(Seen[firstExponent].Text.size() - 3), "E15");
    // Just below 10^15 the text is plain: fifteen integer digits and no room for a fraction.
    const std::string& lastPlain = Seen[firstExponent - 1].Text;
    EXPECT_EQ(lastPlain.size(), 15u);
    EXPECT_EQ(lastPlain.find_first_not_of("0123456789"), std::string::npos) << lastPlain;
}

TEST_F(ValExtValidatorsTest, FirstValidatorTexts)
{
    EXPECT_TRUE(RunValidatorOn(&ValExtValidator1, &RecordingValExt).Verdict);
    // null, 19 blank runs, 241 + 241 characters, 16 rows, 4 x 1000 family texts, 30 rows, "-1x"
    EXPECT_EQ(Seen.size(), 1u + 19 + 241 + 241 + 16 + 4000 + 30 + 1);
    ASSERT_FALSE(Seen.empty());
    EXPECT_EQ(Seen.front(), (TSeenText{true, ""}));
    EXPECT_EQ(Seen.back(), (TSeenText{false, "-1x"}));

    // The one-character texts: every byte outside the 15 that may begin a number, in order;
    // the zero byte arrives as a non-null pointer to the terminator.
    std::vector<TSeenText> expectedSingles;
    // strchr also finds the terminator when c is 0, so the zero byte must be let in separately. Of
    // 256 bytes, 15 are left out and 241 remain. The count c != 0 makes the zero byte an empty
    // text, as a C string would show it.
    for (int c = 0; c <= 255; ++c)
        if (!std::strchr(" +-0123456789Ee", c) || c == 0)
            expectedSingles.push_back({false, std::string(c != 0, static_cast<char>(c))});
    ASSERT_EQ(expectedSingles.size(), 241u);
    // Skips the null call and the 19 runs of blanks. The next 241 entries repeat the same
    // characters with a blank in front.
    const std::vector<TSeenText> singles(Seen.begin() + 20, Seen.begin() + 20 + 241);
    EXPECT_EQ(singles, expectedSingles);
    EXPECT_EQ(Seen[20 + 241], (TSeenText{false, " "}));  // blank + zero byte
    EXPECT_EQ(Seen[20 + 241 + 1], (TSeenText{false, " \x01"}));
}

TEST_F(ValExtValidatorsTest, SecondValidatorTexts)
{
    EXPECT_TRUE(RunValidatorOn(&ValExtValidator2, &RecordingValExt).Verdict);
    // The integers from -99999 to 99999 are 199999 texts, sent once plain and once after two
    // blanks. Four ranges of 99999 and 9999 growing values follow.
    ASSERT_EQ(Seen.size(), 2u * 199999 + 4 * 99999 + 9999);
    const auto at = [](std::size_t i) { return Seen[i].Text; };
    EXPECT_EQ(at(0), "-99999");
    EXPECT_EQ(at(199998), "99999");
    EXPECT_EQ(at(199999), "  -99999");
    std::size_t start = 2 * 199999;
    // Each range starts next to a 32-bit limit and moves away from it, upwards or downwards. The
    // limits 2147483647 and -2147483648 themselves belong to none of them.
    const std::pair<const char*, const char*> ranges[] = {
        {"2147483648", "2147583646"},
        {"2147483646", "2147383648"},
        {"-2147483647", "-2147383649"},
        {"-2147483649", "-2147583647"},
    };
    for (const auto& [firstText, lastText] : ranges) {
        EXPECT_EQ(at(start), firstText);
        EXPECT_EQ(at(start + 99998), lastText);
        start += 99999;
    }
    // The growing values fit powers of 1.0001 from the square on. The 9999th is then 1.0001^10000,
    // about 2.718, which agrees with the last text.
    EXPECT_EQ(at(start), "1.00020001");
    EXPECT_EQ(at(start + 1), "1.000300030001");
    EXPECT_EQ(Seen.back().Text.substr(0, 4), "2.71");
    EXPECT_EQ(Seen.back().Text.size(), 16u);  // 15 significant digits
}

TEST_F(ValExtValidatorsTest, GeneratedTextsIgnoreTheRegionalDecimalSeparator)
{
    TFormatSettings settings;
    settings.DecimalSeparator = ',';
    SetFormatSettings(settings);
    // The conforming candidate accepts only '.', so the growing-value texts must carry it; the
    // value message alone follows the regional settings.
    Fault = {TFaultKind::UlpUp, "12345"};
    // "12345" has no separator of its own, so the ',' can come only from the message. Had the
    // generated texts used ',', conversion would stop there and further messages would break the
    // comparison.
    const TRun run = RunValidatorOn(&ValExtValidator2, &FaultyValExt);
    EXPECT_EQ(run.Messages, std::vector<std::string>{"Val('12345') returned Value 1,23450000000000E+004"});
    EXPECT_TRUE(RunValidatorOn(&ValExtValidator3, &ConformingValExt).Verdict);
}
