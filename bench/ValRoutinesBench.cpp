// Runs every registered routine on the seven benchmark text sets, in exactly the benchmarks'
// shape (repetitions of three passes, each text converted twice; fastest repetition), side by
// side in one process with a bare loop and with library routines doing the same job. Prints ns
// per call, the ratio of each routine to the fastest library routine of its set, and the ratios
// the fast forms are held to (IA32 against GEN, against from_chars, a plain loop and strtold).
//
// Usage: ValRoutinesBench [set number 1..7 ...]   (no argument: all seven sets)
// Exit code 1 when a held ratio is missed.
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fast_float/fast_float.h>

#include "challenges/ValBenchmarkKit.h"
#include "challenges/ZentakChallengeValExtUnit.h"
#include "challenges/ZentakChallengeValInt64Unit.h"
#include "challenges/ZentakChallengeValLongUnit.h"
#include "console/StartupUnit.h"
#include "platform/Priority.h"

namespace {

// Position in the routines' convention: 0 when all was used, else the 1-based stop.
int32_t PositionOf(const char* s, const char* stop, const char* end, bool ok)
{
    // The ok flag is needed besides the pointer test because from_chars consumes all digits even
    // when the value is out of range. "99999999999" read as 32 bits stops at the end with an
    // error, and so yields 12, one past its eleven characters, instead of 0.
    return ok && stop == end ? 0 : static_cast<int32_t>(stop - s + 1);
}

// Skips a "$", "x", "X", "0x" or "0X" prefix; returns the base the digits are in.
template <class T>
int HexPrefix(const char*& p)
{
    if (*p == '$' || *p == 'x' || *p == 'X') {
        ++p;
        return 16;
    }
    // Reading p[1] stays within the text, since p[0] is '0' and at least the terminator follows.
    // The caller's pointer is moved: "0x1F" leaves p at "1F" with base 16. A lone "0" falls
    // through to base 10.
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        p += 2;
        return 16;
    }
    return 10;
}

// std::from_chars knows no prefixes and takes no sign for an unsigned type, so sign and prefix are
// consumed here first. A bare "$" then leaves an empty range, which from_chars rejects, giving
// code 2.
template <class T>
T FromChars(const char* s, int32_t& code)
{
    if (!s) {
        code = 1;
        return 0;
    }
    const char* end = s + std::strlen(s);
    const char* p = s;
    const bool negative = *p == '-';
    p += negative;
    const int base = HexPrefix<T>(p);
    using U = std::make_unsigned_t<T>;
    // Unsigned, so that hexadecimal digits can fill the whole width: "$FFFFFFFF" becomes -1 for a
    // 32-bit T. It starts at zero because from_chars leaves it untouched on failure.
    U magnitude = 0;
    const auto r = std::from_chars(p, end, magnitude, base);
    code = PositionOf(s, r.ptr, end, r.ec == std::errc());
    // Negating in U wraps instead of overflowing, so "-2147483648" gives the smallest 32-bit
    // value.
    return static_cast<T>(negative ? U(0) - magnitude : magnitude);
}

// The converter is a template argument, so each instantiation has the plain routine signature that
// a TEntry stores. R has to be the converter's own return type.
template <class T, class R, R (*Convert)(const char*, char**, int)>
T StrtoInteger(const char* s, int32_t& code)
{
    if (!s) {
        code = 1;
        return 0;
    }
    const char* p = s;
    const bool negative = *p == '-';
    p += negative;
    const int base = HexPrefix<T>(p);
    char* stop;
    // The strto functions set errno on a range error but do not clear it on success, so a leftover
    // value from an earlier text would make this one look failed.
    errno = 0;
    const R magnitude = Convert(p, &stop, base);
    code = *stop == 0 && errno == 0 ? 0 : static_cast<int32_t>(stop - s + 1);
    return static_cast<T>(negative ? -magnitude : magnitude);
}

// A plain decimal loop with an overflow check, the yardstick of a hand-written conversion.
int32_t PlainDecimalLoop(const char* s, int32_t& code)
{
    if (!s) {
        code = 1;
        return 0;
    }
    const char* p = s;
    const bool negative = *p == '-';
    p += negative;
    // The negative side reaches one further, so -2147483648 is accepted while 2147483648 is not.
    const uint32_t limit = negative ? 2147483648u : 2147483647u;
    uint32_t value = 0;
    for (; *p; ++p) {
        // Characters below '0' wrap to large unsigned numbers, so the single test digit > 9
        // catches them too.
        const uint32_t digit = static_cast<uint32_t>(*p - '0');
        // Tests for overflow before multiplying. With limit 2147483647 and value 214748364, digit
        // 7 gives (limit - 7) / 10 = 214748364 and passes, while digit 8 gives 214748363 and fails
        // at that digit. The digit > 9 test must come first, as it keeps limit - digit from
        // wrapping.
        if (digit > 9 || value > (limit - digit) / 10) {
            code = static_cast<int32_t>(p - s + 1);
            return 0;
        }
        value = value * 10 + digit;
    }
    // No digit was read if p still stands behind the optional sign: "-" gives 2.
    code = p == s + negative ? static_cast<int32_t>(p - s + 1) : 0;
    return static_cast<int32_t>(negative ? 0u - value : value);
}

