// Side-by-side timings of the contributed routines on the Val benchmark texts, with the ratios
// their fast forms are held to: each IA32 form against its GEN form, ValLong_PVL_IA32_8_a
// against std::from_chars (with strlen) and a plain decimal loop, ValExt_PVL_IA32_8_a against
// strtold. Timing as the product's benchmarks: five repetitions of three passes over the texts,
// each text converted twice in a row, fastest repetition kept.
//
//   CandidatesBench [repetitions [set]]   set: "ValLong 1", "ValExt 3", ... (default: all)

#include "candidates/ValMSQUnit.h"
#include "candidates/ValPVLUnit.h"
#include "candidates/ValRTLUnit.h"
#include "candidates/ValTUMUnit.h"
#include "challenges/ValBenchmarkKit.h"
#include "platform/ExtendedUnit.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

int32_t FromCharsValLong(const char* S, int32_t& Code)
{
    if (S == nullptr) {
        Code = 1;
        return 0;
    }
    const char* end = S + std::strlen(S);
    int32_t value = 0;
    const auto [ptr, error] = std::from_chars(S, end, value);
    Code = error == std::errc() && ptr == end ? 0 : static_cast<int32_t>(ptr - S + 1);
    return value;
}

// What anyone would write first: optional '-', digits, a range check per digit.
int32_t PlainLoopValLong(const char* S, int32_t& Code)
{
    if (S == nullptr) {
        Code = 1;
        return 0;
    }
    const char* p = S;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    int64_t value = 0;
    for (; static_cast<unsigned>(*p - '0') <= 9; ++p) {
        value = value * 10 + (*p - '0');
        if (value > (negative ? 2147483648LL : 2147483647LL)) {
            Code = static_cast<int32_t>(p - S + 1);
            return 0;
        }
    }
    Code = *p == '\0' && p != S + negative ? 0 : static_cast<int32_t>(p - S + 1);
    return static_cast<int32_t>(negative ? -value : value);
}

long double StrtoldValExt(const char* S, int32_t& Code)
{
    if (S == nullptr) {
        Code = 1;
        return 0.0L;
    }
    char* end = nullptr;
    const long double value = std::strtold(S, &end);
    Code = *end == '\0' ? 0 : static_cast<int32_t>(end - S + 1);
    return value;
}

int gRepetitions = 5;
const char* gOnlySet = nullptr;

bool Wanted(const char* setName) { return gOnlySet == nullptr || std::strstr(setName, gOnlySet) != nullptr; }

// One repetition: three passes, each text converted twice in a row. The routine is read through
// a volatile pointer so that no call can be inlined or dropped.
template <class TFunction>
double TimeRepetition(TFunction routine, const std::vector<const char*>& texts)
{
    volatile TFunction target = routine;
    const TFunction call = target;
    int32_t code = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int pass = 0; pass < 3; ++pass)
        for (const char* text : texts) {
            call(text, code);
            call(text, code);
        }
    const auto stop = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano>(stop - start).count() / (6.0 * static_cast<double>(texts.size()));
}

struct TTextSet {
    std::vector<std::string> Texts;
    std::vector<const char*> Pointers;
};

TTextSet MakeSet(const TBenchmarkTextTable& table)
{
    TTextSet set;
    set.Texts = MakeBenchmarkTexts(table);
    for (const std::string& text : set.Texts)
        set.Pointers.push_back(text.empty() ? nullptr : text.c_str());
    return set;
}

// The routines of one text set, timed in turn within each repetition so that a slow phase of
// this shared machine hits all of them alike; each keeps its fastest repetition (ns per call).
template <class TFunction>
std::vector<double> TimeSide(const std::vector<std::pair<const char*, TFunction>>& routines, const TTextSet& set)
{
    std::vector<double> fastest(routines.size(), 1e300);
    for (int repetition = 0; repetition < gRepetitions; ++repetition)
        for (size_t i = 0; i < routines.size(); ++i)
            fastest[i] = std::min(fastest[i], TimeRepetition(routines[i].second, set.Pointers));
    for (size_t i = 0; i < routines.size(); ++i)
        std::printf("  %-24s %8.2f ns/call\n", routines[i].first, fastest[i]);
    return fastest;
}

