/*
 * Describes the machine and the build in short texts: processor, clock, compiler, compile options,
 * program version and operating system. GetCPUDescription has the clock measured once, then gives
 * DescribeCPU a set of facts holding the CPUID reader, the processor count and the APIC ID probe;
 * the counting code reaches the hardware only through these. The clock result and its counter are
 * the only state kept between calls, and call_once guards their writing. The build and system
 * texts come from parsers that work on plain strings, which the Get functions feed from build
 * macros, kernel names or release files.
 */
#include "sysinfo/SystemInfoUnit.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cpuid.h>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>
#include <x86intrin.h>

#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"
#include "platform/PerformanceCounter.h"
#include "platform/Processors.h"
#include "platform/WideInteger.h"

namespace {

// Takes bits high down to low out of value, both ends included: Bits(x, 7, 4) shifts by 4 and
// masks with 0xF. high must be at most 31 and not below low, or a shift count leaves its range.
uint32_t Bits(uint32_t value, unsigned high, unsigned low)
{
    return (value >> low) & (0xFFFFFFFFu >> (31 - (high - low)));
}

// printf into a string; the description's parts are short, longer output is cut.
std::string PrintfToString(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string PrintfToString(const char* format, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, format);
    const int length = vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // vsnprintf returns the length the whole text would have had, so a cut text is limited to the
    // 511 characters that fit. A negative length reports a formatting error and gives an empty
    // string.
    return std::string(buffer, length < 0 ? 0 : std::min(static_cast<std::size_t>(length), sizeof buffer - 1));
}

std::string RegisterText(uint32_t value)
{
    // x86 stores the low byte first, which is the order in which CPUID packs text into a register.
    // The explicit length keeps zero bytes, which DescribeCPU cuts from the brand later.
    char text[4];
    std::memcpy(text, &value, 4);
    return std::string(text, 4);
}

// Reads the initial APIC ID of whichever processor runs the calling thread, so the result means
// something only on a pinned thread.
uint32_t ApicIdHere()
{
    return Bits(CPUID(1).EBX, 31, 24);
}

double MeasuredClockHz = 0;
int ClockMeasurements = 0;
std::once_flag ClockOnce;

void MeasureClock()
{
    const int64_t frequency = QueryPerformanceFrequencyValue();
    // Half a second of load first, so that the processor leaves any power-saving state.
    const int64_t warmStart = QueryPerformanceCounterTicks();
    while (QueryPerformanceCounterTicks() - warmStart < frequency / 2) {
    }
    // At both ends the counter is read just before the time stamp, so the delay between the two
    // readings largely cancels out. The window between the ends is at least a quarter of a second.
    const int64_t t0 = QueryPerformanceCounterTicks();
    const int64_t c0 = static_cast<int64_t>(__rdtsc());
    int64_t t1;
    do
        t1 = QueryPerformanceCounterTicks();
    while (t1 < t0 + frequency / 4);
    const int64_t c1 = static_cast<int64_t>(__rdtsc());
    MeasuredClockHz = ClockHzFromReadings(c0, c1, t0, t1, frequency);
    ++ClockMeasurements;
}

struct TCPUNameEntry {
    const char* Vendor;
    uint32_t Family;
    std::initializer_list<uint32_t> Models;
    const char* Name;
};

// DescribeCPU consults this table only for processors without a brand string. GetCPUName takes the
// first matching row, so a model repeated under the same vendor and family would never show its
// later name.
const TCPUNameEntry kCPUNames[] = {
    {"GenuineIntel", 4, {0, 1}, "Intel 486 DX"},
    {"GenuineIntel", 4, {2}, "Intel 486 SX"},
    {"GenuineIntel", 4, {3}, "Intel 486 DX/2"},
    {"GenuineIntel", 4, {4}, "Intel 486 SL"},
    {"GenuineIntel", 4, {5}, "Intel 486 SX/2"},
    {"GenuineIntel", 4, {7}, "Intel 486 DX/2-WB"},
    {"GenuineIntel", 4, {8}, "Intel 486 DX/4"},
    {"GenuineIntel", 4, {9}, "Intel 486 DX/4-WB"},
    {"GenuineIntel", 5, {0, 1, 2}, "Intel Pentium"},
    {"GenuineIntel", 5, {4}, "Intel Pentium MMX"},
    {"GenuineIntel", 5, {7}, "Intel Mobile Pentium"},
    {"GenuineIntel", 5, {8}, "Intel Mobile Pentium MMX"},
    {"GenuineIntel", 6, {1}, "Intel Pentium Pro"},
    {"GenuineIntel", 6, {3}, "Intel Pentium II [Klamath]"},
    {"GenuineIntel", 6, {5}, "Intel Pentium II [Deschutes]"},
    {"GenuineIntel", 6, {6}, "Intel Celeron [Mendocino]"},
    {"GenuineIntel", 6, {7}, "Intel Pentium III [Katmai]"},
    {"GenuineIntel", 6, {8}, "Intel Pentium III [Coppermine]"},
    {"GenuineIntel", 6, {9}, "Intel Pentium M [Banias]"},
    {"GenuineIntel", 6, {10}, "Intel Pentium III Xeon"},
    {"GenuineIntel", 6, {11}, "Intel Pentium III"},
    {"GenuineIntel", 6, {13}, "Intel Pentium M [Dothan]"},
    {"GenuineIntel", 6, {14}, "Intel Pentium M Core Duo [Yonah]"},
    {"GenuineIntel", 6, {15}, "Intel Core 2 Duo [Conroe]"},
    {"GenuineIntel", 15, {0, 1}, "Intel Pentium 4 [Willamette]"},
    {"GenuineIntel", 15, {2}, "Intel Pentium 4 [Northwood]"},
    {"GenuineIntel", 15, {3, 4}, "Intel Pentium 4 [Prescott]"},
    {"GenuineIntel", 15, {6}, "Intel Pentium D [Presler]"},
    {"AuthenticAMD", 4, {3}, "AMD 486 DX/2"},
    {"AuthenticAMD", 4, {7}, "AMD 486 DX/2-WB"},
    {"AuthenticAMD", 4, {8}, "AMD 486 DX/4"},
    {"AuthenticAMD", 4, {9}, "AMD 486 DX/4-WB"},
    {"AuthenticAMD", 4, {14}, "AMD Am5x86-WT"},
    {"AuthenticAMD", 4, {15}, "AMD Am5x86-WB"},
    {"AuthenticAMD", 5, {0}, "AMD K5/SSA5"},
    {"AuthenticAMD", 5, {1, 2, 3}, "AMD K5"},
    {"AuthenticAMD", 5, {6, 7}, "AMD K6"},
    {"AuthenticAMD", 5, {8}, "AMD K6-2"},
    {"AuthenticAMD", 5, {9}, "AMD K6-3"},
    {"AuthenticAMD", 5, {13}, "AMD K6-2+ / K6-III+"},
    {"AuthenticAMD", 6, {0, 1, 2}, "AMD Athlon"},
    {"AuthenticAMD", 6, {3}, "AMD Duron"},
    {"AuthenticAMD", 6, {4}, "AMD Athlon [Thunderbird]"},
    {"AuthenticAMD", 6, {6}, "AMD Athlon [Palamino]"},
    {"AuthenticAMD", 6, {7}, "AMD Duron [Morgan]"},
    {"AuthenticAMD", 6, {8}, "AMD Athlon [Thoroughbred]"},
    {"AuthenticAMD", 6, {10}, "AMD Athlon [Barton]"},
    {"AuthenticAMD", 15, {3}, "AMD Athlon 64 X2 [Toledo]"},
    {"AuthenticAMD", 15, {4, 7}, "AMD Athlon 64"},
    {"AuthenticAMD", 15, {5}, "AMD Athlon 64 FX / Opteron"},
    {"AuthenticAMD", 15, {11}, "AMD Athlon 64 X2 [Manchester]"},
    {"AuthenticAMD", 15, {12}, "AMD Sempron [Albany]"},
};

// Logical processors per core from the per-package count L; a hyper-threading capable part
// with only even APIC IDs has its second threads switched off.
void SettleLogicalPerCore(const TCPUFacts& facts, uint32_t logicalPerPackage, TCPUCounts& counts)
{
    // CoresPerPackage must be at least 1, which both callers ensure by starting at 1 and adding 1
    // to the field they read. 16 logical processors on 8 cores give 2; a quotient of 0 is raised
    // to 1 because DescribeCPU divides by it.
    counts.LogicalPerCore = logicalPerPackage / counts.CoresPerPackage;
    if (counts.LogicalPerCore == 0)
        counts.LogicalPerCore = 1;
    // The APIC ID probe visits every processor, so it runs only when the division already suggests
    // more than one thread per core.
    if (counts.LogicalPerCore > 1 && !facts.HasOddApicId(facts.LogicalProcessors))
        counts.LogicalPerCore = 1;
}

TCPUFacts SystemFacts()
{
    return TCPUFacts{&CPUID, GetLogicalProcessorCount(), &HasOddApicId};
}

#ifndef _WIN32
// The system's release file; Windows names its release without one.
std::string ReadWholeFile(const char* path, bool& found)
{
    std::ifstream in(path, std::ios::binary);
    found = static_cast<bool>(in);
    std::ostringstream content;
    if (found)
        content << in.rdbuf();
    return content.str();
}
#endif

std::string Unquote(const std::string& value)
{
    if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'')
        return value.substr(1, value.size() - 2);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        std::string plain;
        for (std::size_t i = 1; i + 1 < value.size(); ++i) {
            // The bound i + 2 keeps the closing quote from being taken as the escaped character. A
            // backslash before a character outside the set stays in the text, so \$ becomes $
            // while \n remains two characters.
            if (value[i] == '\\' && i + 2 < value.size() && std::strchr("\"\\$`", value[i + 1]))
                ++i;
            plain += value[i];
        }
        return plain;
    }
    return value;
}

}  // namespace

