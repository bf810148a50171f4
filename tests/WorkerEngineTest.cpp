// Validation in worker processes: a zoo of candidates that end, hang or wreck the process they
// run in, each handled while the routine after it is still validated correctly; chunked
// validators that give exactly the messages of the serial run; and no worker left behind.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "candidates/ValPVLUnit.h"
#include "challenges/ValLongValidators.h"
#include "challenges/ValValidationKit.h"
#include "engine/ValidationScheduler.h"
#include "engine/WorkerProtocol.h"
#include "engine/WorkerRunSource.h"
#include "framework/RunSource.h"
#include "framework/ZentakChallengeManagementUnit.h"
#include "platform/ChildProcess.h"
#include "platform/Exceptions.h"
#include "support/TempFolder.h"
#include "support/TextPattern.h"
#include "support/WorkerSupport.h"

extern "C" int32_t ZooNullWriteWithoutUnwindInfo(const char* S, int32_t* Code);
// A plain routine with no CFI directives: the unwinder cannot leave it.
#if defined(__x86_64__)
asm(R"(
    .text
    .globl ZooNullWriteWithoutUnwindInfo
ZooNullWriteWithoutUnwindInfo:
    xorl %eax, %eax
    movl $1, (%rax)
    ret
)");
#else
asm(R"(
    .text
    .globl ZooNullWriteWithoutUnwindInfo
ZooNullWriteWithoutUnwindInfo:
    xorl %eax, %eax
    movl $1, (%eax)
    ret
)");
#endif

