#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "challenges/ValExactModel.h"
#include "challenges/ValExtModel.h"
#include "challenges/ValExtValidators.h"
#include "challenges/ValValidationKit.h"
#include "framework/ZentakChallengeUnit.h"
#include "platform/FormatSettings.h"

namespace {

constexpr Extended kInfinity = std::numeric_limits<Extended>::infinity();
const Extended kLargest = std::numeric_limits<Extended>::max();
const Extended kSmallestNormal = std::numeric_limits<Extended>::min();
const Extended kSmallestDenormal = std::numeric_limits<Extended>::denorm_min();

// A candidate that gives the model's first allowed answer: the validators passing it show that
// the model expects what their tables expect.
long double ModelValExt(const char* S, int32_t& Code)
{
    const TValExtAnswers answers = ValExtAllowedAnswers(S ? S : "");
    const TExtAlternative& first = answers.Alternatives[0];
    Code = first.FirstCode;
    return first.Value;
}

// The model's answer changed in one way, and every text on which the model rejects the changed
// answer, for comparison with what the validator rejects.
enum class TChange { None, CodePlusOne, ValueBeyondAllowance, ValueWithinAllowance, NextUp };
TChange Change = TChange::None;
std::set<std::string> ModelRejects;
// The kind of each rejection, and whether the value the rules fix was negative and held to the
// allowance.
std::vector<std::pair<TFindingKind, bool>> ModelKinds;

Extended Changed(Extended value)
{
    switch (Change) {
    case TChange::ValueBeyondAllowance:
        if (value == 0)
            return 1e-15L;
        return value > 0 ? value * (1 + 2e-14L) : std::nextafter(value, 0.0L);
    case TChange::ValueWithinAllowance:
        return value > 0 ? value * (1 + 2e-15L) : value;
    case TChange::NextUp:
        return value == 0 ? value : std::nextafter(value, kInfinity);
    default:
        return value;
    }
}

long double ChangedModelValExt(const char* S, int32_t& Code)
{
    Extended value = ModelValExt(S, Code);
    if (Change == TChange::CodePlusOne)
        ++Code;
    value = Changed(value);
    const TJudgment judgment = JudgeValExt(S ? S : "", value, Code);
    if (!judgment.Accepted()) {
        ModelRejects.insert(S ? S : "");
        const TExtAlternative first = ValExtAllowedAnswers(S ? S : "").Alternatives[0];
        ModelKinds.emplace_back(judgment.Kind, first.Rule == TExtValueRule::Allowance && first.Value < 0);
    }
    return value;
}

struct TRun {
    bool Verdict = false;
    std::vector<std::string> Messages;
};

TRun RunValidatorOn(TValidatorFunction validator, TValExtFunction candidate)
{
    TRun run;
    TZentakChallengeCallback callback;
    callback.MessageHandler = [&](const std::string& text) { run.Messages.push_back(text); };
    run.Verdict = validator(reinterpret_cast<TCodePointer>(candidate), callback);
    return run;
}

// The texts of "Val('<text>') returned <what>" messages whose <what> starts with the given word.
std::set<std::string> RejectedTexts(const std::vector<std::string>& messages, const std::string& word)
{
    std::set<std::string> texts;
    for (const std::string& message : messages) {
        const std::size_t end = message.rfind("') returned " + word);
        if (message.starts_with("Val('") && end != std::string::npos) {
            // The candidate saw the text up to its first zero byte.
            const std::string text = message.substr(5, end - 5);
            texts.insert(text.substr(0, text.find('\0')));
        }
    }
    return texts;
}

class ValExtModelTest : public testing::Test {
protected:
    void SetUp() override
    {
        BreakOnFailure = false;
        SetFormatSettings(TFormatSettings());
        Change = TChange::None;
        ModelRejects.clear();
        ModelKinds.clear();
    }
    void TearDown() override { Change = TChange::None; }
};

const TValidatorFunction kTableValidators[] = {&ValExtValidator1, &ValExtValidator2, &ValExtValidator3,
                                               &ValExtValidator4};

// Decimal texts of large integers: base 10^9 limbs, least significant first.
class TBigDecimal {
public:
    explicit TBigDecimal(uint32_t value) : FLimbs{value % kBase, value / kBase} { Trim(); }
    static TBigDecimal Power(uint32_t base, int exponent)
    {
        TBigDecimal result(1);
        for (int i = 0; i < exponent; ++i)
            result.Multiply(base);
        return result;
    }
    TBigDecimal& Multiply(uint32_t factor)
    {
        uint64_t carry = 0;
        for (uint32_t& limb : FLimbs) {
            const uint64_t product = uint64_t{limb} * factor + carry;
            limb = static_cast<uint32_t>(product % kBase);
            carry = product / kBase;
        }
        while (carry != 0) {
            FLimbs.push_back(static_cast<uint32_t>(carry % kBase));
            carry /= kBase;
        }
        return *this;
    }
    TBigDecimal& Add(const TBigDecimal& other)
    {
        FLimbs.resize(std::max(FLimbs.size(), other.FLimbs.size()) + 1, 0);
        uint32_t carry = 0;
        for (std::size_t i = 0; i < FLimbs.size(); ++i) {
            const uint32_t sum = FLimbs[i] + (i < other.FLimbs.size() ? other.FLimbs[i] : 0) + carry;
            FLimbs[i] = sum % kBase;
            carry = sum / kBase;
        }
        Trim();
        return *this;
    }
    // this - other, for other <= this.
    TBigDecimal& Subtract(const TBigDecimal& other)
    {
        int64_t borrow = 0;
        for (std::size_t i = 0; i < FLimbs.size(); ++i) {
            int64_t difference = int64_t{FLimbs[i]} - (i < other.FLimbs.size() ? other.FLimbs[i] : 0) - borrow;
            borrow = difference < 0 ? 1 : 0;
            FLimbs[i] = static_cast<uint32_t>(difference + borrow * kBase);
        }
        Trim();
        return *this;
    }
    std::string Text() const
    {
        std::string text = std::to_string(FLimbs.back());
        for (std::size_t i = FLimbs.size() - 1; i-- > 0;) {
            const std::string limb = std::to_string(FLimbs[i]);
            text += std::string(9 - limb.size(), '0') + limb;
        }
        return text;
    }

private:
    static constexpr uint32_t kBase = 1000000000;
    void Trim()
    {
        while (FLimbs.size() > 1 && FLimbs.back() == 0)
            FLimbs.pop_back();
    }
    std::vector<uint32_t> FLimbs;
};

// m * 2^-n written exactly as a decimal: m * 5^n, then "e-n".
std::string TimesPowerOfHalf(uint32_t m, int n)
{
    return TBigDecimal::Power(5, n).Multiply(m).Text() + "e-" + std::to_string(n);
}

TEST_F(ValExtModelTest, ModelAnswersPassEveryTableValidator)
{
    for (std::size_t i = 0; i < std::size(kTableValidators); ++i) {
        const TRun run = RunValidatorOn(kTableValidators[i], &ModelValExt);
        EXPECT_TRUE(run.Verdict) << "validator " << i + 1;
        EXPECT_EQ(run.Messages, std::vector<std::string>()) << "validator " << i + 1;
    }
}

// The model rejects a wrong position on every text of every table, as the validators do, and a
// valid text answered with an error is an error where the value is in range.
TEST_F(ValExtModelTest, ModelRejectsAWrongPositionWhereverTheTablesDo)
{
    Change = TChange::CodePlusOne;
    for (std::size_t i = 0; i < std::size(kTableValidators); ++i) {
        ModelRejects.clear();
        ModelKinds.clear();
        const TRun run = RunValidatorOn(kTableValidators[i], &ChangedModelValExt);
        EXPECT_FALSE(run.Verdict);
        EXPECT_EQ(ModelRejects, RejectedTexts(run.Messages, "Code")) << "validator " << i + 1;
        for (const auto& [kind, negative] : ModelKinds)
            EXPECT_TRUE(kind == TFindingKind::WrongErrorPosition || kind == TFindingKind::OverflowInRange);
    }
}

// Validators 1, 3 and 4 compare every value with the allowance: the model rejects a value just
// beyond it on the same texts, and accepts one well within it. A negative value one unit off is
// beyond the contest's signed allowance but within its magnitude's: its own kind.
TEST_F(ValExtModelTest, ModelHoldsValuesToTheAllowanceWhereTheTablesDo)
{
    for (TValidatorFunction validator : {&ValExtValidator1, &ValExtValidator3, &ValExtValidator4}) {
        Change = TChange::ValueBeyondAllowance;
        ModelRejects.clear();
        ModelKinds.clear();
        const TRun beyond = RunValidatorOn(validator, &ChangedModelValExt);
        EXPECT_FALSE(beyond.Verdict);
        EXPECT_EQ(ModelRejects, RejectedTexts(beyond.Messages, "Value"));
        for (const auto& [kind, negative] : ModelKinds)
            EXPECT_EQ(kind, negative ? TFindingKind::InexactNegative : TFindingKind::ValueBeyondAllowance);

        Change = TChange::ValueWithinAllowance;
        ModelRejects.clear();
        const TRun within = RunValidatorOn(validator, &ChangedModelValExt);
        EXPECT_TRUE(within.Verdict);
        EXPECT_EQ(ModelRejects, std::set<std::string>());
    }
}

// Validator 2 compares its integer ranges exactly: one unit in the last place off is rejected
// by both. The model also holds the negative texts beyond -2^31 to their value, which that
// family checks by position only: a negative value matches only exactly.
TEST_F(ValExtModelTest, ModelComparesTheIntegerRangesExactly)
{
    Change = TChange::NextUp;
    const TRun run = RunValidatorOn(&ValExtValidator2, &ChangedModelValExt);
    const std::set<std::string> rejected = RejectedTexts(run.Messages, "Value");
    EXPECT_FALSE(rejected.empty());
    for (const std::string& text : rejected)
        EXPECT_TRUE(ModelRejects.contains(text)) << text;
    for (const std::string& text : ModelRejects) {
        if (!rejected.contains(text)) {
            EXPECT_TRUE(text.size() == 11 && text[0] == '-' && text > "-2147483648") << text;
        }
    }
}

// The fixed rows, one by one, with their own data: the model accepts exactly the row's answer.
TEST_F(ValExtModelTest, FixedRowsComeOutAsTheTableSays)
{
    for (auto rows : {ValExtPointsAndLimitsRows(), ValExtExponentsAndSignsRows()})
        for (const TValExtRow& row : rows) {
            SCOPED_TRACE(row.Text);
            EXPECT_TRUE(JudgeValExt(row.Text, row.Value, row.Position).Accepted());
            EXPECT_FALSE(JudgeValExt(row.Text, row.Value, row.Position + 1).Accepted());
            const Extended off = row.Value < 0 ? row.Value * 1.001L - 1 : row.Value * 1.001L + 1;
            EXPECT_EQ(JudgeValExt(row.Text, off, row.Position).Kind, TFindingKind::ValueBeyondAllowance);
        }
    // The one place where the tables want a value that is not the nearest one: with the sign the
    // thirty-digit text must give the digit-by-digit accumulation, and the nearest value, one unit
    // larger in magnitude, is an inexact negative value.
    const Extended nearest = std::nextafter(ExtThirtyDigits, kInfinity);
    EXPECT_TRUE(JudgeValExt("123456789012345678901234567890", nearest, 0).Accepted());
    const TJudgment thirty = JudgeValExt("-123456789012345678901234567890", -nearest, 0);
    EXPECT_EQ(thirty.Kind, TFindingKind::InexactNegative);
    EXPECT_EQ(thirty.Ulps, 1);
    // Without the exact text the rule is the nearest value again.
    EXPECT_TRUE(JudgeValExt(" -123456789012345678901234567890", -nearest, 0).Accepted());
}

struct TBoundaryCase {
    std::string Text;
    Extended Value;
    int32_t Code;
};

// Values worked out by hand (exact decimals of powers of two, ties to even) or from the C
// library's correctly rounded strtold; the model must give the value itself, so negative values
// one unit off are shown as inexact.
TEST_F(ValExtModelTest, BoundaryValuesComeOutExactlyRounded)
{
    const TBigDecimal twoTo16384 = TBigDecimal::Power(2, 16384);
    const TBigDecimal twoTo16320 = TBigDecimal::Power(2, 16320);
    const TBigDecimal twoTo16319 = TBigDecimal::Power(2, 16319);
    // The largest value is (2^64 - 1) * 2^16320; halfway to 2^16384 lies (2^65 - 1) * 2^16319.
    const TBigDecimal largest = TBigDecimal(twoTo16384).Subtract(twoTo16320);
    const TBigDecimal halfway = TBigDecimal(largest).Add(twoTo16319);
    const std::string thirtyHundredDigits = [] {
        std::string digits;
        for (int i = 0; i < 3000; ++i)
            digits += static_cast<char>('0' + (i * 7 + 3) % 10);
        return digits;
    }();
    const TBoundaryCase cases[] = {
        {largest.Text(), kLargest, 0},
        {"-" + largest.Text(), -kLargest, 0},
        {TBigDecimal(halfway).Subtract(TBigDecimal(1)).Text(), kLargest, 0},
        {"1.18973149535723176502e4932", kLargest, 0},
        {"1.18973149535723176505e+4932", kLargest, 0},
        {"1e4932", std::strtold("1e4932", nullptr), 0},
        {"0.1e4933", std::strtold("1e4932", nullptr), 0},
        {TimesPowerOfHalf(1, 16382), kSmallestNormal, 0},
        {"3.36210314311209350626e-4932", kSmallestNormal, 0},
        {TimesPowerOfHalf(1, 16445), kSmallestDenormal, 0},
        {"-" + TimesPowerOfHalf(1, 16445), -kSmallestDenormal, 0},
        {"3.6451995318824746025e-4951", kSmallestDenormal, 0},
        // Ties to even: half the smallest denormal goes to 0, one and a half to two of them.
        {TimesPowerOfHalf(1, 16446), 0, 0},
        {TimesPowerOfHalf(3, 16446), 2 * kSmallestDenormal, 0},
        {TimesPowerOfHalf(5, 16446), 2 * kSmallestDenormal, 0},
        {TBigDecimal::Power(5, 16446).Text() + "0001e-16450", kSmallestDenormal, 0},
        {"1e-4951", 0, 0},
        {"2e-4951", kSmallestDenormal, 0},
        {"1e-4950", 3 * kSmallestDenormal, 0},
        {"-1e-4950", -3 * kSmallestDenormal, 0},
        {"18446744073709551617", 18446744073709551616.0L, 0},
        {"18446744073709551619", 18446744073709551620.0L, 0},
        {"-18446744073709551619", -18446744073709551620.0L, 0},
        {"36893488147419103233", 36893488147419103232.0L, 0},
        {"36893488147419103234.000000000000000000000000000001", 36893488147419103236.0L, 0},
        // Exponents far out: zero stays zero, tiny values vanish, 32-bit wrap-around means nothing.
        {"0e5120", 0, 0},
        {"0e99999999999999999999999999", 0, 0},
        {"-0.000e-4294967296", -0.0L, 0},
        {"1e-5120", 0, 0},
        {"1e-4294967296", 0, 0},
        {"1e-18446744073709551617", 0, 0},
        {"1" + std::string(5000, '0') + "e-5000", 1, 0},
        {"0." + std::string(4950, '0') + "1e4951", 1, 0},
        {"0." + std::string(400, '0') + "1e400", ExtTenth, 0},
        {thirtyHundredDigits, std::strtold(thirtyHundredDigits.c_str(), nullptr), 0},
        {"-" + thirtyHundredDigits + "e-2990", std::strtold(("-" + thirtyHundredDigits + "e-2990").c_str(), nullptr),
         0},
        // Negative non-integers: the nearest value and nothing else.
        {"-0.1", -ExtTenth, 0},
        {"-.3", std::strtold("-0.3", nullptr), 0},
        {"-2.5e-3", std::strtold("-2.5e-3", nullptr), 0},
        {"  -3.14159265358979323846", std::strtold("-3.14159265358979323846", nullptr), 0},
        {"-1.5x", 0, 5},
    };
    for (const TBoundaryCase& c : cases) {
        SCOPED_TRACE(c.Text.substr(0, 60));
        const TJudgment judgment = JudgeValExt(c.Text, c.Value, c.Code);
        EXPECT_TRUE(judgment.Accepted()) << judgment.Expected;
        // Where value / 10^14 underflows to zero the allowance becomes 10^-16, negative or not.
        if (c.Value < -1e-4900L && c.Code == 0) {
            EXPECT_EQ(JudgeValExt(c.Text, std::nextafter(c.Value, 0.0L), 0).Kind, TFindingKind::InexactNegative);
        }
        if (c.Code == 0 && c.Value == 0) {
            EXPECT_EQ(JudgeValExtOverflow(c.Text).Kind, TFindingKind::OverflowInRange);
        }
    }
}

TEST_F(ValExtModelTest, ValuesBeyondTheLargestOverflow)
{
    const TBigDecimal largest = TBigDecimal::Power(2, 16384).Subtract(TBigDecimal::Power(2, 16320));
    const TBigDecimal halfway = TBigDecimal(largest).Add(TBigDecimal::Power(2, 16319));
    const std::string texts[] = {
        halfway.Text(),  // a tie, and the largest value's significand is odd
        "1.18973149535723176506e4932",
        "1e4933",
        "-1e4933",
        "99e4931",
        "1e5120",
        "1e4294967296",
        "1e99999999999999999999999",
        std::string(5000, '9'),
        "0." + std::string(10, '0') + "1e4944",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 60));
        const int32_t terminator = static_cast<int32_t>(text.size()) + 1;
        const int32_t first = text[0] == '-' ? 2 : 1;
        EXPECT_EQ(JudgeValExt(text, kInfinity, 0).Kind, TFindingKind::AcceptsOutOfRange);
        EXPECT_EQ(JudgeValExt(text, kLargest, 0).Kind, TFindingKind::AcceptsOutOfRange);
        EXPECT_TRUE(JudgeValExtOverflow(text).Accepted());
        // Where in the number the overflow is reported is left open; outside it, it is wrong.
        EXPECT_TRUE(JudgeValExt(text, 0, first).Accepted());
        EXPECT_TRUE(JudgeValExt(text, 7, terminator).Accepted());
        EXPECT_EQ(JudgeValExt(text, 0, terminator + 1).Kind, TFindingKind::WrongErrorPosition);
        EXPECT_EQ(JudgeValExt(text, 0, -1).Kind, TFindingKind::WrongErrorPosition);
        EXPECT_EQ(JudgeValExt(" " + text, 0, 1).Kind, TFindingKind::WrongErrorPosition);
        EXPECT_TRUE(JudgeValExt(" " + text, 0, first + 1).Accepted());
    }
}

