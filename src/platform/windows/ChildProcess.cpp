#include "platform/ChildProcess.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <fcntl.h>
#include <io.h>
#include <mutex>
#include <thread>
#include <windows.h>

#include "platform/Console.h"
#include "platform/Exceptions.h"
#include "platform/windows/WindowsSupport.h"

// Anonymous pipes cannot be waited on together on Windows: each child's result pipe has a
// reader thread that gathers what arrives, and one condition tells the waiting side that
// something came (or a pipe ended) for any child.

namespace {

// The child finds its channels' handles (inherited, so they keep their values) here.
constexpr wchar_t kChannelsVariable[] = L"ZENTAK_CHILD_CHANNELS";

std::mutex ArrivalLock;
std::condition_variable Arrival;

// Every child is in the program's job, which kills them all when its last handle closes: when
// the program ends, however it ends.
HANDLE ProgramJob()
{
    static const HANDLE job = [] {
        HANDLE created = CreateJobObjectW(nullptr, nullptr);
        if (created == nullptr)
            RaiseLastWindowsError("CreateJobObject");
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        if (!SetInformationJobObject(created, JobObjectExtendedLimitInformation, &limits, sizeof limits))
            RaiseLastWindowsError("SetInformationJobObject");
        return created;
    }();
    return job;
}

// One argument as the C library's parser of command lines reads it back: quotes around it
// when needed, backslashes doubled only before a quote.
std::wstring Quoted(const std::wstring& argument)
{
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return argument;
    std::wstring quoted = L"\"";
    for (size_t i = 0;; ++i) {
        size_t backslashes = 0;
        while (i < argument.size() && argument[i] == L'\\') {
            ++backslashes;
            ++i;
        }
        if (i == argument.size()) {
            quoted.append(backslashes * 2, L'\\');
            break;
        }
        if (argument[i] == L'"')
            quoted.append(backslashes * 2 + 1, L'\\');
        else
            quoted.append(backslashes, L'\\');
        quoted += argument[i];
    }
    return quoted + L"\"";
}

// This process's environment with the channels' variable set to the value, in the order the
// system keeps a block in: by name, without regard to case.
std::wstring EnvironmentWith(const std::wstring& value)
{
    const std::wstring prefix = std::wstring(kChannelsVariable) + L"=";
    std::vector<std::wstring> entries{prefix + value};
    if (wchar_t* strings = GetEnvironmentStringsW()) {
        for (const wchar_t* entry = strings; *entry; entry += wcslen(entry) + 1)
            if (_wcsnicmp(entry, prefix.c_str(), prefix.size()) != 0)
                entries.emplace_back(entry);
        FreeEnvironmentStringsW(strings);
    }
    // A leading '=' belongs to the name ("=C:=C:\folder").
    const auto name = [](const std::wstring& entry) { return entry.substr(0, entry.find(L'=', 1)); };
    std::stable_sort(entries.begin(), entries.end(), [&name](const std::wstring& a, const std::wstring& b) {
        return _wcsicmp(name(a).c_str(), name(b).c_str()) < 0;
    });
    std::wstring block;
    for (const std::wstring& entry : entries)
        block.append(entry).push_back(L'\0');
    block.push_back(L'\0');
    return block;
}

HANDLE InheritableNull(DWORD access)
{
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
}

std::string DescribeExitCode(DWORD code)
{
    if (code == 0)
        return std::string();
    // The system's codes of faults and of its own ends ("0xC0000005"); plain exit codes else.
    if ((code & 0xC0000000u) == 0xC0000000u) {
        char text[16];
        std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(code));
        return std::string("exception ") + text;
    }
    return "exit(" + std::to_string(code) + ")";
}

struct TChildChannels {
    int Requests = -1;
    int Results = -1;
};

const TChildChannels& OwnChannels()
{
    static const TChildChannels channels = [] {
        TChildChannels found;
        wchar_t value[64];
        const DWORD length = GetEnvironmentVariableW(kChannelsVariable, value, 64);
        unsigned long long requests = 0;
        unsigned long long results = 0;
        if (length == 0 || length >= 64 || swscanf(value, L"%llx,%llx", &requests, &results) != 2)
            return found;
        found.Requests = _open_osfhandle(static_cast<intptr_t>(requests), _O_RDONLY | _O_BINARY);
        found.Results = _open_osfhandle(static_cast<intptr_t>(results), _O_WRONLY | _O_BINARY);
        return found;
    }();
    return channels;
}

}  // namespace

struct TChildProcess::TState {
    HANDLE Process = nullptr;
    HANDLE Requests = nullptr;
    HANDLE Results = nullptr;
    std::thread Reader;
    // Guarded by ArrivalLock.
    std::string Arrived;
    bool PipeEnded = false;
    bool Open = false;
    bool Killed = false;
    std::string How;

