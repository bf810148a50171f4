/*
 * Checks the processor, compiler, system and version texts, first against made-up inputs and then
 * against the machine running the tests. Fake processors are built as tables of CPUID leaves and
 * handed over as callbacks, so one formatting routine can be driven through vendors and core
 * layouts the test machine does not have. The tests on the real machine take their expected values
 * from other sources, such as /proc/cpuinfo, the affinity mask and uname, and skip where the
 * kernel or processor does not offer the figure. The text tests at the end compare parsing and
 * composing routines with literal results, then look at this build's own values.
 */
#include "sysinfo/SystemInfoUnit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <sched.h>
#include <sstream>
#include <sys/utsname.h>

#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"

namespace {

// ---- A processor described by its CPUID leaves ----

uint32_t Chars(const char* four)
{
    // Copies the bytes in memory order, as CPUID packs text into registers: on x86 "Genu" becomes
    // 0x756E6547. The argument needs four readable characters and no terminator.
    uint32_t value;
    std::memcpy(&value, four, 4);
    return value;
}

// A table of leaves with chainable setters, each returning the object itself. The callbacks from
// Facts() point back into this object, so it must stay alive and in place while they are used.
struct TFakeCPU {
    std::map<uint32_t, TCPUIDResult> Leaves;
    uint32_t LogicalProcessors = 1;
    bool OddApicId = false;
    int ProbeCalls = 0;

    // The vendor text must have at least 12 characters, as three groups of four are read from it
    // without a length check.
    TFakeCPU(const char* vendor, uint32_t highestLeaf)
    {
        // The registers stand in the order EAX, EBX, ECX, EDX, but the vendor text runs EBX, EDX,
        // ECX. So "GenuineIntel" puts "Genu" in EBX, "ntel" in ECX and "ineI" in EDX.
        Leaves[0] = {highestLeaf, Chars(vendor), Chars(vendor + 8), Chars(vendor + 4)};
        // The highest extended leaf is at first this one itself, which means no brand text and no
        // AMD core count until a setter raises it.
        Leaves[0x80000000] = {0x80000000, 0, 0, 0};
    }
    // Leaf 1: the signature, the logical processors per package and the multi-threading flag.
    TFakeCPU& Signature(uint32_t type, uint32_t family, uint32_t model, uint32_t stepping, uint32_t extFamily = 0,
                        uint32_t extModel = 0)
    {
        // The fields are not masked, so a value too wide for its place would spill into the next
        // one. Extended family 1, family 15, model 2, stepping 3 gives 0x100F23, which the
        // description prints as family 01F, model 02.
        Leaves[1].EAX = extFamily << 20 | extModel << 16 | type << 12 | family << 8 | model << 4 | stepping;
        return *this;
    }
    // The package's logical count sits in EBX from bit 16, and the flag that makes it meaningful
    // is EDX bit 28. Passing false keeps the count but clears the flag, to show that the count is
    // then ignored.
    TFakeCPU& Threads(uint32_t logicalPerPackage, bool multiThreading = true)
    {
        Leaves[1].EBX = logicalPerPackage << 16;
        Leaves[1].EDX = multiThreading ? 1u << 28 : 0;
        return *this;
    }
    TFakeCPU& IntelCores(uint32_t cores)
    {
        // Leaf 4 holds the core count less one from bit 26 up, so 8 cores are stored as 7 and zero
        // cores cannot be expressed.
        Leaves[4].EAX = (cores - 1) << 26;
        return *this;
    }
    TFakeCPU& AMDCores(uint32_t cores)
    {
        // Only ever raises the highest extended leaf, so this setter and Brand() can be called in
        // either order.
        Leaves[0x80000000].EAX = std::max(Leaves[0x80000000].EAX, 0x80000008u);
        Leaves[0x80000008].ECX = cores - 1;
        return *this;
    }
    TFakeCPU& Brand(const std::string& brand)
    {
        // Zero-filled, so a shorter brand ends in zero bytes. A brand of 48 characters or more
        // fills the buffer and has no terminator.
        char text[48] = {};
        std::memcpy(text, brand.data(), std::min<std::size_t>(brand.size(), 48));
        // Each of the three leaves carries 16 characters, four per register from EAX to EDX.
        for (uint32_t i = 0; i < 3; ++i) {
            uint32_t r[4];
            std::memcpy(r, text + 16 * i, 16);
            Leaves[0x80000002 + i] = {r[0], r[1], r[2], r[3]};
        }
        // A plain assignment here would lower the 0x80000008 left by an earlier AMDCores() and
        // hide the core count leaf.
        Leaves[0x80000000].EAX = std::max(Leaves[0x80000000].EAX, 0x80000004u);
        return *this;
    }
    // Sets what the operating system side reports, independently of the leaves, so that the two
    // can disagree as they do in some of the cases.
    TFakeCPU& System(uint32_t logical, bool oddApicId)
    {
        LogicalProcessors = logical;
        OddApicId = oddApicId;
        return *this;
    }