// Between the largest value and the midpoint to the next power of two, the value rounds to the
// largest one, but nothing in the rules says an overflow may not be reported there.
TEST_F(ValExtModelTest, BetweenTheLargestValueAndTheMidpointEitherAnswerPasses)
{
    const TBigDecimal largest = TBigDecimal::Power(2, 16384).Subtract(TBigDecimal::Power(2, 16320));
    const TBigDecimal halfway = TBigDecimal(largest).Add(TBigDecimal::Power(2, 16319));
    const std::string texts[] = {
        TBigDecimal(halfway).Subtract(TBigDecimal(1)).Text(),
        "118973149535723176505351158982948866796625E4891",
        "1.18973149535723176503e4932",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 60));
        const int32_t terminator = static_cast<int32_t>(text.size()) + 1;
        for (const std::string& signedText : {text, "-" + text}) {
            const Extended largestOfSign = signedText[0] == '-' ? -kLargest : kLargest;
            EXPECT_TRUE(JudgeValExt(signedText, largestOfSign, 0).Accepted());
            EXPECT_TRUE(JudgeValExtOverflow(signedText).Accepted());
            EXPECT_TRUE(JudgeValExt(signedText, 0, signedText[0] == '-' ? 2 : 1).Accepted());
            EXPECT_EQ(JudgeValExt(signedText, -largestOfSign, 0).Kind, TFindingKind::ValueBeyondAllowance);
            EXPECT_EQ(JudgeValExt(signedText, largestOfSign * 2, 0).Kind, TFindingKind::ValueBeyondAllowance);
        }
        EXPECT_EQ(JudgeValExt(text, 0, terminator + 1).Kind, TFindingKind::WrongErrorPosition);
        // Its last largest value below: an overflow there is still wrong.
        EXPECT_EQ(JudgeValExtOverflow(largest.Text()).Kind, TFindingKind::OverflowInRange);
    }
}

