// The frames that the program and its worker processes exchange over pipes: a 32-bit length
// (counting the kind byte and the payload), one kind byte, then the payload of fixed-size
// numbers (int32, uint64 and double in this machine's byte order, bool as one byte) and texts (a 32-bit
// length, then the bytes).
//
// A worker sends Ready once its registry is complete; then, for every request, the Message
// frames of the unit in the order its run sent them (an OutOfMemory frame among them where an
// allocation was first refused), and one Done frame. A worker that sees its
// end coming sends Fatal first. Nothing else comes on the result pipe: any other frame ends the
// unit as failed.
//
// Merging a validator cut into chunks: the chunks' runs are taken in chunk order, their
// messages one after the other, and the merged run stops after the first chunk that was not
// completed (its validator stopped at a failure, or the worker ended under it) or with which the
// messages reach the run's cap of 256; the merged messages are cut at the cap. The verdict is
// true only when every chunk's verdict was and the run did not stop; an escaped abort in any
// chunk taken is one of the merged run. That is the serial run: it would have stopped at the
// same point with the same messages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/EngineSettings.h"

enum class TFrameKind : uint8_t {
    // To the worker.
    // Validate: class name, function name (how the worker finds them in its registry), the
    // validator's index (from 0), the chunk's index (from 0) and the number of chunks the
    // validator is cut into (1: the whole validator).
    Validate = 'V',
    // Benchmark: class name, function name, the benchmark's index (from 0).
    Benchmark = 'B',
    // ExtendedValidate: class name, function name, the seed, the first text's number and the
    // number of texts (uint64 each) of the generated sequence to judge, whether each text is
    // announced (a Finding frame with an empty kind) before the routine sees it, and whether the
    // texts are those outside the sequence (the null and the empty text) instead.
    ExtendedValidate = 'X',
    // From the worker.
    // Ready: no payload; start-up is done and the registry is complete.
    Ready = 'R',
    // Message: one text that the running unit passed to its callback, as the manager would have
    // received it.
    Message = 'M',
    // Finding: one finding of an extended validation unit, in text order: the text's number
    // (uint64), kind (empty for an announcement), shrunk text, the answer's value, its code
    // (int32), what the rules allow, the text's group, then whether the distance in units in
    // the last place applies (bool) and that distance (the int64's bits as uint64; 0 where it
    // does not apply).
    Finding = 'G',
    // Done: the unit's end. Verdict: the validator's verdict (for a benchmark: its score is not
    // negative). Completed: the validator went through every step of its chunk (always true for
    // a benchmark). Escaped abort: the message cap's abort left the guarded runner, which ends
    // the whole request. Score: the benchmark's score (0 for a validator).
    Done = 'D',
    // Fatal: the cause of an end the worker saw coming (stack overflow, no unwind information, a
    // refused candidate library), sent just before it ends.
    Fatal = 'F',
    // OutOfMemory: no payload; an allocation of the running unit was refused (the worker's
    // memory limit reached). Sent from within the allocator, just before the worker ends.
    OutOfMemory = 'O',
};

// The program's own switch that makes it a worker; the usage text does not list it.
inline constexpr const char* kWorkerSwitch = "--zentak-worker";

// What a worker is told after its switch, as pairs of a word and its value: its memory limit in
// MiB (kWorkerMemoryLimitWord; none: no limit), then each candidate library it loads, in order
// (kWorkerLibraryWord).
inline constexpr const char* kWorkerMemoryLimitWord = "-m";
inline constexpr const char* kWorkerLibraryWord = "-l";

struct TWorkerStart {
    int32_t MemoryLimitMB = 0;
    std::vector<std::string> Libraries;
};

// The arguments that start a worker of these settings.
std::vector<std::string> WorkerArguments(const TEngineSettings& settings);
// The worker side: what its arguments say; pairs it does not know are left alone.
TWorkerStart ParseWorkerArguments(const std::vector<std::string>& arguments);

// Builds one frame's payload.
class TFrameWriter {
public:
    explicit TFrameWriter(TFrameKind kind);
    TFrameWriter& Add(int32_t value);
    TFrameWriter& Add(uint64_t value);
    TFrameWriter& Add(bool value);
    TFrameWriter& Add(double value);
    TFrameWriter& Add(const std::string& value);
    // The whole frame, length first.
    const std::string& Bytes();

private:
    std::string FBytes;
};

// Reads one frame's payload in the order it was written; a short or malformed payload raises
// EStreamError.
class TFrameReader {
public:
    TFrameReader(TFrameKind kind, std::string payload) : Kind(kind), FPayload(std::move(payload)) {}
    int32_t Int();
    uint64_t UInt64();
    bool Bool();
    double Double();
    std::string Text();

    const TFrameKind Kind;

private:
    void Take(void* target, std::size_t size);
    std::string FPayload;
    std::size_t FPosition = 0;
};

// Collects bytes as they arrive and cuts them into frames.
class TFrameBuffer {
public:
    void Append(const char* data, std::size_t size);
    // The next whole frame, if one has arrived. A length beyond the limit raises EStreamError.
    bool Next(TFrameKind& kind, std::string& payload);
    bool Empty() const { return FStart == FBytes.size(); }

private:
    // Frames are taken from FStart on; the bytes before it are dropped only now and then, so
    // that a batch of thousands of frames is not moved once per frame.
    std::string FBytes;
    std::size_t FStart = 0;
};

// In a worker: writes a whole frame to the program; false when the pipe is gone.
bool SendFrame(TFrameWriter& frame);
// In a worker: frames collected and written together, for units that send many (a write per
// frame cost the program more than judging them). The owner flushes before its unit's result.
class TFrameBatch {
public:
    void Add(TFrameWriter& frame);
    // False when the pipe is gone.
    bool Flush();

private:
    std::string FBytes;
};
// In a worker: reads the program's next whole frame; false at the end of the pipe.
bool ReceiveFrame(TFrameKind& kind, std::string& payload);
