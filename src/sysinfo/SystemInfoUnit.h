// The description of the machine and the build that heads every report and the main window's
// log: compiler, compile flags, processor line, operating system and program version.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// ---- The five texts ----

// The tool and version that built the program, e.g. "GNU C++ 12.2.0".
std::string GetCompilerName();
// The build's code-generation switches: comma-separated "name+", "name-" or "name<number>".
std::string GetCompileFlags();
// "<brand> (<vendor>, type T, family F, model M, stepping S), NNNN.N MHz<counts>"; the first
// call measures the clock (about three quarters of a second).
std::string GetCPUDescription();
// "PRETTY_NAME (sysname.release) version" from /etc/os-release and uname.
std::string GetWindowsVersion();
// The program's version, "0.7.2"; "Unknown" when the build carries none.
std::string GetProgramVersion();

// ---- Processor ----

struct TCPUCounts {
    uint32_t LogicalProcessors = 0;  // processors in the process's affinity mask
    uint32_t LogicalPerCore = 1;  // at least 1
    uint32_t CoresPerPackage = 1;  // at least 1
};

struct TCPUIDResult {
    uint32_t EAX = 0;
    uint32_t EBX = 0;
    uint32_t ECX = 0;
    uint32_t EDX = 0;
};

// Executes CPUID for the leaf (sub-leaf 0 in ECX, which leaf 4 reads as the cache index).
TCPUIDResult CPUID(uint32_t leaf);

// Time-stamp counter frequency in Hz; measured on the first call, then the stored value.
double GetCPUClockHz();
// How many times the clock has actually been measured in this process (0 or 1).
int GetCPUClockMeasurementCount();

// A name for processors without a brand text, from the vendor and the family and model as
// shown in the description (extended when the family is 15); "" when not listed.
std::string GetCPUName(const std::string& vendor, uint32_t family, uint32_t model);

// Fill all three counts of this machine.
void GetCPUCountsAMD(TCPUCounts& counts);
void GetCPUCountsIntel(TCPUCounts& counts);

// True when at least one of the first n processors of the affinity mask has an odd initial
// APIC ID; one probe thread pinned to each. Raises EOSError when a thread cannot be started
// or pinned, or when the probes do not all end within 1000 ms.
bool HasOddApicId(uint32_t logicalProcessors);

// Processors in the process's affinity mask (any number of them).
uint32_t GetLogicalProcessorCount();

// ---- Decisions on given facts (what the functions above apply to this machine) ----

using TCPUIDQuery = std::function<TCPUIDResult(uint32_t leaf)>;
using TApicProbe = std::function<bool(uint32_t logicalProcessors)>;

struct TCPUFacts {
    TCPUIDQuery CPUID;
    uint32_t LogicalProcessors = 1;
    TApicProbe HasOddApicId;
};

void ComputeCPUCountsAMD(const TCPUFacts& facts, TCPUCounts& counts);
void ComputeCPUCountsIntel(const TCPUFacts& facts, TCPUCounts& counts);
// The whole processor line for the given facts, clock and decimal separator.
std::string DescribeCPU(const TCPUFacts& facts, double clockHz, char decimalSeparator);
// Frequency from a time-stamp count difference over a performance-counter interval.
double ClockHzFromReadings(int64_t tsc0, int64_t tsc1, int64_t counter0, int64_t counter1, int64_t frequency);

// ---- Build and system texts from given inputs ----

// The switch list for a compiler command line such as "-O2 -fnon-call-exceptions".
std::string FormatCompileFlags(const std::string& commandLineFlags);
// The PRETTY_NAME value of an os-release file's content; "" when absent.
std::string ParsePrettyName(const std::string& osRelease);
std::string ComposeSystemVersion(const std::string& prettyName, const std::string& sysname, const std::string& release,
                                 const std::string& version);
// The name of a Windows NT version by its "major.minor..." release ("5.1.2600" "Windows XP");
// "" for the versions the table does not list.
std::string WindowsNameOfRelease(const std::string& release);
// "major.minor.release" of a dotted version text; "Unknown" for nullptr or a malformed text.
std::string ProgramVersionText(const char* version);