// ---- Processor ----

TCPUIDResult CPUID(uint32_t leaf)
{
    TCPUIDResult r;
    // Some leaves, such as 4, also take a subleaf number in ECX, so it is set to 0 rather than
    // left to chance.
    __cpuid_count(leaf, 0, r.EAX, r.EBX, r.ECX, r.EDX);
    return r;
}

double ClockHzFromReadings(int64_t tsc0, int64_t tsc1, int64_t counter0, int64_t counter1, int64_t frequency)
{
    // With a nanosecond counter a 64-bit product overflows after about two seconds of
    // time-stamp counts, which a preempted measurement can reach; 128 bits cannot overflow.
    auto magnitude = [](int64_t v) { return v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v); };
    // Time-stamp counts times frequency over elapsed ticks: 750,000,000 counts in 250,000,000
    // ticks of a 1 GHz counter give 3,000,000,000 Hz. The product is formed from magnitudes and
    // gets its sign back afterwards. counter1 must differ from counter0.
    const double product = ToDouble(TUInt128(MultiplyWide(magnitude(tsc1 - tsc0), magnitude(frequency))));
    const bool negative = (tsc1 - tsc0 < 0) != (frequency < 0);
    return (negative ? -product : product) / static_cast<double>(counter1 - counter0);
}

