// The JSON results file (-rj) and the comparison command (-c): what a session writes is what it
// ran, byte for byte; and every kind of bad input ending the walk with one line on standard
// error. The comparison itself is tested in ResultsComparisonTest.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "console/StartupUnit.h"
#include "console/ZentakConsoleUnit.h"
#include "framework/ResultsReportBuilder.h"
#include "platform/PerformanceCounter.h"
#include "reports/ResultsComparison.h"
#include "reports/ResultsFile.h"
#include "reports/ResultsStatistics.h"
#include "support/CaptureOutput.h"
#include "support/ConsoleWalk.h"
#include "support/ResultsReports.h"
#include "support/ResultsSchema.h"
#include "support/TempFolder.h"
#include "support/TestChallenge.h"
#include "support/TextPattern.h"
#include "support/WorkerSupport.h"

namespace {

// FirstBenchmark, SecondBenchmark and the validators only compare these addresses and never call
// them. Their low four bits are the alignments the session test expects in the file: 0x1003 gives
// 3 and 0x200C gives 12, so changing an address changes those expectations too.
constexpr uintptr_t kGood = 0x1003;
constexpr uintptr_t kBad = 0x200C;
constexpr uintptr_t kSecond = 0x3000;

// Messages with everything a JSON string must escape, a NUL, bytes that are not UTF-8 and some
// that are.
const std::vector<std::string> kBadMessages = {
    "quote \" and back\\slash", std::string("nul \0 inside", 12), "\x01\x02\x1b[K\r\n\t\x7f", "latin-1 \xe9\xff",
    "utf-8 \xc3\xa9",
};

// In this process the good routine's first score grows by one per run.
int GoodRuns = 0;

// The address alone picks the score. The scores have exact binary fractions, so their sums can be
// compared with == after the trip through the file.
double FirstBenchmark(TCodePointer address, TZentakChallengeCallback&)
{
    switch (reinterpret_cast<uintptr_t>(address)) {
    case kGood:
        // The counter is read before it is raised: after the reset in SetUp the first run scores
        // 12.5 and the second 13.5. The two totals therefore differ, which gives the function a
        // spread above zero.
        return 12.5 + GoodRuns++;
    case kBad:
        return 30.25;
    default:
        return 3.0;
    }
}

// The throw for kBad comes after its first benchmark has scored, so a failed run has one real
// score, 30.25, beside a NaN one.
double SecondBenchmark(TCodePointer address, TZentakChallengeCallback&)
{
    if (reinterpret_cast<uintptr_t>(address) == kBad)
        throw EZeroDivide("Division by zero");
    return 7.125;
}

// Only kBad fails here. kSecond has to pass, since its failure must be recorded against the second
// validator and not the first.
bool FirstValidator(TCodePointer address, TZentakChallengeCallback& callback)
{
    if (reinterpret_cast<uintptr_t>(address) != kBad)
        return true;
    // The messages go out one by one in list order before the verdict, and the tests compare the
    // stored list with kBadMessages as a whole, so both order and count matter.
    for (const std::string& message : kBadMessages)
        callback.ReportMessage(message);
    return false;
}

// With FirstValidator this gives three outcomes: kGood passes both, kBad fails the first, and
// kSecond passes the first and fails here.
bool SecondValidator(TCodePointer address, TZentakChallengeCallback& callback)
{
    if (reinterpret_cast<uintptr_t>(address) != kSecond)
        return true;
    callback.ReportMessage("second validator says no");
    return false;
}

// The order of the Add calls fixes the indexes the tests use: Functions[0] is Good, [1] is Bad and
// [2] is Second. The last constructor argument is the class name that the -v and -b switches
// select by.
class TJsonChallengeA : public TTestChallenge {
public:
    TJsonChallengeA()
        : TTestChallenge("JsonA", {&FirstBenchmark, &SecondBenchmark}, {&FirstValidator, &SecondValidator},
                         "TJsonChallengeA")
    {
        Add("Good", kGood);
        Add("Bad", kBad);
        Add("Second", kSecond);
    }
};

// Never selected: its function stays unvalidated and without runs.
class TJsonChallengeB : public TTestChallenge {
public:
    TJsonChallengeB() : TTestChallenge("JsonB", {&FirstBenchmark}, {&FirstValidator}, "TJsonChallengeB")
    {
        Add("Idle", 0x4001);
    }
};

// The order of registration is the order in the file: JsonA is Challenges[0] and JsonB is
// Challenges[1]. The fixture and the worker setup both use this function, so the two register the
// same challenges.
void RegisterJsonChallenges()
{
    RegisterChallenge(&CreateChallenge<TJsonChallengeA>);
    RegisterChallenge(&CreateChallenge<TJsonChallengeB>);
}

// The constant is there for its initializer, which hands over the registration during static
// initialization, before a test starts.
const bool kWorkerSetup = AddWorkerSetup(&RegisterJsonChallenges);

// Reads the bytes unchanged, with no translation of line ends. A file that cannot be opened gives
// an empty text and no error, so a caller notices it only by checking the content.
std::string ReadFile(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces whatever the file held. The stream is a temporary that is closed at the end of the
// statement, so the next line can already read the complete file.
void WriteFile(const std::string& name, const std::string& text)
{
    std::ofstream(name, std::ios::binary) << text;
}

// Gives each test freshly registered challenges, a score counter at zero and the fast performance
// counter, and takes the registrations and the counter source away again afterwards.
class JsonResultsTest : public testing::Test {
protected:
    // gtest calls this once, ahead of the first SetUp, so TFastCounter is not yet installed when
    // the clock is measured.
    static void SetUpTestSuite()
    {
        // The processor line measures its clock once, on the real counter.
        GetCPUDescription();
    }
    void SetUp() override
    {
        GoodRuns = 0;
        RegisterJsonChallenges();
        SetPerformanceCounterSource(&TFastCounter::Frequency, &TFastCounter::Counter);
    }
    // Undoes SetUp, so that neither the counter source nor the registered challenges carry over
    // into the next test, which registers its own.
    void TearDown() override
    {
        SetPerformanceCounterSource(nullptr, nullptr);
        ReleaseChallenges();
    }

    // gtest builds a new fixture object for every test, so each test works with its own
    // TTempFolder object.
    TTempFolder Folder{"dizez-json"};
};

// ---- The file of a session ----

void ExpectRun(const TResultsRun& run, std::vector<double> scores, double total, bool failed)
{
    // The loop indexes run.SubResults by the size of scores, so unequal sizes have to stop here.
    // The assertion leaves only this helper; the calling test goes on.
    ASSERT_EQ(run.SubResults.size(), scores.size());
    for (size_t i = 0; i < scores.size(); ++i) {
        // NaN is unequal to itself, so an expected NaN needs its own test; EXPECT_EQ would fail
        // even on a correct file.
        if (std::isnan(scores[i]))
            EXPECT_TRUE(std::isnan(run.SubResults[i])) << i;
        else
            EXPECT_EQ(run.SubResults[i], scores[i]) << i;
    }
    EXPECT_EQ(run.Failed(), failed);
    // A failed run has no total, so the total argument is ignored for it; callers pass 0.0.
    if (failed)
        EXPECT_TRUE(std::isnan(run.Total));
    else
        EXPECT_EQ(run.Total, total);
}

TEST_F(JsonResultsTest, TheFileHoldsTheSessionsRunsVerdictsAndMessagesByteForByte)
{
    const std::string file = Folder / "session.json";
    // The file's time has whole seconds and the walk may cross into a later one. The test
    // therefore notes the time on both sides and accepts any second in between.
    const std::time_t before = std::time(nullptr);
    // Each -b adds one run to every function of the challenge, so naming it twice gives the two
    // runs per function that the spread needs.
    const TConsoleWalk walk =
        WalkConsole({"-v", "TJsonChallengeA", "-b", "TJsonChallengeA", "-b", "TJsonChallengeA", "-rj", file});
    const std::time_t after = std::time(nullptr);
    ASSERT_EQ(walk.ExitCode, 0) << walk.Errors;

    const TResultsReport report = ReadResultsFile(file);
    bool inTime = false;
    for (std::time_t t = before; t <= after; ++t)
        inTime = inTime || report.Generated == FormatUtcMoment(t);
    EXPECT_TRUE(inTime) << report.Generated;
    const TResultsMachine machine = DescribeThisMachine();
    EXPECT_EQ(report.Machine.CPU, machine.CPU);
    EXPECT_EQ(report.Machine.Processors, machine.Processors);
    EXPECT_EQ(report.Machine.ClockMHz, machine.ClockMHz);
    EXPECT_EQ(report.Machine.OS, machine.OS);
    EXPECT_EQ(report.Machine.Compiler, machine.Compiler);
    EXPECT_EQ(report.Machine.CompileFlags, machine.CompileFlags);
    EXPECT_EQ(report.Machine.ProgramVersion, machine.ProgramVersion);

    ASSERT_EQ(report.Challenges.size(), 2u);
    const TResultsChallenge& a = report.Challenges[0];
    EXPECT_EQ(a.Name, "JsonA");
    EXPECT_EQ(a.ClassName, "TJsonChallengeA");
    EXPECT_EQ(a.Version, "1.2");
    EXPECT_EQ(a.BenchmarkCount, 2);
    ASSERT_EQ(a.Functions.size(), 3u);

    const TResultsFunction& good = a.Functions[0];
    EXPECT_EQ(good.Name, "Good");
    EXPECT_EQ(good.Author, AuthorName(2));
    EXPECT_EQ(good.Category, CategoryName(0));
    EXPECT_EQ(good.Alignment, 3u);
    EXPECT_EQ(good.Validation, TResultsValidation::Passed);
    // Failed validators are numbered from 1 and 0 means that none failed: Good has 0, Bad has 1
    // and Second has 2.
    EXPECT_EQ(good.FailedValidator, 0);
    EXPECT_TRUE(good.Messages.empty());
    ASSERT_EQ(good.Runs.size(), 2u);
    // A total is the sum of the run's scores: 12.5 + 7.125 = 19.625, and in the next run 13.5 +
    // 7.125 = 20.625.
    ExpectRun(good.Runs[0], {12.5, 7.125}, 19.625, false);
    ExpectRun(good.Runs[1], {13.5, 7.125}, 20.625, false);
    // The totals 19.625 and 20.625 have the mean 20.125 and each lies 0.5 from it, so the spread
    // is 0.5 / 20.125, about 2.5 percent. EXPECT_DOUBLE_EQ leaves room for rounding in the
    // division.
    EXPECT_DOUBLE_EQ(SpreadCountingFailedRuns(good.Runs), 0.5 / 20.125);

    const TResultsFunction& bad = a.Functions[1];
    EXPECT_EQ(bad.Alignment, 12u);
    EXPECT_EQ(bad.Validation, TResultsValidation::Failed);
    EXPECT_EQ(bad.FailedValidator, 1);
    EXPECT_EQ(bad.Messages, kBadMessages);
    ASSERT_EQ(bad.Runs.size(), 2u);
    // Both runs fail in the second benchmark in the same way; the score of the first one must
    // still be kept.
    for (const TResultsRun& run : bad.Runs)
        ExpectRun(run, {30.25, std::nan("")}, 0.0, true);
    // Two equal failed totals: no deviation.
    EXPECT_EQ(SpreadCountingFailedRuns(bad.Runs), 0.0);

    const TResultsFunction& second = a.Functions[2];
    EXPECT_EQ(second.Validation, TResultsValidation::Failed);
    EXPECT_EQ(second.FailedValidator, 2);
    EXPECT_EQ(second.Messages, std::vector<std::string>{"second validator says no"});
    ASSERT_EQ(second.Runs.size(), 2u);
    ExpectRun(second.Runs[1], {3.0, 7.125}, 10.125, false);

    // A challenge that was not selected still appears in the file, with its function marked as not
    // validated and an empty list of runs.
    ASSERT_EQ(report.Challenges[1].Functions.size(), 1u);
    const TResultsFunction& idle = report.Challenges[1].Functions[0];
    EXPECT_EQ(idle.Validation, TResultsValidation::NotValidated);
    EXPECT_TRUE(idle.Runs.empty());

    const std::string text = ReadFile(file);
    // JSON has no NaN, so a missing total is written as null. The raw text is searched here, line
    // break and indentation included, so a change of the writer's layout breaks this line.
    EXPECT_NE(text.find("\"total\": null,\n              \"failed\": true"), std::string::npos) << text;
    EXPECT_NE(text.find("\"status\": \"not validated\""), std::string::npos);
    // The spreads as the reports show them: failed runs count; none with fewer than two runs.
    EXPECT_NE(text.find("\"spread\": " + nlohmann::json(0.5 / 20.125).dump() + ",\n"), std::string::npos);
    EXPECT_NE(text.find("\"spread\": 0.0,\n"), std::string::npos);
    EXPECT_NE(text.find("\"runs\": [],\n          \"spread\": null\n"), std::string::npos) << text;
    // SchemaCheck gives 0 for a file that keeps to the schema and 1 for one that breaks it.
    EXPECT_EQ(SchemaCheck(file), 0);
}

// Console runs send the work to worker processes, which replay the messages here.
TEST_F(JsonResultsTest, ValidationMessagesAreKeptWhenWorkersRunTheValidators)
{
    const std::string file = Folder / "workers.json";
    // The scores are not compared in this test, because GoodRuns is an ordinary global and each
    // process counts in its own copy. Verdicts, messages and failures do not depend on it.
    const TConsoleWalk walk = WalkConsole({"-j", "2", "-v", "TJsonChallengeA", "-b", "TJsonChallengeA", "-rj", file});
    ASSERT_EQ(walk.ExitCode, 0) << walk.Errors;
    const TResultsReport report = ReadResultsFile(file);
    ASSERT_EQ(report.Challenges.size(), 2u);
    const auto& functions = report.Challenges[0].Functions;
    ASSERT_EQ(functions.size(), 3u);
    EXPECT_EQ(functions[0].Validation, TResultsValidation::Passed);
    EXPECT_EQ(functions[1].FailedValidator, 1);
    EXPECT_EQ(functions[1].Messages, kBadMessages);
    EXPECT_EQ(functions[2].FailedValidator, 2);
    ASSERT_EQ(functions[1].Runs.size(), 1u);
    EXPECT_TRUE(functions[1].Runs[0].Failed());
    // One -b over three functions makes three runs. The failed run of Bad counts, and the
    // unselected JsonB adds none.
    EXPECT_EQ(CountRuns(report), 3u);
    EXPECT_EQ(SchemaCheck(file), 0);
}

// Without a file name the same JSON goes to standard output, as the other reports do.
TEST_F(JsonResultsTest, WithoutAFileNameTheResultsGoToStandardOutput)
{
    const TConsoleWalk walk = WalkConsole({"-v", "TJsonChallengeA", "-rj"});
    ASSERT_EQ(walk.ExitCode, 0) << walk.Errors;
    const TResultsReport report = ResultsFromJson(walk.Output, "standard output");
    ASSERT_EQ(report.Challenges.size(), 2u);
    EXPECT_EQ(report.Challenges[0].Functions.at(1).Messages, kBadMessages);
}

TEST_F(JsonResultsTest, HelpNamesTheResultsSwitches)
{
    const TConsoleWalk walk = WalkConsole({"-h"});
    // The leading line break ties each match to the start of a help line, so a mention of the
    // switch inside other text does not satisfy the test.
    for (const char* item : {"\r\n  -rj [file name] ", "\r\n  -c old new "})
        EXPECT_NE(walk.Lines.find(item), std::string::npos) << item;
}

TEST_F(JsonResultsTest, TheSchemaCheckRefusesAFileThatBreaksTheLayout)
{
    const std::string file = Folder / "broken.json";
    ASSERT_EQ(WalkConsole({"-b", "TJsonChallengeA", "-rj", file}).ExitCode, 0);
    std::string text = ReadFile(file);
    const std::string alignment = "\"alignment\": 3";
    ASSERT_NE(text.find(alignment), std::string::npos);
    // The first match belongs to Good, whose address ends in 3. The value 16 is still a
    // well-formed number and lies just past the largest remainder of a division by 16, so only the
    // schema's range can refuse it.
    WriteFile(file, text.replace(text.find(alignment), alignment.size(), "\"alignment\": 16"));
    EXPECT_EQ(SchemaCheck(file), 1);
}

// Every text survives, whatever its bytes; well-formed UTF-8 stays a readable string.
TEST(JsonResultsTexts, EveryByteStringRoundTripsAndOnlyNonUtf8OnesAreHex)
{
    // The cases go to the edges of UTF-8: f4 8f bf bf is U+10FFFF, the last code point, and f4 90
    // 80 80 is one past it. The text with a NUL is built with an explicit length, because a plain
    // literal would end at the NUL and be empty.
    const struct {
        std::string Text;
        bool Utf8;
    } cases[] = {
        {"", true},
        {"plain", true},
        {std::string("\0", 1), true},
        {"\x01\x1f\x7f\"\\/\b\f\n\r\t", true},
        {"\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \xf4\x8f\xbf\xbf", true},
        {"\xff", false},
        {"\x80", false},
        {"\xc0\xaf", false},  // overlong "/"
        {"\xe0\x80\xaf", false},  // overlong "/"
        {"\xed\xa0\x80", false},  // a surrogate
        {"\xf4\x90\x80\x80", false},  // above U+10FFFF
        {"\xe2\x82", false},  // cut short
        {"\xc3\xa9\xe9", false},  // good then bad
        {"\xf8\x88\x80\x80\x80", false},
    };
    for (const auto& c : cases) {
        // PrintToString escapes the bytes, so a failing case can be told apart even when its text
        // is not printable.
        SCOPED_TRACE(testing::PrintToString(c.Text));
        TResultsReport report;
        report.Generated = "2024-05-01T12:34:56Z";
        report.Machine.CPU = c.Text;
        TResultsFunction function;
        function.Name = c.Text;
        function.Validation = TResultsValidation::Failed;
        function.FailedValidator = 3;
        // The second message puts the bytes between two letters, so a sequence cut short, such as
        // e2 82, is met both at the end of a text and followed by another character.
        function.Messages = {c.Text, "x" + c.Text + "y"};
        report.Challenges.push_back(TResultsChallenge{c.Text, "T", "1", 0, {function}});
        const std::string json = ResultsToJson(report);
        // One search covers the machine, the names and the messages at once. The comparison works
        // both ways: a UTF-8 text must not produce a hex form anywhere, and any other text must
        // produce one.
        EXPECT_EQ(json.find("\"hex\"") == std::string::npos, c.Utf8) << json;
        const TResultsReport back = ResultsFromJson(json, "texts.json");
        EXPECT_EQ(back.Machine.CPU, c.Text);
        EXPECT_EQ(back.Challenges.at(0).Name, c.Text);
        EXPECT_EQ(back.Challenges.at(0).Functions.at(0).Name, c.Text);
        EXPECT_EQ(back.Challenges.at(0).Functions.at(0).Messages, function.Messages);
        EXPECT_EQ(back.Challenges.at(0).Functions.at(0).FailedValidator, 3);
    }
}

// A function's extended validation (optional) is written and read back exactly, a seed of all 64
// bits, texts of any bytes and the distance in units (where there is one) included, and the file
// keeps to the schema; without one the function has no such field.
TEST_F(JsonResultsTest, ExtendedValidationRoundTripsAndKeepsToTheSchema)
{
    TResultsReport report;
    report.Generated = "2024-05-01T12:34:56Z";
    TResultsFunction plain;
    plain.Name = "Plain";
    TResultsFunction checked = plain;
    checked.Name = "Checked";
    TResultsExtendedValidation extended;
    extended.Texts = 10000000;
    // The largest 64-bit value needs all its bits. A seed that passed through a double, with 53
    // bits of precision, would come back changed.
    extended.Seed = UINT64_MAX;
    const std::string inexact =
        "inexact negative value (the contest's comparison accepts a negative value only when exact)";
    // The counts may exceed the findings listed: seven wrong error positions are counted here and
    // three are listed below.
    extended.Counts = {
        {"reads outside the text", 1}, {"wrong error position", 7}, {"accepts an out-of-range value", 1}, {inexact, 2}};
    // The two findings with an empty text and the same kind differ only in the null flag, so
    // losing it would show. In the last entry the literal is split after \xff because the digit 1
    // would otherwise be read as part of the hex escape.
    extended.Findings = {
        {"reads outside the text", "+", "read outside the text (after its terminator)", 0, "Value 0 Code 2"},
        {"wrong error position", "", "0", 0, "Value 0 Code 1", true},
        {"wrong error position", "", "0", 0, "Value 0 Code 1"},
        {"wrong error position", " 1x", "1", 0, "Code 3"},
        {inexact, "-0.1", "-9.9999999999999999995E-002", 0, "Value -1.0000000000000000000E-001 Code 0", false, -1},
        {"value beyond the allowance", "1e4931", "9.99999999999999999E+4930", 0,
         "Value 1.00000000000000000E+4931 Code 0", false, INT64_MIN},
        {"accepts an out-of-range value", "214748364888", "88", 0, "Code 10 or 11"},
        {"fault",
         "\xff"
         "1",
         "", 0, "Access violation"}};
    // This has to come before the groups are filled, since the second one copies the name from
    // here. The group counts 6 and 1 add up to the 7 counted for their kind.
    extended.Findings[3].Group = "decimal, positive, fewer digits than the limit, then a bad character";
    extended.Groups = {{"wrong error position", "decimal, positive, no digit, then nothing", 6},
                       {"wrong error position", extended.Findings[3].Group, 1}};
    checked.ExtendedValidation = extended;
    report.Challenges.push_back(TResultsChallenge{"ValLong", "TZentakChallengeValLong", "0.7.2", 0, {plain, checked}});
    const std::string json = ResultsToJson(report);
    // The first and the last match coincide only if the name occurs at most once; the check of the
    // second function after reading back shows that it is there.
    EXPECT_EQ(json.find("extendedValidation"), json.rfind("extendedValidation")) << "one function has it";
    EXPECT_NE(json.find("\"seed\": 18446744073709551615"), std::string::npos) << json;
    const std::string file = Folder / "extended.json";
    WriteFile(file, json);
    EXPECT_EQ(SchemaCheck(file), 0) << json;

    const TResultsReport back = ResultsFromJson(json, "extended.json");
    const auto& functions = back.Challenges.at(0).Functions;
    EXPECT_FALSE(functions.at(0).ExtendedValidation.has_value());
    // The optional is dereferenced on the next line, so an empty one must end the test here.
    ASSERT_TRUE(functions.at(1).ExtendedValidation.has_value());
    const TResultsExtendedValidation& read = *functions.at(1).ExtendedValidation;
    EXPECT_EQ(read.Texts, extended.Texts);
    EXPECT_EQ(read.Seed, extended.Seed);
    EXPECT_EQ(read.Counts, extended.Counts);
    ASSERT_EQ(read.Findings.size(), extended.Findings.size());
    for (size_t i = 0; i < read.Findings.size(); ++i) {
        EXPECT_EQ(read.Findings[i].Kind, extended.Findings[i].Kind);
        EXPECT_EQ(read.Findings[i].Text, extended.Findings[i].Text);
        EXPECT_EQ(read.Findings[i].Value, extended.Findings[i].Value);
        EXPECT_EQ(read.Findings[i].Code, extended.Findings[i].Code);
        EXPECT_EQ(read.Findings[i].Expected, extended.Findings[i].Expected);
        EXPECT_EQ(read.Findings[i].NullText, extended.Findings[i].NullText);
        // A missing distance and a distance of 0 are unequal, so this also catches a reader that
        // fills in zero where the file has no such field.
        EXPECT_EQ(read.Findings[i].Ulps, extended.Findings[i].Ulps);
        EXPECT_EQ(read.Findings[i].Group, extended.Findings[i].Group);
    }
    ASSERT_EQ(read.Groups.size(), extended.Groups.size());
    for (size_t i = 0; i < read.Groups.size(); ++i) {
        EXPECT_EQ(read.Groups[i].Kind, extended.Groups[i].Kind);
        EXPECT_EQ(read.Groups[i].Group, extended.Groups[i].Group);
        EXPECT_EQ(read.Groups[i].Count, extended.Groups[i].Count);
    }
    // Only where it applies.
    EXPECT_NE(json.find("\"ulps\": -1\n"), std::string::npos) << json;
    // The smallest 64-bit value has no positive counterpart, so code that negates it or goes
    // through a double would not write these digits.
    EXPECT_NE(json.find("\"ulps\": -9223372036854775808\n"), std::string::npos) << json;
    // Each search starts one character past the last match, so every occurrence is counted once.
    // Two of the eight findings carry a distance.
    size_t ulpsFields = 0;
    for (size_t at = json.find("\"ulps\""); at != std::string::npos; at = json.find("\"ulps\"", at + 1))
        ++ulpsFields;
    EXPECT_EQ(ulpsFields, 2u) << json;

    // A negative seed or a count that is no number is no results file.
    for (const auto& [from, to] : {std::pair{"\"seed\": 18446744073709551615", "\"seed\": -1"},
                                   std::pair{"\"wrong error position\": 7", "\"wrong error position\": \"7\""},
                                   std::pair{"\"ulps\": -1\n", "\"ulps\": -1.5\n"}}) {
        SCOPED_TRACE(to);
        // Each case edits a fresh copy, so the changes do not add up. The check that the piece is
        // present comes first because replace throws on a position that was not found.
        std::string bad = json;
        ASSERT_NE(bad.find(from), std::string::npos);
        bad.replace(bad.find(from), std::string(from).size(), to);
        // The reader and the schema are two separate checks and must agree: what one refuses, the
        // other has to refuse as well.
        EXPECT_THROW(ResultsFromJson(bad, "bad.json"), EResultsFileError);
        WriteFile(file, bad);
        EXPECT_EQ(SchemaCheck(file), 1);
    }
}

// ---- The comparison command ----

TEST_F(JsonResultsTest, CompareCommandPrintsTheTableWithTheNote)
{
    const std::string oldFile = Folder / "old.json";
    const std::string newFile = Folder / "new.json";
    // The expected figures agree with old runs of 100 to 109 and new runs of 80 to 89. The means
    // are 104.5 and 84.5, their ratio is 0.809, and the greatest distance from the mean, 4.5, is
    // 4.3 percent of the old mean and 5.3 percent of the new.
    SaveResultsFile(oldFile, MakeReport({{"ValLong", "F", Series(100, 1, 10)}}));
    // G is only in the new file, so its old columns stay blank and its verdict is "added". The
    // other CPU text is what brings up the note above the table.
    SaveResultsFile(newFile,
                    MakeReport({{"ValLong", "F", Series(80, 1, 10)}, {"ValLong", "G", {50}}}, "CPU Y, 3000.0 MHz"));
    const TConsoleWalk walk = WalkConsole({"-c", oldFile, newFile, "-i"});
    EXPECT_EQ(walk.ExitCode, 0) << walk.Errors;
    EXPECT_EQ(walk.Errors, "");
    const std::string expected = "Comparison of " + oldFile + " (old) and " + newFile +
        " (new)\r\n"
        "\r\n"
        "Note: the two files come from different machines or builds:\r\n"
        "  CPU: \"CPU X, 3000.0 MHz\" -> \"CPU Y, 3000.0 MHz\"\r\n"
        "\r\n"
        "Challenge Function Old runs New runs Old mean New mean New/old Old spread New spread Verdict Method        p  "
        "     \r\n"
        "--------- -------- -------- -------- -------- -------- ------- ---------- ---------- ------- ------        -  "
        "     \r\n"
        "ValLong   F        10       10       104.5    84.5     0.809   4.3%       5.3%       faster  U test, exact "
        "<0.0001 \r\n"
        "ValLong   G                 1                 50.0                                   added                    "
        "     \r\n";
    ASSERT_GE(walk.Lines.size(), expected.size());
    // Only the beginning is compared, because the output of -i follows the table.
    EXPECT_EQ(walk.Lines.substr(0, expected.size()), expected);
    // The walk goes on after the comparison.
    EXPECT_NE(walk.Lines.find("Challenge \"JsonA\""), std::string::npos);
}

// ---- Bad input ----

// A valid file of one function with one run, as text, for cases that change one thing in it.
std::string ValidFileText()
{
    // The bad-input cases replace literal pieces of this text, such as a total of 10.0 or an
    // alignment of 0, so they depend on the defaults of MakeReport and on the writer's spacing.
    return ResultsToJson(MakeReport({{"ValLong", "F", {10}}}));
}

std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    // A piece that is not found throws instead of returning the text unchanged; otherwise a case
    // would run on a valid file and fail for a misleading reason.
    if (at == std::string::npos)
        throw std::logic_error("no \"" + from + "\" in the file");
    return text.replace(at, from.size(), to);
}

TEST_F(JsonResultsTest, EveryBadInputIsOneErrorLineAndExitCodeOneWithNothingPrinted)
{
    const std::string good = Folder / "good.json";
    WriteFile(good, ValidFileText());
    const std::string bad = Folder / "bad.json";
    const std::string prefix = "DizEZ: EResultsFileError: Results file \"" + bad + "\" ";
    const std::string invalid = prefix + "is not a valid results file: ";
    // Both texts are balanced and well-formed, so only the depth separates them: 65 levels are
    // refused for nesting, while 64 pass that check and are refused for being an array.
    const std::string deep = std::string(65, '[') + std::string(65, ']');
    const std::string deepest = std::string(64, '[') + std::string(64, ']');

    const struct {
        const char* Name;
        // Kept as a function so that the file is made only when its case runs, after the previous
        // one was removed.
        std::function<void()> Make;  // writes the bad file, if any
        std::string Error;  // the line; a "*" stands for any text
    } cases[] = {
        {"missing", [] {}, prefix + "cannot be read: No such file or directory\n"},
        {"a folder", [&] { mkdir(bad.c_str(), 0700); }, prefix + "cannot be read: Is a directory\n"},
        {"not JSON", [&] { WriteFile(bad, "Benchmark report\r\n"); },
         prefix + "is not JSON: parse error at line 1, column 1: syntax error*"},
        {"empty", [&] { WriteFile(bad, ""); }, prefix + "is not JSON: parse error at line 1, column 1*"},
        {"cut short", [&] { WriteFile(bad, ValidFileText().substr(0, 200)); }, prefix + "is not JSON: *"},
        {"not UTF-8", [&] { WriteFile(bad, Replaced(ValidFileText(), "\"F\"", "\"\xff\"")); },
         prefix + "is not JSON: *"},
        {"an array", [&] { WriteFile(bad, "[1, 2]"); },
         prefix + "is not a results file: its top level is not an object\n"},
        {"no schema", [&] { WriteFile(bad, "{\"runs\": []}"); },
         prefix + "is not a results file: it has no schema number\n"},
        {"schema 2", [&] { WriteFile(bad, Replaced(ValidFileText(), "\"schema\": 1", "\"schema\": 2")); },
         prefix + "has schema 2; this program reads schema 1\n"},
        {"schema text", [&] { WriteFile(bad, Replaced(ValidFileText(), "\"schema\": 1", "\"schema\": \"1\"")); },
         prefix + "has schema \"1\"; this program reads schema 1\n"},
        {"no runs",
         [&] {
             // This file keeps to the layout but its function has an empty list of runs, which
             // leaves the comparison nothing to compare.
             WriteFile(bad, ResultsToJson(MakeReport({{"ValLong", "F", {}}})));
         },
         "DizEZ: EResultsFileError: Results file \"" + bad + "\" holds no benchmark runs\n"},
        {"processors a string",
         [&] { WriteFile(bad, Replaced(ValidFileText(), "\"processors\": 0", "\"processors\": \"8\"")); },
         invalid + "machine.processors is a string, not an integer\n"},
        {"fractional alignment",
         [&] { WriteFile(bad, Replaced(ValidFileText(), "\"alignment\": 0", "\"alignment\": 0.5")); },
         invalid + "challenges[0].functions[0].alignment is a fractional number, not an integer\n"},
        {"total a string", [&] { WriteFile(bad, Replaced(ValidFileText(), "\"total\": 10.0", "\"total\": \"10\"")); },
         invalid + "challenges[0].functions[0].runs[0].total is a string, not a number\n"},
        {"failed not boolean", [&] { WriteFile(bad, Replaced(ValidFileText(), "\"failed\": false", "\"failed\": 0")); },
         invalid + "challenges[0].functions[0].runs[0].failed is a number, not true or false\n"},
        {"name a number", [&] { WriteFile(bad, Replaced(ValidFileText(), "\"name\": \"F\"", "\"name\": 7")); },
         invalid + "challenges[0].functions[0].name is a number, not a string or {\"hex\": string}\n"},
        {"odd hex", [&] { WriteFile(bad, Replaced(ValidFileText(), "\"name\": \"F\"", "\"name\": {\"hex\": \"4\"}")); },
         invalid + "challenges[0].functions[0].name.hex has an odd number of digits\n"},
        {"messages an object",
         [&] { WriteFile(bad, Replaced(ValidFileText(), "\"messages\": []", "\"messages\": {}")); },
         invalid + "challenges[0].functions[0].validation.messages is an object, not an array\n"},
        {"machine missing", [&] { WriteFile(bad, Replaced(ValidFileText(), "\"machine\"", "\"machina\"")); },
         invalid + "machine is missing\n"},
        {"status unknown", [&] { WriteFile(bad, Replaced(ValidFileText(), "\"not validated\"", "\"maybe\"")); },
         invalid +
             "challenges[0].functions[0].validation.status is \"maybe\", not \"passed\", \"failed\" or \"not "
             "validated\"\n"},
        {"scores not matching",
         [&] { WriteFile(bad, Replaced(ValidFileText(), "\"benchmarkCount\": 1", "\"benchmarkCount\": 2")); },
         invalid + "challenges[0].functions[0].runs[0].subResults holds 1 scores, not the challenge's 2\n"},
        {"too deep", [&] { WriteFile(bad, deep); }, prefix + "is nested deeper than 64 levels\n"},
        // At the limit the parser goes on to the layout, which an array is not.
        {"deepest allowed", [&] { WriteFile(bad, deepest); },
         prefix + "is not a results file: its top level is not an object\n"},
        {"very deep", [&] { WriteFile(bad, std::string(1000000, '[')); }, prefix + "is nested deeper than 64 levels\n"},
        {"too large",
         [&] {
             WriteFile(bad, "{}");
             // truncate extends the two-byte file with zero bytes to one byte over the limit, so
             // the test need not write out 64 MiB. The expected message is about the size and not
             // about the content.
             ASSERT_EQ(truncate(bad.c_str(), static_cast<off_t>(kMaxResultsFileSize) + 1), 0);
         },
         prefix + "is larger than the limit of 64 MiB\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The previous case may have left a file or a folder under this name. "a folder" needs the
        // name free for mkdir, and "missing" needs it to be absent.
        std::system(("rm -rf '" + bad + "'").c_str());
        c.Make();
        for (const auto& arguments :
             {std::vector<std::string>{"-c", bad, good, "-i"}, std::vector<std::string>{"-c", good, bad, "-i"}}) {
            // The bad file is tried as the old and as the new one. The -i after the names would
            // print something if the walk went on, so empty Lines show that it stopped at -c.
            const TConsoleWalk walk = WalkConsole(arguments);
            EXPECT_EQ(walk.ExitCode, 1);
            EXPECT_EQ(walk.Lines, "");
            // This must come before the next check: for an empty text find gives npos and size() -
            // 1 wraps around to the same value, so the two would compare equal.
            ASSERT_FALSE(walk.Errors.empty());
            // The first line break being the last character means exactly one complete line.
            EXPECT_EQ(walk.Errors.find('\n'), walk.Errors.size() - 1) << walk.Errors;
            EXPECT_TRUE(MatchesPattern(walk.Errors, c.Error)) << walk.Errors;
        }
    }
}

TEST_F(JsonResultsTest, CompareNeedsTwoFileNames)
{
    const std::string good = Folder / "good.json";
    WriteFile(good, ValidFileText());
    // The last case shows that a following switch is not taken for the second file name: -i after
    // one file is still one file too few.
    for (const auto& arguments : {std::vector<std::string>{"-c"}, std::vector<std::string>{"-c", good},
                                  std::vector<std::string>{"-c", good, "-i"}}) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        const TConsoleWalk walk = WalkConsole(arguments);
        EXPECT_EQ(walk.ExitCode, 1);
        EXPECT_EQ(walk.Lines, "");
        EXPECT_EQ(walk.Errors, "DizEZ: EResultsFileError: -c needs two results files, the old one and the new one\n");
    }
}

}  // namespace
