// The integer table validators over the real registered challenges: where the reference
// departs from the tables, what each planted fault is caught by, progress, and the message cap.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "ValIntegerTestCandidates.h"
#include "candidates/ValRTLUnit.h"
#include "challenges/ZentakChallengeValInt64Unit.h"
#include "challenges/ZentakChallengeValLongUnit.h"
#include "framework/ZentakChallengeManagementUnit.h"
#include "framework/ZentakChallengeUnit.h"
#include "support/ModulesFixture.h"

using namespace std::string_literals;

namespace {

int32_t TrailingBlankValLong(const char* S, int32_t& Code)
{
    TValLongQuirks quirks;
    quirks.AcceptTrailingBlank = true;
    return ParseValLong(S, Code, quirks);
}

// The stray reads of these two are what the page probes must find. The sanitizer is kept out of
// them, or it would end the run at the first stack text of the table validator, before the
// probe gets its turn.
[[gnu::no_sanitize_address]] int32_t ReadsBeforeValLong(const char* S, int32_t& Code)
{
    TValLongQuirks quirks;
    quirks.ReadByteBeforeText = true;
    return ParseValLong(S, Code, quirks);
}

[[gnu::no_sanitize_address]] int32_t ReadsPastValLong(const char* S, int32_t& Code)
{
    TValLongQuirks quirks;
    quirks.ReadPastTerminator = true;
    return ParseValLong(S, Code, quirks);
}

int32_t ZeroLengthValLong(const char* S, int32_t& Code)
{
    TValLongQuirks quirks;
    quirks.ZeroLengthIsNumber = true;
    return ParseValLong(S, Code, quirks);
}

int32_t AlwaysCode99ValLong(const char*, int32_t& Code)
{
    Code = 99;
    return 0;
}

bool SameText(const char* S, const char* text, std::size_t length)
{
    return S && std::memcmp(S, text, length + 1) == 0;
}

// ValInt64 routines that follow the reference except on one text.
int64_t WrongOnThreeBytesValInt64(const char* S, int32_t& Code)
{
    const int64_t value = ReferenceValInt64(S, Code);
    if (SameText(S, "1\x01z", 3))
        Code = 0;
    return value;
}

int64_t WrongAtAccumulatorLimitValInt64(const char* S, int32_t& Code)
{
    const int64_t value = ReferenceValInt64(S, Code);
    return SameText(S, "922337203685477581", 18) ? value - 1 : value;
}

int64_t WrongOnLowerHexValInt64(const char* S, int32_t& Code)
{
    const int64_t value = ReferenceValInt64(S, Code);
    if (SameText(S, "0xabc", 5))
        Code = 5;
    return value;
}

TCodePointer Address(TValLongFunction f)
{
    return reinterpret_cast<TCodePointer>(f);
}
TCodePointer Address(TValInt64Function f)
{
    return reinterpret_cast<TCodePointer>(f);
}

TZentakChallengeFunction* FindFunction(TZentakChallenge* challenge, const std::string& name)
{
    for (int32_t i = 0; i < challenge->FunctionCount(); ++i)
        if (challenge->GetFunctions(i)->Name == name)
            return challenge->GetFunctions(i);
    return nullptr;
}

// What one validator run sent back.
struct TRunRecord {
    bool Verdict = false;
    std::vector<std::string> Messages;
    std::vector<std::pair<int32_t, int32_t>> Progress;
};

TRunRecord RunOne(TZentakChallenge* challenge, TZentakChallengeFunction* function, int32_t index)
{
    TRunRecord record;
    TZentakChallengeCallback callback;
    callback.MessageHandler = [&](const std::string& text) { record.Messages.push_back(text); };
    callback.ProgressHandler = [&](int32_t position, int32_t total) { record.Progress.emplace_back(position, total); };
    record.Verdict = challenge->RunValidator(function, index, callback);
    return record;
}

class ValIntegerValidatorsTest : public TModulesTest {
protected:
    void SetUp() override
    {
        TModulesTest::SetUp();
        auto add = [](auto* challenge, const std::string& name, TCodePointer address) {
            return challenge->RegisterFunction(MakeChallengeFunction(name, "", address, 0, 2));
        };
        Conforming = add(ValLongChallenge(), "conforming", Address(&ConformingValLong));
        TrailingBlank = add(ValLongChallenge(), "trailing blank", Address(&TrailingBlankValLong));
        ReadsBefore = add(ValLongChallenge(), "reads before", Address(&ReadsBeforeValLong));
        ReadsPast = add(ValLongChallenge(), "reads past", Address(&ReadsPastValLong));
        ZeroLength = add(ValLongChallenge(), "zero length", Address(&ZeroLengthValLong));
        Code99 = add(ValLongChallenge(), "code 99", Address(&AlwaysCode99ValLong));
        WrongThreeBytes = add(ValInt64Challenge(), "three bytes", Address(&WrongOnThreeBytesValInt64));
        WrongLimit = add(ValInt64Challenge(), "accumulator limit", Address(&WrongAtAccumulatorLimitValInt64));
        WrongLowerHex = add(ValInt64Challenge(), "lower hex", Address(&WrongOnLowerHexValInt64));
    }
    // The manager's messages for one function's validation.
    static std::vector<std::string> Validate(TZentakChallenge* challenge, TZentakChallengeFunction* function)
    {
        TZentakChallengeManager manager;
        std::vector<std::string> messages;
        manager.OnMessage = [&](TZentakChallengeManager*, const std::string& text) { messages.push_back(text); };
        manager.ValidateFunctions(challenge, {function});
        return messages;
    }

