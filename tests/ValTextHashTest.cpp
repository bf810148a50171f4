#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

#include "challenges/ValTextGenerator.h"

// Freezes the generated texts over long stretches of the sequence, so that work on the
// generator's speed cannot change a single byte: a run is repeated from its printed seed, and
// its findings must stay the same. The values are the generator's output at the commit that
// wrote this test; a changed value means the generated texts changed.
namespace {

constexpr uint64_t kFnvOffset = 0xCBF29CE484222325ull;
constexpr uint64_t kFnvPrime = 0x100000001B3ull;

uint64_t HashByte(uint64_t hash, uint8_t byte)
{
    return (hash ^ byte) * kFnvPrime;
}

// The bytes, then a zero byte, so that moving a byte from one text to the next changes the hash.
uint64_t HashText(uint64_t hash, std::string_view text)
{
    for (const char c : text)
        hash = HashByte(hash, static_cast<uint8_t>(c));
    return HashByte(hash, 0);
}

uint64_t HashValText(uint64_t hash, const TValText& text)
{
    hash = HashText(hash, text.Text);
    hash = HashByte(hash, static_cast<uint8_t>(text.Family));
    if (text.Family == TValTextFamily::Malformed) {
        hash = HashText(hash, text.Base);
        const auto position = static_cast<uint32_t>(text.Position);
        for (int shift = 0; shift < 32; shift += 8)
            hash = HashByte(hash, static_cast<uint8_t>(position >> shift));
    }
    return hash;
}

struct THashCase {
    TValTextKind Kind;
    uint64_t Seed;
    uint64_t Count;
    uint64_t Expected;
};

// 20261224 is the program's default seed.
constexpr THashCase kCases[] = {
    {TValTextKind::ValLong, 20261224, 1000000, 13837045517382518196ull},
    {TValTextKind::ValLong, 777, 1000000, 7529727796521284161ull},
    {TValTextKind::ValInt64, 20261224, 1000000, 8808543714514478544ull},
    {TValTextKind::ValInt64, 777, 1000000, 9961790160562228068ull},
    {TValTextKind::ValExt, 20261224, 200000, 4169478185978564411ull},
    {TValTextKind::ValExt, 777, 200000, 4350860961638441826ull},
};

}  // namespace

TEST(ValTextHashTest, TextsAreThoseOfTheFrozenSequence)
{
    for (const THashCase& c : kCases) {
        uint64_t hash = kFnvOffset;
        for (uint64_t k = 0; k < c.Count; ++k)
            hash = HashValText(hash, GenerateValText(c.Kind, c.Seed, k));
        EXPECT_EQ(hash, c.Expected) << "kind " << static_cast<int>(c.Kind) << ", seed " << c.Seed;
    }
}