    void ReadUntilEnd()
    {
        char buffer[65536];
        for (;;) {
            DWORD got = 0;
            const bool read = ReadFile(Results, buffer, sizeof buffer, &got, nullptr);
            const std::lock_guard<std::mutex> lock(ArrivalLock);
            if (read && got > 0)
                Arrived.append(buffer, got);
            else if (!read)
                PipeEnded = true;
            if (read || PipeEnded)
                Arrival.notify_all();
            if (PipeEnded)
                return;
        }
    }
};

std::string OwnExecutable()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            RaiseLastWindowsError("GetModuleFileName");
        if (length < path.size()) {
            path.resize(length);
            return Narrowed(path);
        }
        path.resize(path.size() * 2);
    }
}

TChildProcess::TChildProcess() : FState(std::make_unique<TState>()) {}

TChildProcess::~TChildProcess()
{
    End(false);
}

bool TChildProcess::Open() const
{
    return FState->Open;
}

int64_t TChildProcess::DataBytes() const
{
    return FState->Process != nullptr ? CommitCharge(FState->Process) : -1;
}

bool TChildProcess::Start(const std::string& executable, const std::vector<std::string>& arguments,
                          std::string& failure)
{
    TState& state = *FState;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE childRequests = nullptr;
    HANDLE childResults = nullptr;
    if (!CreatePipe(&childRequests, &state.Requests, &inherit, 0))
        RaiseLastWindowsError("CreatePipe");
    if (!CreatePipe(&state.Results, &childResults, &inherit, 0)) {
        const DWORD code = GetLastError();
        CloseHandle(childRequests);
        CloseHandle(state.Requests);
        state.Requests = nullptr;
        SetLastError(code);
        RaiseLastWindowsError("CreatePipe");
    }
    // This side's ends stay here.
    SetHandleInformation(state.Requests, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(state.Results, HANDLE_FLAG_INHERIT, 0);
    state.Open = true;

    HANDLE input = InheritableNull(GENERIC_READ);
    HANDLE output = InheritableNull(GENERIC_WRITE);
    // The child's errors go where the program's go, as on Linux.
    HANDLE errors = nullptr;
    HANDLE ownErrors = GetStdHandle(STD_ERROR_HANDLE);
    if (ownErrors == nullptr || ownErrors == INVALID_HANDLE_VALUE ||
        !DuplicateHandle(GetCurrentProcess(), ownErrors, GetCurrentProcess(), &errors, 0, TRUE, DUPLICATE_SAME_ACCESS))
        errors = InheritableNull(GENERIC_WRITE);

    // Only these handles pass to the child, so that one child never holds another's pipe open,
    // also when children are started from several threads at once: without the list a child
    // would inherit the pipes of every child being started beside it.
    HANDLE passed[] = {input, output, errors, childRequests, childResults};
    const auto closePassed = [&passed] {
        for (HANDLE handle : passed)
            if (handle != nullptr && handle != INVALID_HANDLE_VALUE)
                CloseHandle(handle);
    };
    SIZE_T listSize = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &listSize);
    std::vector<char> list(listSize);
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list.data());
    if (!InitializeProcThreadAttributeList(attributes, 1, 0, &listSize)) {
        failure = WindowsErrorText(GetLastError(), executable);
        closePassed();
        return false;
    }
    if (!UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, passed, sizeof passed, nullptr,
                                   nullptr)) {
        failure = WindowsErrorText(GetLastError(), executable);
        DeleteProcThreadAttributeList(attributes);
        closePassed();
        return false;
    }

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = input;
    startup.StartupInfo.hStdOutput = output;
    startup.StartupInfo.hStdError = errors;
    startup.lpAttributeList = attributes;

    std::wstring commandLine = Quoted(Widened(executable));
    for (const std::string& argument : arguments)
        commandLine += L" " + Quoted(Widened(argument));
    wchar_t channels[64];
    swprintf(channels, 64, L"%llx,%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(childRequests)),
             static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(childResults)));
    std::wstring environment = EnvironmentWith(channels);

    PROCESS_INFORMATION started{};
    // Suspended until it is in the program's job, so that nothing of it runs outside. Without a
    // console of its own: it writes only to the handles it was given, and a hidden console
    // would cost a console host process per child (under Wine a good part of its start).
    const DWORD flags = CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT | DETACHED_PROCESS | EXTENDED_STARTUPINFO_PRESENT;
    const bool created = CreateProcessW(Widened(executable).c_str(), commandLine.data(), nullptr, nullptr, TRUE, flags,
                                        environment.data(), nullptr, &startup.StartupInfo, &started);
    const DWORD code = GetLastError();
    DeleteProcThreadAttributeList(attributes);
    closePassed();
    if (!created) {
        failure = WindowsErrorText(code, executable);
        return false;
    }
    if (!AssignProcessToJobObject(ProgramJob(), started.hProcess)) {
        failure = WindowsErrorText(GetLastError(), executable);
        TerminateProcess(started.hProcess, 1);
        WaitForSingleObject(started.hProcess, INFINITE);
        CloseHandle(started.hThread);
        CloseHandle(started.hProcess);
        return false;
    }
    ResumeThread(started.hThread);
    CloseHandle(started.hThread);
    state.Process = started.hProcess;
    FId = started.dwProcessId;
    state.Reader = std::thread([&state] { state.ReadUntilEnd(); });
    return true;
}

