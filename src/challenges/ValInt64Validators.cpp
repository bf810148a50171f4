/*
 * Puts the routine at the given address through sets of texts and compares its values and error
 * positions with the expected ones. Each validator builds its own checker from the address and
 * callback, passes it through its checks and returns its verdict, so no state carries over between
 * validators. Only the three-byte sweep is written out here, with a reference routine supplying
 * the answers.
 */
#include "challenges/ValInt64Validators.h"

#include <cstdint>
#include <string_view>

#include "candidates/ValRTLUnit.h"
#include "challenges/ValIntegerTexts.h"
#include "challenges/ValValidationKit.h"

bool ValInt64Validator1(TCodePointer address, TZentakChallengeCallback& callback)
{
    constexpr int32_t kTotal = 40;
    TValInt64Checker check(address, callback);

    CheckValInt64TextTable(check, kTotal);

    // Every text of three bytes against the reference, zero bytes included, so the shorter
    // texts occur as the routines see them.
    const TValInt64Function candidate = check.Candidate();
    // The fourth byte is never written and stays zero, so it terminates the longest texts. The
    // view always spans three bytes, so a report is also given what follows an early zero.
    char bytes[4] = {};
    const std::string_view view(bytes, 3);
    // The table ends at step 25; the sweep adds one step per 16 first bytes.
    int32_t step = 26;
    for (int b1 = 0; b1 <= 255; ++b1) {
        if (b1 % 16 == 0)
            check.Progress(step++, kTotal);
        bytes[0] = static_cast<char>(b1);
        // One guard for the loops, whose calls are bare: they hold nothing to destroy. What they
        // use is copied in, so that it stays in registers across the calls.
        GuardForeignCode([&, candidate] {
            int32_t referenceCode;
            int32_t code;
            for (int b2 = 0; b2 <= 255; ++b2) {
                bytes[1] = static_cast<char>(b2);
                for (int b3 = 0; b3 <= 255; ++b3) {
                    bytes[2] = static_cast<char>(b3);
                    // Bytes '1', 0, 'x' form the text "1", whose answer must not change with the
                    // byte after the zero.
                    const int64_t expected = ReferenceValInt64(bytes, referenceCode);
                    const int64_t value = candidate(bytes, code);
                    if (code != referenceCode) [[unlikely]]
                        check.ReportCodeMismatchOfferingDebugCall(view, code);
                    if (value != expected) [[unlikely]]
                        check.ReportValueMismatchOfferingDebugCall(view, value);
                }
            }
        });
    }
    return check.Verdict();
}

// Just outside the 32-bit limits, as at 2147483648, only the position is compared.
bool ValInt64Validator2(TCodePointer address, TZentakChallengeCallback& callback)
{
    TValInt64Checker check(address, callback);
    CheckValInt64Ranges(check);
    return check.Verdict();
}

bool ValInt64Validator3(TCodePointer address, TZentakChallengeCallback& callback)
{
    TValInt64Checker check(address, callback);
    CheckSteppedDecimal(check, ValInt64Tables::kSteppedRange);
    return check.Verdict();
}

// Walks the same range as the decimal validator, starting at -9223372036854775807, but in
// hexadecimal.
bool ValInt64Validator4(TCodePointer address, TZentakChallengeCallback& callback)
{
    TValInt64Checker check(address, callback);
    CheckSteppedHex(check, ValInt64Tables::kSteppedRange);
    return check.Verdict();
}

bool ValInt64Validator5(TCodePointer address, TZentakChallengeCallback& callback)
{
    TValInt64Checker check(address, callback);
    CheckCopiedConstants(check);
    return check.Verdict();
}

// Eight runs of 2000000 values make the progress total of 16000000; values tried in both letter
// cases count once.
bool ValInt64Validator6(TCodePointer address, TZentakChallengeCallback& callback)
{
    TValInt64Checker check(address, callback);
    CheckValInt64DenseRuns(check);
    return check.Verdict();
}