    // LogicalProcessors is copied here, so all setters must have run before this call. The leaves
    // and the probe's answer are read from the object when the callbacks run.
    TCPUFacts Facts()
    {
        return TCPUFacts{[this](uint32_t leaf) {
                             const auto found = Leaves.find(leaf);
                             // An absent leaf reads as all zeros. Using find keeps a query from
                             // adding an entry to the table.
                             return found == Leaves.end() ? TCPUIDResult{} : found->second;
                         },
                         LogicalProcessors,
                         [this](uint32_t n) {
                             // The probe has to be asked about exactly the system's logical
                             // processors, neither the package's count nor the core count.
                             EXPECT_EQ(n, LogicalProcessors);
                             ++ProbeCalls;
                             return OddApicId;
                         }};
    }
};

// ProbeCalls is the expected number of APIC ID probes, compared with the counter of the same name
// in the fake processor.
struct TDescriptionCase {
    const char* Name;
    TFakeCPU CPU;
    double ClockHz;
    char DecimalSeparator;
    std::string Expected;
    int ProbeCalls;
};

// Logical CPUs are listed when a core has more than one thread, cores when a package has more than
// one, and physical CPUs when the system has more than one logical processor. The physical number
// is the system's count divided by threads per core times cores per package.
std::vector<TDescriptionCase> DescriptionCases()
{
    // With 16 logical processors, 16 per package and 8 cores, a core has 2 threads, and 16 / (2 *
    // 8) leaves 1 physical CPU. Two logical processors with only even APIC IDs fall back to one
    // thread per core, giving 2 / (1 * 1) = 2 physical CPUs. One logical processor per package
    // with 2 AMD cores divides to 0, which counts as 1 thread, so 2 / (1 * 2) = 1.
    return {
        {"SingleProcessorNoSuffix", TFakeCPU("GenuineIntel", 2).Signature(0, 6, 8, 3), 1000040000.0, '.',
         "Intel Pentium III [Coppermine] (GenuineIntel, type 0, family 6, model 8, stepping 3), 1000.0 MHz", 0},
        {"DualCoreWithoutThreads",
         TFakeCPU("GenuineIntel", 10)
             .Signature(0, 6, 15, 6)
             .Threads(2)
             .IntelCores(2)
             .System(2, false)
             .Brand("  Intel(R) Core(TM)2 CPU 6600 @ 2.40GHz"),
         2400123456.0, '.',
         "Intel(R) Core(TM)2 CPU 6600 @ 2.40GHz (GenuineIntel, type 0, family 6, model F, stepping 6), "
         "2400.1 MHz, 2 CPU cores, 1 physical CPUs",
         0},
        {"HyperThreadedSingleCoreFamily15",
         TFakeCPU("GenuineIntel", 2).Signature(0, 15, 2, 9).Threads(2).System(2, true), 3065999999.0, '.',
         "Intel Pentium 4 [Northwood] (GenuineIntel, type 0, family 00F, model 02, stepping 9), 3066.0 MHz, "
         "2 logical CPUs, 1 physical CPUs",
         1},
        {"EvenApicIdsMeanNoSecondThreads",
         TFakeCPU("GenuineIntel", 2).Signature(0, 15, 2, 7).Threads(2).System(2, false), 2800000000.0, '.',
         "Intel Pentium 4 [Northwood] (GenuineIntel, type 0, family 00F, model 02, stepping 7), 2800.0 MHz, "
         "2 physical CPUs",
         1},
        {"ExtendedFamilyAndModelDigits",
         TFakeCPU("AuthenticAMD", 5)
             .Signature(0, 15, 2, 3, 1, 0)
             .Threads(4)
             .AMDCores(4)
             .System(4, false)
             .Brand("AMD Phenom(tm) 9500 Quad-Core Processor"),
         2200000000.0, '.',
         "AMD Phenom(tm) 9500 Quad-Core Processor (AuthenticAMD, type 0, family 01F, model 02, stepping 3), "
         "2200.0 MHz, 4 CPU cores, 1 physical CPUs",
         0},
        {"ExtendedModelAloneMissesTheNameTable",
         TFakeCPU("GenuineIntel", 2).Signature(2, 15, 3, 4, 0, 1).System(1, false), 3400000000.0, '.',
         "GenuineIntel, type 2, family 00F, model 13, stepping 4, 3400.0 MHz", 0},
        {"AMDDualCoreByExtendedLeaf",
         TFakeCPU("AuthenticAMD", 1)
             .Signature(0, 15, 11, 1)
             .Threads(2)
             .AMDCores(2)
             .System(2, true)
             .Brand("AMD Athlon(tm) 64 X2 Dual Core Processor 4200+"),
         2000000000.0, '.',
         "AMD Athlon(tm) 64 X2 Dual Core Processor 4200+ (AuthenticAMD, type 0, family 00F, model 0B, stepping 1), "
         "2000.0 MHz, "
         "2 CPU cores, 1 physical CPUs",
         0},
        {"AMDQuotientZeroCountsAsOne",
         TFakeCPU("AuthenticAMD", 1)
             .Signature(0, 15, 5, 0)
             .Threads(1)
             .AMDCores(2)
             .System(2, true)
             .Brand("AMD Opteron(tm) Processor 165"),
         1800000000.0, '.',
         "AMD Opteron(tm) Processor 165 (AuthenticAMD, type 0, family 00F, model 05, stepping 0), 1800.0 MHz, "
         "2 CPU cores, 1 physical CPUs",
         0},
        {"AMDWithoutExtendedCountLeafHasOneCore",
         TFakeCPU("AuthenticAMD", 1).Signature(0, 6, 10, 0).Threads(2).System(2, true), 1833333333.0, '.',
         "AMD Athlon [Barton] (AuthenticAMD, type 0, family 6, model A, stepping 0), 1833.3 MHz, 2 physical CPUs", 0},
        {"ThreadsAndCoresTogether",
         TFakeCPU("GenuineIntel", 11)
             .Signature(0, 6, 10, 5)
             .Threads(16)
             .IntelCores(8)
             .System(16, true)
             .Brand("Intel(R) Xeon(R) CPU"),
         2600000000.0, ',',
         "Intel(R) Xeon(R) CPU (GenuineIntel, type 0, family 6, model A, stepping 5), 2600,0 MHz, 16 logical CPUs, "
         "8 CPU cores, 1 physical CPUs",
         1},
        {"NoMultiThreadingFlagIgnoresCount",
         TFakeCPU("GenuineIntel", 4).Signature(0, 6, 14, 8).Threads(2, false).IntelCores(2).System(2, true),
         1666666666.0, '.',
         "Intel Pentium M Core Duo [Yonah] (GenuineIntel, type 0, family 6, model E, stepping 8), 1666.7 MHz, "
         "2 CPU cores, 1 physical CPUs",
         0},
        {"UnknownVendorKeepsBareSignature", TFakeCPU("CyrixInstead", 1).Signature(0, 5, 2, 0), 133333333.0, '.',
         "CyrixInstead, type 0, family 5, model 2, stepping 0, 133.3 MHz", 0},
        {"NoBasicLeavesGivesNoText", TFakeCPU("GenuineIntel", 0).System(2, true), 100000000.0, '.',
         ", 100.0 MHz, 2 physical CPUs", 0},
    };
}

TEST(SystemInfoUnitTest, CPUDescriptionComposesTheLine)
{
    // Taken by value because Facts() is not const and the probe counter changes; each case starts
    // from a fresh copy.
    for (TDescriptionCase c : DescriptionCases()) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(DescribeCPU(c.CPU.Facts(), c.ClockHz, c.DecimalSeparator), c.Expected);
        // The probe runs only when the counts claim more than one thread per core.
        EXPECT_EQ(c.CPU.ProbeCalls, c.ProbeCalls);
    }
}

