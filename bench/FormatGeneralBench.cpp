// Time FormatGeneral on the texts of the third ValExt benchmark: 1.0005^(i+2) for a million i,
// built by repeated extended products, so the values climb to about 1E217.
//
//   FormatGeneralBench [rounds]
//
// The values are built once; each round formats all of them and the fastest round is reported
// in nanoseconds per value (default 5 rounds). The summed text lengths keep the work alive.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/ExtendedUnit.h"
#include "platform/FormatGeneral.h"

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    SetExtendedEnvironment();

    constexpr int kCount = 1000000;
    std::vector<Extended> values(kCount);
    const Extended factor = 1.0005L;
    Extended x = factor;
    for (auto& v : values) {
        x = ExtMul(x, factor);
        v = x;
    }

    double best = 1e300;
    uint64_t checksum = 0;
    for (int r = 0; r < rounds; ++r) {
        const auto start = std::chrono::steady_clock::now();
        uint64_t sum = 0;
        for (Extended v : values) {
            const std::string text = FormatGeneral(v);
            sum += text.size() + static_cast<unsigned char>(text.back());
        }
        const auto stop = std::chrono::steady_clock::now();
        const double ns = std::chrono::duration<double, std::nano>(stop - start).count() / kCount;
        best = std::min(best, ns);
        checksum = sum;
        std::printf("round %d: %.1f ns per value\n", r + 1, ns);
    }
    std::printf("FormatGeneral, %d values of 1.0005^k: best %.1f ns per value (checksum %llu)\n", kCount, best,
                static_cast<unsigned long long>(checksum));
    return 0;
}
