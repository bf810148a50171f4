#include "engine/WorkerMain.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "engine/MemoryLimit.h"
#include "engine/WorkerProtocol.h"
#include "framework/CandidateLibraryUnit.h"
#include "framework/ZentakChallengeUnit.h"
#include "platform/ChildProcess.h"
#include "platform/Console.h"
#include "platform/Exceptions.h"
#include "platform/ExtendedUnit.h"
#include "platform/Faults.h"
#include "platform/PerformanceCounter.h"
#include "platform/Priority.h"

namespace {

// The exit codes of ends the worker reports itself.
constexpr int kExitStackOverflow = 70;
constexpr int kExitNoUnwind = 71;

void SendFatal(const char* cause)
{
    TFrameWriter frame(TFrameKind::Fatal);
    frame.Add(std::string(cause));
    SendFrame(frame);
}

// Runs on the alternate signal stack, in the handler, possibly with the heap's lock held: the
// frame is laid out by hand and written with one plain write alone.
[[noreturn]] void OnStackOverflow()
{
    static constexpr char kCause[] = "stack overflow";
    constexpr uint32_t causeLength = sizeof kCause - 1;
    constexpr uint32_t frameLength = 1 + 4 + causeLength;
    char frame[4 + frameLength];
    std::memcpy(frame, &frameLength, 4);
    frame[4] = static_cast<char>(TFrameKind::Fatal);
    std::memcpy(frame + 5, &causeLength, 4);
    std::memcpy(frame + 9, kCause, causeLength);
    WriteAll(ParentResultChannel(), frame, sizeof frame);
    ExitProcessNow(kExitStackOverflow);
}

// A fault in code without unwind information leaves the signal handler's exception with no way
// out: the unwinder gives up and std::terminate runs.
[[noreturn]] void OnTerminate()
{
    std::string cause = "unhandled exception";
    if (std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const EExternal& e) {
            cause = "fault in code without unwind information: " + e.Message();
        } catch (const std::exception& e) {
            cause = std::string("unhandled exception: ") + e.what();
        } catch (...) {
        }
    }
    SendFatal(cause.c_str());
    ExitProcessNow(kExitNoUnwind);
}

TZentakChallenge* FindChallenge(const std::string& className)
{
    for (TZentakChallenge* challenge : GetChallenges())
        if (challenge->ClassName() == className)
            return challenge;
    return nullptr;
}

TZentakChallengeFunction* FindFunction(TZentakChallenge* challenge, const std::string& name)
{
    for (int32_t i = 0; i < challenge->FunctionCount(); ++i)
        if (challenge->GetFunctions(i)->Name == name)
            return challenge->GetFunctions(i);
    return nullptr;
}

// The manager's callback, as it behaves in the program: every message is passed on, and the
// run is aborted at the cap.
class TWorkerCallback {
public:
    TWorkerCallback()
    {
        Callback.MessageHandler = [this](const std::string& text) {
            TFrameWriter frame(TFrameKind::Message);
            frame.Add(text);
            SendFrame(frame);
            if (++FCount >= kMaxRunMessages)
                AbortAtMessageCap();
        };
    }
    TZentakChallengeCallback Callback;

private:
    int32_t FCount = 0;
};

void SendDone(bool verdict, bool completed, bool escapedAbort, double score)
{
    TFrameWriter frame(TFrameKind::Done);
    frame.Add(verdict).Add(completed).Add(escapedAbort).Add(score);
    SendFrame(frame);
}

// The quarter-second busy wait that brings the processor out of its power-saving state, and the
// raised priority, once before the first benchmark of this worker.
void PrepareForBenchmarks()
{
    static bool prepared = false;
    if (prepared)
        return;
    prepared = true;
    SettleOnCounter();
    RaiseProcessPriority();
}