long double Strtold(const char* s, int32_t& code)
{
    if (!s) {
        code = 1;
        return 0;
    }
    char* stop;
    const long double value = std::strtold(s, &stop);
    code = *stop == 0 ? 0 : static_cast<int32_t>(stop - s + 1);
    return value;
}

// Parses to double and widens the result, so it delivers fewer significand bits than the extended
// routines it is listed beside.
long double FastFloat(const char* s, int32_t& code)
{
    if (!s) {
        code = 1;
        return 0;
    }
    const char* end = s + std::strlen(s);
    double value = 0;
    const auto r = fast_float::from_chars(s, end, value);
    code = PositionOf(s, r.ptr, end, r.ec == std::errc());
    return value;
}

// Converts nothing, so its time is the cost of the timing loop and the indirect call, which is
// contained in the other figures as well.
template <class T>
T BareLoop(const char*, int32_t& code)
{
    code = 0;
    return 0;
}

template <class T>
struct TEntry {
    std::string Name;
    T (*Routine)(const char*, int32_t&);
    // Marks the entries that compete for the "vs library" baseline. The hand-written loops stay
    // out of it.
    bool Library;
};

int Misses = 0;

// Holds a routine's time to at most limit times another's, both found by name in the set.
template <class T>
void CheckRatio(const std::vector<TEntry<T>>& entries, const std::vector<double>& ns, const std::string& routine,
                const std::string& against, double limit)
{
    // Names are matched exactly, so the strings in a held ratio must be spelled as in the entry
    // list.
    auto find = [&](const std::string& name) {
        for (size_t k = 0; k < entries.size(); ++k)
            if (entries[k].Name == name)
                return ns[k];
        return 0.0;
    };
    const double ratio = find(routine) / find(against);
    const bool holds = ratio <= limit;
    Misses += !holds;
    std::printf("  %-48s %6.3f  (at most %.2f) %s\n", (routine + " / " + against).c_str(), ratio, limit,
                holds ? "ok" : "MISSED");
}

struct THeldRatio {
    const char* Routine;
    const char* Against;
    double Limit;
};

template <class T>
void RunSet(const char* title, const TBenchmarkTextTable& table, std::vector<TEntry<T>> entries,
            std::vector<THeldRatio> held)
{
    const std::vector<std::string> texts = MakeBenchmarkTexts(table);
    std::vector<const char*> pointers;
    // The pointers refer into texts, which must stay alive and unchanged while timing runs. An
    // empty text is passed as null, which the adapters above answer with code 1.
    for (const std::string& text : texts)
        pointers.push_back(text.empty() ? nullptr : text.c_str());
    // Three passes times two conversions make six calls per text.
    const double calls = 6.0 * static_cast<double>(pointers.size());
    TZentakChallengeCallback callback;
    std::vector<int64_t> fastest(entries.size(), INT64_MAX);
    // Raised only after the texts are built and restored before printing, so just the timing runs
    // under it.
    RaiseProcessPriority();
    // Every routine takes its turn within each round, so a slow phase of this shared machine
    // hits all of them alike; each keeps its fastest repetition over all rounds.
    for (int round = 0; round < kBenchmarkRepetitions; ++round)
        for (size_t k = 0; k < entries.size(); ++k)
            fastest[k] =
                std::min(fastest[k],
                         TimeBenchmarkRepetitions(entries[k].Routine, pointers.data(), pointers.size(), callback, 1));
    RestoreProcessPriority();
    std::vector<double> ns(entries.size());
    double fastestLibrary = 0;
    for (size_t k = 0; k < entries.size(); ++k) {
        // Ticks to nanoseconds per call: 12000000 ticks at 1000000000 per second, over 1000000
        // texts or 6000000 calls, give 2 ns.
        ns[k] = static_cast<double>(fastest[k]) * 1e9 / static_cast<double>(PerformanceFrequency) / calls;
        if (entries[k].Library && (fastestLibrary == 0 || ns[k] < fastestLibrary))
            fastestLibrary = ns[k];
    }
    std::printf("\n%s\n", title);
    std::printf("  %-26s %9s %12s\n", "routine", "ns/call", "vs library");
    for (size_t k = 0; k < entries.size(); ++k)
        std::printf("  %-26s %9.2f %12.3f\n", entries[k].Name.c_str(), ns[k], ns[k] / fastestLibrary);
    for (const THeldRatio& ratio : held)
        CheckRatio(entries, ns, ratio.Routine, ratio.Against, ratio.Limit);
}