double GetCPUClockHz()
{
    // The first call blocks for about three quarters of a second. Other threads calling meanwhile
    // wait for it, and later calls return the stored value at once.
    std::call_once(ClockOnce, MeasureClock);
    return MeasuredClockHz;
}

int GetCPUClockMeasurementCount()
{
    return ClockMeasurements;
}

std::string GetCPUName(const std::string& vendor, uint32_t family, uint32_t model)
{
    for (const TCPUNameEntry& entry : kCPUNames) {
        if (vendor != entry.Vendor || family != entry.Family)
            continue;
        for (const uint32_t m : entry.Models)
            if (m == model)
                return entry.Name;
    }
    return std::string();
}

uint32_t GetLogicalProcessorCount()
{
    return static_cast<uint32_t>(AffinityProcessors().size());
}

bool HasOddApicId(uint32_t logicalProcessors)
{
    std::vector<int> processors = AffinityProcessors();
    // The list may have become shorter since the count was taken; without this test resize would
    // fill it up with processor number 0.
    if (processors.size() < logicalProcessors) {
        errno = EINVAL;
        RaiseLastOSError("pthread_attr_setaffinity_np");
    }
    processors.resize(logicalProcessors);
    // One CPUID on each processor, from a thread pinned there.
    for (const uint32_t id : ProbeEachProcessor(processors, &ApicIdHere))
        if (id & 1)
            return true;
    // Only even IDs were found, so no core shows a second thread: the lowest bit of the ID tells
    // the two threads of a core apart.
    return false;
}