void StartChildren(const std::vector<TChildProcess*>& children, const std::string& executable,
                   const std::vector<std::string>& arguments, std::vector<std::string>& failures)
{
    // Each child's handles are passed to it alone (the handle list), so the starts may overlap.
    std::vector<std::exception_ptr> errors(children.size());
    const auto start = [&](size_t k) {
        try {
            children[k]->Start(executable, arguments, failures[k]);
        } catch (...) {
            errors[k] = std::current_exception();
        }
    };
    std::vector<std::thread> starters;
    for (size_t k = 1; k < children.size(); ++k)
        starters.emplace_back(start, k);
    if (!children.empty())
        start(0);
    for (std::thread& starter : starters)
        starter.join();
    for (const std::exception_ptr& error : errors)
        if (error)
            std::rethrow_exception(error);
}

bool TChildProcess::Send(const std::string& bytes)
{
    const TState& state = *FState;
    if (state.Requests == nullptr)
        return false;
    const char* data = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        DWORD written = 0;
        const DWORD part = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
        if (!WriteFile(state.Requests, data, part, &written, nullptr))
            return false;
        data += written;
        left -= written;
    }
    return true;
}

bool TChildProcess::ReadAvailable(std::string& arrived)
{
    const std::lock_guard<std::mutex> lock(ArrivalLock);
    TState& state = *FState;
    if (!state.Open)
        return false;
    arrived += state.Arrived;
    state.Arrived.clear();
    return !state.PipeEnded;
}

std::string TChildProcess::End(bool awaitOwnExit)
{
    TState& state = *FState;
    {
        const std::lock_guard<std::mutex> lock(ArrivalLock);
        state.Open = false;
    }
    if (state.Requests != nullptr) {
        CloseHandle(state.Requests);
        state.Requests = nullptr;
    }
    if (state.Process != nullptr) {
        // A child whose pipe has ended is exiting: it gets a moment to finish on its own, so
        // that the kill reaches only one that still runs.
        if (WaitForSingleObject(state.Process, awaitOwnExit ? 2000 : 0) != WAIT_OBJECT_0) {
            TerminateProcess(state.Process, 1);
            WaitForSingleObject(state.Process, INFINITE);
            state.Killed = true;
        }
    }
    // With the child gone its end of the pipe is closed, which ends the reader.
    if (state.Reader.joinable())
        state.Reader.join();
    if (state.Results != nullptr) {
        CloseHandle(state.Results);
        state.Results = nullptr;
    }
    if (state.Process != nullptr) {
        DWORD code = 0;
        // A child this side had to kill tells nothing of its own about how it ended.
        if (!state.Killed && GetExitCodeProcess(state.Process, &code))
            state.How = DescribeExitCode(code);
        CloseHandle(state.Process);
        state.Process = nullptr;
    }
    return state.How;
}

int ParentRequestChannel()
{
    return OwnChannels().Requests;
}

int ParentResultChannel()
{
    return OwnChannels().Results;
}

bool ReadChannel(int channel, char* data, std::size_t size)
{
    while (size > 0) {
        const unsigned part = size > (1u << 30) ? (1u << 30) : static_cast<unsigned>(size);
        const int got = _read(channel, data, part);
        if (got <= 0)
            return false;
        data += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

void EndWithParent()
{
    // The program's job object ends its children with it; nothing to do in the child.
}

void ExitProcessNow(int code)
{
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
    // TerminateProcess of the own process does not return; the compiler does not know.
    for (;;)
        Sleep(INFINITE);
}

std::vector<bool> WaitForChildOutput(const std::vector<const TChildProcess*>& children,
                                     std::chrono::steady_clock::time_point until)
{
    std::vector<bool> readable(children.size(), false);
    std::unique_lock<std::mutex> lock(ArrivalLock);
    const auto any = [&] {
        bool found = false;
        for (size_t k = 0; k < children.size(); ++k) {
            const TChildProcess::TState& state = *children[k]->FState;
            readable[k] = state.Open && (!state.Arrived.empty() || state.PipeEnded);
            found = found || readable[k];
        }
        return found;
    };
    Arrival.wait_until(lock, until, any);
    return readable;
}