struct TOpenCase {
    const char* Text;
    Extended Value;
    int32_t Code;
};

// Where the tables fix no answer, every answer the rules allow passes.
TEST_F(ValExtModelTest, AnswersTheRulesLeaveOpenAreAccepted)
{
    const TOpenCase cases[] = {
        // No validator fixes the value after a fraction or exponent digits.
        {"1.5x", 1.5L, 4},
        {"1.5x", 15, 4},
        {"1.2.3", 12, 4},
        {"1.2.3", 1.2L, 4},
        {"1e5x", 1, 4},
        {"1e5x", 100000, 4},
        {"-1.x", 1, 4},
        // A point with no digit before an exponent: the point, the letter, or the number.
        {".e1", 0, 1},
        {".e1", 0, 2},
        {".e1", 0, 0},
        {" -.E", 0, 3},
        {" -.E", 0, 4},
        {" -.E", 0, 5},
        // Past a part that already overflows, the overflow may be reported up to the failure.
        {"1e5000x", kInfinity, 7},
        {"1e5000x", 0, 3},
        {"9e9999e", 0, 1},
    };
    for (const TOpenCase& c : cases)
        EXPECT_TRUE(JudgeValExt(c.Text, c.Value, c.Code).Accepted()) << c.Text << " " << c.Code;
    EXPECT_TRUE(JudgeValExtOverflow("1e5000x").Accepted());
}