// Starts from one core with one thread and refines that as far as the CPUID leaves allow. Each
// early return leaves these defaults standing, so counts is usable on every path. The core field
// holds the count less one: 7 means 8.
void ComputeCPUCountsAMD(const TCPUFacts& facts, TCPUCounts& counts)
{
    counts.LogicalProcessors = facts.LogicalProcessors;
    counts.LogicalPerCore = 1;
    counts.CoresPerPackage = 1;
    if (facts.CPUID(0).EAX < 1)
        return;
    const TCPUIDResult leaf1 = facts.CPUID(1);
    const uint32_t logicalPerPackage = Bits(leaf1.EBX, 23, 16);
    if (!(leaf1.EDX & (1u << 28)) || logicalPerPackage == 0)
        return;
    if (facts.CPUID(0x80000000).EAX < 0x80000008)
        return;
    counts.CoresPerPackage = Bits(facts.CPUID(0x80000008).ECX, 7, 0) + 1;
    SettleLogicalPerCore(facts, logicalPerPackage, counts);
}

void ComputeCPUCountsIntel(const TCPUFacts& facts, TCPUCounts& counts)
{
    counts.LogicalProcessors = facts.LogicalProcessors;
    counts.LogicalPerCore = 1;
    counts.CoresPerPackage = 1;
    // Unlike on the AMD path, the core count is set before the hyper-threading flag (EDX bit 28)
    // is tested, so a part without the flag keeps what leaf 4 reports. Leaf 4 may be asked only
    // when leaf 0 names 4 or more as the highest leaf.
    const uint32_t highestLeaf = facts.CPUID(0).EAX;
    if (highestLeaf >= 4)
        counts.CoresPerPackage = Bits(facts.CPUID(4).EAX, 31, 26) + 1;
    if (highestLeaf == 0)
        return;
    const TCPUIDResult leaf1 = facts.CPUID(1);
    if (!(leaf1.EDX & (1u << 28)))
        return;
    const uint32_t logicalPerPackage = Bits(leaf1.EBX, 23, 16);
    if (logicalPerPackage == 0)
        return;
    SettleLogicalPerCore(facts, logicalPerPackage, counts);
}

void GetCPUCountsAMD(TCPUCounts& counts)
{
    ComputeCPUCountsAMD(SystemFacts(), counts);
}

void GetCPUCountsIntel(TCPUCounts& counts)
{
    ComputeCPUCountsIntel(SystemFacts(), counts);
}

std::string DescribeCPU(const TCPUFacts& facts, double clockHz, char decimalSeparator)
{
    const TCPUIDResult leaf0 = facts.CPUID(0);
    // The vendor text is spread over EBX, EDX and ECX in that order: Genu, ineI, ntel.
    const std::string vendor = RegisterText(leaf0.EBX) + RegisterText(leaf0.EDX) + RegisterText(leaf0.ECX);
    const double clockMHz = clockHz / 1000000;

    std::string text;
    if (leaf0.EAX >= 1) {
        const uint32_t signature = facts.CPUID(1).EAX;
        const uint32_t stepping = Bits(signature, 3, 0);
        uint32_t model = Bits(signature, 7, 4);
        uint32_t family = Bits(signature, 11, 8);
        const uint32_t type = Bits(signature, 13, 12);
        if (family == 15) {
            family = 15 + 16 * Bits(signature, 27, 20);
            model = model + 16 * Bits(signature, 19, 16);
            text = PrintfToString("%s, type %.1X, family %.3X, model %.2X, stepping %.1X", vendor.c_str(), type, family,
                                  model, stepping);
        } else {
            text = PrintfToString("%s, type %.1X, family %.1X, model %.1X, stepping %.1X", vendor.c_str(), type, family,
                                  model, stepping);
        }
        // Leaf 0x80000000 returns the highest extended leaf, so this asks whether all three brand
        // leaves exist. Each holds 16 characters, 48 in all.
        if (facts.CPUID(0x80000000).EAX >= 0x80000004) {
            std::string brand;
            for (uint32_t leaf = 0x80000002; leaf <= 0x80000004; ++leaf) {
                const TCPUIDResult r = facts.CPUID(leaf);
                brand += RegisterText(r.EAX) + RegisterText(r.EBX) + RegisterText(r.ECX) + RegisterText(r.EDX);
            }
            // A short brand is filled up with zero bytes at the end, and some parts put spaces at
            // the front. find returns npos when there is nothing to cut, and min turns that into
            // the full length.
            brand.resize(std::min(brand.size(), brand.find('\0')));
            brand.erase(0, std::min(brand.size(), brand.find_first_not_of(' ')));
            text = brand + " (" + text + ")";
        } else {
            const std::string name = GetCPUName(vendor, family, model);
            if (!name.empty())
                text = name + " (" + text + ")";
        }
    }

    TCPUCounts counts;
    if (vendor == "AuthenticAMD")
        ComputeCPUCountsAMD(facts, counts);
    else
        ComputeCPUCountsIntel(facts, counts);
    std::string suffix;
    // 16 logical processors with 2 per core and 8 cores per package are shown as 16 logical CPUs,
    // 8 CPU cores and 1 physical CPUs. A single processor gets no suffix.
    if (counts.LogicalProcessors > 1) {
        if (counts.LogicalPerCore > 1)
            suffix += PrintfToString(", %d logical CPUs", static_cast<int>(counts.LogicalProcessors));
        if (counts.CoresPerPackage > 1)
            suffix +=
                PrintfToString(", %d CPU cores", static_cast<int>(counts.LogicalProcessors / counts.LogicalPerCore));
        suffix += PrintfToString(
            ", %d physical CPUs",
            static_cast<int>(counts.LogicalProcessors / (counts.LogicalPerCore * counts.CoresPerPackage)));
    }

    // printf's locale stays "C"; the user's separator is put in by the helper.
    return text + ", " + FormatWithDecimalSeparator(decimalSeparator, "%.1f", clockMHz) + " MHz" + suffix;
}

