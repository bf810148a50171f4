/*
 * Weighs how far each benchmark run was disturbed and words a warning about the worst one. Every
 * figure is divided by its threshold, which makes busy processors and stolen time comparable.
 */
#include "reports/NoiseWarning.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

std::string Fixed(double x)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", x);
    return text;
}

}  // namespace

TNoiseFinding WorstNoise(const TResultsRunNoise& Noise)
{
    TNoiseFinding worst;
    auto consider = [&](double weight, const std::string& text) {
        // A figure exactly at its threshold counts; on equal weights the one considered first
        // stays.
        if (weight >= 1.0 && weight > worst.Weight)
            worst = {weight, text};
    };
    if (std::isfinite(Noise.BusyProcessors) && Noise.Processors > 0) {
        // With 15 processors the threshold is 3.75, so 13.1 busy weigh about 3.5; with 4 the share
        // would be 1.0, and the floor of 1.5 applies.
        const double threshold =
            std::max(kBusyProcessorsWarning, kBusyShareWarning * static_cast<double>(Noise.Processors));
        consider(Noise.BusyProcessors / threshold,
                 "other programs kept " + Fixed(Noise.BusyProcessors) + " of " + std::to_string(Noise.Processors) +
                     " processors busy");
    }
    if (std::isfinite(Noise.StealPercent))
        consider(Noise.StealPercent / kStealPercentWarning,
                 "the hypervisor took " + Fixed(Noise.StealPercent) + " % of the processors' time");
    return worst;
}

std::string NoiseWarning(const TResultsReport& Model, uint32_t FirstOrder)
{
    TNoiseFinding worst;
    for (const TResultsChallenge& challenge : Model.Challenges)
        for (const TResultsFunction& function : challenge.Functions)
            for (const TResultsRun& run : function.Runs) {
                // Runs before FirstOrder or without noise figures are passed over.
                if (run.Order < FirstOrder || !run.Noise)
                    continue;
                TNoiseFinding finding = WorstNoise(*run.Noise);
                // Strictly greater, so the first of equally disturbed runs is named.
                if (finding.Weight > worst.Weight)
                    worst = std::move(finding);
            }
    if (worst.Text.empty())
        return std::string();
    return "Warning: " + worst.Text + " during the benchmarks; times may be slow and uneven.";
}
