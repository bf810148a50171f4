// The frames that the program and its worker processes exchange over pipes: a 32-bit length,
// one kind byte, then the payload of fixed-size numbers and length-prefixed texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

enum class TFrameKind : uint8_t {
    // To the worker.
    Validate = 'V',  // class name, function name, validator index, chunk index, chunk count
    Benchmark = 'B',  // class name, function name, benchmark index
    // From the worker.
    Ready = 'R',  // start-up done, the registry is complete
    Message = 'M',  // one message of the running unit
    Done = 'D',  // verdict, completed, escaped abort, score
    Fatal = 'F',  // the cause of an end the worker saw coming (stack overflow, no unwind info)
};

// The program's own switch that makes it a worker; the usage text does not list it.
inline constexpr const char* kWorkerSwitch = "--zentak-worker";
// In a worker: the descriptors of the request pipe and of the result pipe.
inline constexpr int kWorkerRequestFd = 3;
inline constexpr int kWorkerResultFd = 4;

// Builds one frame's payload.
class TFrameWriter {
public:
    explicit TFrameWriter(TFrameKind kind);
    TFrameWriter& Add(int32_t value);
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
    void Append(const char* data, std::size_t size) { FBytes.append(data, size); }
    // The next whole frame, if one has arrived. A length beyond the limit raises EStreamError.
    bool Next(TFrameKind& kind, std::string& payload);
    bool Empty() const { return FBytes.empty(); }

private:
    std::string FBytes;
};

// Writes a whole frame to a blocking descriptor; false when the pipe is gone.
bool SendFrame(int fd, TFrameWriter& frame);
// Reads one whole frame from a blocking descriptor; false at the end of the pipe.
bool ReceiveFrame(int fd, TFrameKind& kind, std::string& payload);