namespace {

// ---- The zoo ----

// The faults are the point here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winfinite-recursion"
#pragma GCC diagnostic ignored "-Wfree-nonheap-object"
#pragma GCC diagnostic ignored "-Warray-bounds"

int Recurse(int depth)
{
    // Each level takes at least 512 bytes of stack. Volatile keeps the array from being optimised
    // away, and reading frame[0] after the inner call prevents a tail call, which would loop
    // without using up the stack.
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    return Recurse(depth + 1) + frame[0];
}

int32_t DeepRecursion(const char* S, int32_t& Code)
{
    // For the text "1" the recursion starts at depth 49, the code of that character; a null S
    // starts it at 0. The sum is never formed, since the left operand does not return.
    return Recurse(S ? S[0] : 0) + ValLong_PVL_GEN_8_a(S, Code);
}
int32_t CallsAbort(const char*, int32_t&)
{
    std::abort();
}
int32_t CallsExit(const char*, int32_t&)
{
    // An orderly exit raises no signal, so the status is the only trace: the 3 here is the one in
    // the expected "exit(3)".
    std::exit(3);
}
int32_t SmashesTheHeap(const char* S, int32_t& Code)
{
    static char notFromTheHeap[64];
    // The pointer lies 16 bytes inside a static array, so the allocator never handed it out. glibc
    // aborts on such a free, hence signal 6 in the table.
    std::free(notFromTheHeap + 16);
    return ValLong_PVL_GEN_8_a(S, Code);
}
int32_t NeverReturns(const char*, int32_t&)
{
    // The empty volatile asm counts as a side effect, so the compiler may not assume that the loop
    // ends and drop it.
    for (;;)
        asm volatile("");
}
int32_t ClosesTheResultPipe(const char*, int32_t&)
{
    // The process stays alive after closing the channel, so there is no exit status to report and
    // the engine has to react to the closed pipe itself. The loop is needed because pause()
    // returns after a handled signal.
    close(ParentResultChannel());
    for (;;)
        pause();
}

int32_t LeavesPrecisionChanged(const char* S, int32_t& Code)
{
    uint16_t cw;
    asm volatile("fnstcw %0" : "=m"(cw));
    // Bits 8 and 9 of the x87 control word select the precision. Clearing both and setting bit 9
    // chooses 53-bit precision: 0x037F becomes 0x027F, with the other bits kept.
    cw = static_cast<uint16_t>((cw & ~0x0300) | 0x0200);
    asm volatile("fldcw %0" : : "m"(cw));
    // Value and code are those of the correct routine, so the altered control word is all there is
    // to report.
    return ValLong_PVL_GEN_8_a(S, Code);
}
int32_t ThrowsAnInt(const char*, int32_t&)
{
    // An int is neither a std::exception nor an EAccessViolation, so it passes the handler in
    // TenThousandFaultsValidator and the engine reports it as unknown. The process itself survives
    // this one.
    throw 42;
}
int32_t ReadsNothingButFaults(const char*, int32_t& Code)
{
    Code = 0;
    // An unmapped address that is not null: the undefined-behaviour sanitizer would stop at a
    // null one before the processor faults.
    return *reinterpret_cast<volatile int32_t*>(uintptr_t{64});
}

#pragma GCC diagnostic pop
int32_t NullWriteInAssembly(const char* S, int32_t& Code)
{
    // Adapts the assembly routine to the candidate signature by passing the reference as a
    // pointer. Its store to address 0 faults in a frame without unwind tables, so no exception can
    // travel from there to the validator's handler and the worker ends instead.
    return ZooNullWriteWithoutUnwindInfo(S, &Code);
}

// Ten thousand calls, every one of them faulting; each fault must arrive as an exception.
bool TenThousandFaultsValidator(TCodePointer address, TZentakChallengeCallback& callback)
{
    const auto candidate = reinterpret_cast<TValLongFunction>(address);
    int32_t faults = 0;
    for (int i = 0; i < 10000; ++i) {
        int32_t code = 0;
        try {
            // Only access violations are counted. Any other exception leaves the validator on the
            // first call, and a candidate that ends the process gets no further either.
            candidate("1", code);
        } catch (const EAccessViolation&) {
            ++faults;
        }
    }
    // A routine that never faults passes here whatever it returns, which lets the After routines
    // go on to validator 2.
    if (faults == 0)
        return true;
    callback.ReportMessage(std::to_string(faults) + " access violations");
    return false;
}

// ---- The chunked sweep: texts "0" .. "9999", each checked against its value ----

constexpr int64_t kSweepTexts = 10000;
constexpr size_t kSweepChunks = 8;

bool SweepValidator(TCodePointer address, TZentakChallengeCallback& callback)
{
    TValLongChecker check(address, callback);
    // Steps decides which numbers this run covers, so the validator needs no chunk arithmetic. The
    // numbers are absolute, not relative to the chunk, because each serves as both the text and
    // its expected value.
    for (const int64_t step : check.Steps(kSweepTexts)) {
        const std::string text = std::to_string(step);
        check.CheckCall(text, static_cast<int32_t>(step), 0);
    }
    return check.Verdict();
}

int32_t WrongAt(const char* S, int32_t& Code, int32_t wrong)
{
    const int32_t value = ValLong_PVL_GEN_8_a(S, Code);
    // The condition groups as (value == wrong || wrong < 0). With wrong = 5600 the text "5600"
    // gives 5601 and the rest of the sweep stays correct; with -1 every value is raised, so "0"
    // gives 1. Code is left as the correct routine set it.
    return value == wrong || wrong < 0 ? value + 1 : value;
}
// 5600 lies inside the fifth chunk; 5000 is the first text of it.
int32_t WrongInTheMiddle(const char* S, int32_t& Code)
{
    return WrongAt(S, Code, 5600);
}
int32_t WrongAtAChunkStart(const char* S, int32_t& Code)
{
    return WrongAt(S, Code, 5000);
}
int32_t WrongEverywhere(const char* S, int32_t& Code)
{
    return WrongAt(S, Code, -1);
}

class TZooChallenge : public TZentakChallenge {
public:
    TZooChallenge()
    {
        // The order of these calls numbers the validators. The fault counter has to come first,
        // because the expected texts of the zoo name validator 1.
        AddValidator(&TenThousandFaultsValidator);
        AddValidator(&ValLongValidator1);
    }
    const TBenchmarkFunctionArray& GetBenchmarks() override { return Benchmarks; }
    std::string GetName() const override { return "Zoo"; }
    const TValidatorFunctionArray& GetValidators() override { return Validators; }
    std::string GetVersion() const override { return "1.0"; }
    std::string ClassName() const override { return "TZooChallenge"; }
};

class TSweepChallenge : public TZentakChallenge {
public:
    TSweepChallenge() { AddValidator(&SweepValidator); }
    const TBenchmarkFunctionArray& GetBenchmarks() override { return Benchmarks; }
    std::string GetName() const override { return "Sweep"; }
    const TValidatorFunctionArray& GetValidators() override { return Validators; }
    std::string GetVersion() const override { return "1.0"; }
    std::string ClassName() const override { return "TSweepChallenge"; }
    int32_t ValidatorChunkCount(int32_t) const override { return static_cast<int32_t>(kSweepChunks); }
};

template <class F>
TCodePointer Code(F* routine)
{
    // The signature is lost here, so a caller must cast the address back to the routine's own
    // type, as TenThousandFaultsValidator does with TValLongFunction.
    return reinterpret_cast<TCodePointer>(routine);
}

// Name is the registered name, the ending of the matching After routine's name and the text sought
// in the transcript, so it must be unique among the rows.
struct TZooRow {
    const char* Name;
    TCodePointer Address;
    // The first message of the faulty routine's validation; a "*" stands for any text.
    const char* Expected;
};

// A name containing "TenThousandFaults" would not work here: the test that walks this table
// filters such functions out and would then miss the row.
const TZooRow kZoo[] = {
    {"DeepRecursion", Code(&DeepRecursion), "Worker process ended in validator 1: stack overflow"},
    {"CallsAbort", Code(&CallsAbort), "Worker process ended in validator 1: abort (signal 6, Aborted)"},
    {"CallsExit", Code(&CallsExit), "Worker process ended in validator 1: exit(3)"},
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer finds the bad free first and ends the process with its own exit code.
    {"SmashesTheHeap", Code(&SmashesTheHeap), "Worker process ended in validator 1: exit(1)"},
#else
    {"SmashesTheHeap", Code(&SmashesTheHeap), "Worker process ended in validator 1: abort (signal 6, Aborted)"},
#endif
    {"NeverReturns", Code(&NeverReturns), "Worker process ended in validator 1: time limit of 2 s exceeded"},
    {"ClosesTheResultPipe", Code(&ClosesTheResultPipe), "Worker process ended in validator 1: its result pipe closed"},
    {"LeavesPrecisionChanged", Code(&LeavesPrecisionChanged), "x87 control word left changed: *"},
    {"ThrowsAnInt", Code(&ThrowsAnInt), "Uncaught unknown exception in validator 1: 'unknown exception'"},
    {"NullWriteInAssembly", Code(&NullWriteInAssembly),
     "Worker process ended in validator 1: fault in code without unwind information: Access violation at address *"},
};

// Registered the same way in the test and in its workers: names find the routines there.
void RegisterTestChallenges()
{
    // The zoo is registered before the sweep because the tests fetch them by position, as
    // GetChallenges()[0] and [1].
    TZentakChallenge* zoo = RegisterChallenge(&CreateChallenge<TZooChallenge>);
    for (const TZooRow& row : kZoo) {
        zoo->RegisterFunction(MakeChallengeFunction(row.Name, "", row.Address, 0, 2));
        // A correct routine follows each faulty one, so damage carried over from the first would
        // show in the verdict of the second.
        zoo->RegisterFunction(
            MakeChallengeFunction(std::string("After") + row.Name, "", Code(&ValLong_PVL_GEN_8_a), 0, 2));
    }
    // This pair stays outside kZoo because tests pick it by name: the zoo run leaves it out, and
    // three other tests use just these two functions.
    zoo->RegisterFunction(MakeChallengeFunction("TenThousandFaults", "", Code(&ReadsNothingButFaults), 0, 2));
    zoo->RegisterFunction(MakeChallengeFunction("AfterTenThousandFaults", "", Code(&ValLong_PVL_GEN_8_a), 0, 2));
    TZentakChallenge* sweep = RegisterChallenge(&CreateChallenge<TSweepChallenge>);
    for (auto [name, address] :
         {std::pair{"Correct", Code(&ValLong_PVL_GEN_8_a)}, std::pair{"WrongInTheMiddle", Code(&WrongInTheMiddle)},
          std::pair{"WrongAtAChunkStart", Code(&WrongAtAChunkStart)},
          std::pair{"WrongEverywhere", Code(&WrongEverywhere)}})
        sweep->RegisterFunction(MakeChallengeFunction(name, "", address, 0, 2));
}

// Initialising a namespace-scope constant makes this call at program start, outside any test, so
// the setup is known before a worker needs it.
const bool kWorkerSetup = AddWorkerSetup(&RegisterTestChallenges);

// Every event of a request as the console would print it, progress aside.
struct TTranscript {
    std::vector<std::string> Lines;
    explicit TTranscript(TZentakChallengeManager& manager)
    {
        // Both handlers capture this, so the transcript must stay where it is for as long as the
        // manager can raise events. Empty messages are kept and form the "" lines in the expected
        // transcripts, while empty statuses are dropped.
        manager.OnMessage = [this](TZentakChallengeManager*, const std::string& text) { Lines.push_back(text); };
        manager.OnStatus = [this](TZentakChallengeManager*, const std::string& text, bool) {
            if (!text.empty())
                Lines.push_back(text);
        };
    }
};

class WorkerEngineTest : public testing::Test {
protected:
    void SetUp() override { RegisterTestChallenges(); }
    void TearDown() override
    {
        // Managers are locals of the tests or of Validate and are already destroyed at this point,
        // so a child process still counted was left behind by a request.
        ReleaseChallenges();
        EXPECT_EQ(CountChildProcesses(), 0) << "a worker outlived its request";
    }

