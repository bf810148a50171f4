#include "platform/ExtendedUnit.h"

#include "platform/Exceptions.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Exact significand and binary exponent of each power, generated with exact integer arithmetic
// and rounded to nearest even; constant-initialised, so they are valid before any start-up code.
const Extended PowersOfTenLow[32] = {
    0x8000000000000000p-63L,  // 10^0
    0xA000000000000000p-60L,  // 10^1
    0xC800000000000000p-57L,  // 10^2
    0xFA00000000000000p-54L,  // 10^3
    0x9C40000000000000p-50L,  // 10^4
    0xC350000000000000p-47L,  // 10^5
    0xF424000000000000p-44L,  // 10^6
    0x9896800000000000p-40L,  // 10^7
    0xBEBC200000000000p-37L,  // 10^8
    0xEE6B280000000000p-34L,  // 10^9
    0x9502F90000000000p-30L,  // 10^10
    0xBA43B74000000000p-27L,  // 10^11
    0xE8D4A51000000000p-24L,  // 10^12
    0x9184E72A00000000p-20L,  // 10^13
    0xB5E620F480000000p-17L,  // 10^14
    0xE35FA931A0000000p-14L,  // 10^15
    0x8E1BC9BF04000000p-10L,  // 10^16
    0xB1A2BC2EC5000000p-7L,  // 10^17
    0xDE0B6B3A76400000p-4L,  // 10^18
    0x8AC7230489E80000p0L,  // 10^19
    0xAD78EBC5AC620000p3L,  // 10^20
    0xD8D726B7177A8000p6L,  // 10^21
    0x878678326EAC9000p10L,  // 10^22
    0xA968163F0A57B400p13L,  // 10^23
    0xD3C21BCECCEDA100p16L,  // 10^24
    0x84595161401484A0p20L,  // 10^25
    0xA56FA5B99019A5C8p23L,  // 10^26
    0xCECB8F27F4200F3Ap26L,  // 10^27
    0x813F3978F8940984p30L,  // 10^28
    0xA18F07D736B90BE5p33L,  // 10^29
    0xC9F2C9CD04674EDFp36L,  // 10^30
    0xFC6F7C4045812296p39L,  // 10^31
};

const Extended PowersOfTenMid[16] = {
    0x8000000000000000p-63L,  // 10^0
    0x9DC5ADA82B70B59Ep43L,  // 10^32
    0xC2781F49FFCFA6D5p149L,  // 10^64
    0xEFB3AB16C59B14A3p255L,  // 10^96
    0x93BA47C980E98CE0p362L,  // 10^128
    0xB616A12B7FE617AAp468L,  // 10^160
    0xE070F78D3927556Bp574L,  // 10^192
    0x8A5296FFE33CC930p681L,  // 10^224
    0xAA7EEBFB9DF9DE8Ep787L,  // 10^256
    0xD226FC195C6A2F8Cp893L,  // 10^288
    0x81842F29F2CCE376p1000L,  // 10^320
    0x9FA42700DB900AD2p1106L,  // 10^352
    0xC4C5E310AEF8AA17p1212L,  // 10^384
    0xF28A9C07E9B09C59p1318L,  // 10^416
    0x957A4AE1EBF7F3D4p1425L,  // 10^448
    0xB83ED8DC0795A262p1531L,  // 10^480
};

const Extended PowersOfTenHigh[10] = {
    0x8000000000000000p-63L,  // 10^0
    0xE319A0AEA60E91C7p1637L,  // 10^512
    0xC976758681750C17p3338L,  // 10^1024
    0xB2B8353B3993A7E4p5039L,  // 10^1536
    0x9E8B3B5DC53D5DE5p6740L,  // 10^2048
    0x8CA554C020A1F0A6p8441L,  // 10^2560
    0xF9895D25D88B5A8Bp10141L,  // 10^3072
    0xDD5DC8A2BF27F3F8p11842L,  // 10^3584
    0xC46052028A20979Bp13543L,  // 10^4096
    0xAE3511626ED559F0p15244L,  // 10^4608
};

namespace ExtendedDetail {

Extended CheckSpecialResult(TExtOp op, Extended a, Extended b, Extended result)
{
    if (std::isnan(result)) {
        if (std::isnan(a) || std::isnan(b))
            return result;
        throw EInvalidOp("Invalid floating point operation");
    }
    if (!std::isfinite(a) || !std::isfinite(b))
        return result;
    if (op == TExtOp::Div && b == 0)
        throw EFloatZeroDivide("Floating point division by zero");
    throw EOverflow(kFloatingPointOverflow);
}

}  // namespace ExtendedDetail