TEST(SystemInfoUnitTest, CPUCountsIntelCoresFromLeafFourEvenWithoutThreadFlag)
{
    TFakeCPU cpu("GenuineIntel", 4);
    // The package count is 0 and the thread flag is off, so the 4 cores can come from leaf 4
    // alone.
    cpu.Signature(0, 6, 15, 0).Threads(0, false).IntelCores(4).System(4, true);
    TCPUCounts counts;
    ComputeCPUCountsIntel(cpu.Facts(), counts);
    EXPECT_EQ(counts.LogicalProcessors, 4u);
    EXPECT_EQ(counts.LogicalPerCore, 1u);
    EXPECT_EQ(counts.CoresPerPackage, 4u);
    // Without leaf 4 the cores stay 1 even though the leaf is present in the table.
    TFakeCPU old("GenuineIntel", 3);
    old.Signature(0, 6, 15, 0).IntelCores(4).System(4, true);
    // The counts still hold 4 cores from the call before, so this also shows that the routine
    // writes the 1 itself and does not rely on a fresh structure.
    ComputeCPUCountsIntel(old.Facts(), counts);
    EXPECT_EQ(counts.CoresPerPackage, 1u);
}

TEST(SystemInfoUnitTest, CPUNameTablesByVendorFamilyModel)
{
    // Families are given with the extended part already joined in: 0x1F is extended family 1 with
    // family 15 and must not find the entries of family 15. An unlisted vendor, family or model
    // gives an empty name.
    const struct {
        const char* Vendor;
        uint32_t Family, Model;
        const char* Name;
    } cases[] = {
        {"GenuineIntel", 4, 0, "Intel 486 DX"},
        {"GenuineIntel", 4, 1, "Intel 486 DX"},
        {"GenuineIntel", 4, 6, ""},
        {"GenuineIntel", 15, 4, "Intel Pentium 4 [Prescott]"},
        {"GenuineIntel", 0x1F, 2, ""},
        {"AuthenticAMD", 4, 0, ""},
        {"AuthenticAMD", 5, 13, "AMD K6-2+ / K6-III+"},
        {"AuthenticAMD", 15, 7, "AMD Athlon 64"},
        {"AuthenticAMD", 6, 2, "AMD Athlon"},
        {"AuthenticAMD", 15, 2, ""},
        {"CyrixInstead", 4, 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetCPUName(c.Vendor, c.Family, c.Model), c.Name) << c.Vendor << " " << c.Family << " " << c.Model;
}

// The tick difference times the counter's frequency is 2e10 * 1e9 = 2e19, beyond the 9.2e18 a
// signed 64-bit integer holds. Divided by the 5e9 elapsed counts, it must still come out as 4e9
// Hz.
TEST(SystemInfoUnitTest, CPUClockProductOfLongIntervalDoesNotOverflow)
{
    // Five seconds of a 4 GHz time-stamp counter over a nanosecond counter.
    EXPECT_DOUBLE_EQ(ClockHzFromReadings(1000, 1000 + 20000000000LL, 7, 7 + 5000000000LL, 1000000000), 4.0e9);
    // 750000 ticks in 250 counts of a 1000 Hz counter, a quarter of a second, make 3 MHz.
    EXPECT_DOUBLE_EQ(ClockHzFromReadings(0, 750000, 0, 250, 1000), 3.0e6);
}

// ---- This machine ----

std::map<int, uint32_t> ProcInitialApicIds()
{
    // Maps each processor number to its initial APIC ID. It stays empty where the kernel does not
    // list these IDs, and the caller skips its test then.
    std::map<int, uint32_t> ids;
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    int processor = -1;
    while (std::getline(in, line)) {
        const std::string::size_type colon = line.find(':');
        // The blank lines between processors have no colon.
        if (colon == std::string::npos)
            continue;
        // The kernel pads keys with tabs before the colon, so they are trimmed to compare equal.
        // The blank in front of the value may stay, as stoi and stoul skip it.
        const std::string key = line.substr(0, line.find_last_not_of(" \t", colon - 1) + 1);
        const std::string value = line.substr(colon + 1);
        // An ID belongs to the processor line last seen above it, so the order of the lines
        // matters here.
        if (key == "processor")
            processor = std::stoi(value);
        else if (key == "initial apicid" && processor >= 0)
            ids[processor] = static_cast<uint32_t>(std::stoul(value));
    }
    return ids;
}

TEST(SystemInfoUnitTest, ThisMachineApicProbeAgreesWithKernel)
{
    const std::map<int, uint32_t> ids = ProcInitialApicIds();
    if (ids.empty())
        GTEST_SKIP() << "no initial APIC IDs in /proc/cpuinfo";
    cpu_set_t set;
    ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
    // Only processors this process may run on count, since the probe can pin itself to no others.
    // With a restricted mask an odd ID may exist on the machine and still not be expected.
    bool odd = false;
    for (const auto& [processor, id] : ids)
        if (processor < CPU_SETSIZE && CPU_ISSET(static_cast<std::size_t>(processor), &set) && (id & 1))
            odd = true;
    const uint32_t n = GetLogicalProcessorCount();
    EXPECT_EQ(n, static_cast<uint32_t>(CPU_COUNT(&set)));
    EXPECT_EQ(HasOddApicId(n), odd);
    // More probes than processors in the mask cannot be pinned.
    EXPECT_THROW(HasOddApicId(n + 1), EOSError);
}

TEST(SystemInfoUnitTest, ThisMachineDescriptionShapeAndMeasuredOnce)
{
    const std::string first = GetCPUDescription();
    const std::string second = GetCPUDescription();
    EXPECT_EQ(first, second);
    // Two descriptions must share one clock measurement; measuring again could give a slightly
    // different frequency and make the two texts differ.
    EXPECT_EQ(GetCPUClockMeasurementCount(), 1);

    // Joins the vendor text in the order EBX, EDX, ECX, the reverse of how the fake processor
    // stores it.
    const std::string vendor = [] {
        const TCPUIDResult leaf0 = CPUID(0);
        char text[12];
        std::memcpy(text, &leaf0.EBX, 4);
        std::memcpy(text + 4, &leaf0.EDX, 4);
        std::memcpy(text + 8, &leaf0.ECX, 4);
        return std::string(text, 12);
    }();
    TCPUCounts counts;
    // Vendors other than AMD are counted the Intel way here.
    if (vendor == "AuthenticAMD")
        GetCPUCountsAMD(counts);
    else
        GetCPUCountsIntel(counts);
    EXPECT_GE(counts.LogicalPerCore, 1u);
    EXPECT_GE(counts.CoresPerPackage, 1u);
    const std::string separator = std::string(1, FormatSettings().DecimalSeparator);
    // The physical count is required in the text as soon as there is more than one logical
    // processor, while the thread and core counts stay optional in the pattern.
    const std::string suffix = counts.LogicalProcessors > 1 ? ", [0-9]+ physical CPUs" : "";
    // The separator goes inside a bracket expression, so a '.' matches only itself and not any
    // character. The name with its opening parenthesis is optional, because an unlisted processor
    // without a brand text shows the bare signature.
    const std::regex shape("(.+ \\()?" + vendor +
                           ", type [0-9A-F], family [0-9A-F]+, model [0-9A-F]+, stepping [0-9A-F]\\)?, "
                           "[0-9]+[" +
                           separator + "][0-9] MHz(, [0-9]+ logical CPUs)?(, [0-9]+ CPU cores)?" + suffix);
    EXPECT_TRUE(std::regex_match(first, shape)) << first;

    const double mhz = GetCPUClockHz() / 1e6;
    // Wide limits that catch a wrong unit or a broken reading without depending on the machine's
    // speed.
    EXPECT_GT(mhz, 100.0);
    EXPECT_LT(mhz, 10000.0);
}

TEST(SystemInfoUnitTest, ThisMachineBrandMatchesKernelModelName)
{
    std::ifstream in("/proc/cpuinfo");
    std::string line, modelName;
    // Stops after the first processor's model name.
    while (std::getline(in, line) && modelName.empty())
        if (line.rfind("model name", 0) == 0)
            modelName = line.substr(line.find(':') + 2);
    if (modelName.empty() || CPUID(0x80000000).EAX < 0x80000004)
        GTEST_SKIP() << "no brand text";
    // Real leaves, but one logical processor, a probe that always says no and a fixed clock, so
    // nothing is pinned or measured for this text.
    TCPUFacts facts{&CPUID, 1, [](uint32_t) { return false; }};
    const std::string line1 = DescribeCPU(facts, 1e9, '.');
    // Brands such as "Intel(R) Core(TM)2" have no blank before their parentheses, so the first "
    // (" is where the signature begins.
    const std::string brand = line1.substr(0, line1.find(" ("));
    EXPECT_EQ(brand.substr(0, brand.find_last_not_of(' ') + 1), modelName);
}

// ---- Build and system texts ----

TEST(SystemInfoUnitTest, CompileFlagsFormsOfSwitches)
{
    // Without an -O switch the level is O0, and of several the last one wins. The debug state
    // closes the list as g+ or g-, while warning and include switches are left out. Commas
    // separate the entries, so those inside a value turn into plus signs: address,undefined
    // becomes address+undefined.
    const struct {
        const char* Flags;
        const char* Expected;
    } cases[] = {
        {"", "O0,g-"},
        {"-O2 -fnon-call-exceptions", "O2,non-call-exceptions+,g-"},
        {"-O3 -g -fno-omit-frame-pointer -Wall -Wextra -I/x", "O3,omit-frame-pointer-,g+"},
        {"-Os -falign-functions=32 -march=native -DNDEBUG", "Os+,align-functions32,march=native,NDEBUG+,g-"},
        {"  -O2   -O0  ", "O0,g-"},
        {"-O1 -fsanitize=address,undefined -fno-sanitize-recover=all",
         "O1,sanitize=address+undefined,no-sanitize-recover=all,g-"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatCompileFlags(c.Flags), c.Expected) << c.Flags;
}

TEST(SystemInfoUnitTest, CompileFlagsOfThisBuild)
{
    const std::string flags = GetCompileFlags();
    EXPECT_EQ(flags.find(' '), std::string::npos) << flags;
    // The build has to be compiled with -fnon-call-exceptions; dropping that switch from the build
    // makes this test fail.
    EXPECT_NE(flags.find("non-call-exceptions+"), std::string::npos) << flags;
    // Every entry is a name with its state: "+", "-", a number or "=value"; the first is the
    // optimisation level. A sanitizer build's flags hold list values and must parse the same.
    EXPECT_TRUE(
        std::regex_match(flags, std::regex("O([0-9]|[a-z]+\\+)(,[A-Za-z_][A-Za-z0-9_.-]*([+-]|[0-9]+|=[^,=]+))*")))
        << flags;
    EXPECT_NE(GetCompilerName().find(__VERSION__), std::string::npos) << GetCompilerName();
}

TEST(SystemInfoUnitTest, SystemVersionPrettyNameAndComposition)
{
    // The value may be bare or in single or double quotes, with backslash escapes resolved and a
    // carriage return at the line's end dropped. The key must start its line, so XPRETTY_NAME does
    // not count.
    EXPECT_EQ(ParsePrettyName("NAME=\"Debian\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n"),
              "Debian GNU/Linux 12 (bookworm)");
    EXPECT_EQ(ParsePrettyName("PRETTY_NAME=Plain\r\n"), "Plain");
    EXPECT_EQ(ParsePrettyName("PRETTY_NAME='Single quoted'\n"), "Single quoted");
    EXPECT_EQ(ParsePrettyName("PRETTY_NAME=\"Say \\\"hi\\\" \\\\ \\$x\"\n"), "Say \"hi\" \\ $x");
    EXPECT_EQ(ParsePrettyName("NAME=x\nXPRETTY_NAME=y\n"), "");
    EXPECT_EQ(ComposeSystemVersion("Debian GNU/Linux 12 (bookworm)", "Linux", "6.1.0-18-amd64", "#1 SMP Debian"),
              "Debian GNU/Linux 12 (bookworm) (Linux.6.1.0-18-amd64) #1 SMP Debian");
    // An empty name leaves the blank before the parenthesis in place.
    EXPECT_EQ(ComposeSystemVersion("", "Linux", "6.1", "#1"), " (Linux.6.1) #1");
    // On Windows: the name by version, the real version numbers and the service pack.
    const struct {
        // Major and minor are compared as whole numbers: 5.10.1 must not pass for 5.1, Windows XP.
        // Releases outside the table give an empty name.
        const char* Release;
        const char* Name;
    } windows[] = {
        {"5.1.2600", "Windows XP"},
        {"6.0.6002", "Windows Vista"},
        {"3.51.1057", "Windows NT 3.51"},
        {"6.1.7601", ""},
        {"10.0.19045", ""},
        {"5.10.1", ""},
    };
    for (const auto& c : windows)
        EXPECT_EQ(WindowsNameOfRelease(c.Release), c.Name) << c.Release;
    EXPECT_EQ(ComposeSystemVersion(WindowsNameOfRelease("5.1.2600"), "NT", "5.1.2600", "Service Pack 2"),
              "Windows XP (NT.5.1.2600) Service Pack 2");

    utsname names;
    // Asserted, because the fields read below are not set when the call fails.
    ASSERT_EQ(uname(&names), 0);
    const std::string text = GetWindowsVersion();
    const std::string middle = std::string(" (") + names.sysname + "." + names.release + ") " + names.version;
    // Guards the subtraction below, which would wrap around for a shorter text. Only the tail is
    // compared, since the distribution's name in front differs between machines.
    ASSERT_GE(text.size(), middle.size());
    EXPECT_EQ(text.substr(text.size() - middle.size()), middle) << text;
}

TEST(SystemInfoUnitTest, ProgramVersionThreeNumbersOrUnknown)
{
    // Pins the program's current version, so this literal must change together with it.
    EXPECT_EQ(GetProgramVersion(), "0.7.2");
    EXPECT_EQ(ProgramVersionText("0.7.2"), "0.7.2");
    // A fourth number is cut off. Fewer than three numbers, trailing letters, an empty text or a
    // null pointer all give "Unknown".
    EXPECT_EQ(ProgramVersionText("1.20.3.4"), "1.20.3");
    EXPECT_EQ(ProgramVersionText(nullptr), "Unknown");
    EXPECT_EQ(ProgramVersionText(""), "Unknown");
    EXPECT_EQ(ProgramVersionText("0.7"), "Unknown");
    EXPECT_EQ(ProgramVersionText("0.7.2beta"), "Unknown");
}

}  // namespace