    static TZentakChallengeFunctionArray AllFunctions(TZentakChallenge* challenge)
    {
        TZentakChallengeFunctionArray functions;
        for (int32_t i = 0; i < challenge->FunctionCount(); ++i)
            functions.push_back(challenge->GetFunctions(i));
        return functions;
    }

    // The zoo test passes a limit of 2, which must match the "2 s" in the expected text of
    // NeverReturns; the other tests do not rely on running out of time.
    static std::unique_ptr<TRunSource> Workers(int32_t jobs, int32_t timeLimit = 300)
    {
        TEngineSettings settings;
        settings.Jobs = jobs;
        settings.TimeLimitSeconds = timeLimit;
        return std::make_unique<TWorkerRunSource>(settings);
    }

    // The transcript of validating the functions (all of the challenge's when none are given)
    // with the given source.
    static std::vector<std::string> Validate(TZentakChallenge* challenge, std::unique_ptr<TRunSource> source,
                                             TZentakChallengeFunctionArray functions = {})
    {
        TZentakChallengeManager manager;
        // A null source leaves the manager with the one it starts with, which produces the serial
        // reference transcript.
        if (source)
            manager.SetRunSource(std::move(source));
        TTranscript transcript(manager);
        // An empty list means all functions, so a filter that matched nothing would validate the
        // whole challenge instead of none.
        manager.ValidateFunctions(challenge, functions.empty() ? AllFunctions(challenge) : functions);
        return transcript.Lines;
    }