// The cast restores the signature from an untyped address and nothing checks it, so T must be the
// result type of the challenge's routines.
template <class T>
std::vector<TEntry<T>> Registered(TZentakChallenge* challenge)
{
    std::vector<TEntry<T>> entries;
    for (int32_t i = 0; i < challenge->FunctionCount(); ++i)
        entries.push_back({challenge->GetFunctions(i)->Name,
                           reinterpret_cast<T (*)(const char*, int32_t&)>(challenge->GetFunctions(i)->Address), false});
    return entries;
}

template <class T>
std::vector<TEntry<T>> IntegerSet(TZentakChallenge* challenge, bool decimal)
{
    std::vector<TEntry<T>> entries = Registered<T>(challenge);
    entries.push_back({"(bare loop)", &BareLoop<T>, false});
    // The branch must be discarded at compile time, because PlainDecimalLoop returns int32_t and
    // does not fit a 64-bit entry. The loop also knows no prefixes, hence the decimal condition.
    if constexpr (sizeof(T) == 4)
        if (decimal)
            entries.push_back({"(plain decimal loop)", &PlainDecimalLoop, false});
    entries.push_back({"std::from_chars + strlen", &FromChars<T>, true});
    if constexpr (sizeof(T) == 4)
        entries.push_back({"strtol", &StrtoInteger<T, long, &std::strtol>, true});
    else
        entries.push_back({"strtoll", &StrtoInteger<T, long long, &std::strtoll>, true});
    return entries;
}

std::vector<TEntry<long double>> ExtendedSet()
{
    std::vector<TEntry<long double>> entries = Registered<long double>(ValExtChallenge());
    entries.push_back({"(bare loop)", &BareLoop<long double>, false});
    entries.push_back({"strtold", &Strtold, true});
    entries.push_back({"fast_float (double)", &FastFloat, true});
    return entries;
}

}  // namespace

int main(int argc, char** argv)
{
    // Comes before any challenge is asked for its routines.
    InitializeModules();
    std::vector<int> sets;
    for (int i = 1; i < argc; ++i)
        sets.push_back(std::atoi(argv[i]));
    if (sets.empty())
        sets = {1, 2, 3, 4, 5, 6, 7};
    for (int set : sets) {
        switch (set) {
        case 1:
            RunSet("ValLong benchmark 1 (decimal)", ValLongBenchmarkTexts[0],
                   IntegerSet<int32_t>(ValLongChallenge(), true),
                   {{"ValLong_PVL_IA32_8_a", "ValLong_PVL_GEN_8_a", 1.0},
                    {"ValLong_PVL_IA32_8_a", "std::from_chars + strlen", 0.8},
                    {"ValLong_PVL_IA32_8_a", "(plain decimal loop)", 1.2}});
            break;
        case 2:
            RunSet("ValLong benchmark 2 (hexadecimal)", ValLongBenchmarkTexts[1],
                   IntegerSet<int32_t>(ValLongChallenge(), false),
                   {{"ValLong_PVL_IA32_8_a", "ValLong_PVL_GEN_8_a", 1.0}});
            break;
        case 3:
            RunSet("ValInt64 benchmark 1 (decimal)", ValInt64BenchmarkTexts[0],
                   IntegerSet<int64_t>(ValInt64Challenge(), true),
                   {{"ValInt64_PVL_IA32_8_a", "ValInt64_PVL_GEN_8_a", 1.0}});
            break;
        case 4:
            RunSet("ValInt64 benchmark 2 (hexadecimal)", ValInt64BenchmarkTexts[1],
                   IntegerSet<int64_t>(ValInt64Challenge(), false),
                   {{"ValInt64_PVL_IA32_8_a", "ValInt64_PVL_GEN_8_a", 1.0}});
            break;
        case 5:
        case 6:
        case 7: {
            static const char* const titles[] = {"ValExt benchmark 1 (i * 33)", "ValExt benchmark 2 (i * 3333333)",
                                                 "ValExt benchmark 3 (general format)"};
            RunSet(titles[set - 5], ValExtBenchmarkTexts[set - 5], ExtendedSet(),
                   {{"ValExt_PVL_IA32_8_a", "ValExt_PVL_GEN_8_a", 1.0}, {"ValExt_PVL_IA32_8_a", "strtold", 0.4}});
            break;
        }
        default:
            // A non-numeric argument arrives here as 0. Sets named before it have already run and
            // printed.
            std::fprintf(stderr, "no benchmark text set %d (1..7)\n", set);
            return 1;
        }
    }
    FinalizeModules();
    // The first format has no conversion, so printf ignores the extra argument.
    std::printf(Misses == 0 ? "\nAll held ratios hold.\n" : "\n%d held ratio(s) missed.\n", Misses);
    return Misses == 0 ? 0 : 1;
}
