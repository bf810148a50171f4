// How much of the time of the two exhaustive ValLong validators (every value as decimal text,
// every pattern as "$" and eight hexadecimal digits) is the validator's own: each runs on a fast
// conforming routine and is set against a bare loop that makes the same calls on the same texts,
// rewritten in place the same way, and only sums the results.
//
//   ValidatorOverheadBench [repetitions [9|10]]
//
// Each repetition times the validator and then its bare loop, so both see the same machine
// load; the fastest of each is reported (default 1 repetition, both validators).
//
// The harness's share is small enough when a validator takes at most 1.3 times its bare loop.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "challenges/ValContract.h"
#include "challenges/ValLongValidators.h"
#include "framework/ZentakChallengeUnit.h"

namespace {

constexpr std::array<int8_t, 256> MakeHexDigits()
{
    std::array<int8_t, 256> digits{};
    for (int c = 0; c < 256; ++c)
        digits[static_cast<std::size_t>(c)] = -1;
    for (int c = '0'; c <= '9'; ++c)
        digits[static_cast<std::size_t>(c)] = static_cast<int8_t>(c - '0');
    for (int c = 'A'; c <= 'F'; ++c) {
        digits[static_cast<std::size_t>(c)] = static_cast<int8_t>(c - 'A' + 10);
        digits[static_cast<std::size_t>(c + 32)] = static_cast<int8_t>(c - 'A' + 10);
    }
    return digits;
}
constexpr std::array<int8_t, 256> kHexDigits = MakeHexDigits();

// A fast routine that meets the ValLong tables: failures return the partial value with its
// sign, an out-of-range decimal fails at its last digit, a prefix without digits at the
// terminator.
[[gnu::noinline]] int32_t FastValLong(const char* S, int32_t& Code)
{
    if (!S) {
        Code = 1;
        return 0;
    }
    const unsigned char* const start = reinterpret_cast<const unsigned char*>(S);
    const unsigned char* p = start;
    while (*p == ' ')
        ++p;
    uint32_t negative = 0;
    if (*p == '-') {
        negative = 1;
        ++p;
    } else if (*p == '+') {
        ++p;
    }
    uint32_t a = static_cast<uint32_t>(*p) - '0';
    auto fail = [&](const unsigned char* at) {
        Code = static_cast<int32_t>(at - start) + 1;
        return static_cast<int32_t>(negative ? 0u - a : a);
    };
    if (a < 10 && !(a == 0 && (p[1] | 0x20) == 'x')) {
        ++p;
        for (uint32_t d; (d = static_cast<uint32_t>(*p) - '0') < 10; ++p) {
            if (a > 214748364u)
                return fail(p);
            a = a * 10 + d;
        }
        if (*p != 0)
            return fail(p);
        if (a > 2147483647u + negative) {
            Code = static_cast<int32_t>(p - start);
            return static_cast<int32_t>(negative ? 0u - a : a);
        }
        Code = 0;
        return static_cast<int32_t>(negative ? 0u - a : a);
    }
    a = 0;
    if (*p == '$' || (*p | 0x20) == 'x')
        p += 1;
    else if (*p == '0')
        p += 2;
    else
        return fail(p);
    if (*p == 0)
        return fail(p);
    for (; *p != 0; ++p) {
        const int32_t d = kHexDigits[*p];
        if (d < 0 || a > 0x0FFFFFFFu)
            return fail(p);
        a = a * 16 + static_cast<uint32_t>(d);
    }
    Code = 0;
    return static_cast<int32_t>(negative ? 0u - a : a);
}

// The calls go through a pointer that the compiler cannot see through, as in the validator.
TValLongFunction volatile Candidate = &FastValLong;

using TGroups = std::unique_ptr<std::array<char, 4>[]>;

TGroups MakeGroups(int32_t count, int32_t radix)
{
    TGroups table(new std::array<char, 4>[static_cast<std::size_t>(count)]);
    for (int32_t k = 0; k < count; ++k)
        for (int32_t i = 3, rest = k; i >= 0; --i, rest /= radix)
            table[static_cast<std::size_t>(k)][static_cast<std::size_t>(i)] = "0123456789ABCDEF"[rest % radix];
    return table;
}

// The calls of validator 9: three short runs of formatted values, then every group of ten
// thousand rewritten in the last four characters of dec(base).
uint64_t BareDecimalLoop()
{
    const TValLongFunction candidate = Candidate;
    uint64_t sink = 0;
    int32_t code;
    char text[16];
    auto formatted = [&](int64_t from, int64_t to, int64_t step) {
        for (int64_t v = from;; v += step) {
            std::snprintf(text, sizeof text, "%lld", static_cast<long long>(v));
            sink += static_cast<uint32_t>(candidate(text, code)) + static_cast<uint32_t>(code);
            if (v == to)
                return;
        }
    };
    formatted(-10000, 10000, 1);
    formatted(2147483647, 2147480000, -1);
    formatted(-2147483648, -2147480000, 1);
    const TGroups groups = MakeGroups(10000, 10);
    auto group = [&](int32_t base) {
        const int length = std::snprintf(text, sizeof text, "%d", base);
        char* const last4 = text + length - 4;
        for (int32_t k = 0; k < 10000; ++k) {
            std::memcpy(last4, groups[static_cast<std::size_t>(k)].data(), 4);
            sink += static_cast<uint32_t>(candidate(text, code)) + static_cast<uint32_t>(code);
        }
    };
    for (int32_t base = 10000; base < 2147480000; base += 10000)
        group(base);
    for (int32_t base = -10000; base > -2147480000; base -= 10000)
        group(base);
    return sink;
}

// The calls of validator 10.
uint64_t BareHexLoop()
{
    const TValLongFunction candidate = Candidate;
    const TGroups groups = MakeGroups(65536, 16);
    uint64_t sink = 0;
    int32_t code;
    char text[] = "$00000000";
    for (uint32_t high = 0; high <= 65535; ++high) {
        std::memcpy(text + 1, groups[high].data(), 4);
        for (uint32_t low = 0; low <= 65535; ++low) {
            std::memcpy(text + 5, groups[low].data(), 4);
            sink += static_cast<uint32_t>(candidate(text, code)) + static_cast<uint32_t>(code);
        }
    }
    return sink;
}

double Seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

}  // namespace