    static TZentakChallengeFunctionArray Named(TZentakChallenge* challenge, const std::string& prefix, bool withPrefix)
    {
        TZentakChallengeFunctionArray functions;
        // The text may stand anywhere in the name: "TenThousandFaults" also selects
        // "AfterTenThousandFaults". With withPrefix false the same comparison leaves both out.
        for (TZentakChallengeFunction* f : AllFunctions(challenge))
            if ((f->Name.find(prefix) != std::string::npos) == withPrefix)
                functions.push_back(f);
        return functions;
    }
};

TEST_F(WorkerEngineTest, EveryFaultCostsOneVerdictAndTheNextRoutineStillPasses)
{
    TZentakChallenge* zoo = GetChallenges()[0];
    // Four workers may finish in any order, yet the lines of one function must stand together,
    // since the fixed offsets from at below depend on it.
    const std::vector<std::string> lines = Validate(zoo, Workers(4, 2), Named(zoo, "TenThousandFaults", false));
    for (const TZooRow& row : kZoo) {
        SCOPED_TRACE(row.Name);
        const std::string begin = std::string("Validating function ") + row.Name;
        auto at = std::find(lines.begin(), lines.end(), begin);
        ASSERT_NE(at, lines.end());
        ASSERT_LT(at + 2, lines.end());
        EXPECT_EQ(at[1], "Running validator 1 (of 2) on function " + std::string(row.Name));
        EXPECT_TRUE(MatchesPattern(at[2], row.Expected)) << at[2];
        const auto failed = std::find(at, lines.end(), "Validation 1 failed :(");
        EXPECT_NE(failed, lines.end());
        const std::string after = std::string("Validating function After") + row.Name;
        // Searching on from the faulty routine requires the After routine to come later. Its name
        // and two running lines fill at[0] to at[2], so any extra message would push "Validation
        // passed" away from at[3].
        at = std::find(at, lines.end(), after);
        ASSERT_NE(at, lines.end());
        ASSERT_LT(at + 3, lines.end());
        EXPECT_EQ(at[3], "Validation passed") << testing::PrintToString(std::vector<std::string>(at, at + 4));
    }
    // The status stored in each function must agree with the transcript. rfind with position 0
    // finds "After" only at the start of a name.
    for (const TZentakChallengeFunction* f : Named(zoo, "TenThousandFaults", false))
        EXPECT_EQ(f->ValidationStatus, f->Name.rfind("After", 0) == 0 ? vsPassed : vsFailed) << f->Name;
}

// Each fault arrives as an exception again and again in a worker, whose handlers run on an
// alternate stack there.
TEST_F(WorkerEngineTest, TenThousandFaultsInARowAreTenThousandExceptions)
{
    TZentakChallenge* zoo = GetChallenges()[0];
    const std::vector<std::string> lines = Validate(zoo, Workers(2), Named(zoo, "TenThousandFaults", true));
    // The failed validator 1 ends the first function, so no line for its validator 2 appears,
    // while the correct routine runs through both.
    const std::vector<std::string> expected{"",
                                            "Validating function TenThousandFaults",
                                            "Running validator 1 (of 2) on function TenThousandFaults",
                                            "10000 access violations",
                                            "Validation 1 failed :(",
                                            "",
                                            "Validating function AfterTenThousandFaults",
                                            "Running validator 1 (of 2) on function AfterTenThousandFaults",
                                            "Running validator 2 (of 2) on function AfterTenThousandFaults",
                                            "Validation passed"};
    EXPECT_EQ(lines, expected);
}

TEST_F(WorkerEngineTest, ChunkedSweepGivesTheSerialMessages)
{
    TZentakChallenge* sweep = GetChallenges()[1];
    const std::vector<std::string> serial = Validate(sweep, nullptr);
    // The job counts cover a single worker, fewer workers than chunks, and one for each of the
    // eight chunks; none may alter the text or order of the messages.
    for (int32_t jobs : {1, 3, 8}) {
        SCOPED_TRACE(jobs);
        EXPECT_EQ(Validate(sweep, Workers(jobs)), serial);
    }
    // The serial run itself, to show what is compared.
    const auto one = [&](const std::string& name) {
        // The name and the running line come first, so the two lines taken from at + 2 are the
        // first message and the verdict.
        const auto at = std::find(serial.begin(), serial.end(), "Validating function " + name);
        return std::vector<std::string>(at + 2, at + 4);
    };
    EXPECT_EQ(one("WrongInTheMiddle"),
              (std::vector<std::string>{"Val('5600') returned Value 5601", "Validation 1 failed :("}));
    EXPECT_EQ(one("WrongAtAChunkStart"),
              (std::vector<std::string>{"Val('5000') returned Value 5001", "Validation 1 failed :("}));
    const auto everywhere = std::find(serial.begin(), serial.end(), "Validating function WrongEverywhere");
    // All 10000 texts are wrong, yet only 256 messages appear, for 0 to 255, with the verdict at
    // index 258. Chunk 0 alone holds 1250 errors, so the worker runs have to keep the same limit
    // over the whole validator to equal the serial one.
    ASSERT_LT(everywhere + 2 + 256, serial.end());
    EXPECT_EQ(everywhere[2], "Val('0') returned Value 1");
    EXPECT_EQ(everywhere[2 + 255], "Val('255') returned Value 256");
    EXPECT_EQ(everywhere[2 + 256], "Validation 1 failed :(");
}

// Both requests of one command are planned in one order: every quick unit of either before any
// cut one, quick ones validator by validator, and the cut sweep's chunks in order at the end.
TEST_F(WorkerEngineTest, ExpectedRequestsShareOneDispatchOrder)
{
    TZentakChallenge* zoo = GetChallenges()[0];
    TZentakChallenge* sweep = GetChallenges()[1];
    TValidationScheduler scheduler{TEngineSettings{}};
    scheduler.Plan({{sweep, AllFunctions(sweep)}, {zoo, Named(zoo, "TenThousandFaults", true)}});
    std::vector<std::vector<size_t>> order;
    for (const auto& unit : scheduler.DispatchOrder())
        order.push_back({unit.Request, unit.Function, unit.Validator, unit.Chunk});
    std::vector<std::vector<size_t>> expected{{1, 0, 0, 0}, {1, 1, 0, 0}, {1, 0, 1, 0}, {1, 1, 1, 0}};
    for (size_t function = 0; function < 4; ++function)
        for (size_t chunk = 0; chunk < kSweepChunks; ++chunk)
            expected.push_back({0, function, 0, chunk});
    EXPECT_EQ(order, expected);
}

// Requests run ahead together give each request exactly its own transcript and its own
// progress; a request that was not expected next runs on its own.
TEST_F(WorkerEngineTest, ExpectedRequestsGiveTheTranscriptsOfSeparateOnes)
{
    TZentakChallenge* zoo = GetChallenges()[0];
    TZentakChallenge* sweep = GetChallenges()[1];
    const TZentakChallengeFunctionArray faults = Named(zoo, "TenThousandFaults", true);
    std::vector<std::string> separate = Validate(sweep, Workers(3));
    const std::vector<std::string> second = Validate(zoo, Workers(3), faults);
    separate.insert(separate.end(), second.begin(), second.end());

    TEngineSettings settings;
    settings.Jobs = 3;
    auto source = std::make_unique<TWorkerRunSource>(settings);
    // Ownership moves to the manager below, so this plain pointer is kept to reach
    // ExpectValidations and is valid only while the manager holds the source.
    TWorkerRunSource* workers = source.get();
    TZentakChallengeManager manager;
    manager.SetRunSource(std::move(source));
    TTranscript transcript(manager);
    std::vector<std::pair<int32_t, int32_t>> progress;
    manager.OnProgress = [&](TZentakChallengeManager*, int32_t position, int32_t maximum) {
        progress.emplace_back(position, maximum);
    };
    // The announcement comes before the first request and lists the same functions in the order in
    // which they are then validated.
    workers->ExpectValidations({{sweep, AllFunctions(sweep)}, {zoo, faults}});
    manager.ValidateFunctions(sweep, AllFunctions(sweep));
    // Both requests append to one progress list, so the size at this moment marks where the second
    // one's entries begin.
    const size_t sweepProgress = progress.size();
    manager.ValidateFunctions(zoo, faults);
    EXPECT_EQ(transcript.Lines, separate);
    // The sweep request has 4 x 8 units, the other 2 x 2; each ends at its own total.
    ASSERT_GT(sweepProgress, 0u);
    ASSERT_GT(progress.size(), sweepProgress);
    EXPECT_EQ(progress[sweepProgress - 1], std::make_pair(32, 32));
    EXPECT_EQ(progress.back(), std::make_pair(4, 4));
    for (size_t k = 0; k < progress.size(); ++k)
        EXPECT_EQ(progress[k].second, k < sweepProgress ? 32 : 4) << k;

    // Expected the other way round, run as given: each request runs on its own.
    transcript.Lines.clear();
    // Only the lines were cleared. Progress keeps growing during these two runs but is not
    // examined again.
    workers->ExpectValidations({{zoo, faults}, {sweep, AllFunctions(sweep)}});
    manager.ValidateFunctions(sweep, AllFunctions(sweep));
    manager.ValidateFunctions(zoo, faults);
    EXPECT_EQ(transcript.Lines, separate);
    workers->ExpectValidations({});
}

TEST_F(WorkerEngineTest, AWorkerThatCannotBeStartedIsAnError)
{
    // The first path cannot be executed at all; the second starts but exits at once without acting
    // as a worker. Both have to surface as the same start error.
    for (const char* executable : {"/nonexistent/DizEZ", "/bin/true"}) {
        SCOPED_TRACE(executable);
        TEngineSettings settings;
        settings.WorkerExecutable = executable;
        TZentakChallengeManager manager;
        manager.SetRunSource(std::make_unique<TWorkerRunSource>(settings));
        TZentakChallenge* sweep = GetChallenges()[1];
        try {
            manager.ValidateFunctions(sweep, AllFunctions(sweep));
            ADD_FAILURE() << "no error";
        } catch (const EOSError& e) {
            // rfind with position 0 compares just the beginning of the message, so whatever
            // follows the path is left open.
            EXPECT_EQ(std::string(e.Message()).rfind(std::string("Cannot start the worker process \"") + executable, 0),
                      0u)
                << e.Message();
        }
    }
}

// Workers start together, then are waited for: one of them that ends at its start still fails
// the request with the start error a lone worker gives, takes the others started with it along,
// and leaves the source able to run the next request.
TEST_F(WorkerEngineTest, OneWorkerEndingAtItsStartAmongSeveralIsTheStartError)
{
    TTempFolder folder("dizez-worker-start");
    // Of the workers this starts, the second to arrive ends at once; which slot it serves is
    // up to the race, the error must not depend on it.
    const std::string script = folder / "worker.sh";
    const std::string body = "#!/bin/sh\n"
                             "n=0\n"
                             "while ! mkdir \"" +
        folder.Path() +
        "/start.$n\" 2>/dev/null; do n=$((n + 1)); done\n"
        "[ $n -eq 1 ] && exit 5\n"
        "exec \"" +
        OwnExecutable() + "\" \"$@\"\n";
    std::ofstream(script) << body;
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    TEngineSettings settings;
    settings.Jobs = 3;
    settings.WorkerExecutable = script;
    TZentakChallengeManager manager;
    manager.SetRunSource(std::make_unique<TWorkerRunSource>(settings));
    TZentakChallenge* sweep = GetChallenges()[1];
    try {
        manager.ValidateFunctions(sweep, AllFunctions(sweep));
        ADD_FAILURE() << "no error";
    } catch (const EOSError& e) {
        EXPECT_EQ(e.Message(), "Cannot start the worker process \"" + script + "\": it ended at once with exit(5)");
    }
    EXPECT_EQ(CountChildProcesses(), 0) << "workers started with the one that ended were left running";

    const std::vector<std::string> inProcess = Validate(sweep, nullptr);
    TTranscript transcript(manager);
    manager.ValidateFunctions(sweep, AllFunctions(sweep));
    EXPECT_EQ(transcript.Lines, inProcess);
}

}  // namespace
