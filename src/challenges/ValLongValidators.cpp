#include "challenges/ValLongValidators.h"

#include <array>
#include <cstring>
#include <memory>
#include <string_view>

#include "challenges/ValIntegerTexts.h"
#include "challenges/ValValidationKit.h"

namespace {

// Four-character groups for the exhaustive validators: the candidate's text is rewritten in
// place from these, so the loop of four billion calls formats nothing.
using TGroupTable = std::unique_ptr<std::array<char, 4>[]>;

// Each entry holds exactly four digits with leading zeros and no terminator: with radix 16, entry
// 175 is "00AF". The count must not exceed radix to the fourth power, or higher digits would be
// lost.
TGroupTable MakeGroupTable(int32_t count, int32_t radix)
{
    TGroupTable table(new std::array<char, 4>[static_cast<std::size_t>(count)]);
    for (int32_t k = 0; k < count; ++k) {
        int32_t rest = k;
        // Fills from the right, because the remainder yields the lowest digit first.
        for (int i = 3; i >= 0; --i) {
            table[static_cast<std::size_t>(k)][static_cast<std::size_t>(i)] = "0123456789ABCDEF"[rest % radix];
            rest /= radix;
        }
    }
    return table;
}

// The decimal texts of base + k (or base - k for negative bases), k = 0 to 9999, by rewriting
// the last four characters of dec(base). Stops at the first mismatch with its one message.
bool CheckTenThousand(TValLongChecker& check, const TGroupTable& groups, int32_t base)
{
    TIntegerText text;
    text.AddDecimal(base);
    char* const last4 = text.Data() + text.Length() - 4;
    const char* const chars = text.Data();
    const TValLongFunction candidate = check.Candidate();
    const int32_t step = base < 0 ? -1 : 1;
    bool passed = true;
    // One guard for the loop, whose calls are bare: it holds nothing to destroy. What it uses
    // is copied in, so that it stays in registers across the calls.
    GuardForeignCode([&, candidate, chars, last4, step, table = groups.get()] {
        int32_t expected = base;
        int32_t code;
        for (int32_t k = 0; k < 10000; ++k, expected += step) {
            std::memcpy(last4, table[k].data(), 4);
            const int32_t value = candidate(chars, code);
            if (code != 0) [[unlikely]] {
                check.ReportCodeMismatchOfferingDebugCall(text.View(), code);
                passed = false;
                return;
            }
            if (value != expected) [[unlikely]] {
                check.ReportValueMismatchOfferingDebugCall(text.View(), value);
                passed = false;
                return;
            }
        }
    });
    return passed;
}

}  // namespace

// The table functions return nothing, so the verdict must be read after they have run.
bool ValLongValidator1(TCodePointer address, TZentakChallengeCallback& callback)
{
    TValLongChecker check(address, callback);
    CheckValLongTextTable(check);
    return check.Verdict();
}

bool ValLongValidator2(TCodePointer address, TZentakChallengeCallback& callback)
{
    TValLongChecker check(address, callback);
    CheckValLongRanges(check);
    return check.Verdict();
}

// Samples the range at a stride of 9999, beginning with -2147483647, -2147473648 and -2147463649.
bool ValLongValidator3(TCodePointer address, TZentakChallengeCallback& callback)
{
    TValLongChecker check(address, callback);
    CheckSteppedDecimal(check, ValLongTables::kSteppedRange);
    return check.Verdict();
}

// Takes the same values as validator 3 as bit patterns, so -2147483647 is passed as "$80000001".
bool ValLongValidator4(TCodePointer address, TZentakChallengeCallback& callback)
{
    TValLongChecker check(address, callback);
    CheckSteppedHex(check, ValLongTables::kSteppedRange);
    return check.Verdict();
}

bool ValLongValidator5(TCodePointer address, TZentakChallengeCallback& callback)
{
    TValLongChecker check(address, callback);
    CheckCopiedConstants(check);
    return check.Verdict();
}

bool ValLongValidator9(TCodePointer address, TZentakChallengeCallback& callback)
{
    constexpr int32_t kTotal = 429496;
    TValLongChecker check(address, callback);
    TIntegerText text;

    // The values that the rewritten groups below do not reach: around zero and at both limits.
    auto checkRun = [&](int64_t from, int64_t to, int64_t step) {
        // Both ends are included, and the loop ends only on equality, so the step must lead
        // exactly to the last value. Counting in 64 bits keeps the limits of the 32-bit range from
        // overflowing.
        for (int64_t v = from;; v += step) {
            check.CheckCallCombined(text.Clear().AddDecimal(v).View(), static_cast<int32_t>(v));
            if (!check.Verdict())
                return false;
            if (v == to)
                return true;
        }
    };
    // Step 0 is those values; then each step is one block of ten thousand, the positive bases
    // 10000 .. 2147470000 upwards, then the negative ones downwards.
    constexpr int64_t kBlocksPerSign = 214747;
    const TGroupTable groups = MakeGroupTable(10000, 10);
    for (const int64_t step : check.Steps(1 + 2 * kBlocksPerSign)) {
        if (step == 0) {
            // The last positive block ends at 2147479999, so the runs at the limits start where
            // the blocks stop.
            if (!checkRun(-10000, 10000, 1) || !checkRun(2147483647, 2147480000, -1) ||
                !checkRun(-2147483648, -2147480000, 1))
                return false;
            continue;
        }
        // Step 1 gives base 10000, step 214747 gives 2147470000, and step 214748 starts the
        // negative side at -10000.
        const int64_t block = step - 1;
        const auto base =
            static_cast<int32_t>(block < kBlocksPerSign ? 10000 * (block + 1) : -10000 * (block - kBlocksPerSign + 1));
        if (!CheckTenThousand(check, groups, base))
            return false;
        check.Progress(static_cast<int32_t>(step), kTotal);
    }
    return true;
}

bool ValLongValidator10(TCodePointer address, TZentakChallengeCallback& callback)
{
    constexpr int32_t kTotal = 65534;
    TValLongChecker check(address, callback);
    const TGroupTable groups = MakeGroupTable(65536, 16);
    const TValLongFunction candidate = check.Candidate();

    char text[] = "$00000000";
    const std::string_view view(text, 9);
    for (const int64_t step : check.Steps(65536)) {
        const auto high = static_cast<uint32_t>(step);
        std::memcpy(text + 1, groups[high].data(), 4);
        bool passed = true;
        // One guard for the loop, whose calls are bare: it holds nothing to destroy. What it
        // uses is copied in, so that it stays in registers across the calls.
        GuardForeignCode([&, candidate, high, table = groups.get()] {
            int32_t code;
            for (uint32_t low = 0; low <= 65535; ++low) {
                std::memcpy(text + 5, table[low].data(), 4);
                const int32_t value = candidate(text, code);
                if (code != 0) [[unlikely]] {
                    check.ReportCodeMismatchOfferingDebugCall(view, code);
                    passed = false;
                    return;
                }
                if (value != static_cast<int32_t>(high << 16 | low)) [[unlikely]] {
                    check.ReportValueMismatchOfferingDebugCall(view, value);
                    passed = false;
                    return;
                }
            }
        });
        if (!passed)
            return false;
        check.Progress(static_cast<int32_t>(high + 1), kTotal);
    }
    return true;
}
