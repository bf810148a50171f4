/*
 * Checks the parts that judge Val routines: the checkers that compare a returned position and
 * value, the memory probes, the value comparison and message format, and the offer to debug a
 * failure. Candidates are plain functions without a context argument, so the scripted ones take
 * their answers from the global Script, which a test fills before the call; the messages are read
 * from a recorder afterwards. The replaced array operators watch the probes' memory block as it is
 * freed. The fixture resets the script, flag, question and format settings around a test, while
 * the block counter is reset by the tests that read it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "candidates/ValRTLUnit.h"
#include "challenges/ValValidationKit.h"
#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"

// The probe block is the only 12288-byte array the kit allocates. Just before it goes back to
// the heap, every page of it is checked for read and write access without touching it
// directly: a pipe copies one byte out of each page and back in, and the kernel reports EFAULT
// for a page that is still protected.
namespace {

// Three pages of 4096 bytes. operator new[] recognises the probe block by this size alone, so a
// change of the size in the kit must be repeated here, or BlocksReturned stays 0.
constexpr std::size_t kProbeBlockSize = 12288;
// The latest array of the probe size that has not been returned yet; null when there is none.
void* WatchedBlock = nullptr;
int BlocksReturned = 0;
bool ReturnedBlockAccessible = false;

bool PageReadableAndWritable(char* page)
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    // The write makes the kernel read the page and the read makes it store the same byte back, so
    // the content is unchanged. The order matters: if the write fails, && skips the read, which
    // would wait for ever on an empty pipe whose write end is still open.
    const bool ok = write(fds[1], page, 1) == 1 && read(fds[0], page, 1) == 1;
    close(fds[0]);
    close(fds[1]);
    return ok;
}

bool BlockAccessible(char* block)
{
    // malloc need not start the block on a page boundary. A step one byte shorter than a page
    // cannot jump over one: it tests offsets 0, 4095, 8190 and 12285, and the final call tests
    // 12287, the last byte, in case that lies on a further page.
    for (std::size_t offset = 0; offset < kProbeBlockSize; offset += 4096 - 1)
        if (!PageReadableAndWritable(block + offset))
            return false;
    return PageReadableAndWritable(block + kProbeBlockSize - 1);
}

}  // namespace

void* operator new[](std::size_t size)
{
    // malloc(0) may return null, which must not be taken for exhausted memory, so an empty array
    // asks for one byte.
    void* p = std::malloc(size ? size : 1);
    if (!p)
        throw std::bad_alloc();
    if (size == kProbeBlockSize)
        WatchedBlock = p;
    return p;
}

void operator delete[](void* p) noexcept
{
    // Deleting null is legal, and without the first test it would match an empty WatchedBlock and
    // be counted. The check has to run before free, while the block still belongs to the program.
    // Clearing the pointer keeps a later array at the same address from being counted.
    if (p && p == WatchedBlock) {
        ReturnedBlockAccessible = BlockAccessible(static_cast<char*>(p));
        ++BlocksReturned;
        WatchedBlock = nullptr;
    }
    std::free(p);
}

// The compiler may pick this sized form for a delete[], so it forwards to the other to keep the
// block watched.
void operator delete[](void* p, std::size_t) noexcept
{
    operator delete[](p);
}

namespace {

// A scripted candidate of each type: it records the pointers it got and returns the scripted
// value and position.
struct TScript {
    int64_t IntValue = 0;
    Extended ExtValue = 0;
    int32_t Code = 0;
    // Addresses as received, not owned. A copied text may be gone by the time a test looks, so the
    // tests compare these pointers instead of reading through them.
    std::vector<const char*> Texts;
} Script;

int32_t ScriptedValLong(const char* S, int32_t& Code)
{
    Script.Texts.push_back(S);
    Code = Script.Code;
    return static_cast<int32_t>(Script.IntValue);
}

int64_t ScriptedValInt64(const char* S, int32_t& Code)
{
    Script.Texts.push_back(S);
    Code = Script.Code;
    return Script.IntValue;
}

Extended ScriptedValExt(const char* S, int32_t& Code)
{
    Script.Texts.push_back(S);
    Code = Script.Code;
    return Script.ExtValue;
}

// The signature is lost in the cast, so the checker or probe given the result must be the one for
// the same Val type; calling through another function type is undefined.
template <class TFunction>
TCodePointer Address(TFunction f)
{
    return reinterpret_cast<TCodePointer>(f);
}

// Collects the messages and progress steps of one run.
struct TRecorder {
    std::vector<std::string> Messages;
    TZentakChallengeCallback Callback;
    TRecorder()
    {
        // The handler keeps this, so a recorder must stay where it was built: the callback of a
        // copy would still append to the original's Messages.
        Callback.MessageHandler = [this](const std::string& text) { Messages.push_back(text); };
    }
};

class ValValidationKitTest : public testing::Test {
protected:
    void SetUp() override
    {
        Script = TScript();
        BreakOnFailure = false;
        SetDebugQuestion(nullptr);
        SetFormatSettings(TFormatSettings());
    }
    // Dropping the question handler matters because the one set by AnswerWith refers to a
    // TQuestions local to the test body, which is already gone here.
    void TearDown() override
    {
        BreakOnFailure = false;
        SetDebugQuestion(nullptr);
        SetFormatSettings(TFormatSettings());
    }
    TRecorder Recorder;
};

}  // namespace

// Value 0 and position 2 are expected while the script gives 1 and 3, so each checker must send
// two messages, the position first. Integers appear as plain digits, Extended in scientific form.
TEST_F(ValValidationKitTest, CheckCallReportsPositionThenValue)
{
    Script.Code = 3;
    Script.IntValue = 1;
    Script.ExtValue = 1;
    {
        TValLongChecker check(Address(&ScriptedValLong), Recorder.Callback);
        check.CheckCall("x", 0, 2);
        EXPECT_FALSE(check.Verdict());
    }
    {
        TValInt64Checker check(Address(&ScriptedValInt64), Recorder.Callback);
        check.CheckCall("x", 0, 2);
        EXPECT_FALSE(check.Verdict());
    }
    {
        TValExtChecker check(Address(&ScriptedValExt), Recorder.Callback);
        check.CheckCall("x", 0, 2);
        EXPECT_FALSE(check.Verdict());
    }
    const std::vector<std::string> expected = {
        "Val('x') returned Code 3",  "Val('x') returned Value 1", "Val('x') returned Code 3",
        "Val('x') returned Value 1", "Val('x') returned Code 3",  "Val('x') returned Value 1.00000000000000E+000",
    };
    EXPECT_EQ(Recorder.Messages, expected);
}

// Value 7 and position 0 are expected, so a row makes one of them differ or neither. 2^40 =
// 1099511627776 would be cut to 0 in 32 bits, so its message shows that the value keeps its full
// width.
TEST_F(ValValidationKitTest, CheckCallReportsEachMismatchAlone)
{
    const struct {
        int64_t returnedValue;
        int32_t returnedCode;
        std::vector<std::string> messages;
    } cases[] = {
        {7, 0, {}},
        {7, 4, {"Val('12x') returned Code 4"}},
        {-8, 0, {"Val('12x') returned Value -8"}},
        {int64_t(1) << 40, 0, {"Val('12x') returned Value 1099511627776"}},
    };
    for (const auto& c : cases) {
        TRecorder recorder;
        Script.IntValue = c.returnedValue;
        Script.Code = c.returnedCode;
        TValInt64Checker check(Address(&ScriptedValInt64), recorder.Callback);
        check.CheckCall("12x", 7, 0);
        EXPECT_EQ(recorder.Messages, c.messages) << c.returnedValue << " " << c.returnedCode;
        EXPECT_EQ(check.Verdict(), c.messages.empty());
    }
}

// One mismatch settles the verdict for the life of the checker: position 1 against 0 fails, and
// the matching second call neither adds a message nor restores it.
TEST_F(ValValidationKitTest, VerdictStaysFalseAfterALaterMatch)
{
    TValLongChecker check(Address(&ScriptedValLong), Recorder.Callback);
    Script.Code = 1;
    check.CheckCall("a", 0, 0);
    Script.Code = 0;
    check.CheckCall("0", 0, 0);
    EXPECT_FALSE(check.Verdict());
    EXPECT_EQ(Recorder.Messages.size(), 1u);
}

// An empty text reaches the candidate as a null pointer, whereas a text holding one zero byte is
// not empty and arrives as a real pointer. The scripted value 0 is the expected one, so each call
// gives just the position message.
TEST_F(ValValidationKitTest, TextReachesCandidateAndMessageUnchanged)
{
    TValLongChecker check(Address(&ScriptedValLong), Recorder.Callback);
    const std::string zeroByte(1, '\0');
    const std::string control = "\t1";
    Script.Code = 9;
    check.CheckCall("", 0, 1);
    check.CheckCall(zeroByte, 0, 1);
    check.CheckCall(control, 0, 1);
    ASSERT_EQ(Script.Texts.size(), 3u);
    EXPECT_EQ(Script.Texts[0], nullptr);
    EXPECT_EQ(Script.Texts[1], zeroByte.c_str());  // the caller's own text, not a copy
    EXPECT_EQ(Script.Texts[2], control.c_str());
    const std::vector<std::string> expected = {
        "Val('') returned Code 9",
        std::string("Val('") + '\0' + "') returned Code 9",
        "Val('\t1') returned Code 9",
    };
    EXPECT_EQ(Recorder.Messages, expected);
}

TEST_F(ValValidationKitTest, CombinedAndPositionOnlyChecks)
{
    // The combined check expects position 0 and sends one message for either mismatch, naming the
    // position even when only the value differs: 6 for "5" gives "returned Code 0". The position
    // check ignores the value, so the same row passes there.
    const struct {
        int64_t returnedValue;
        int32_t returnedCode;
        std::vector<std::string> combined;
        std::vector<std::string> positionOnly;
    } cases[] = {
        {5, 0, {}, {}},
        {6, 0, {"Val('5') returned Code 0"}, {}},
        {5, 2, {"Val('5') returned Code 2"}, {"Val('5') returned Code 2"}},
        {6, 2, {"Val('5') returned Code 2"}, {"Val('5') returned Code 2"}},
    };
    for (const auto& c : cases) {
        Script.IntValue = c.returnedValue;
        Script.Code = c.returnedCode;
        TRecorder combined, positionOnly;
        TValLongChecker checkCombined(Address(&ScriptedValLong), combined.Callback);
        checkCombined.CheckCallCombined("5", 5);
        TValLongChecker checkPosition(Address(&ScriptedValLong), positionOnly.Callback);
        checkPosition.CheckPosition("5", 0);
        EXPECT_EQ(combined.Messages, c.combined) << c.returnedValue << " " << c.returnedCode;
        EXPECT_EQ(positionOnly.Messages, c.positionOnly) << c.returnedValue << " " << c.returnedCode;
        EXPECT_EQ(checkCombined.Verdict(), c.combined.empty());
        EXPECT_EQ(checkPosition.Verdict(), c.positionOnly.empty());
    }
}

TEST_F(ValValidationKitTest, CopiedTextIsAFreshHeapCopy)
{
    static const char constant[] = " 1";
    Script.Code = 1;
    Script.IntValue = 99;  // integer challenges do not compare the value of a copied text
    TValLongChecker check(Address(&ScriptedValLong), Recorder.Callback);
    // The second argument is the expected position, while CheckCall takes it third. This call
    // matches the scripted 1, so the one message comes from the empty text, which expects 2 and is
    // still passed as null instead of a copy.
    check.CheckCopiedText(constant, 1);
    check.CheckCopiedText("", 2);
    ASSERT_EQ(Script.Texts.size(), 2u);
    EXPECT_NE(Script.Texts[0], constant);
    EXPECT_EQ(Script.Texts[1], nullptr);
    EXPECT_EQ(Recorder.Messages, std::vector<std::string>{"Val('') returned Code 1"});
}

TEST_F(ValValidationKitTest, CopiedTextOfValExtComparesValueWithAllowance)
{
    Script.Code = 0;
    Script.ExtValue = 1e-16L;
    TValExtChecker check(Address(&ScriptedValExt), Recorder.Callback);
    // Unlike the integer checkers, this one compares the value of a copied text too; 1e-16 for an
    // expected 0 is just inside the allowance.
    check.CheckCopiedText("0", 0, 0);
    EXPECT_TRUE(check.Verdict());
    Script.ExtValue = 2;
    Script.Code = 2;
    check.CheckCopiedText("1", 0, 1);
    EXPECT_FALSE(check.Verdict());
    const std::vector<std::string> expected = {"Val('1') returned Code 2",
                                               "Val('1') returned Value 2.00000000000000E+000"};
    EXPECT_EQ(Recorder.Messages, expected);
}

TEST_F(ValValidationKitTest, ExtValueMatchesExactlyWithSignedAllowanceAndSpecialValues)
{
    const Extended big = 123456789012345678901234567890.0L;
    const Extended nan = std::numeric_limits<Extended>::quiet_NaN();
    const Extended inf = std::numeric_limits<Extended>::infinity();
    // For a positive expected value the allowance is expected / 10^14: big is about 1.23 * 10^29,
    // which allows about 1.23 * 10^15, so an error of 1.11 * 10^15 passes and one of 1.36 * 10^15
    // does not. A negative expected value makes that quotient negative, which no absolute
    // difference can meet, so equality alone counts. With an infinite expected value the
    // difference from a finite result and the allowance are both infinite, yet the result must be
    // refused.
    const struct {
        Extended returned, expected;
        bool matches;
        const char* why;
    } cases[] = {
        {1, 1, true, "equal"},
        {-0.0L, 0, true, "negative zero equals zero"},
        {0, -0.0L, true, "zero equals negative zero"},
        {std::nextafterl(big, 2 * big), big, true, "one unit in the last place above a positive value"},
        {std::nextafterl(big, 0), big, true, "one unit in the last place below a positive value"},
        {big * (1 + 0.9e-14L), big, true, "just inside expected / 10^14"},
        {big * (1 + 1.1e-14L), big, false, "just outside expected / 10^14"},
        {std::nextafterl(-big, 0), -big, false, "negative expected values match only exactly"},
        {-big, -big, true, "negative exact"},
        {1e-16L, 0, true, "expected zero allows 10^-16"},
        {-1e-16L, 0, true, "the zero allowance is by magnitude"},
        {2e-16L, 0, false, "beyond 10^-16"},
        {nan, 1, false, "NaN returned"},
        {1, nan, false, "NaN expected"},
        {nan, nan, false, "NaN against NaN"},
        {inf, inf, true, "infinity equals itself"},
        {1, inf, false, "a finite value is not infinity"},
        {-inf, inf, false, "opposite infinities"},
        {-std::numeric_limits<Extended>::max(), std::numeric_limits<Extended>::max(), false,
         "a difference beyond the range"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExtValueMatches(c.returned, c.expected), c.matches) << c.why;
}

TEST_F(ValValidationKitTest, ExtValueMessageInScientificForm)
{
    // Fifteen significant digits and an exponent of at least three: 9.999999999999995e20 has
    // sixteen digits, so rounding carries through to 1 and raises the exponent from 20 to 21, and
    // 1e4000 widens the exponent to four. INF and NAN contain no separator to replace.
    const struct {
        Extended value;
        const char* point;
        const char* comma;
    } cases[] = {
        {1, "1.00000000000000E+000", "1,00000000000000E+000"},
        {0, "0.00000000000000E+000", "0,00000000000000E+000"},
        {-123.456L, "-1.23456000000000E+002", "-1,23456000000000E+002"},
        {2.0L / 3, "6.66666666666667E-001", "6,66666666666667E-001"},
        {0.1L, "1.00000000000000E-001", "1,00000000000000E-001"},
        {1e-5L, "1.00000000000000E-005", "1,00000000000000E-005"},
        {1.5e300L, "1.50000000000000E+300", "1,50000000000000E+300"},
        {9.999999999999995e20L, "1.00000000000000E+021", "1,00000000000000E+021"},
        {1e4000L, "1.00000000000000E+4000", "1,00000000000000E+4000"},
        {std::numeric_limits<Extended>::infinity(), "INF", "INF"},
        {-std::numeric_limits<Extended>::infinity(), "-INF", "-INF"},
        {std::numeric_limits<Extended>::quiet_NaN(), "NAN", "NAN"},
    };
    TFormatSettings comma;
    comma.DecimalSeparator = ',';
    for (const auto& c : cases) {
        SetFormatSettings(TFormatSettings());
        EXPECT_EQ(FormatValueMismatch(&ScriptedValExt, "t", c.value),
                  std::string("Val('t') returned Value ") + c.point);
        SetFormatSettings(comma);
        EXPECT_EQ(FormatValueMismatch(&ScriptedValExt, "t", c.value),
                  std::string("Val('t') returned Value ") + c.comma);
    }
}

// Probe candidates.
int32_t ReadsByteBefore(const char* S, int32_t& Code)
{
    Code = 0;
    // The volatile read cannot be optimised away; when the text starts right after a protected
    // page, S - 1 lies in that page.
    return *reinterpret_cast<const volatile char*>(S - 1);
}

// Reads the eight bytes that follow the terminator.
int32_t ReadsPastTerminator(const char* S, int32_t& Code)
{
    Code = 0;
    // p starts one past the terminator, so when the terminator is the last byte before a protected
    // page, the first read already lands there.
    const volatile char* p = S + std::strlen(S) + 1;
    int32_t sum = 0;
    for (int k = 0; k < 8; ++k)
        sum += p[k];
    return sum;
}

// Reads whole aligned words until the word holding the terminator, as fast scanners do; never
// crosses a page boundary.
int32_t ReadsAlignedWords(const char* S, int32_t& Code)
{
    Code = 0;
    if (!S)
        return 0;
    // Rounding down may take in up to three bytes before S, but 4 divides the page size, so the
    // word stays on the page of S. The same holds for bytes read after the terminator.
    const char* word = reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(S) & ~uintptr_t(3));
    for (;; word += 4) {
        uint32_t w;
        std::memcpy(&w, const_cast<const char*>(word), 4);
        // Non-zero exactly when one of the four bytes is zero. For 0x00313233 the subtraction
        // gives 0xFF303132, and masking with ~w and 0x80808080 leaves 0x80000000.
        if ((w - 0x01010101u) & ~w & 0x80808080u)
            return 1;
    }
}

Extended RaisesConvertError(const char*, int32_t&)
{
    throw EConvertError("bad");
}

TEST_F(ValValidationKitTest, PageProbesFailOnlyTheReadsTheyGuard)
{
    using TProbe = bool (*)(TCodePointer, TZentakChallengeCallback&);
    const char* const before = "Accessed Memory before Start of PChar";
    const char* const after = "Accessed Page after End of PChar";
    // Each probe meets one candidate it must catch and three it must let through: a read on the
    // other side, whole words that stay on the page, and the reference routine. Some candidates
    // return arbitrary bytes or sums, so passing rests on the reads and not on the value.
    const struct {
        TProbe probe;
        const char* message;
        TValLongFunction candidate;
        bool passes;
    } cases[] = {
        {&BeforeStartProbe<TValLongTraits>, before, &ReadsByteBefore, false},
        {&BeforeStartProbe<TValLongTraits>, before, &ReadsPastTerminator, true},
        {&BeforeStartProbe<TValLongTraits>, before, &ReadsAlignedWords, true},
        {&BeforeStartProbe<TValLongTraits>, before, &ReferenceValLong, true},
        {&AfterEndProbe<TValLongTraits>, after, &ReadsPastTerminator, false},
        {&AfterEndProbe<TValLongTraits>, after, &ReadsByteBefore, true},
        {&AfterEndProbe<TValLongTraits>, after, &ReadsAlignedWords, true},
        {&AfterEndProbe<TValLongTraits>, after, &ReferenceValLong, true},
    };
    for (const auto& c : cases) {
        TRecorder recorder;
        BlocksReturned = 0;
        EXPECT_EQ(c.probe(Address(c.candidate), recorder.Callback), c.passes) << c.message;
        EXPECT_EQ(recorder.Messages, c.passes ? std::vector<std::string>{} : std::vector<std::string>{c.message});
        // Exactly one block must have been freed, with its pages already open again, after a
        // failing candidate as after a passing one.
        EXPECT_EQ(BlocksReturned, 1);
        EXPECT_TRUE(ReturnedBlockAccessible);
    }
}

// EConvertError has nothing to do with memory, yet it gives the same verdict and message as a
// blocked read.
TEST_F(ValValidationKitTest, PageProbesTakeAnyExceptionAsFailure)
{
    EXPECT_FALSE(BeforeStartProbe<TValExtTraits>(Address(&RaisesConvertError), Recorder.Callback));
    EXPECT_FALSE(AfterEndProbe<TValExtTraits>(Address(&RaisesConvertError), Recorder.Callback));
    const std::vector<std::string> expected = {"Accessed Memory before Start of PChar",
                                               "Accessed Page after End of PChar"};
    EXPECT_EQ(Recorder.Messages, expected);
}

TEST_F(ValValidationKitTest, ReferenceRoutinesPassEveryProbe)
{
    std::string probeText;
    EXPECT_TRUE(ZeroLengthProbe<TValInt64Traits>(Address(&ReferenceValInt64), Recorder.Callback, probeText));
    EXPECT_TRUE(BeforeStartProbe<TValInt64Traits>(Address(&ReferenceValInt64), Recorder.Callback));
    EXPECT_TRUE(AfterEndProbe<TValInt64Traits>(Address(&ReferenceValInt64), Recorder.Callback));
    EXPECT_TRUE(ZeroLengthProbe<TValExtTraits>(Address(&ReferenceValExt), Recorder.Callback, probeText));
    EXPECT_TRUE(BeforeStartProbe<TValExtTraits>(Address(&ReferenceValExt), Recorder.Callback));
    EXPECT_TRUE(AfterEndProbe<TValExtTraits>(Address(&ReferenceValExt), Recorder.Callback));
    EXPECT_TRUE(Recorder.Messages.empty());
}

TEST_F(ValValidationKitTest, AbortInsidePageProbeStillRestoresTheBlock)
{
    TZentakChallengeCallback aborting;
    // This abort leaves through the probe while it reports, so the protection must be undone on
    // the way out; otherwise the heap would get back a page it cannot use.
    aborting.MessageHandler = [](const std::string&) { throw AbortException("too many messages"); };
    BlocksReturned = 0;
    EXPECT_THROW(BeforeStartProbe<TValLongTraits>(Address(&ReadsByteBefore), aborting), AbortException);
    EXPECT_EQ(BlocksReturned, 1);
    EXPECT_TRUE(ReturnedBlockAccessible);
}

// Unmaps the protected page before the text, so that it cannot be made accessible again; it
// raises too when asked to.
char* UnmappedPage = nullptr;
bool RaiseAfterUnmapping = false;

int32_t UnmapsThePageBefore(const char* S, int32_t& Code)
{
    Code = 0;
    // munmap accepts page-aligned addresses only, so this relies on the probe placing the text at
    // the start of a page. If the call fails, the null pointer stops the test at its assertion.
    UnmappedPage = const_cast<char*>(S) - 4096;
    if (munmap(UnmappedPage, 4096) != 0)
        UnmappedPage = nullptr;
    if (RaiseAfterUnmapping)
        throw EConvertError("bad");
    return 0;
}

TEST_F(ValValidationKitTest, PageThatCannotBeRestoredRaisesAndTheBlockIsLeaked)
{
    TZentakChallengeCallback aborting;
    aborting.MessageHandler = [](const std::string&) { throw AbortException("too many messages"); };
    // In the first pass the candidate returns normally; in the second it raises and the message
    // handler aborts. EOSError must come out both times.
    for (const bool raises : {false, true}) {
        RaiseAfterUnmapping = raises;
        UnmappedPage = nullptr;
        BlocksReturned = 0;
        // The failed restore raises in place of the abort that the raising candidate leads to.
        EXPECT_THROW(BeforeStartProbe<TValLongTraits>(Address(&UnmapsThePageBefore), aborting), EOSError) << raises;
        // With one page missing the block must stay out of the heap, which could otherwise hand it
        // out again.
        EXPECT_EQ(BlocksReturned, 0) << raises;
        ASSERT_NE(UnmappedPage, nullptr);
        // The leaked block's page goes back into the heap's mapping.
        ASSERT_EQ(mmap(UnmappedPage, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0),
                  static_cast<void*>(UnmappedPage));
    }
    RaiseAfterUnmapping = false;
}

// Treats every non-null pointer as a non-empty number.
int32_t IgnoresZeroLength(const char* S, int32_t& Code)
{
    Code = S ? 0 : 1;
    return 0;
}

const char* ZeroLengthSeen = nullptr;
bool SecondZeroSeen = false;

int32_t HandlesZeroLength(const char* S, int32_t& Code)
{
    ZeroLengthSeen = S;
    // S[1] is read only once S[0] is known to be 0; the probe has to follow the terminator with a
    // second zero byte.
    SecondZeroSeen = S && S[0] == 0 && S[1] == 0;
    Code = 1;
    return 0;
}

Extended ReturnsNegativeZero(const char*, int32_t& Code)
{
    Code = 1;
    return -0.0L;
}

Extended ReturnsNaN(const char*, int32_t& Code)
{
    Code = 1;
    return std::numeric_limits<Extended>::quiet_NaN();
}

// Both Extended candidates give the same position, 1. Negative zero compares equal to 0 and passes
// while NaN equals nothing and fails, so the probe judges the value as well as the position.
TEST_F(ValValidationKitTest, ZeroLengthProbe)
{
    std::string probeText;
    EXPECT_TRUE(ZeroLengthProbe<TValLongTraits>(Address(&HandlesZeroLength), Recorder.Callback, probeText));
    EXPECT_NE(ZeroLengthSeen, nullptr);
    EXPECT_TRUE(SecondZeroSeen);
    EXPECT_TRUE(ZeroLengthProbe<TValExtTraits>(Address(&ReturnsNegativeZero), Recorder.Callback, probeText));
    EXPECT_TRUE(Recorder.Messages.empty());

    EXPECT_FALSE(ZeroLengthProbe<TValLongTraits>(Address(&IgnoresZeroLength), Recorder.Callback, probeText));
    EXPECT_FALSE(ZeroLengthProbe<TValExtTraits>(Address(&ReturnsNaN), Recorder.Callback, probeText));
    const std::vector<std::string> expected(2, "Failed to Handle zero-length non-nil String");
    EXPECT_EQ(Recorder.Messages, expected);
}

// Debug offer.
struct TQuestions {
    std::vector<std::string> Asked;
    // The handler holds a reference and reads this when a question comes, so a test may still
    // change it after AnswerWith.
    TDebugAnswer Answer = TDebugAnswer::No;
};

void AnswerWith(TQuestions& questions)
{
    SetDebugQuestion([&questions](const std::string& text) {
        questions.Asked.push_back(text);
        return questions.Answer;
    });
}

TEST_F(ValValidationKitTest, NoQuestionWhileBreakOnFailureIsOff)
{
    TQuestions questions;
    AnswerWith(questions);
    Script.Code = 5;
    TValLongChecker check(Address(&ScriptedValLong), Recorder.Callback);
    check.CheckCall("a", 1, 0);
    EXPECT_FALSE(BeforeStartProbe<TValLongTraits>(Address(&ReadsByteBefore), Recorder.Callback));
    EXPECT_TRUE(questions.Asked.empty());
    EXPECT_EQ(Recorder.Messages.size(), 3u);
}

// Two calls with two mismatches each and one failed probe make five messages, but the first answer
// clears BreakOnFailure, so a single question is asked.
TEST_F(ValValidationKitTest, NoToAllAsksOnceAndClearsTheFlag)
{
    TQuestions questions;
    questions.Answer = TDebugAnswer::NoToAll;
    AnswerWith(questions);
    BreakOnFailure = true;
    Script.Code = 3;
    Script.IntValue = 1;
    TValLongChecker check(Address(&ScriptedValLong), Recorder.Callback);
    check.CheckCall("x", 0, 2);
    check.CheckCall("y", 0, 2);
    EXPECT_FALSE(BeforeStartProbe<TValLongTraits>(Address(&ReadsByteBefore), Recorder.Callback));
    EXPECT_FALSE(BreakOnFailure);
    EXPECT_EQ(questions.Asked, std::vector<std::string>{"Val('x') returned Code 3\r\n\r\nDebug this Function Call?"});
    EXPECT_EQ(Recorder.Messages.size(), 5u);
    EXPECT_EQ(Script.Texts.size(), 2u);  // No to All does not call the candidate again
}

// No leaves the flag set, so the position and the value of one call are asked about separately,
// and the probe asks again.
TEST_F(ValValidationKitTest, NoAsksAtEveryMismatch)
{
    TQuestions questions;
    AnswerWith(questions);
    BreakOnFailure = true;
    Script.Code = 3;
    Script.IntValue = 1;
    TValLongChecker check(Address(&ScriptedValLong), Recorder.Callback);
    check.CheckCall("x", 0, 2);
    EXPECT_FALSE(AfterEndProbe<TValLongTraits>(Address(&ReadsPastTerminator), Recorder.Callback));
    EXPECT_TRUE(BreakOnFailure);
    const std::vector<std::string> expected = {
        "Val('x') returned Code 3\r\n\r\nDebug this Function Call?",
        "Val('x') returned Value 1\r\n\r\nDebug this Function Call?",
        "Accessed Page after End of PChar\r\n\r\nDebug this Function Call?",
    };
    EXPECT_EQ(questions.Asked, expected);
}

// A challenge with one validator made of kit checks, run through the guarded runner.
bool OneMismatchValidator(TCodePointer address, TZentakChallengeCallback& callback)
{
    TValLongChecker check(address, callback);
    check.CheckCall("x", 0, 2);
    return check.Verdict();
}

class TKitChallenge : public TZentakChallenge {
public:
    TKitChallenge() { AddValidator(&OneMismatchValidator); }
    const TBenchmarkFunctionArray& GetBenchmarks() override { return Benchmarks; }
    std::string GetName() const override { return "Kit"; }
    const TValidatorFunctionArray& GetValidators() override { return Validators; }
    std::string GetVersion() const override { return "0"; }
    std::string ClassName() const override { return "TKitChallenge"; }
};

// Position 3 instead of 2 is the sole mismatch, as the scripted value is 0. Yes raises EBreakpoint
// out of the check before its own message is sent, and RunValidator turns that into the one
// message recorded, where index 0 appears as validator 1.
TEST_F(ValValidationKitTest, YesWithoutDebuggerEndsTheValidatorWithBreakpoint)
{
    TQuestions questions;
    questions.Answer = TDebugAnswer::Yes;
    AnswerWith(questions);
    BreakOnFailure = true;
    Script.Code = 3;
    TKitChallenge challenge;
    TZentakChallengeFunction function = MakeChallengeFunction("Scripted", "", Address(&ScriptedValLong), 0, 2);
    EXPECT_FALSE(challenge.RunValidator(&function, 0, Recorder.Callback));
    ASSERT_EQ(Recorder.Messages.size(), 1u);
    EXPECT_EQ(Recorder.Messages[0].rfind("Uncaught EBreakpoint exception in validator 1: '", 0), 0u)
        << Recorder.Messages[0];
    EXPECT_EQ(questions.Asked.size(), 1u);
    EXPECT_EQ(Script.Texts.size(), 1u);  // the trap ended it before the repeated call
}

// Unlike a checker, the probe keeps the breakpoint to itself: it returns false, sends its message
// once and frees the block with the pages open.
TEST_F(ValValidationKitTest, YesInsidePageProbeIsSwallowed)
{
    TQuestions questions;
    questions.Answer = TDebugAnswer::Yes;
    AnswerWith(questions);
    BreakOnFailure = true;
    BlocksReturned = 0;
    EXPECT_FALSE(BeforeStartProbe<TValLongTraits>(Address(&ReadsByteBefore), Recorder.Callback));
    EXPECT_EQ(Recorder.Messages, std::vector<std::string>{"Accessed Memory before Start of PChar"});
    EXPECT_EQ(questions.Asked.size(), 1u);
    EXPECT_EQ(BlocksReturned, 1);
    EXPECT_TRUE(ReturnedBlockAccessible);
}