struct TWrongCase {
    std::string Text;
    Extended Value;
    int32_t Code;
    TFindingKind Kind;
    std::string Expected;
    std::optional<int64_t> Ulps = std::nullopt;
};

// The model does not rubber-stamp: each kind of wrong answer is rejected with its kind and the
// words of what the rules allow.
TEST_F(ValExtModelTest, WrongAnswersAreRejectedWithTheirKind)
{
    const TWrongCase cases[] = {
        {"1x", 1, 3, TFindingKind::WrongErrorPosition, "Value 1.00000000000000E+000 Code 2"},
        {"1x", 1, 0, TFindingKind::WrongErrorPosition, "Value 1.00000000000000E+000 Code 2"},
        {"- 1", 0, 3, TFindingKind::WrongErrorPosition, "Value 0.00000000000000E+000 Code 2"},
        {"1.5 ", 1.5L, 3, TFindingKind::WrongErrorPosition, "Code 4"},
        {"$10", 16, 0, TFindingKind::WrongErrorPosition, "Value 0.00000000000000E+000 Code 1"},
        {"0x10", 16, 0, TFindingKind::WrongErrorPosition, "Value 0.00000000000000E+000 Code 2"},
        {"1e5000x", kInfinity, 8, TFindingKind::WrongErrorPosition, "Code 1 to 7 or the overflow exception"},
        {"1e5000", kInfinity, 0, TFindingKind::AcceptsOutOfRange, "Code 1 to 7 or the overflow exception"},
        {"-99e4931", -kLargest, 0, TFindingKind::AcceptsOutOfRange, "Code 2 to 9 or the overflow exception"},
        {"1e-5000", 0, 8, TFindingKind::OverflowInRange, "Value 0.00000000000000E+000 Code 0"},
        {"1e-4950", 3 * kSmallestDenormal, 7, TFindingKind::OverflowInRange, "Value 1.09355985956474E-4950 Code 0"},
        {"0e5000", 0, 3, TFindingKind::OverflowInRange, "Value 0.00000000000000E+000 Code 0"},
        // Where only the value is wrong it is written with the returned value's digits, with the
        // bounds of the allowance where one applies, and the distance in units is given.
        {"-0.1", std::nextafter(-ExtTenth, 0.0L), 0, TFindingKind::InexactNegative,
         "Value -1.0000000000000000000E-001 Code 0", -1},
        {"-12345.6789", -12345.6789L * (1 + 1e-18L), 0, TFindingKind::InexactNegative,
         "Value -1.2345678900000000000E+004 Code 0", 14},
        {"-12345.6789", -12345.6789L * (1 + 2e-14L), 0, TFindingKind::ValueBeyondAllowance,
         "Value -1.2345678900000000000E+004 (-1.2345678900000123456E+004 to -1.2345678899999876543E+004) Code 0",
         277999},
        {"2.5", 2.5L * (1 + 2e-14L), 0, TFindingKind::ValueBeyondAllowance,
         "Value 2.50000000000000E+000 (2.499999999999975E+000 to 2.500000000000025E+000) Code 0", 230584},
        {"2.5", 2.5L * (1 - 2e-14L), 0, TFindingKind::ValueBeyondAllowance,
         "Value 2.50000000000000E+000 (2.499999999999975E+000 to 2.500000000000025E+000) Code 0", -230584},
        {"-1x", 1, 3, TFindingKind::ValueBeyondAllowance,
         "Value -1.00000000000000E+000 (-1.00000000000001E+000 to -9.99999999999990E-001) Code 3"},
        // Validator 2's integers are compared exactly: no bounds.
        {"12345", 12345 + 1e-12L, 0, TFindingKind::ValueBeyondAllowance, "Value 1.2345000000000000E+004 Code 0", 1126},
        {"-12345", -12345 - 1e-12L, 0, TFindingKind::ValueBeyondAllowance, "Value -1.2345000000000000E+004 Code 0",
         1126},
        {"1e4932", std::numeric_limits<Extended>::quiet_NaN(), 0, TFindingKind::ValueBeyondAllowance,
         "Value 1.00000000000000E+4932 (9.99999999999990E+4931 to 1.00000000000001E+4932) Code 0"},
        // A wrong code keeps its kind and the usual words, even with a negative value one unit off.
        {"-0.1", std::nextafter(-ExtTenth, 0.0L), 3, TFindingKind::OverflowInRange,
         "Value -1.00000000000000E-001 Code 0"},
    };
    for (const TWrongCase& c : cases) {
        SCOPED_TRACE(c.Text);
        const TJudgment judgment = JudgeValExt(c.Text, c.Value, c.Code);
        EXPECT_EQ(judgment.Kind, c.Kind) << FindingKindName(judgment.Kind);
        EXPECT_EQ(judgment.Expected, c.Expected);
        EXPECT_EQ(judgment.Ulps, c.Ulps);
    }
    const TJudgment tiny = JudgeValExtOverflow("1e-5000");
    EXPECT_EQ(tiny.Kind, TFindingKind::OverflowInRange);
    EXPECT_EQ(JudgeValExtOverflow("1x").Kind, TFindingKind::WrongErrorPosition);
}

