/*
 * Checks that the extended arithmetic functions turn overflow, division by zero and invalid
 * operations into exceptions, yet let infinities, NaNs and underflow pass as plain results. The
 * rounding cases need the full 64-bit significand and ties to even, both of which depend on the
 * x87 control word. The last test therefore changes that word in several ways and expects each
 * change to be detected and then undone.
 */
#include <gtest/gtest.h>

#include "platform/Exceptions.h"
#include "platform/ExtendedUnit.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

TEST(ExtendedUnitTest, OverflowOfFiniteInputsThrowsWithTheMessage)
{
    const Extended big = LDBL_MAX;
    const struct {
        Extended (*Op)(Extended, Extended);
        Extended A, B;
        const char* Name;
    } cases[] = {
        {ExtMul, big, 2.0L, "mul"}, {ExtMul, -big, 2.0L, "mul negative"}, {ExtDiv, big, 0.5L, "div"},
        {ExtAdd, big, big, "add"},  {ExtSub, -big, big, "sub"},
    };
    for (const auto& c : cases) {
        try {
            c.Op(c.A, c.B);
            // Without this line a function that quietly returned infinity would pass, since the
            // checks stand only in the handler.
            ADD_FAILURE() << c.Name << ": no exception";
        } catch (const EOverflow& e) {
            EXPECT_EQ(e.Message(), "Floating point overflow") << c.Name;
            EXPECT_STREQ(e.ClassName(), "EOverflow") << c.Name;
        }
    }
}

TEST(ExtendedUnitTest, TrapsOfTheX87BecomeExceptions)
{
    const Extended inf = std::numeric_limits<Extended>::infinity();
    EXPECT_THROW(ExtDiv(1.0L, 0.0L), EFloatZeroDivide);
    EXPECT_THROW(ExtDiv(0.0L, 0.0L), EInvalidOp);
    EXPECT_THROW(ExtMul(inf, 0.0L), EInvalidOp);
    EXPECT_THROW(ExtSub(inf, inf), EInvalidOp);
    EXPECT_THROW(ExtAdd(inf, -inf), EInvalidOp);
}

TEST(ExtendedUnitTest, SpecialInputsPropagateAndUnderflowIsSilent)
{
    const Extended inf = std::numeric_limits<Extended>::infinity();
    const Extended nan = std::numeric_limits<Extended>::quiet_NaN();
    EXPECT_EQ(ExtMul(inf, 2.0L), inf);
    EXPECT_EQ(ExtAdd(-inf, 1.0L), -inf);
    // Infinity divided by zero is an exact infinity under IEEE rules; only a finite nonzero
    // dividend raises the zero-divide exception.
    EXPECT_EQ(ExtDiv(inf, 0.0L), inf);
    EXPECT_TRUE(std::isnan(ExtAdd(nan, 1.0L)));
    EXPECT_TRUE(std::isnan(ExtMul(nan, 0.0L)));
    EXPECT_EQ(ExtMul(LDBL_MIN, LDBL_MIN), 0.0L);
    // A quarter of the smallest normal number is a power of two that a denormal holds exactly, so
    // multiplying by 4 must give LDBL_MIN back without loss.
    const Extended denormal = ExtDiv(LDBL_MIN, 4.0L);
    EXPECT_EQ(std::fpclassify(denormal), FP_SUBNORMAL);
    EXPECT_EQ(ExtMul(denormal, 4.0L), LDBL_MIN);
}

TEST(ExtendedUnitTest, RoundsOnceTo64BitsTiesToEven)
{
    const Extended ulpHalf = 0x1p-64L;  // half an ulp of 1
    // The sum lies halfway between 1 and 1 + 2^-63, and 1 has the even significand. In the next
    // line the lower neighbour 1 + 2^-63 is odd, so the same half ulp rounds up to 1 + 2^-62.
    EXPECT_EQ(ExtAdd(1.0L, ulpHalf), 1.0L);
    EXPECT_EQ(ExtAdd(1.0L + 0x1p-63L, ulpHalf), 1.0L + 0x1p-62L);
    EXPECT_EQ(ExtSub(1.0L, 0x1p-65L), 1.0L);
    // (2^32 + 1)^2 = 2^64 + 2^33 + 1 needs 65 bits: the 1 is lost, to even.
    const Extended a = 0x1p32L + 1.0L;
    EXPECT_EQ(ExtMul(a, a), 0x1p64L + 0x1p33L);
    EXPECT_EQ(ExtDiv(1.0L, 3.0L), 1.0L / 3.0L);
}

TEST(ExtendedUnitTest, SetAndCheckTheControlWord)
{
    SetExtendedEnvironment();
    EXPECT_TRUE(CheckExtendedEnvironment());

    uint16_t saved;
    __asm__ volatile("fnstcw %0" : "=m"(saved));
    const uint16_t variants[] = {
        static_cast<uint16_t>(saved & ~0x0300),  // 24-bit precision
        static_cast<uint16_t>((saved & ~0x0300) | 0x200),  // 53-bit precision
        static_cast<uint16_t>(saved | 0x0C00),  // round toward zero
        static_cast<uint16_t>(saved & ~0x0008),  // overflow unmasked
    };
    for (uint16_t cw : variants) {
        // Keep exceptions masked while the word is changed so no pending flag can trap.
        __asm__ volatile("fnclex\n\tfldcw %0" : : "m"(cw));
        EXPECT_FALSE(CheckExtendedEnvironment()) << std::hex << cw;
        SetExtendedEnvironment();
        EXPECT_TRUE(CheckExtendedEnvironment()) << std::hex << cw;
    }
    // The word saved after the first set call goes back, so later tests do not run under a
    // variant.
    __asm__ volatile("fldcw %0" : : "m"(saved));
}