std::string GetCPUDescription()
{
    const double clockHz = GetCPUClockHz();
    return DescribeCPU(SystemFacts(), clockHz, FormatSettings().DecimalSeparator);
}

// ---- Build ----

std::string GetCompilerName()
{
#if defined(__clang__)
    // Clang defines __GNUC__ as well, so it has to be tested first.
    return "Clang " __clang_version__;
#elif defined(__GNUC__)
    return "GNU C++ " __VERSION__;
#else
    return "Unknown compiler";
#endif
}

// Rewrites options as a comma-separated list: optimization first, then the settings in
// command-line order, then the debug flag. For example, -O2 -g -fno-rtti -mavx2 -std=c++20
// -DNDEBUG becomes O2,rtti-,mavx2+,NDEBUG+,g+. Words are split at white space only, so quotes have
// no meaning here.
std::string FormatCompileFlags(const std::string& commandLineFlags)
{
    std::vector<std::string> entries;
    std::string optimization = "O0";
    bool debugInfo = false;
    std::istringstream words(commandLineFlags);
    std::string word;
    while (words >> word) {
        if (word.size() < 2 || word[0] != '-')
            continue;
        const std::string body = word.substr(1);
        if (body[0] == 'O') {
            // A bare -O means -O1, and the last -O option wins, as it does for the compiler. The
            // text now has at least two characters, so index 1 below is valid.
            optimization = body.size() == 1 ? "O1" : body;
            // "-Os", "-Ofast" and "-Og" are named settings, not levels.
            if (!std::isdigit(static_cast<unsigned char>(optimization[1])))
                optimization += "+";
        } else if (body[0] == 'g') {
            debugInfo = body != "g0";
        } else if (body[0] == 'f' || body[0] == 'm') {
            // "-fname" on, "-fno-name" off, "-fname=value" numeric or named setting.
            std::string name = body[0] == 'f' ? body.substr(1) : body;
            const std::string::size_type equals = name.find('=');
            if (equals != std::string::npos) {
                std::string value = name.substr(equals + 1);
                name.erase(equals);
                // A list value ("-fsanitize=address,undefined") must not split the entry list.
                std::replace(value.begin(), value.end(), ',', '+');
                const bool numeric = !value.empty() && value.find_first_not_of("0123456789") == std::string::npos;
                entries.push_back(numeric ? name + value : name + "=" + value);
            } else if (name.rfind("no-", 0) == 0) {
                entries.push_back(name.substr(3) + "-");
            } else {
                entries.push_back(name + "+");
            }
        } else if (body[0] == 'D') {
            // Only the macro's name is listed, not its value. Without an equals sign find gives
            // npos, and npos - 1 still reaches the end of the word. A -D standing alone yields an
            // empty name and is dropped.
            const std::string name = body.substr(1, body.find('=') - 1);
            if (!name.empty())
                entries.push_back(name + "+");
        }
        // Warnings, include paths and the like do not change the code.
    }
    std::string text = optimization;
    for (const std::string& entry : entries)
        text += "," + entry;
    text += debugInfo ? ",g+" : ",g-";
    return text;
}

