// The roundings the exact ValExt model makes while it reads a text, each held to MPFR alone: the
// fast steps must give the same result field by field, the value bit for bit.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "challenges/ValExtModel.h"

struct TRecordedRounding {
    bool Negative = false;
    std::string IntegerDigits;
    std::string FractionDigits;
    int64_t Exponent = 0;
    TExactExtended Result;
    TExtRoundingPath Path = TExtRoundingPath::Trivial;
};

// Records this thread's roundings while it lives.
class TRoundingRecorder : public TExtRoundingObserver {
public:
    TRoundingRecorder() : FPrevious(SetExtRoundingObserver(this)) {}
    ~TRoundingRecorder() override { SetExtRoundingObserver(FPrevious); }
    TRoundingRecorder(const TRoundingRecorder&) = delete;
    TRoundingRecorder& operator=(const TRoundingRecorder&) = delete;

    void Rounded(const TExtRoundingCall& call) override
    {
        FRoundings.push_back({call.Negative, std::string(call.IntegerDigits), std::string(call.FractionDigits),
                              call.Exponent, call.Result, call.Path});
    }
    // The roundings since the last call.
    std::vector<TRecordedRounding> Take()
    {
        std::vector<TRecordedRounding> roundings;
        roundings.swap(FRoundings);
        return roundings;
    }

private:
    TExtRoundingObserver* FPrevious;
    std::vector<TRecordedRounding> FRoundings;
};

inline const char* ExtRoundingPathName(TExtRoundingPath path)
{
    constexpr std::array<const char*, kExtRoundingPathCount> kNames = {"trivial", "exact", "bracket", "midpoint",
                                                                       "mpfr"};
    return kNames[static_cast<std::size_t>(path)];
}

inline std::string ExtendedBitsText(Extended value)
{
    // The ten bytes of the x87 format, most significant first.
    unsigned char bytes[sizeof(Extended)] = {};
    std::memcpy(bytes, &value, 10);
    std::string text;
    for (int i = 9; i >= 0; --i) {
        constexpr char kHex[] = "0123456789abcdef";
        text += kHex[bytes[i] >> 4];
        text += kHex[bytes[i] & 15];
    }
    return text;
}

inline std::string DescribeExactExtended(const TExactExtended& result)
{
    return ExtendedBitsText(result.Value) + (result.Overflow ? " overflow" : "") +
        (result.AboveLargest ? " above the largest" : "");
}

// Empty where the rounding is MPFR's own, else both results.
inline std::string DifferenceFromMpfr(const TRecordedRounding& rounding)
{
    const TExactExtended mpfr =
        ExactExtendedByMpfr(rounding.Negative, rounding.IntegerDigits, rounding.FractionDigits, rounding.Exponent);
    if (std::memcmp(&mpfr.Value, &rounding.Result.Value, 10) == 0 && mpfr.Overflow == rounding.Result.Overflow &&
        mpfr.AboveLargest == rounding.Result.AboveLargest)
        return std::string();
    return std::string(ExtRoundingPathName(rounding.Path)) + " gives " + DescribeExactExtended(rounding.Result) +
        ", MPFR " + DescribeExactExtended(mpfr);
}

// The roundings of the model's reading of the text.
inline std::vector<TRecordedRounding> RoundingsOf(std::string_view text)
{
    TRoundingRecorder recorder;
    ValExtAllowedAnswers(text);
    return recorder.Take();
}