// The value written from its exact digits, as printf's "%.*LE" would round them and strtold read
// them back: held to those two library routines over random values of the whole range (denormals
// and the largest values too) and over values whose digits end in an exact tie.
TEST_F(ValExtModelTest, ValuesAreWrittenAsPrintfRoundsThem)
{
    const auto byLibrary = [](Extended value, int leastDigits) {
        const auto text = [&](int digits) {
            char buffer[64];
            std::snprintf(buffer, sizeof buffer, "%.*LE", digits - 1, value);
            std::string t = buffer;
            const std::size_t e = t.find('E');
            std::string exponent = t.substr(e + 2);
            while (exponent.size() < 3)
                exponent.insert(exponent.begin(), '0');
            return t.substr(0, e + 2) + exponent;
        };
        int digits = 15;
        for (; digits < 21; ++digits)
            if (std::strtold(text(digits).c_str(), nullptr) == value)
                break;
        return text(std::clamp(std::max(leastDigits, digits), 15, 21));
    };
    std::vector<Extended> values = {0.5L,
                                    2.5L,
                                    1234567890123456.5L,
                                    12345678901234567.5L,
                                    0.125L,
                                    std::numeric_limits<Extended>::denorm_min(),
                                    kLargest,
                                    -kLargest,
                                    std::numeric_limits<Extended>::min(),
                                    1e4932L,
                                    9.999999999999999999e-4933L};
    // Integers and halves with 16 to 21 digits: their last digit is an exact tie for fewer.
    for (uint64_t m = 1000000000000000005u; m < 1000000000000000005u + 2000; m += 10)
        values.push_back(static_cast<Extended>(m));
    for (uint64_t m = 123456789012345u; m < 123456789012345u + 500; ++m)
        values.push_back(static_cast<Extended>(m) + 0.5L);
    uint64_t x = 20261224;
    const auto next = [&x] {
        x += 0x9E3779B97F4A7C15u;
        uint64_t z = x;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        return z ^ (z >> 31);
    };
    for (int i = 0; i < 60000; ++i) {
        const uint64_t r = next();
        // Exponents over the whole range, and half of the values near one.
        const int32_t power = i % 2 == 0 ? static_cast<int32_t>(r % 32800) - 16445 : static_cast<int32_t>(r % 140) - 70;
        Extended value = std::ldexp(static_cast<Extended>(next() | (uint64_t{1} << 63)), power - 63);
        if (r & 1)
            value = -value;
        values.push_back(value);
    }
    for (const Extended value : values)
        for (const int least : {15, 18, 21}) {
            ASSERT_EQ(FormatValExtValue(value, least), byLibrary(value, least)) << static_cast<double>(value);
        }
}