namespace {

constexpr int kGeneralDigits = 15;

// Decimal exponents (of the first significant digit) that keep plain notation.
constexpr int kPlainMinExponent = -4;
constexpr int kPlainMaxExponent = kGeneralDigits - 1;

// Lays out count significant digits (no trailing zeros) whose first digit has the given
// decimal exponent.
std::string LayOutGeneral(bool negative, const char* digits, int count, int exponent)
{
    char buffer[48];
    char* out = buffer;
    if (negative)
        *out++ = '-';
    if (exponent >= kPlainMinExponent && exponent <= kPlainMaxExponent) {
        if (exponent < 0) {
            *out++ = '0';
            *out++ = '.';
            for (int i = -exponent - 1; i > 0; --i)
                *out++ = '0';
            std::memcpy(out, digits, count);
            out += count;
        } else {
            const int integerDigits = exponent + 1;
            if (count <= integerDigits) {
                std::memcpy(out, digits, count);
                out += count;
                for (int i = integerDigits - count; i > 0; --i)
                    *out++ = '0';
            } else {
                std::memcpy(out, digits, integerDigits);
                out += integerDigits;
                *out++ = '.';
                std::memcpy(out, digits + integerDigits, count - integerDigits);
                out += count - integerDigits;
            }
        }
    } else {
        *out++ = digits[0];
        if (count > 1) {
            *out++ = '.';
            std::memcpy(out, digits + 1, count - 1);
            out += count - 1;
        }
        *out++ = 'E';
        unsigned magnitude = static_cast<unsigned>(exponent);
        if (exponent < 0) {
            *out++ = '-';
            magnitude = 0u - magnitude;
        }
        char reversed[8];
        int n = 0;
        do {
            reversed[n++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        while (n > 0)
            *out++ = reversed[--n];
    }
    return std::string(buffer, static_cast<std::size_t>(out - buffer));
}

// glibc rounds the exact binary value correctly (ties to even); LC_NUMERIC stays "C", so the
// point is '.'. Kept for the values the exact fast path leaves alone.
std::string FormatGeneralByPrintf(Extended x)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*Le", kGeneralDigits - 1, x);

    const char* p = buffer;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    char digits[kGeneralDigits];
    int count = 0;
    for (; *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            digits[count++] = *p;
    const int exponent = std::atoi(p + 1);
    while (count > 1 && digits[count - 1] == '0')
        --count;
    return LayOutGeneral(negative, digits, count, exponent);
}

using UInt128 = unsigned __int128;

// A power of ten as Significand * 2^Exponent, the significand normalised to 128 bits.
struct TWidePower {
    uint64_t High;
    uint64_t Low;
    int32_t Exponent;
};

// 10^0 .. 10^31, exact.
constexpr std::array<TWidePower, 32> MakeSmallWidePowers()
{
    std::array<TWidePower, 32> powers{};
    UInt128 n = 1;
    for (int a = 0; a < 32; ++a, n *= 10) {
        int shift = 0;
        while (!((n << shift) >> 127))
            ++shift;
        const UInt128 normalised = n << shift;
        powers[a] = {static_cast<uint64_t>(normalised >> 64), static_cast<uint64_t>(normalised), -shift};
    }
    return powers;
}

constexpr std::array<TWidePower, 32> kSmallWidePowers = MakeSmallWidePowers();

// 10^(32j) for j = -154 .. 155, significands rounded to nearest from the exact value
// (generated with exact integer arithmetic): relative error at most 2^-128.
constexpr int kLargeWidePowerFirst = -154;
constexpr TWidePower kLargeWidePowers[310] = {
    {0xB9E5428330737362ULL, 0xBDDB2DFDE3F8A6E3ULL, -16498},  // 10^-4928
    {0xE5224AA15F397D98ULL, 0x29608B2D0ACCDAC3ULL, -16392},  // 10^-4896
    {0x8D36F6971766349CULL, 0xAC63454249B771C8ULL, -16285},  // 10^-4864
    {0xAE0F80A2A8960B10ULL, 0x7AEB29F92ABEB4CBULL, -16179},  // 10^-4832
    {0xD68BD3C92066A797ULL, 0x326CB526B3747638ULL, -16073},  // 10^-4800
    {0x84396C05C0EEBC9DULL, 0xFE110A64E32DD81BULL, -15966},  // 10^-4768
    {0xA2FAA242A3BD093CULL, 0xC62364C260A887E2ULL, -15860},  // 10^-4736
    {0xC8E31DE056F89C19ULL, 0x0915564D8AB057EEULL, -15754},  // 10^-4704
    {0xF79CD0BC0A9865E1ULL, 0xA6246CC005E1B087ULL, -15648},  // 10^-4672
    {0x989A5FA7953007A7ULL, 0x4574B3F93355188CULL, -15541},  // 10^-4640
    {0xBC1905F3E898CCA2ULL, 0x41A8BCD577F7A7D8ULL, -15435},  // 10^-4608
    {0xE7D92F014768E772ULL, 0x62EAE6F47049FC2FULL, -15329},  // 10^-4576
    {0x8EE3393B07698E29ULL, 0x62648D93CDF05BA3ULL, -15222},  // 10^-4544
    {0xB01F5FC35203ED1BULL, 0x78E2AAD3DDD1E309ULL, -15116},  // 10^-4512
    {0xD9167AB0C1965798ULL, 0xA8EDFFDCCFE4DB4CULL, -15010},  // 10^-4480
    {0x85CA6ACD9D3E7DAFULL, 0xDCF0FB000A652614ULL, -14903},  // 10^-4448
    {0xA4E8E60BEEC08B8FULL, 0xD49596808F0F2915ULL, -14797},  // 10^-4416
    {0xCB44585821C722ECULL, 0xEC6EC617F2819A18ULL, -14691},  // 10^-4384
    {0xFA8BBF517F29408AULL, 0x31C0368CCB2C5758ULL, -14585},  // 10^-4352
    {0x9A692BD43B368FC3ULL, 0x8389C148C919653BULL, -14478},  // 10^-4320
    {0xBE53771CC8F1B8BBULL, 0x6C682809BA47FF0EULL, -14372},  // 10^-4288
    {0xEA984EC57DE69F13ULL, 0x66E849253E5DA0C2ULL, -14266},  // 10^-4256
    {0x90948EA6C52E5802ULL, 0xD6960685C12CD7C2ULL, -14159},  // 10^-4224
    {0xB2357FC2D76029B7ULL, 0xAEAD36C237CBF749ULL, -14053},  // 10^-4192
    {0xDBA8D6D20F6B5894ULL, 0xF0FC278B7F968212ULL, -13947},  // 10^-4160
    {0x876029AD8859B2FDULL, 0x54ACA7F5709CB082ULL, -13840},  // 10^-4128
    {0xA6DD04C8D2CE9FDEULL, 0x2DE38123A1C3CFFCULL, -13734},  // 10^-4096
    {0xCDACCA69A2D4C45AULL, 0x96EDA1512F2FC324ULL, -13628},  // 10^-4064
    {0xFD83933EDA772C0BULL, 0x5052E9289F0F2333ULL, -13522},  // 10^-4032
    {0x9C3D73864F3805C0ULL, 0x24B99688D11E41BDULL, -13415},  // 10^-4000
    {0xC094AA3EDDB202E4ULL, 0x1A096FC7358788C3ULL, -13309},  // 10^-3968
    {0xED5FC2E513417A2FULL, 0xBA641FE889DFD27CULL, -13203},  // 10^-3936
    {0x924B063D1CEB45B3ULL, 0x1436A2DAD831490EULL, -13096},  // 10^-3904
    {0xB451F3982A13E433ULL, 0x73E14BC8E5EDD725ULL, -12990},  // 10^-3872
    {0xDE42FF8D37CAD87FULL, 0x1463EF488D5226CCULL, -12884},  // 10^-3840
    {0x88FAB70D8B44952AULL, 0x3F1F93F1943CA9B6ULL, -12777},  // 10^-3808
    {0xA8D7103B2A9FDDBFULL, 0x2409AC6534C33030ULL, -12671},  // 10^-3776
    {0xD01C89F80CD9E07EULL, 0x437ABD5769E5212FULL, -12565},  // 10^-3744
    {0x804233BF4B0B191CULL, 0x752CD52FAFAF4AF2ULL, -12458},  // 10^-3712
    {0x9E17475E42D0BFACULL, 0x759A4EADDDC5DB0DULL, -12352},  // 10^-3680
    {0xC2DCB3D89FB0F90EULL, 0x75AF8412A0D013FDULL, -12246},  // 10^-3648
    {0xF02FA4A2CE256606ULL, 0x7F437695D5CCDBE1ULL, -12140},  // 10^-3616
    {0x9406AF8F83FD6265ULL, 0x4B4DE34E0EBC3E06ULL, -12033},  // 10^-3584
    {0xB674CE73BF10EA47ULL, 0x4FE1E9B0FCDF7B3DULL, -11927},  // 10^-3552
    {0xE0E50C894CC21DFDULL, 0x81884DD8CB5EB34AULL, -11821},  // 10^-3520
    {0x8A9A21815FAD9D9CULL, 0x576C105A49A6F1AEULL, -11714},  // 10^-3488
    {0xAAD71A5AAB16DC6CULL, 0x5086FDECF2F641C6ULL, -11608},  // 10^-3456
    {0xD293AD28F3512F42ULL, 0x09CD28999C147C36ULL, -11502},  // 10^-3424
    {0x81C72BAE7E65DAD8ULL, 0x5E580222F2F811AEULL, -11395},  // 10^-3392
    {0x9FF6B82EF415D222ULL, 0x60DBD8AA443B560FULL, -11289},  // 10^-3360
    {0xC52BA8A6AEB15D92ULL, 0x9E98CB984F0D3051ULL, -11183},  // 10^-3328
    {0xF3080D8E10F7553FULL, 0x71E6A2E9BBBF5A4BULL, -11077},  // 10^-3296
    {0x95C79A5EA669FE86ULL, 0x3615915D6DF76670ULL, -10970},  // 10^-3264
    {0xB89E23C03D3D9B7FULL, 0xF4D741C050AAA632ULL, -10864},  // 10^-3232
    {0xE38F15B51B8440F7ULL, 0x31EA85E808DEBA7FULL, -10758},  // 10^-3200
    {0x8C3E77C8F46D23BFULL, 0x7FEF20156B676077ULL, -10651},  // 10^-3168
    {0xACDD3555869159D1ULL, 0xEC41C1793D69D0D1ULL, -10545},  // 10^-3136
    {0xD5124A6513C582C0ULL, 0x4A1CCB32D5C21BF6ULL, -10439},  // 10^-3104
    {0x8350BF3C91575A87ULL, 0xE79E236BF8BF47A9ULL, -10332},  // 10^-3072
    {0xA1DBD6FE468072A2ULL, 0xBDE5E7AAB8410245ULL, -10226},  // 10^-3040
    {0xC7819DA48DDE4790ULL, 0x4E6570CD8536B620ULL, -10120},  // 10^-3008
    {0xF5E91783C229830CULL, 0x7087CECF10E2B5A6ULL, -10014},  // 10^-2976
    {0x978DD69AF60DC360ULL, 0xE1E20CFD1289138DULL, -9907},  // 10^-2944
    {0xBACE07232DF1C802ULL, 0x7C4C65D15C614C56ULL, -9801},  // 10^-2912
    {0xE641334805F3E36FULL, 0xDB67CF7BBBAC365BULL, -9695},  // 10^-2880
    {0x8DE7C8D0F396CDF1ULL, 0x071D3350FF673296ULL, -9588},  // 10^-2848
    {0xAEE973911228ABCAULL, 0xE3187C34500D9AB4ULL, -9482},  // 10^-2816
    {0xD798785921820787ULL, 0xD94D2137A3A6F4F5ULL, -9376},  // 10^-2784
    {0x84DEFC62F01C45B0ULL, 0x67AC7C1D9CCD8267ULL, -9269},  // 10^-2752
    {0xA3C6B505BDA91BCCULL, 0x52D9655BDF62F25CULL, -9163},  // 10^-2720
    {0xC9DEA80D6283A34CULL, 0x474B3CB1FE1D6A80ULL, -9057},  // 10^-2688
    {0xF8D2DCAF37504B51ULL, 0x9492DB3D978AACA8ULL, -8951},  // 10^-2656
    {0x995974653B7E0231ULL, 0x212DA7006DC4E43BULL, -8844},  // 10^-2624
    {0xBD048C7DAF8ACADBULL, 0x9736B4514993E0BAULL, -8738},  // 10^-2592
    {0xE8FB7DC2DEC0A404ULL, 0x598EEC7D41754C09ULL, -8632},  // 10^-2560
    {0x8F9623B34A2198AFULL, 0x8CE3C290DF62726BULL, -8525},  // 10^-2528
    {0xB0FBE7AA6CE75997ULL, 0xF73CBDE9FEBC8FCEULL, -8419},  // 10^-2496
    {0xDA264DF693AC3E30ULL, 0x742AB8F3864562C9ULL, -8313},  // 10^-2464
    {0x8671F14568278BEAULL, 0x138204EA625927F8ULL, -8206},  // 10^-2432
    {0xA5B763B319D7F1DCULL, 0x0A0F429D93058121ULL, -8100},  // 10^-2400
    {0xCC42DD5CB5091819ULL, 0x1D8106CCF8EE85B4ULL, -7994},  // 10^-2368
    {0xFBC5778B22FFF09BULL, 0x3781BF4A97122FBDULL, -7888},  // 10^-2336
    {0x9B2A840F28A1638FULL, 0xE393A9C032FB0C34ULL, -7781},  // 10^-2304
    {0xBF41C7ED2A1D370BULL, 0x65DE36DC36A40A11ULL, -7675},  // 10^-2272
    {0xEBBE0DF0C8201AC5ULL, 0x131565BE33DDA91AULL, -7569},  // 10^-2240
    {0x914997B7B12B451CULL, 0xD902EF9EA5BAF811ULL, -7462},  // 10^-2208
    {0xB314A47728F9CD6CULL, 0x9063016130392DF8ULL, -7356},  // 10^-2176
    {0xDCBBE27475CEFF9CULL, 0xD18F7AECE789392BULL, -7250},  // 10^-2144
    {0x8809AC32A8A8A8EDULL, 0xBAE63E54A2044DDEULL, -7143},  // 10^-2112
    {0xA7ADF4A8F66FF68EULL, 0x205C4FAF4EDD7B60ULL, -7037},  // 10^-2080
    {0xCEAE534F34362DE4ULL, 0x492512D4F2EAD2CCULL, -6931},  // 10^-2048
    {0xFEC102E2857BC1F9ULL, 0x6C656C3B1F2C9D92ULL, -6825},  // 10^-2016
    {0x9D01161BED052BB7ULL, 0x699B5F371124CF50ULL, -6718},  // 10^-1984
    {0xC185CDCC064A81BAULL, 0x50E167BA79E975E1ULL, -6612},  // 10^-1952
    {0xEE88FCE8152A48DFULL, 0xBFE3C33C58668242ULL, -6506},  // 10^-1920
    {0x9302345438DC0E7AULL, 0x69852CC6A07D2F0CULL, -6399},  // 10^-1888
    {0xB533BD05F6E01FEDULL, 0x11800AF4BC788512ULL, -6293},  // 10^-1856
    {0xDF594D503ADDF379ULL, 0x007A33E8D271B7CAULL, -6187},  // 10^-1824
    {0x89A63BA4C497B50EULL, 0x6C83AD1260FF20F5ULL, -6080},  // 10^-1792
    {0xA9AA79BF6A3AAC53ULL, 0xDDCCE19614FB7834ULL, -5974},  // 10^-1760
    {0xD1211FE37AC6A148ULL, 0x0FC4EAFEDD191926ULL, -5868},  // 10^-1728
    {0x80E2CCE8D01F963AULL, 0xB5A21AF135506167ULL, -5761},  // 10^-1696
    {0x9EDD3B40CBF457E6ULL, 0x52FFA3F3ADCDF125ULL, -5655},  // 10^-1664
    {0xC3D0B2B266412778ULL, 0x322B56A3F15DC602ULL, -5549},  // 10^-1632
    {0xF15C640B2DE17B85ULL, 0x75D9B3727E6E5A48ULL, -5443},  // 10^-1600
    {0x94C0092DD4EF9511ULL, 0x43CF71D5C4FD7868ULL, -5336},  // 10^-1568
    {0xB759449F52A711B2ULL, 0x68E1EB75340122D4ULL, -5230},  // 10^-1536
    {0xE1FEA64E92B8F6F8ULL, 0x621601D613047374ULL, -5124},  // 10^-1504
    {0x8B47AE41B64BDA30ULL, 0x1754B16BEBA6AAD7ULL, -5017},  // 10^-1472
    {0xABAD0504A999D9E0ULL, 0x5770075139D01FF3ULL, -4911},  // 10^-1440
    {0xD39B595AD755EA09ULL, 0x7B5B520AA67D2087ULL, -4805},  // 10^-1408
    {0x8269ABE37634AEE0ULL, 0x0655AF3873EEE5A7ULL, -4698},  // 10^-1376
    {0xA0BF0465B455E921ULL, 0x6E1F7F1642EBAAC8ULL, -4592},  // 10^-1344
    {0xC6228B76E0EDDE17ULL, 0x14037E4FB249456CULL, -4486},  // 10^-1312
    {0xF4385D0975EDBABEULL, 0x1F4BF6653CD3B978ULL, -4380},  // 10^-1280
    {0x96832618EAE7FBEAULL, 0x2913574E1B92C75AULL, -4273},  // 10^-1248
    {0xB9854EC6332E5955ULL, 0xA7890845B98CDE16ULL, -4167},  // 10^-1216
    {0xE4AC057C4237088FULL, 0x4C7284F9EDDA793DULL, -4061},  // 10^-1184
    {0x8CEE12DBE4A0D94DULL, 0x1668CD8FAD294D81ULL, -3954},  // 10^-1152
    {0xADB5A8BDAAA53051ULL, 0x61363686961A41E5ULL, -3848},  // 10^-1120
    {0xD61D163A16A90D2FULL, 0xFF2F89082E46B1AEULL, -3742},  // 10^-1088
    {0x83F52C420A0A1BF8ULL, 0xD6E5A8DC8BD7642EULL, -3635},  // 10^-1056
    {0xA2A682A5DA57C0BDULL, 0x87A601586BD3F699ULL, -3529},  // 10^-1024
    {0xC87B6D2F3F64789EULL, 0x7855B18AC87D35CDULL, -3423},  // 10^-992
    {0xF71D01E03613F568ULL, 0x52E84DE3B97F1642ULL, -3317},  // 10^-960
    {0x984B9B19E1F045DDULL, 0x402596199721B820ULL, -3210},  // 10^-928
    {0xBBB7EF38BB827F2DULL, 0x6D4AA5B50BB5DC0DULL, -3104},  // 10^-896
    {0xE761832EFDC06462ULL, 0x07CD71A4AD11C394ULL, -2998},  // 10^-864
    {0x8E997872A9B05AC7ULL, 0xE31578D4E269D268ULL, -2891},  // 10^-832
    {0xAFC47766CB39A7B0ULL, 0xD7BE2621598B9455ULL, -2785},  // 10^-800
    {0xD8A66D4A505DE96BULL, 0x5AE1B25946117390ULL, -2679},  // 10^-768
    {0x85855C0F774FB85EULL, 0x4B48B0E153CDCE9AULL, -2572},  // 10^-736
    {0xA493C75052EB8374ULL, 0xD521D9ABBFEB2FEEULL, -2466},  // 10^-704
    {0xCADB6D313C8736FCULL, 0x2FFFF1289A804C5BULL, -2360},  // 10^-672
    {0xFA0A6CDB8871347CULL, 0xD04EE5EFC60D3E49ULL, -2254},  // 10^-640
    {0x9A197865B4730DD0ULL, 0x1C6B313713A077E8ULL, -2147},  // 10^-608
    {0xBDF139F0EE5092C6ULL, 0x8904F03C4C1D014BULL, -2041},  // 10^-576
    {0xEA1F3806467F9466ULL, 0x36C30D4BCE887FE2ULL, -1935},  // 10^-544
    {0x9049EE32DB23D21CULL, 0x7132D332E3F204D5ULL, -1828},  // 10^-512
    {0xB1D983B479007736ULL, 0x61EB52E27BA1A893ULL, -1722},  // 10^-480
    {0xDB377599B6074244ULL, 0x84C663CEE6B86E7CULL, -1616},  // 10^-448
    {0x871A49813FFC68A6ULL, 0x1A4EB006F7CE07DFULL, -1509},  // 10^-416
    {0xA686E3E8B11B0857ULL, 0x88DB9FFFD5E6810FULL, -1403},  // 10^-384
    {0xCD42A11346F34F7DULL, 0x0092757BF2623727ULL, -1297},  // 10^-352
    {0xFD00B897478238D0ULL, 0x8920B098955522B5ULL, -1191},  // 10^-320
    {0x9BECCE62836AC577ULL, 0x4EE367F9430AEC33ULL, -1084},  // 10^-288
    {0xC0314325637A1939ULL, 0xFA911155FEFB5309ULL, -978},  // 10^-256
    {0xECE53CEC4A314EBDULL, 0xA4F8BF5635246428ULL, -872},  // 10^-224
    {0x91FF83775423CC06ULL, 0x7B6306A34627DDCFULL, -765},  // 10^-192
    {0xB3F4E093DB73A093ULL, 0x59ED216765690F57ULL, -659},  // 10^-160
    {0xDDD0467C64BCE4A0ULL, 0xAC7CB3F6D05DDBDFULL, -553},  // 10^-128
    {0x88B402F7FD75539BULL, 0x11DBCB0218EBB414ULL, -446},  // 10^-96
    {0xA87FEA27A539E9A5ULL, 0x3F2398D747B36224ULL, -340},  // 10^-64
    {0xCFB11EAD453994BAULL, 0x67DE18EDA5814AF2ULL, -234},  // 10^-32
    {0x8000000000000000ULL, 0x0000000000000000ULL, -127},  // 10^0
    {0x9DC5ADA82B70B59DULL, 0xF020000000000000ULL, -21},  // 10^32
    {0xC2781F49FFCFA6D5ULL, 0x3CBF6B71C76B25FBULL, 85},  // 10^64
    {0xEFB3AB16C59B14A2ULL, 0xC5CFE94EF3EA101EULL, 191},  // 10^96
    {0x93BA47C980E98CDFULL, 0xC66F336C36B10137ULL, 298},  // 10^128
    {0xB616A12B7FE617AAULL, 0x577B986B314D6009ULL, 404},  // 10^160
    {0xE070F78D3927556AULL, 0x85BBE253F47B1417ULL, 510},  // 10^192
    {0x8A5296FFE33CC92FULL, 0x82BD6B70D99AAA70ULL, 617},  // 10^224
    {0xAA7EEBFB9DF9DE8DULL, 0xDDBB901B98FEEAB8ULL, 723},  // 10^256
    {0xD226FC195C6A2F8CULL, 0x73832EEC6FFF3112ULL, 829},  // 10^288
    {0x81842F29F2CCE375ULL, 0xE6A1158300D46640ULL, 936},  // 10^320
    {0x9FA42700DB900AD2ULL, 0x5EBF18B6D2779600ULL, 1042},  // 10^352
    {0xC4C5E310AEF8AA17ULL, 0x1027FFF56784F445ULL, 1148},  // 10^384
    {0xF28A9C07E9B09C58ULL, 0xB5E54F71127AD373ULL, 1254},  // 10^416
    {0x957A4AE1EBF7F3D3ULL, 0xA7EA9C8838CE9437ULL, 1361},  // 10^448
    {0xB83ED8DC0795A262ULL, 0x7DF40A744E446164ULL, 1467},  // 10^480
    {0xE319A0AEA60E91C6ULL, 0xCC655C54BC5058F9ULL, 1573},  // 10^512
    {0x8BF61451432D7BC2ULL, 0xC80CFF6EC76DDE09ULL, 1680},  // 10^544
    {0xAC83FB896B6795FCULL, 0xC6EBCEFF061B64C6ULL, 1786},  // 10^576
    {0xD4A44FB4B8FA79AFULL, 0x9D3C1B8618251F10ULL, 1892},  // 10^608
    {0x830CF791E54A9D1CULL, 0x96E4AC8AE2F0A61DULL, 1999},  // 10^640
    {0xA1884B69ADE24964ULL, 0x55E04DBA4B3BD4DEULL, 2105},  // 10^672
    {0xC71AA36A1F8F01CBULL, 0x9DAD43F230E1226FULL, 2211},  // 10^704
    {0xF56A298F437028F3ULL, 0x31A0A1F380BA36EEULL, 2317},  // 10^736
    {0x973F9CA8CD00A68CULL, 0x6C8D3FCA02CA6DE7ULL, 2424},  // 10^768
    {0xBA6D9B40D7CC9ECCULL, 0xDF143BBE46291877ULL, 2530},  // 10^800
    {0xE5CA5A0B8D737F0EULL, 0x23114665ACC60D3BULL, 2636},  // 10^832
    {0x8D9E89D11346BDA5ULL, 0x7E289E1EABE77167ULL, 2743},  // 10^864
    {0xAE8F2B2CE3D5DBE9ULL, 0x870A8D87239D8F35ULL, 2849},  // 10^896
    {0xD72930205A0C1B2FULL, 0xAAE8C1D6C83415A0ULL, 2955},  // 10^928
    {0x849A672A0D2ECFD1ULL, 0xC832A5685E79350DULL, 3062},  // 10^960
    {0xA3722C1341FA93DEULL, 0x13FE73C71DDF07EFULL, 3168},  // 10^992
    {0xC976758681750C17ULL, 0x650D3D28F18B50CEULL, 3274},  // 10^1024
    {0xF8526DCAA67E0B77ULL, 0x8686AD2B30C2D962ULL, 3380},  // 10^1056
    {0x990A4D36997A9834ULL, 0x1EAC5B7D1142D87CULL, 3487},  // 10^1088
    {0xBCA2FC30CC19F090ULL, 0x9EB5CB19647508C5ULL, 3593},  // 10^1120
    {0xE8833C181C3BBFE0ULL, 0xDC18D6CE622438A3ULL, 3699},  // 10^1152
    {0x8F4C0691750E8305ULL, 0x0A40DE037C9AD730ULL, 3806},  // 10^1184
    {0xB0A08D798ABCE436ULL, 0x026B8897E82CDE8DULL, 3912},  // 10^1216
    {0xD9B5B441DF1CA24AULL, 0x75BD95CF6D4E57F9ULL, 4018},  // 10^1248
    {0x862C8C0EEB856ECBULL, 0x085BCCD5C05EE9FAULL, 4125},  // 10^1280
    {0xA561DA6259253F91ULL, 0x202E275E2E6472B3ULL, 4231},  // 10^1312
    {0xCBD96ED6466CF081ULL, 0xBEB7FBDC1CBE8B37ULL, 4337},  // 10^1344
    {0xFB4383271A87A1CEULL, 0xECA608D886D5085FULL, 4443},  // 10^1376
    {0x9ADA6CD496EF0E05ULL, 0x2F1A208FDEDFF747ULL, 4550},  // 10^1408
    {0xBEDF0FBEEAA56989ULL, 0xB77CAF58B4A564E0ULL, 4656},  // 10^1440
    {0xEB445F92A877BB09ULL, 0xBC921B2C3EB25C7CULL, 4762},  // 10^1472
    {0x90FE99D23E8DF6CFULL, 0x4EC0AAEB679E4D7AULL, 4869},  // 10^1504
    {0xB2B8353B3993A7E4ULL, 0x4257AC3B4C1D7794ULL, 4975},  // 10^1536
    {0xDC49F3445824E360ULL, 0xFB0B98F6BBC4F0CCULL, 5081},  // 10^1568
    {0x87C37487CCF4B0BFULL, 0x532430E7002ACA8EULL, 5188},  // 10^1600
    {0xA75767F07481436FULL, 0xE75DD664B8F76AA1ULL, 5294},  // 10^1632
    {0xCE43A50AE4F7FB8EULL, 0x7877892520EE1715ULL, 5400},  // 10^1664
    {0xFE3D8461CB764145ULL, 0xD440A4FF74D6AF6AULL, 5506},  // 10^1696
    {0x9CB00BFD6F025339ULL, 0x2E61AA868501E740ULL, 5613},  // 10^1728
    {0xC121EA3B1AA714B6ULL, 0xF84DF185FC7D1BFDULL, 5719},  // 10^1760
    {0xEE0DDD84924AB88CULL, 0x2D4070F33B21AB7CULL, 5825},  // 10^1792
    {0x92B6530184ED7FB3ULL, 0x555C13432402E523ULL, 5932},  // 10^1824
    {0xB4D63576CAA95365ULL, 0xF33CE3D6F17B62D2ULL, 6038},  // 10^1856
    {0xDEE60499182F84B2ULL, 0xF9D2E9FD2F16711FULL, 6144},  // 10^1888
    {0x895F2F074B86004CULL, 0xBC3BC2377649DEF0ULL, 6251},  // 10^1920
    {0xA952E68C74F91E40ULL, 0x83F904625BF851B2ULL, 6357},  // 10^1952
    {0xD0B52E179D84F732ULL, 0xFC8EA8820C829FE6ULL, 6463},  // 10^1984
    {0x80A046447E3D49F1ULL, 0xB7B1ADA9CDEBA84EULL, 6570},  // 10^2016
    {0x9E8B3B5DC53D5DE4ULL, 0xA74D28CE329ACE52ULL, 6676},  // 10^2048
    {0xC36BA032DD07DDFEULL, 0xBD05B64FEB6D3000ULL, 6782},  // 10^2080
    {0xF0DFCF43277D1129ULL, 0x6E2CB3E7E6C76434ULL, 6888},  // 10^2112
    {0x947341BC28B52123ULL, 0xD9DF435D26C85DD6ULL, 6995},  // 10^2144
    {0xB6FAA16AC604D6F6ULL, 0x180F7FCDF9F88B9DULL, 7101},  // 10^2176
    {0xE189FFF88A6E300AULL, 0x6C0854DEE9FE3499ULL, 7207},  // 10^2208
    {0x8AFFCA2BD1F88549ULL, 0x1E34291B1EF566C7ULL, 7314},  // 10^2240
    {0xAB54683B3D20E23BULL, 0x212BBB6587CE8D13ULL, 7420},  // 10^2272
    {0xD32E203241F4806FULL, 0x3F50C802040F4CCCULL, 7526},  // 10^2304
    {0x82265B7E7EFC84E0ULL, 0xFFE39290A06447D6ULL, 7633},  // 10^2336
    {0xA06C0BD4CE9DB63FULL, 0xD51AF6A3244A6983ULL, 7739},  // 10^2368
    {0xC5BC4672073224F7ULL, 0xB2C46D6D298A0659ULL, 7845},  // 10^2400
    {0xF3BA4E7089C084E0ULL, 0x17F49ABD213C38B9ULL, 7951},  // 10^2432
    {0x963575CE63B6332DULL, 0x7EFA7D29C44E11B7ULL, 8058},  // 10^2464
    {0xB9258C901050BC53ULL, 0x0C1BEB6383DD861DULL, 8164},  // 10^2496
    {0xE435FD6309D4FB29ULL, 0x2CDA83AE165BF80FULL, 8270},  // 10^2528
    {0x8CA554C020A1F0A6ULL, 0x5DFED09922680A07ULL, 8377},  // 10^2560
    {0xAD5BFF3854FF2560ULL, 0x2AB1AA038B8D63A1ULL, 8483},  // 10^2592
    {0xD5AE91D3FF7A6F8EULL, 0x1E914685A756A7D6ULL, 8589},  // 10^2624
    {0x83B10FB893300CDEULL, 0x111AE5735EC0E879ULL, 8696},  // 10^2656
    {0xA2528E74EAF101FCULL, 0xF09E780BCC8238D9ULL, 8802},  // 10^2688
    {0xC813F2038018DCC4ULL, 0x5BE12541BD907F82ULL, 8908},  // 10^2720
    {0xF69D74FC97AEE56AULL, 0x5E0A5C3957F5DBB8ULL, 9014},  // 10^2752
    {0x97FCFF3458A37B0CULL, 0x97ECAC7332C473B4ULL, 9121},  // 10^2784
    {0xBB570A9A9BD977CCULL, 0x4C808753BB22FEF8ULL, 9227},  // 10^2816
    {0xE6EA1521BB43AEBCULL, 0xE471D787C5786319ULL, 9333},  // 10^2848
    {0x8E4FDDBBD3E242B6ULL, 0xD1445B3F1CC9A09CULL, 9440},  // 10^2880
    {0xAF69BDF68FC6A740ULL, 0x7730E00421DA4D55ULL, 9546},  // 10^2912
    {0xD83699BA2AE37E0CULL, 0xB1A05A0D64A2E6E8ULL, 9652},  // 10^2944
    {0x854070F666F8939FULL, 0x2FCF6C219D9E0E07ULL, 9759},  // 10^2976
    {0xA43ED4844001A59EULL, 0xBA5DA243711D4F3AULL, 9865},  // 10^3008
    {0xCA72B831FF7BEF2DULL, 0xB5CEAF53C9875F4BULL, 9971},  // 10^3040
    {0xF9895D25D88B5A8AULL, 0xFDD08C4DA13655EDULL, 10077},  // 10^3072
    {0x99C9EE1AA45CBDB6ULL, 0x605990407CF18034ULL, 10184},  // 10^3104
    {0xBD8F2F7A1BA47D6DULL, 0x566765461BD2F61CULL, 10290},  // 10^3136
    {0xE9A65FC76A44AAD4ULL, 0xAE2C6960D0C96141ULL, 10396},  // 10^3168
    {0x8FFF7443EC2F51EDULL, 0x36FF0AD5E3A835B0ULL, 10503},  // 10^3200
    {0xB17DB720B3868E94ULL, 0x7407CB9251918022ULL, 10609},  // 10^3232
    {0xDAC64EE70F466AE5ULL, 0x032727C1CCEF13BBULL, 10715},  // 10^3264
    {0x86D48D6626C27EEBULL, 0xD4E1E0F5D911BD40ULL, 10822},  // 10^3296
    {0xA630EF7D5699FE45ULL, 0x50E3660235410F99ULL, 10928},  // 10^3328
    {0xCCD8AE88CF70AD84ULL, 0x12E29F09D906160AULL, 11034},  // 10^3360
    {0xFC7E217A6ACE9F0FULL, 0x7119AA2C0C5EE694ULL, 11140},  // 10^3392
    {0x9B9C52DEF0F2F4FFULL, 0xC1AFEB8941B07AE6ULL, 11247},  // 10^3424
    {0xBFCE0F5AB8A6761DULL, 0xDA1276A2F5DEBC0CULL, 11353},  // 10^3456
    {0xEC6AF63168693F51ULL, 0xB33C91DED66FF3B9ULL, 11459},  // 10^3488
    {0x91B427AB57BCE6ADULL, 0xF739F1CA6F8AE61FULL, 11566},  // 10^3520
    {0xB397FD9A22D732D7ULL, 0xAE7EDAA76FBBD923ULL, 11672},  // 10^3552
    {0xDD5DC8A2BF27F3F7ULL, 0x95AA118EC1D08318ULL, 11778},  // 10^3584
    {0x886D7361002A7720ULL, 0x04B7EF7FAA32153DULL, 11885},  // 10^3616
    {0xA828F10FB963C71CULL, 0xE012EB55F30D3C0AULL, 11991},  // 10^3648
    {0xCF45EAD490352E65ULL, 0xA3F2E2617152417CULL, 12097},  // 10^3680
    {0xFF7BDCD8F586AED0ULL, 0xBB2215057A199357ULL, 12203},  // 10^3712
    {0x9D743E108A6A5FB0ULL, 0xEFD29F06B8EB7BA2ULL, 12310},  // 10^3744
    {0xC213BEA5C91F03D8ULL, 0x421DDC40535F78B4ULL, 12416},  // 10^3776
    {0xEF37F1886F4B6690ULL, 0xF659EDE2159A45EDULL, 12522},  // 10^3808
    {0x936E07737DC64F6DULL, 0x8C474BB609F40288ULL, 12629},  // 10^3840
    {0xB5B8A47F8889782CULL, 0x89ABF129AF845215ULL, 12735},  // 10^3872
    {0xDFFD1E7BE8191190ULL, 0xAFB619B59AB7CABAULL, 12841},  // 10^3904
    {0x8A0B316BA468D9FDULL, 0xCE808CD18E336B0DULL, 12948},  // 10^3936
    {0xAA26EB2095A94E81ULL, 0xE0280DBEA779D3BAULL, 13054},  // 10^3968
    {0xD1BA8323FE558C61ULL, 0x0D5C82A286614F3FULL, 13160},  // 10^4000
    {0x81415538CE493BD5ULL, 0xF22E502FCDD4BCA2ULL, 13267},  // 10^4032
    {0x9F51C070F53FB4A9ULL, 0xC3720171212FDA90ULL, 13373},  // 10^4064
    {0xC46052028A20979AULL, 0xC94C153F804A4A92ULL, 13479},  // 10^4096
    {0xF20D6B41853CE899ULL, 0xA5F1001D0CB4732AULL, 13585},  // 10^4128
    {0x952D234CCB7E5F2AULL, 0x92506FD4D86244D4ULL, 13692},  // 10^4160
    {0xB7DFBF27855ED611ULL, 0x26289E8E9E6FCE93ULL, 13798},  // 10^4192
    {0xE2A46848A8D6F78BULL, 0x88111764983EDBA9ULL, 13904},  // 10^4224
    {0x8BADD636CC48B341ULL, 0x0879B2E5F6EE8B1DULL, 14011},  // 10^4256
    {0xAC2AEFCB5DFE300AULL, 0x0AEBC0915F75C1F3ULL, 14117},  // 10^4288
    {0xD4368DC8BB2A0E80ULL, 0x75A77A3B0BC28F4EULL, 14223},  // 10^4320
    {0x82C952E37BE11CB4ULL, 0x6E6C12AA02B9A1ECULL, 14330},  // 10^4352
    {0xA134EAF486B5D13FULL, 0x578D95D780E47D85ULL, 14436},  // 10^4384
    {0xC6B3DE56DB4AEF75ULL, 0xC11B18BD25918C30ULL, 14542},  // 10^4416
    {0xF4EB7D1EE4AC0571ULL, 0x538966169D82143AULL, 14648},  // 10^4448
    {0x96F18B1742AAD751ULL, 0x888C9AB2FC5B3437ULL, 14755},  // 10^4480
    {0xBA0D61235FD033EBULL, 0x1F1545846AAE50EFULL, 14861},  // 10^4512
    {0xE553BE2769F4765EULL, 0xD15E6695E9FB0B3FULL, 14967},  // 10^4544
    {0x8D55709FBDAEEA74ULL, 0x7ABCD7ED54A929D3ULL, 15074},  // 10^4576
    {0xAE3511626ED559F0ULL, 0x7EF5F8C1B3A0771CULL, 15180},  // 10^4608
    {0xD6BA215817B5591FULL, 0x814A69258DDD6D5AULL, 15286},  // 10^4640
    {0x8455F5578672AD69ULL, 0x796ECF6ADFC25225ULL, 15393},  // 10^4672
    {0xA31DCEC2FEF14B30ULL, 0xA28A151725A55E11ULL, 15499},  // 10^4704
    {0xC90E78C7FCBEE713ULL, 0xF3BE171A27BF81DBULL, 15605},  // 10^4736
    {0xF7D24130E645DDD7ULL, 0x462A2BF67DDFA64BULL, 15711},  // 10^4768
    {0x98BB4EE309F04D45ULL, 0x5A050B215EEBC517ULL, 15818},  // 10^4800
    {0xBC419E3FB5E9D924ULL, 0x6ECC7F9959C7582AULL, 15924},  // 10^4832
    {0xE80B387FB9146D6CULL, 0xA6A99EE15AFEDE54ULL, 16030},  // 10^4864
    {0x8F020FB0D2B663BDULL, 0x5D9F64C557CE815EULL, 16137},  // 10^4896
    {0xB045626FB50A35E7ULL, 0x58F8FDE02C03A6C7ULL, 16243},  // 10^4928
    {0xD94554ABE1E9DB05ULL, 0x68FC787A6F5F923FULL, 16349},  // 10^4960
};

// 10^s for -4928 <= s <= 4991 to a relative error below 2^-126: an exact small power times a
// rounded large one, the product truncated to 128 bits.
TWidePower WidePowerOfTen(int s)
{
    const TWidePower& large = kLargeWidePowers[(s >> 5) - kLargeWidePowerFirst];
    const int a = s & 31;
    if (a == 0)
        return large;
    const TWidePower& small = kSmallWidePowers[a];
    const UInt128 ll = static_cast<UInt128>(small.Low) * large.Low;
    const UInt128 lh = static_cast<UInt128>(small.Low) * large.High;
    const UInt128 hl = static_cast<UInt128>(small.High) * large.Low;
    const UInt128 hh = static_cast<UInt128>(small.High) * large.High;
    const UInt128 middle = (ll >> 64) + static_cast<uint64_t>(lh) + static_cast<uint64_t>(hl);
    UInt128 top = hh + (lh >> 64) + (hl >> 64) + (middle >> 64);
    int exponent = small.Exponent + large.Exponent + 128;
    if (!(top >> 127)) {
        top = (top << 1) | (static_cast<uint64_t>(middle) >> 63);
        --exponent;
    }
    return {static_cast<uint64_t>(top >> 64), static_cast<uint64_t>(top), exponent};
}

constexpr uint64_t kTenToTheFourteen = 100000000000000ULL;
constexpr uint64_t kTenToTheFifteen = 1000000000000000ULL;

// The 15 significant digits of a positive finite x rounded to nearest, as an integer in
// [10^14, 10^15), and the decimal exponent of the first. y = x * 10^(14 - exponent) is formed
// from a 128-bit power of ten, so its error stays below 2^-71 in units of the last digit; the
// top 64 bits of its fraction then decide the rounding unless they lie within 2^-56 of one half
// (exact ties among them), which leaves the value to printf. False also for the unnormal and
// pseudo-denormal encodings.
bool FastGeneralDigits(Extended x, uint64_t& digits, int& exponent)
{
    uint64_t m;
    uint16_t signExponent;
    std::memcpy(&m, &x, 8);
    std::memcpy(&signExponent, reinterpret_cast<const char*>(&x) + 8, 2);
    const int biased = signExponent & 0x7FFF;
    int e;  // x = m * 2^e, m normalised
    if (biased == 0) {
        if (m >> 63)
            return false;
        const int z = __builtin_clzll(m);
        m <<= z;
        e = -16445 - z;
    } else {
        if (!(m >> 63))
            return false;
        e = biased - 16383 - 63;
    }
    // floor(log10(2^(e + 63))): exact over the whole range; may be one below x's exponent.
    int k = static_cast<int>((static_cast<int64_t>(e + 63) * 1292913986LL) >> 32);
    for (int attempt = 0; attempt < 2; ++attempt, ++k) {
        const TWidePower p = WidePowerOfTen(kGeneralDigits - 1 - k);
        const UInt128 low = static_cast<UInt128>(m) * p.Low;
        const UInt128 upper = static_cast<UInt128>(m) * p.High + (low >> 64);
        const uint64_t q2 = static_cast<uint64_t>(upper >> 64);
        const uint64_t q1 = static_cast<uint64_t>(upper);
        // y = (q2:q1:q0) * 2^-t with y below 2^54 and the product at least 2^190: 9 <= r <= 17.
        const int r = -(e + p.Exponent) - 128;
        if (r < 1 || r > 63)
            return false;
        const uint64_t whole = q2 >> r;
        if (whole >= kTenToTheFifteen)
            continue;
        const uint64_t fraction = (q2 << (64 - r)) | (q1 >> r);
        constexpr uint64_t kHalf = 1ULL << 63;
        constexpr uint64_t kMargin = 1ULL << 8;
        if (fraction >= kHalf - kMargin && fraction <= kHalf + kMargin)
            return false;
        digits = whole + (fraction > kHalf);
        if (digits < kTenToTheFourteen)
            return false;
        if (digits == kTenToTheFifteen) {
            digits = kTenToTheFourteen;
            ++k;
        }
        exponent = k;
        return true;
    }
    return false;
}

constexpr std::array<char, 200> MakeDigitPairs()
{
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs[2 * i] = static_cast<char>('0' + i / 10);
        pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}

constexpr std::array<char, 200> kDigitPairs = MakeDigitPairs();

// v below 10^8 as exactly eight digits.
void WriteEightDigits(char* out, uint32_t v)
{
    const uint32_t high = v / 10000;
    const uint32_t low = v % 10000;
    std::memcpy(out, &kDigitPairs[2 * (high / 100)], 2);
    std::memcpy(out + 2, &kDigitPairs[2 * (high % 100)], 2);
    std::memcpy(out + 4, &kDigitPairs[2 * (low / 100)], 2);
    std::memcpy(out + 6, &kDigitPairs[2 * (low % 100)], 2);
}

}  // namespace

std::string FormatGeneral(Extended x)
{
    if (std::isnan(x))
        return "NAN";
    if (std::isinf(x))
        return x < 0 ? "-INF" : "INF";
    if (x == 0)
        return std::signbit(x) ? "-0" : "0";

    const bool negative = std::signbit(x);
    uint64_t value;
    int exponent;
    if (!FastGeneralDigits(negative ? -x : x, value, exponent))
        return FormatGeneralByPrintf(x);
    // 16 digit places, the first a zero, filled two at a time in independent halves.
    char places[16];
    WriteEightDigits(places, static_cast<uint32_t>(value / 100000000));
    WriteEightDigits(places + 8, static_cast<uint32_t>(value % 100000000));
    const char* digits = places + 1;
    int count = kGeneralDigits;
    while (digits[count - 1] == '0')
        --count;
    return LayOutGeneral(negative, digits, count, exponent);
}

namespace {

// Exception masks (bits 0-5), precision control 64-bit (bits 8-9 = 11), rounding to nearest
// (bits 10-11 = 00).
constexpr uint16_t kControlWordMask = 0x0F3F;
constexpr uint16_t kControlWord = 0x033F;

uint16_t ReadControlWord()
{
    uint16_t cw;
    __asm__ volatile("fnstcw %0" : "=m"(cw));
    return cw;
}

}  // namespace

void SetExtendedEnvironment()
{
    uint16_t cw = static_cast<uint16_t>((ReadControlWord() & ~kControlWordMask) | kControlWord);
    __asm__ volatile("fldcw %0" : : "m"(cw));
}

bool CheckExtendedEnvironment()
{
    return (ReadControlWord() & kControlWordMask) == kControlWord;
}

namespace {

// Bits 0-5 of MXCSR are the sticky exception flags.
constexpr uint32_t kMXCSRFlags = 0x3F;

std::string Hex4(uint32_t value)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%04X", value);
    return buffer;
}

}  // namespace

TFloatEnvironment ReadFloatEnvironment()
{
    TFloatEnvironment environment;
    environment.ControlWord = ReadControlWord();
    uint32_t mxcsr;
    __asm__ volatile("stmxcsr %0" : "=m"(mxcsr));
    environment.MXCSR = mxcsr & ~kMXCSRFlags;
    return environment;
}

void RestoreFloatEnvironment(const TFloatEnvironment& environment)
{
    uint16_t cw = environment.ControlWord;
    uint32_t mxcsr = environment.MXCSR & ~kMXCSRFlags;
    __asm__ volatile("fnclex\n\tfldcw %0" : : "m"(cw));
    __asm__ volatile("ldmxcsr %0" : : "m"(mxcsr));
}

std::vector<std::string> DescribeFloatEnvironmentChange(const TFloatEnvironment& before,
                                                        const TFloatEnvironment& after)
{
    std::vector<std::string> changes;
    if (before.ControlWord != after.ControlWord)
        changes.push_back("x87 control word left changed: " + Hex4(before.ControlWord) + " became " +
                          Hex4(after.ControlWord));
    if (before.MXCSR != after.MXCSR)
        changes.push_back("MXCSR left changed: " + Hex4(before.MXCSR) + " became " + Hex4(after.MXCSR));
    return changes;
}
