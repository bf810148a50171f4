/*
 * Turns the kernel's text files into load figures for processors and processes. The Read functions
 * fetch the texts and hand them to the Parse functions, which work on strings alone. A file that
 * cannot be opened becomes an empty text, which the parsers answer with an empty list, Known left
 * false or -1 rather than an exception. Processor times stay in clock ticks; ClockTicksPerSecond
 * gives the rate to convert them.
 */
#include "platform/SystemLoad.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sstream>

namespace {

// The whole of a small /proc or /sys file; empty when it cannot be read.
std::string ReadSmallFile(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::string();
    std::string text;
    char buffer[8192];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        // A read interrupted by a signal is not the end of the file and is repeated.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return text;
}

// The number after "name" and the separators that follow it on its line; -1 when absent.
int64_t NamedNumber(const std::string& text, const std::string& name)
{
    for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
        // Only a match at the start of a line counts; otherwise "voluntary_ctxt_switches" would
        // also be found inside "nonvoluntary_ctxt_switches".
        if (at != 0 && text[at - 1] != '\n')
            continue;
        size_t p = at + name.size();
        while (p < text.size() && (text[p] == ' ' || text[p] == '\t' || text[p] == ':'))
            ++p;
        if (p < text.size() && text[p] >= '0' && text[p] <= '9')
            return std::strtoll(text.c_str() + p, nullptr, 10);
        return -1;
    }
    return -1;
}

std::string ProcPath(int64_t pid, const char* file)
{
    return (pid == 0 ? std::string("/proc/self/") : "/proc/" + std::to_string(pid) + "/") + file;
}

}  // namespace

std::vector<TProcessorTimes> ParseProcessorTimes(const std::string& procStat)
{
    std::vector<TProcessorTimes> processors;
    std::istringstream lines(procStat);
    std::string line;
    while (std::getline(lines, line)) {
        // "cpu" alone is the sum of all; "cpu0", "cpu1" ... are the processors.
        if (line.size() < 4 || line.compare(0, 3, "cpu") != 0 || !(line[3] >= '0' && line[3] <= '9'))
            continue;
        std::istringstream fields(line);
        std::string name;
        fields >> name;
        // Zeroed, so columns that the line does not have count as no time.
        uint64_t v[8] = {};
        int count = 0;
        while (count < 8 && fields >> v[count])
            ++count;
        // User, nice, system and idle are the least a line must have; one shorter line discards
        // the whole result, not just that processor.
        if (count < 4)
            return {};
        // user nice system idle iowait irq softirq steal (guest time is within user).
        TProcessorTimes times;
        times.Number = static_cast<int32_t>(std::strtol(name.c_str() + 3, nullptr, 10));
        // For "cpu0 100 5 50 800 20 3 2 10" Busy is 100+5+50+3+2 = 160, Idle is 800+20 = 820 and
        // Steal is 10.
        times.Busy = v[0] + v[1] + v[2] + v[5] + v[6];
        times.Idle = v[3] + v[4];
        times.Steal = v[7];
        processors.push_back(times);
    }
    return processors;
}

std::vector<TProcessorTimes> ReadProcessorTimes()
{
    return ParseProcessorTimes(ReadSmallFile("/proc/stat"));
}

TProcessFigures ParseProcessFigures(const std::string& stat, const std::string& status, const std::string& sched)
{
    TProcessFigures figures;
    // The name in parentheses may hold blanks and parentheses: the fields start after the last.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return figures;
    // From "42 (a) b) S 1" this leaves " S 1", so the state comes first whatever the name holds.
    std::istringstream fields(stat.substr(close + 1));
    std::vector<std::string> values;
    std::string value;
    while (fields >> value)
        values.push_back(value);
    // Field 3 (state) is values[0]: utime is field 14, stime 15, nice 19, processor 39.
    auto field = [&](size_t number) { return std::strtoll(values[number - 3].c_str(), nullptr, 10); };
    // Field 39 is values[36], so 37 values are needed. The lambda above does not check its index,
    // so this test must come before its first use.
    if (values.size() < 39 - 2)
        return figures;
    figures.Known = true;
    figures.ProcessorTicks = static_cast<uint64_t>(field(14) + field(15));
    figures.Nice = static_cast<int32_t>(field(19));
    figures.Processor = static_cast<int32_t>(field(39));
    // These two come from other files and may stay -1 although Known is true.
    figures.InvoluntarySwitches = NamedNumber(status, "nonvoluntary_ctxt_switches");
    figures.Migrations = NamedNumber(sched, "se.nr_migrations");
    return figures;
}

TProcessFigures ReadProcessFigures(int64_t pid)
{
    return ParseProcessFigures(ReadSmallFile(ProcPath(pid, "stat")), ReadSmallFile(ProcPath(pid, "status")),
                               ReadSmallFile(ProcPath(pid, "sched")));
}

double ProcessorClockMHz(int32_t processor)
{
    if (processor < 0)
        return std::numeric_limits<double>::quiet_NaN();
    // The file gives kHz, hence the division: 2400000 becomes 2400 MHz.
    const std::string current =
        ReadSmallFile("/sys/devices/system/cpu/cpu" + std::to_string(processor) + "/cpufreq/scaling_cur_freq");
    if (!current.empty() && current[0] >= '0' && current[0] <= '9')
        return std::strtod(current.c_str(), nullptr) / 1000.0;
    // /proc/cpuinfo: the "cpu MHz" line of the processor's block.
    const std::string info = ReadSmallFile("/proc/cpuinfo");
    // The line break at the end keeps processor 1 from matching the block of processor 10.
    const std::string block = "processor\t: " + std::to_string(processor) + "\n";
    const size_t at = info.find(block);
    if (at == std::string::npos)
        return std::numeric_limits<double>::quiet_NaN();
    // A blank line ends each block. Cutting there keeps the search from taking the next
    // processor's clock; without a blank line the block runs to the end of the text.
    const size_t end = info.find("\n\n", at);
    const std::string part = info.substr(at, end == std::string::npos ? std::string::npos : end - at);
    const size_t mhz = part.find("cpu MHz");
    if (mhz == std::string::npos)
        return std::numeric_limits<double>::quiet_NaN();
    const size_t colon = part.find(':', mhz);
    return colon == std::string::npos ? std::numeric_limits<double>::quiet_NaN()
                                      : std::strtod(part.c_str() + colon + 1, nullptr);
}

double ClockTicksPerSecond()
{
    const long ticks = sysconf(_SC_CLK_TCK);
    // Falls back to 100 ticks when sysconf gives no usable value, so the result is always positive
    // and can be divided by.
    return ticks > 0 ? static_cast<double>(ticks) : 100.0;
}

int32_t OwnNiceValue()
{
    // A nice value of -1 is valid and looks like getpriority's error return, so only errno,
    // cleared first, tells them apart. A failure gives 0.
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, 0);
    return errno == 0 ? nice : 0;
}