// The validators' own form where 15 digits tell the value apart, the regional separator.
TEST_F(ValExtModelTest, ValuesAreWrittenAsTheValidatorsWriteThem)
{
    EXPECT_EQ(FormatValExtValue(1), "1.00000000000000E+000");
    EXPECT_EQ(FormatValExtValue(-0.0L), "-0.00000000000000E+000");
    EXPECT_EQ(FormatValExtValue(kInfinity), "INF");
    EXPECT_EQ(FormatValExtValue(-kInfinity), "-INF");
    EXPECT_EQ(FormatValExtValue(std::numeric_limits<Extended>::quiet_NaN()), "NAN");
    EXPECT_EQ(FormatValExtValue(ExtThirtyDigits), "1.2345678901234567889E+029");
    EXPECT_EQ(FormatValExtValue(std::nextafter(ExtTenth, 0.0L)), "9.9999999999999999995E-002");
    EXPECT_EQ(FormatValExtValue(kLargest), "1.189731495357231765E+4932");
    TFormatSettings comma;
    comma.DecimalSeparator = ',';
    SetFormatSettings(comma);
    EXPECT_EQ(FormatValExtValue(2.5L), "2,50000000000000E+000");
    SetFormatSettings(TFormatSettings());
    // With more digits asked for, never fewer than the value needs, never more than 21.
    EXPECT_EQ(FormatValExtValue(1, 21), "1.00000000000000000000E+000");
    EXPECT_EQ(FormatValExtValue(1, 30), "1.00000000000000000000E+000");
    EXPECT_EQ(FormatValExtValue(ExtThirtyDigits, 15), "1.2345678901234567889E+029");
    EXPECT_EQ(FormatValExtValue(kInfinity, 21), "INF");
    EXPECT_EQ(ValExtValueDigits(ExtThirtyDigits), 20);
    EXPECT_EQ(ValExtValueDigits(kInfinity), 0);
}

