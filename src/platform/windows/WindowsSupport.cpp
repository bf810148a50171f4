#include "platform/windows/WindowsSupport.h"

#include <windows.h>

#include "platform/Exceptions.h"

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Where an insert that starts at the index ends ("%1", "%12", "%1!s!"); the index itself when
// none starts there ("%0" ends a message and "%n" is a line break: the system handles those).
size_t InsertEnd(const std::string& message, size_t at)
{
    if (message[at] != '%' || at + 1 >= message.size() || !IsDigit(message[at + 1]) || message[at + 1] == '0')
        return at;
    size_t end = at + 2;
    if (end < message.size() && IsDigit(message[end]))
        ++end;
    if (end < message.size() && message[end] == '!') {
        const size_t close = message.find('!', end + 1);
        if (close != std::string::npos)
            end = close + 1;
    }
    return end;
}

}  // namespace

std::string FilledMessageInserts(const std::string& message, const std::string& subject)
{
    std::string filled;
    bool capitalize = false;
    for (size_t i = 0; i < message.size();) {
        const size_t end = InsertEnd(message, i);
        if (end == i) {
            char c = message[i++];
            if (capitalize && c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
            capitalize = capitalize && c == ' ';
            filled += c;
            continue;
        }
        i = end;
        if (!subject.empty()) {
            filled += subject;
            continue;
        }
        // Dropped: "for %1." becomes "for.", "The file %1 is" becomes "The file is", and a
        // sentence that began with the insert begins with its next word.
        const char next = i < message.size() ? message[i] : '\0';
        if (next == '\0' || next == '.' || next == ',' || next == ';' || next == ':' || next == ')') {
            while (!filled.empty() && filled.back() == ' ')
                filled.pop_back();
        } else if (next == ' ' && (filled.empty() || filled.back() == ' ' || filled.back() == '(')) {
            while (i < message.size() && message[i] == ' ')
                ++i;
        }
        capitalize = filled.empty();
    }
    return filled;
}

std::string WindowsErrorText(unsigned long code, const std::string& subject)
{
    // The inserts are filled here: the system would read its arguments for them from the
    // caller, and it cannot know how many a message has.
    wchar_t* buffer = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text =
        length > 0 && buffer ? Narrowed(std::wstring(buffer, length)) : "Unknown error " + std::to_string(code);
    if (buffer)
        LocalFree(buffer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return FilledMessageInserts(text, subject);
}

void RaiseLastWindowsError(const char* call)
{
    const DWORD code = GetLastError();
    throw EOSError(std::string(call) + " failed. System Error.  Code: " + std::to_string(code) + ".\r\n" +
                       WindowsErrorText(code, std::string()),
                   static_cast<int>(code));
}

std::wstring Widened(const std::string& text)
{
    if (text.empty())
        return std::wstring();
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

std::string Narrowed(const std::wstring& text)
{
    if (text.empty())
        return std::string();
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), size, nullptr, nullptr);
    return narrow;
}

std::vector<std::string> CommandLineWords(const std::wstring& line)
{
    const auto blank = [](wchar_t c) { return c == L' ' || c == L'\t'; };
    std::vector<std::string> words;
    size_t at = 0;
    // The program's name ends at the first blank outside quotes; a backslash is just a
    // character of a path there.
    std::wstring name;
    for (bool quoted = false; at < line.size() && (quoted || !blank(line[at])); ++at) {
        if (line[at] == L'"')
            quoted = !quoted;
        else
            name += line[at];
    }
    words.push_back(Narrowed(name));
    for (;;) {
        while (at < line.size() && blank(line[at]))
            ++at;
        if (at == line.size())
            return words;
        std::wstring word;
        bool quoted = false;
        for (;;) {
            size_t backslashes = 0;
            while (at < line.size() && line[at] == L'\\') {
                ++backslashes;
                ++at;
            }
            if (at < line.size() && line[at] == L'"') {
                // Backslashes before a quote come in pairs; an odd one makes the quote a character.
                word.append(backslashes / 2, L'\\');
                if (backslashes % 2 == 1)
                    word += L'"';
                else if (quoted && at + 1 < line.size() && line[at + 1] == L'"')
                    word += line[++at];
                else
                    quoted = !quoted;
                ++at;
                continue;
            }
            word.append(backslashes, L'\\');
            if (at == line.size() || (!quoted && blank(line[at])))
                break;
            word += line[at++];
        }
        words.push_back(Narrowed(word));
    }
}
