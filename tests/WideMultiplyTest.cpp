#include "platform/WideMultiply.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

namespace {

// The product by shift-and-add, independent of both forms' arithmetic, so that each is held to it
// and not only to the other.
TWideProduct Reference(uint64_t a, uint64_t b)
{
    uint64_t high = 0;
    uint64_t low = 0;
    for (int bit = 63; bit >= 0; --bit) {
        high = (high << 1) | (low >> 63);
        low <<= 1;
        if ((a >> bit) & 1) {
            const uint64_t sum = low + b;
            high += sum < low ? 1 : 0;
            low = sum;
        }
    }
    return {high, low};
}

TEST(WideMultiplyTest, BothFormsGiveTheFullProduct)
{
    const uint64_t edges[] = {0,
                              1,
                              2,
                              0xFFFFFFFFu,
                              0x100000000u,
                              0x8000000000000000u,
                              ~uint64_t(0),
                              ~uint64_t(0) - 1,
                              0x7FFFFFFFFFFFFFFFu,
                              10000000000000000000u,
                              0xFFFFFFFF00000000u};
    std::mt19937_64 random(20261224);
    auto check = [](uint64_t a, uint64_t b) {
        const TWideProduct expected = Reference(a, b);
        const TWideProduct portable = MultiplyWidePortable(a, b);
        const TWideProduct native = MultiplyWide(a, b);
        ASSERT_EQ(portable.High, expected.High) << a << " * " << b;
        ASSERT_EQ(portable.Low, expected.Low) << a << " * " << b;
        ASSERT_EQ(native.High, expected.High) << a << " * " << b;
        ASSERT_EQ(native.Low, expected.Low) << a << " * " << b;
    };
    for (uint64_t a : edges)
        for (uint64_t b : edges)
            check(a, b);
    for (int i = 0; i < 200000; ++i) {
        // Random widths too, so that short factors and carries across the halves both occur.
        const uint64_t a = random() >> (random() % 64);
        const uint64_t b = random() >> (random() % 64);
        check(a, b);
    }
}

}  // namespace