struct TUnitsCase {
    const char* Name;
    Extended Returned;
    Extended Expected;
    std::optional<int64_t> Units;
};

// The distance counts the values between, across binades and into the denormals, signed by
// magnitude; where it has no meaning or does not fit 63 bits there is none.
TEST_F(ValExtModelTest, UnitsApartCountTheValuesBetween)
{
    const Extended belowOne = std::nextafter(1.0L, 0.0L);
    const Extended largestDenormal = std::nextafter(kSmallestNormal, 0.0L);
    const TUnitsCase cases[] = {
        {"one above", std::nextafter(1.0L, 2.0L), 1, 1},
        {"one below across the binade", belowOne, 1, -1},
        {"four below across the binade", std::nextafter(std::nextafter(belowOne, 0.0L), 0.0L),
         std::nextafter(1.0L, 2.0L), -4},
        {"negative, larger in magnitude", -std::nextafter(2.5L, 3.0L), -2.5L, 1},
        {"negative, smaller in magnitude", -std::nextafter(2.5L, 0.0L), -2.5L, -1},
        {"normal to denormal", largestDenormal, kSmallestNormal, -1},
        {"zero to the smallest denormal", kSmallestDenormal, 0, 1},
        {"negative zero to the smallest denormal", kSmallestDenormal, -0.0L, 1},
        {"a whole binade less one", std::nextafter(2.0L, 0.0L), 1, INT64_MAX},
        {"down a whole binade less one", 1, std::nextafter(2.0L, 0.0L), -INT64_MAX},
        {"a whole binade", 2, 1, std::nullopt},
        {"far apart", 1e300L, 1, std::nullopt},
        {"opposite signs", -1, 1, std::nullopt},
        {"infinite", kInfinity, kLargest, std::nullopt},
        {"not a number", std::numeric_limits<Extended>::quiet_NaN(), 1, std::nullopt},
    };
    for (const TUnitsCase& c : cases)
        EXPECT_EQ(ValExtUnitsApart(c.Returned, c.Expected), c.Units) << c.Name;
}