int main(int argc, char** argv)
{
    const int repetitions = argc > 1 ? std::atoi(argv[1]) : 1;
    const int only = argc > 2 ? std::atoi(argv[2]) : 0;
    if (repetitions < 1 || (only != 0 && only != 9 && only != 10)) {
        std::fprintf(stderr, "usage: %s [repetitions [9|10]]\n", argv[0]);
        return 2;
    }
    struct TCase {
        int Number;
        const char* Name;
        TValidatorFunction Validator;
        uint64_t (*Bare)();
    };
    const TCase cases[] = {
        {9, "validator 9 (every value as decimal text)", &ValLongValidator9, &BareDecimalLoop},
        {10, "validator 10 (every pattern as $ and eight hex digits)", &ValLongValidator10, &BareHexLoop},
    };
    // The routine must meet the tables, or the comparison would time a different path.
    bool allWithin = true;
    for (TValidatorFunction table :
         {&ValLongValidator1, &ValLongValidator2, &ValLongValidator3, &ValLongValidator4, &ValLongValidator5}) {
        TZentakChallengeCallback callback;
        callback.MessageHandler = [](const std::string& text) { std::printf("  %s\n", text.c_str()); };
        allWithin = table(reinterpret_cast<TCodePointer>(Candidate), callback) && allWithin;
    }
    std::printf("table validators 1 to 5: %s\n", allWithin ? "passed" : "FAILED");
    for (const TCase& c : cases) {
        if (only != 0 && only != c.Number)
            continue;
        TZentakChallengeCallback callback;
        std::string firstMessage;
        callback.MessageHandler = [&](const std::string& text) {
            if (firstMessage.empty())
                firstMessage = text;
        };
        bool verdict = true;
        double validator = 1e300;
        double bare = 1e300;
        uint64_t sink = 0;
        for (int r = 0; r < repetitions; ++r) {
            auto start = std::chrono::steady_clock::now();
            verdict = c.Validator(reinterpret_cast<TCodePointer>(Candidate), callback) && verdict;
            validator = std::min(validator, Seconds(std::chrono::steady_clock::now() - start));
            start = std::chrono::steady_clock::now();
            sink += c.Bare();
            bare = std::min(bare, Seconds(std::chrono::steady_clock::now() - start));
        }
        const double ratio = validator / bare;
        allWithin = allWithin && verdict && ratio <= 1.3;
        std::printf("%s\n  validator %.2f s, bare loop %.2f s, ratio %.3f%s  (verdict %s%s%s; sink %llu)\n", c.Name,
                    validator, bare, ratio, ratio <= 1.3 ? "" : "  ABOVE 1.3", verdict ? "passed" : "FAILED",
                    firstMessage.empty() ? "" : ": ", firstMessage.c_str(), static_cast<unsigned long long>(sink));
        std::fflush(stdout);
    }
    return allWithin ? 0 : 1;
}