void RunUnit(TFrameReader& request, const TFloatEnvironment& initial)
{
    const std::string className = request.Text();
    const std::string functionName = request.Text();
    TZentakChallenge* challenge = FindChallenge(className);
    TZentakChallengeFunction* function = challenge ? FindFunction(challenge, functionName) : nullptr;
    BeginWorkerUnitMemoryWatch();
    TWorkerCallback worker;
    if (function == nullptr) {
        worker.Callback.ReportMessage("The worker process has no function " + functionName + " in " + className);
        SendDone(false, false, false, -1.0);
        return;
    }
    if (request.Kind == TFrameKind::ExtendedValidate) {
        // The worker judges routine after routine: none finds what one before it left in the
        // floating-point registers.
        RestoreFloatEnvironment(initial);
        const uint64_t seed = request.UInt64();
        const uint64_t first = request.UInt64();
        const uint64_t count = request.UInt64();
        const bool announce = request.Bool();
        const bool outside = request.Bool();
        // Announced texts go out one by one, before the routine sees each; otherwise a worker
        // that ends loses its unit's frames anyway, and they go out in large writes.
        TFrameBatch batch;
        const auto send = [&](uint64_t index, const TResultsFinding& finding) {
            TFrameWriter frame(TFrameKind::Finding);
            frame.Add(index).Add(finding.Kind).Add(finding.Text).Add(finding.Value).Add(finding.Code);
            frame.Add(finding.Expected).Add(finding.Group).Add(finding.Ulps.has_value());
            frame.Add(static_cast<uint64_t>(finding.Ulps.value_or(0)));
            if (announce)
                SendFrame(frame);
            else
                batch.Add(frame);
        };
        bool modelled = true;
        if (outside)
            challenge->RunExtendedValidationOutside(function, first, count, announce, send);
        else
            modelled = challenge->RunExtendedValidation(function, seed, first, count, announce, send);
        batch.Flush();
        SendDone(modelled, true, false, 0.0);
        return;
    }
    const int32_t index = request.Int();
    bool escapedAbort = false;
    if (request.Kind == TFrameKind::Validate) {
        worker.Callback.Chunk.Index = request.Int();
        worker.Callback.Chunk.Count = request.Int();
        bool verdict = false;
        try {
            verdict = challenge->RunValidator(function, index, worker.Callback);
        } catch (const AbortException&) {
            escapedAbort = true;
        }
        SendDone(verdict, worker.Callback.Chunk.Completed, escapedAbort, 0.0);
    } else {
        PrepareForBenchmarks();
        double score = -1.0;
        try {
            score = challenge->RunBenchmark(function, index, worker.Callback);
        } catch (const AbortException&) {
            escapedAbort = true;
        }
        SendDone(score >= 0.0, true, escapedAbort, score);
    }
}

}  // namespace

int RunWorker(const std::vector<std::string>& arguments)
{
    // A worker never outlives the program that started it.
    EndWithParent();
    EnableStackOverflowDetection(&OnStackOverflow);
    std::set_terminate(&OnTerminate);
    // The limit comes first, so that no candidate's code runs without it.
    const TWorkerStart start = ParseWorkerArguments(arguments);
    // As the program set it, before any library's code ran.
    const TFloatEnvironment initial = ReadFloatEnvironment();
    ApplyWorkerMemoryLimit(start.MemoryLimitMB);
    for (const std::string& library : start.Libraries) {
        try {
            LoadCandidateLibrary(library);
        } catch (const Exception& e) {
            SendFatal(e.Message().c_str());
            return 1;
        }
    }
    TFrameWriter ready(TFrameKind::Ready);
    if (!SendFrame(ready))
        return 1;
    TFrameKind kind;
    std::string payload;
    while (ReceiveFrame(kind, payload)) {
        TFrameReader request(kind, std::move(payload));
        if (kind != TFrameKind::Validate && kind != TFrameKind::Benchmark && kind != TFrameKind::ExtendedValidate)
            return 1;
        RunUnit(request, initial);
    }
    return 0;
}