// A negative value is held to the allowance of its magnitude: within it, the contest's
// exact-only rule makes its own kind; beyond it, the value is beyond the allowance as a positive
// one would be; a wrong code keeps its kind.
TEST_F(ValExtModelTest, NegativeValuesAreJudgedByTheirMagnitude)
{
    const Extended minusTwoAndAHalf = -2.5L;
    const struct {
        std::string Text;
        Extended Value;
        int32_t Code;
        TFindingKind Kind;
    } cases[] = {
        {"-2.5", minusTwoAndAHalf, 0, TFindingKind::None},
        {"-2.5", minusTwoAndAHalf * (1 + 5e-15L), 0, TFindingKind::InexactNegative},
        {"-2.5", minusTwoAndAHalf * (1 - 5e-15L), 0, TFindingKind::InexactNegative},
        {"-2.5", minusTwoAndAHalf * (1 + 2e-14L), 0, TFindingKind::ValueBeyondAllowance},
        {"-2.5", -minusTwoAndAHalf, 0, TFindingKind::ValueBeyondAllowance},
        {"-2.5", minusTwoAndAHalf * (1 + 5e-15L), 2, TFindingKind::OverflowInRange},
        {"-2.5x", 0, 5, TFindingKind::None},
        {"-25x", -25 * (1 + 5e-15L), 4, TFindingKind::InexactNegative},
        {"-25x", -25 * (1 + 5e-15L), 3, TFindingKind::WrongErrorPosition},
        // Validator 2's integers stay exact, negative or not.
        {"-25", -25 * (1 + 5e-15L), 0, TFindingKind::ValueBeyondAllowance},
        // Positive values are judged as before.
        {"2.5", 2.5L * (1 + 5e-15L), 0, TFindingKind::None},
        {"-1e4933", -kLargest, 0, TFindingKind::AcceptsOutOfRange},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text + " " + std::to_string(static_cast<double>(c.Value)) + " " + std::to_string(c.Code));
        const TJudgment judgment = JudgeValExt(c.Text, c.Value, c.Code);
        EXPECT_EQ(judgment.Kind, c.Kind) << FindingKindName(judgment.Kind);
        if (c.Kind == TFindingKind::InexactNegative) {
            // The contest's comparison allows no range here: the value alone, with the distance.
            EXPECT_EQ(judgment.Expected.find(" to "), std::string::npos) << judgment.Expected;
            EXPECT_TRUE(judgment.Ulps.has_value());
        }
    }
}

// A routine sees the text up to its first zero byte.
TEST_F(ValExtModelTest, TextEndsAtTheFirstZeroByte)
{
    EXPECT_TRUE(JudgeValExt(std::string_view("12\0x", 4), 12, 0).Accepted());
    EXPECT_TRUE(JudgeValExt(std::string_view("\0", 1), 0, 1).Accepted());
}

}  // namespace

namespace {

// A group names a cause: the sign, the class of the exact value, the significant digits, a point,
// the exponent's class and what stops the number.
TEST(ValExtModelGroupTest, GroupsSeparateTheSignTheValueClassTheDigitsAndTheExponent)
{
    const struct {
        const char* Text;
        const char* Group;
    } cases[] = {
        {"", "positive, no digit"},
        {" -", "negative, no digit"},
        {"1", "positive, normal, 1-19 digits"},
        {"-1e43", "negative, normal, 1-19 digits, exponent 10-99"},
        {"  -1E43", "negative, normal, 1-19 digits, exponent 10-99"},
        {"0", "positive, zero"},
        {"1E4933", "positive, beyond the largest, 1-19 digits, exponent 1000-9999"},
        {"12345678901234567890123", "positive, normal, 20-40 digits"},
        {"1.5x", "positive, normal, 1-19 digits, a point, then a bad character"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ValExtGroup(c.Text), c.Group) << "'" << c.Text << "'";
}

}  // namespace
