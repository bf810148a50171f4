/*
 * Packs requests and results into length-prefixed frames and unpacks them again. The payload
 * carries no type marks, so the TFrameReader calls must match the order and types of the
 * TFrameWriter calls. A worker reads each request with two exact reads in ReceiveFrame, while the
 * program appends whatever has arrived to a TFrameBuffer and lets Next cut whole frames from it.
 * Start-up settings travel separately, as pairs of words on the command line.
 */
#include "engine/WorkerProtocol.h"

#include <cstdlib>
#include <cstring>

#include "platform/ChildProcess.h"
#include "platform/Console.h"
#include "platform/Exceptions.h"

namespace {

// A frame is a message text at most; far beyond that the stream is broken.
constexpr uint32_t kMaxFrameLength = 64u << 20;

// Copies the value as it lies in memory, so T must be trivially copyable; a string would give its
// internals and has its own Add.
template <class T>
void AppendRaw(std::string& bytes, const T& value)
{
    bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
}

}  // namespace

std::vector<std::string> WorkerArguments(const TEngineSettings& settings)
{
    std::vector<std::string> arguments;
    if (settings.MemoryLimitMB > 0) {
        arguments.push_back(kWorkerMemoryLimitWord);
        arguments.push_back(std::to_string(settings.MemoryLimitMB));
    }
    for (const std::string& library : settings.Libraries) {
        arguments.push_back(kWorkerLibraryWord);
        arguments.push_back(library);
    }
    return arguments;
}

TWorkerStart ParseWorkerArguments(const std::vector<std::string>& arguments)
{
    TWorkerStart start;
    // Steps from word to word and stops before a last word that has no value. "-m", "512", "-l",
    // "a.so" gives a limit of 512 and one library.
    for (size_t i = 0; i + 1 < arguments.size(); i += 2) {
        if (arguments[i] == kWorkerMemoryLimitWord)
            start.MemoryLimitMB = std::atoi(arguments[i + 1].c_str());
        else if (arguments[i] == kWorkerLibraryWord)
            start.Libraries.push_back(arguments[i + 1]);
    }
    return start;
}

TFrameWriter::TFrameWriter(TFrameKind kind)
{
    // Room for the length, which is known only once the last field is in; Bytes fills it.
    FBytes.assign(4, '\0');
    FBytes.push_back(static_cast<char>(kind));
}

TFrameWriter& TFrameWriter::Add(int32_t value)
{
    AppendRaw(FBytes, value);
    return *this;
}

TFrameWriter& TFrameWriter::Add(uint64_t value)
{
    AppendRaw(FBytes, value);
    return *this;
}

TFrameWriter& TFrameWriter::Add(bool value)
{
    FBytes.push_back(value ? '\1' : '\0');
    return *this;
}

TFrameWriter& TFrameWriter::Add(double value)
{
    AppendRaw(FBytes, value);
    return *this;
}

TFrameWriter& TFrameWriter::Add(const std::string& value)
{
    AppendRaw(FBytes, static_cast<uint32_t>(value.size()));
    FBytes += value;
    return *this;
}

const std::string& TFrameWriter::Bytes()
{
    // The length counts the kind byte and the payload.
    const auto length = static_cast<uint32_t>(FBytes.size() - 4);
    // Set anew on each call, so fields added after an earlier call are counted too. A Message with
    // the text "abc" takes 12 bytes, and its length says 8: kind 1, text length 4, text 3.
    std::memcpy(FBytes.data(), &length, 4);
    return FBytes;
}

void TFrameReader::Take(void* target, std::size_t size)
{
    // FPosition never passes the payload's end, so the subtraction cannot wrap.
    if (FPayload.size() - FPosition < size)
        throw EStreamError("Worker frame too short");
    std::memcpy(target, FPayload.data() + FPosition, size);
    FPosition += size;
}

int32_t TFrameReader::Int()
{
    int32_t value;
    Take(&value, sizeof value);
    return value;
}

uint64_t TFrameReader::UInt64()
{
    uint64_t value;
    Take(&value, sizeof value);
    return value;
}

bool TFrameReader::Bool()
{
    char value;
    Take(&value, 1);
    return value != 0;
}

double TFrameReader::Double()
{
    double value;
    Take(&value, sizeof value);
    return value;
}

std::string TFrameReader::Text()
{
    uint32_t length;
    Take(&length, sizeof length);
    // substr would quietly give a shorter text here, and FPosition would then pass the end and
    // break the check in Take.
    if (FPayload.size() - FPosition < length)
        throw EStreamError("Worker frame too short");
    std::string value = FPayload.substr(FPosition, length);
    FPosition += length;
    return value;
}

void TFrameBuffer::Append(const char* data, std::size_t size)
{
    // Erasing moves the unread rest to the front, so it waits until at least half is used up: of
    // 1000 bytes, nothing moves at FStart 400, and the last 500 move at 500.
    if (FStart > 0 && FStart >= FBytes.size() / 2) {
        FBytes.erase(0, FStart);
        FStart = 0;
    }
    FBytes.append(data, size);
}

bool TFrameBuffer::Next(TFrameKind& kind, std::string& payload)
{
    const std::size_t available = FBytes.size() - FStart;
    if (available < 5)
        return false;
    uint32_t length;
    std::memcpy(&length, FBytes.data() + FStart, 4);
    // A zero length has no room for the kind byte and would make length - 1 wrap. The check comes
    // before the wait for the rest, so a broken length raises at once.
    if (length == 0 || length > kMaxFrameLength)
        throw EStreamError("Worker frame of bad length " + std::to_string(length));
    // Nothing is consumed yet, so the caller can try again after the next Append.
    if (available < 4 + static_cast<std::size_t>(length))
        return false;
    kind = static_cast<TFrameKind>(FBytes[FStart + 4]);
    payload.assign(FBytes, FStart + 5, length - 1);
    FStart += 4 + static_cast<std::size_t>(length);
    return true;
}

bool SendFrame(TFrameWriter& frame)
{
    return WriteAll(ParentResultChannel(), frame.Bytes());
}

void TFrameBatch::Add(TFrameWriter& frame)
{
    // A pipe takes 64 KiB at once; a few times that keeps the writes few without holding much.
    constexpr std::size_t kFlushBytes = 256 * 1024;
    // Each frame carries its own length, so frames can stand end to end and the reader needs no
    // sign of a batch.
    FBytes += frame.Bytes();
    if (FBytes.size() >= kFlushBytes)
        Flush();
}

bool TFrameBatch::Flush()
{
    if (FBytes.empty())
        return true;
    const bool written = WriteAll(ParentResultChannel(), FBytes);
    FBytes.clear();
    return written;
}

bool ReceiveFrame(TFrameKind& kind, std::string& payload)
{
    uint32_t length;
    if (!ReadChannel(ParentRequestChannel(), reinterpret_cast<char*>(&length), 4))
        return false;
    if (length == 0 || length > kMaxFrameLength)
        throw EStreamError("Worker frame of bad length " + std::to_string(length));
    std::string bytes(length, '\0');
    // A pipe that ends inside a frame gives false like one that ends between frames, with kind and
    // payload untouched.
    if (!ReadChannel(ParentRequestChannel(), bytes.data(), length))
        return false;
    kind = static_cast<TFrameKind>(bytes[0]);
    payload = bytes.substr(1);
    return true;
}