std::string GetCompileFlags()
{
#ifdef ZENTAK_COMPILE_FLAGS
    std::string text = FormatCompileFlags(ZENTAK_COMPILE_FLAGS);
#else
    std::string text = FormatCompileFlags("");
#endif
    // Settings the compiler applies by itself that decide the generated code.
    const auto add = [&text](const char* name, bool on) { text += std::string(",") + name + (on ? "+" : "-"); };
#ifdef NDEBUG
    // These entries come from the compiler's own macros for this source file, so a setting also
    // given as an option, such as -fno-rtti, appears a second time.
    add("assertions", false);
#else
    add("assertions", true);
#endif
#ifdef __EXCEPTIONS
    add("exceptions", true);
#else
    add("exceptions", false);
#endif
#ifdef __GXX_RTTI
    add("rtti", true);
#else
    add("rtti", false);
#endif
#ifdef __PIC__
    add("pic", true);
#else
    add("pic", false);
#endif
#ifdef __FAST_MATH__
    add("fast-math", true);
#else
    add("fast-math", false);
#endif
#ifdef __SSE4_2__
    add("sse4.2", true);
#else
    add("sse4.2", false);
#endif
#ifdef __AVX2__
    add("avx2", true);
#else
    add("avx2", false);
#endif
#ifdef __AVX512F__
    add("avx512f", true);
#else
    add("avx512f", false);
#endif
    return text;
}

std::string ProgramVersionText(const char* version)
{
    if (!version)
        return "Unknown";
    unsigned major = 0, minor = 0, release = 0;
    int used = 0;
    if (std::sscanf(version, "%u.%u.%u%n", &major, &minor, &release, &used) != 3 ||
        (version[used] != '\0' && version[used] != '.'))
        return "Unknown";
    return PrintfToString("%d.%d.%d", static_cast<int>(major), static_cast<int>(minor), static_cast<int>(release));
}

std::string GetProgramVersion()
{
#ifdef ZENTAK_PROGRAM_VERSION
    return ProgramVersionText(ZENTAK_PROGRAM_VERSION);
#else
    return ProgramVersionText(nullptr);
#endif
}

// ---- Operating system ----

std::string ParsePrettyName(const std::string& osRelease)
{
    std::istringstream lines(osRelease);
    std::string line;
    while (std::getline(lines, line)) {
        // A carriage return left from CRLF line ends would hide the closing quote from Unquote.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind("PRETTY_NAME=", 0) == 0)
            return Unquote(line.substr(12));
    }
    return std::string();
}

std::string ComposeSystemVersion(const std::string& prettyName, const std::string& sysname, const std::string& release,
                                 const std::string& version)
{
    return prettyName + " (" + sysname + "." + release + ") " + version;
}

std::string WindowsNameOfRelease(const std::string& release)
{
    static const struct {
        const char* Version;
        const char* Name;
    } kNames[] = {
        {"3.51", "Windows NT 3.51"}, {"4.0", "Windows NT 4.0"},      {"5.0", "Windows 2000"},
        {"5.1", "Windows XP"},       {"5.2", "Windows Server 2003"}, {"6.0", "Windows Vista"},
    };
    for (const auto& entry : kNames) {
        const std::string version = entry.Version;
        // The character after the match must be a dot or the end, so 5.1.2600 is Windows XP while
        // 5.10 matches nothing.
        if (release.rfind(version, 0) == 0 && (release.size() == version.size() || release[version.size()] == '.'))
            return entry.Name;
    }
    return std::string();
}

std::string GetWindowsVersion()
{
    const TKernelNames names = KernelNames();
#ifdef _WIN32
    const std::string name = WindowsNameOfRelease(names.Release);
#else
    bool found = false;
    std::string osRelease = ReadWholeFile("/etc/os-release", found);
    // The second path is tried only when the first cannot be opened, not when the first lacks a
    // PRETTY_NAME line.
    if (!found)
        osRelease = ReadWholeFile("/usr/lib/os-release", found);
    const std::string name = ParsePrettyName(osRelease);
#endif
    return ComposeSystemVersion(name, names.System, names.Release, names.Version);
}