    TZentakChallengeFunction* Conforming = nullptr;
    TZentakChallengeFunction* TrailingBlank = nullptr;
    TZentakChallengeFunction* ReadsBefore = nullptr;
    TZentakChallengeFunction* ReadsPast = nullptr;
    TZentakChallengeFunction* ZeroLength = nullptr;
    TZentakChallengeFunction* Code99 = nullptr;
    TZentakChallengeFunction* WrongThreeBytes = nullptr;
    TZentakChallengeFunction* WrongLimit = nullptr;
    TZentakChallengeFunction* WrongLowerHex = nullptr;
};

}  // namespace

// Every departure of the reference from the table is its own message: a hexadecimal prefix
// without digits reports one position too far, the out-of-range decimal texts report the
// terminator instead of the last digit, and a failure after '-' loses the sign.
TEST_F(ValIntegerValidatorsTest, ReferenceValLongFailsTheTextTableWhereItDeparts)
{
    TZentakChallengeFunction* reference = FindFunction(ValLongChallenge(), "ValLong (RTL)");
    ASSERT_NE(reference, nullptr);
    const std::vector<std::string> expected = {
        "",
        "Validating function ValLong (RTL)",
        "Val('x') returned Code 3",
        "Val('X') returned Code 3",
        "Val('0x') returned Code 4",
        "Val('0X') returned Code 4",
        "Val(' 0x') returned Code 5",
        "Val(' 0X') returned Code 5",
        "Val('+$') returned Code 4",
        "Val('-$') returned Code 4",
        "Val('-1x') returned Value 1",
        "Val('-9999999999999999') returned Value 999999999",
        "Val('2147483648') returned Code 11",
        "Val('2147483649') returned Code 11",
        "Val('-2147483649') returned Code 12",
        "Val('-$FFFFFFFFF') returned Value -1",
        "Val('-1x') returned Value 1",
        "Validation 1 failed :(",
    };
    EXPECT_EQ(Validate(ValLongChallenge(), reference), expected);
    EXPECT_EQ(reference->ValidationStatus, vsFailed);
}