int gFailures = 0;

void ReportRatio(const char* what, double time, double against, double limit)
{
    const double ratio = time / against;
    const bool holds = ratio <= limit;
    if (!holds)
        ++gFailures;
    std::printf("    %-44s %6.3f  (limit %.2f) %s\n", what, ratio, limit, holds ? "ok" : "MISSED");
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1)
        gRepetitions = std::max(1, std::atoi(argv[1]));
    if (argc > 2)
        gOnlySet = argv[2];
    SetExtendedEnvironment();

    const char* const kLongSets[] = {"ValLong 1 (decimal)", "ValLong 2 (prefixed hexadecimal)"};
    for (int i = 0; i < 2; ++i) {
        if (!Wanted(kLongSets[i]))
            continue;
        const TTextSet set = MakeSet(ValLongBenchmarkTexts[i]);
        std::printf("%s, %zu texts\n", kLongSets[i], set.Pointers.size());
        std::vector<std::pair<const char*, TValLongFunction>> routines = {
            {"ValLong_PVL_GEN_8_a", ValLong_PVL_GEN_8_a},
            {"ValLong_PVL_IA32_8_a", ValLong_PVL_IA32_8_a},
            {"ValLong_TUM_GEN_1_a", ValLong_TUM_GEN_1_a},
            {"ValLong (RTL)", ReferenceValLong},
        };
        if (i == 0) {
            routines.push_back({"from_chars + strlen", FromCharsValLong});
            routines.push_back({"plain decimal loop", PlainLoopValLong});
        }
        const std::vector<double> t = TimeSide(routines, set);
        ReportRatio("IA32 / GEN", t[1], t[0], 1.0);
        if (i == 0) {
            ReportRatio("IA32 / from_chars + strlen", t[1], t[4], 0.8);
            ReportRatio("IA32 / plain decimal loop", t[1], t[5], 1.2);
        }
    }

    const char* const kInt64Sets[] = {"ValInt64 1 (decimal)", "ValInt64 2 (prefixed hexadecimal)"};
    for (int i = 0; i < 2; ++i) {
        if (!Wanted(kInt64Sets[i]))
            continue;
        const TTextSet set = MakeSet(ValInt64BenchmarkTexts[i]);
        std::printf("%s, %zu texts\n", kInt64Sets[i], set.Pointers.size());
        const std::vector<double> t = TimeSide<TValInt64Function>({
            {"ValInt64_PVL_GEN_8_a", ValInt64_PVL_GEN_8_a},
            {"ValInt64_PVL_IA32_8_a", ValInt64_PVL_IA32_8_a},
            {"ValInt64_MSQ_GEN_1_a", ValInt64_MSQ_GEN_1_a},
            {"ValInt64 (RTL)", ReferenceValInt64},
        }, set);
        ReportRatio("IA32 / GEN", t[1], t[0], 1.0);
    }

    const char* const kExtSets[] = {"ValExt 1 (i * 33)", "ValExt 2 (i * 3333333)", "ValExt 3 (general format)"};
    for (int i = 0; i < 3; ++i) {
        if (!Wanted(kExtSets[i]))
            continue;
        const TTextSet set = MakeSet(ValExtBenchmarkTexts[i]);
        std::printf("%s, %zu texts\n", kExtSets[i], set.Pointers.size());
        const std::vector<double> t = TimeSide<TValExtFunction>({
            {"ValExt_PVL_GEN_8_a", ValExt_PVL_GEN_8_a},
            {"ValExt_PVL_IA32_8_a", ValExt_PVL_IA32_8_a},
            {"ValExt (RTL)", ReferenceValExt},
            {"strtold", StrtoldValExt},
        }, set);
        ReportRatio("IA32 / GEN", t[1], t[0], 1.0);
        ReportRatio("IA32 / strtold", t[1], t[3], 0.4);
    }

    std::printf(gFailures == 0 ? "All ratios hold.\n" : "%d ratio(s) missed.\n", gFailures);
    return gFailures == 0 ? 0 : 1;
}