// The quick validators, with the progress each reports: the steps and the fixed totals.
TEST_F(ValIntegerValidatorsTest, ConformingValLongPassesTheQuickValidatorsWithTheirProgress)
{
    struct TCase {
        int32_t Index;
        std::size_t Reports;
        std::pair<int32_t, int32_t> First, Last;
    };
    const TCase cases[] = {
        {0, 24, {1, 24}, {24, 24}},
        {1, 8, {1, 8}, {8, 8}},
        {2, 26846, {16, 429538}, {429536, 429538}},
        {3, 26846, {16, 429538}, {429536, 429538}},
        {4, 0, {}, {}},
        {5, 0, {}, {}},
        {6, 0, {}, {}},
        {7, 0, {}, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE("validator " + std::to_string(c.Index + 1));
        const TRunRecord run = RunOne(ValLongChallenge(), Conforming, c.Index);
        EXPECT_TRUE(run.Verdict);
        EXPECT_TRUE(run.Messages.empty()) << run.Messages.front();
        ASSERT_EQ(run.Progress.size(), c.Reports);
        if (c.Reports != 0) {
            EXPECT_EQ(run.Progress.front(), c.First);
            EXPECT_EQ(run.Progress.back(), c.Last);
        }
    }
}

// Each planted fault is caught; the manager stops at the first validator that fails.
TEST_F(ValIntegerValidatorsTest, FaultyValLongVariantsFailTheValidatorMeantForThem)
{
    struct TCase {
        TZentakChallengeFunction** Function;
        std::vector<std::string> Messages;  // between "Validating function" and the verdict
        int32_t FailedValidator;
    };
    const TCase cases[] = {
        {&ReadsBefore, {"Accessed Memory before Start of PChar"}, 7},
        {&ReadsPast, {"Accessed Page after End of PChar"}, 8},
        // A pointer to a zero byte is also what the one-character text of the zero byte is, so
        // the text table meets this fault before the zero-length probe does.
        {&ZeroLength, {"Val('\0') returned Code 0"s}, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE((*c.Function)->Name);
        std::vector<std::string> expected = {"", "Validating function " + (*c.Function)->Name};
        expected.insert(expected.end(), c.Messages.begin(), c.Messages.end());
        expected.push_back("Validation " + std::to_string(c.FailedValidator) + " failed :(");
        EXPECT_EQ(Validate(ValLongChallenge(), *c.Function), expected);
        EXPECT_EQ((*c.Function)->ValidationStatus, vsFailed);
    }

    const TRunRecord probe = RunOne(ValLongChallenge(), ZeroLength, 5);
    EXPECT_FALSE(probe.Verdict);
    EXPECT_EQ(probe.Messages, std::vector<std::string>{"Failed to Handle zero-length non-nil String"});
}

// This fault accepts one blank after decimal digits only: the family dec(n) + blank catches it
// once per text, and nothing else in the table does.
TEST_F(ValIntegerValidatorsTest, TrailingBlankFailsTheTextTableAtTheDecimalBlankFamily)
{
    const TRunRecord run = RunOne(ValLongChallenge(), TrailingBlank, 0);
    EXPECT_FALSE(run.Verdict);
    ASSERT_EQ(run.Messages.size(), 1000u);
    EXPECT_EQ(run.Messages.front(), "Val('0 ') returned Code 0");
    EXPECT_EQ(run.Messages.back(), "Val('999 ') returned Code 0");
    EXPECT_EQ(run.Progress.size(), 24u);

    const std::vector<std::string> viaManager = Validate(ValLongChallenge(), TrailingBlank);
    EXPECT_EQ(viaManager.back(), "Validation 1 failed :(");
}

// At the 256th message the manager aborts the validator: no exception message, no further
// progress, and the validation fails at that validator.
TEST_F(ValIntegerValidatorsTest, TheMessageCapEndsAValidatorSilently)
{
    TZentakChallengeManager manager;
    std::vector<std::string> messages;
    std::vector<std::pair<int32_t, int32_t>> progress;
    manager.OnMessage = [&](TZentakChallengeManager*, const std::string& text) { messages.push_back(text); };
    manager.OnProgress = [&](TZentakChallengeManager*, int32_t position, int32_t total) {
        progress.emplace_back(position, total);
    };
    manager.ValidateFunctions(ValLongChallenge(), {Code99});

    ASSERT_EQ(messages.size(), 2u + 256u + 1u);
    EXPECT_EQ(messages[2], "Val('') returned Code 99");
    EXPECT_EQ(messages[3], "Val('\0') returned Code 99"s);
    EXPECT_EQ(messages[4], "Val('\x01') returned Code 99");
    for (std::size_t i = 2; i < 258; ++i)
        EXPECT_EQ(messages[i].rfind("Val('", 0), 0u) << messages[i];
    EXPECT_EQ(messages.back(), "Validation 1 failed :(");
    // The first family alone has 241 texts; the cap falls in the blank runs.
    EXPECT_EQ(progress, (std::vector<std::pair<int32_t, int32_t>>{{1, 24}, {2, 24}}));
    EXPECT_EQ(Code99->ValidationStatus, vsFailed);
}

// The reference is the oracle of the three-byte family and passes the other quick validators;
// single-text faults are each reported once, by the validator that holds the text.
TEST_F(ValIntegerValidatorsTest, ValInt64QuickValidatorsAgainstReferenceAndFaults)
{
    TZentakChallengeFunction* reference = FindFunction(ValInt64Challenge(), "ValInt64 (RTL)");
    ASSERT_NE(reference, nullptr);
    struct TProgressCase {
        int32_t Index;
        std::size_t Reports;
        std::pair<int32_t, int32_t> First, Last;
    };
    const TProgressCase quick[] = {
        {0, 41, {1, 40}, {41, 40}},
        {1, 8, {1, 8}, {8, 8}},
        {4, 0, {}, {}},
    };
    for (const TProgressCase& c : quick) {
        SCOPED_TRACE("validator " + std::to_string(c.Index + 1));
        const TRunRecord run = RunOne(ValInt64Challenge(), reference, c.Index);
        EXPECT_TRUE(run.Verdict);
        EXPECT_TRUE(run.Messages.empty()) << run.Messages.front();
        ASSERT_EQ(run.Progress.size(), c.Reports);
        if (c.Reports != 0) {
            EXPECT_EQ(run.Progress.front(), c.First);
            EXPECT_EQ(run.Progress.back(), c.Last);
        }
    }

    struct TFaultCase {
        TZentakChallengeFunction* Function;
        int32_t Index;
        std::vector<std::string> Messages;
    };
    const TFaultCase faults[] = {
        {WrongThreeBytes, 0, {"Val('1\x01z') returned Code 0"}},
        {WrongLowerHex, 0, {"Val('0xabc') returned Code 5"}},
        {WrongLimit, 5, {"Val('922337203685477581') returned Value 922337203685477580"}},
    };
    for (const TFaultCase& c : faults) {
        SCOPED_TRACE(c.Function->Name);
        const TRunRecord run = RunOne(ValInt64Challenge(), c.Function, c.Index);
        EXPECT_FALSE(run.Verdict);
        EXPECT_EQ(run.Messages, c.Messages);
    }
}
