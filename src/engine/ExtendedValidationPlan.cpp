#include "engine/ExtendedValidationPlan.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "framework/ZentakChallengeUnit.h"

TExtendedValidationPlan::TExtendedValidationPlan(uint64_t count) : FCount(count)
{
    // Ranges of a fraction of a second, enough of them for the tail to be short, each a whole
    // number of shrink blocks.
    constexpr uint64_t kBlock = TZentakChallenge::kShrinkBlockTexts;
    const uint64_t step = std::max<uint64_t>(1, ((count + kRanges - 1) / kRanges + kBlock - 1) / kBlock) * kBlock;
    FRanges.push_back({0, TZentakChallenge::kOutsideTexts, false, true});
    for (uint64_t first = 0; first < count; first += step)
        FRanges.push_back({first, std::min(step, count - first), false, false});
}

TExtendedRange TExtendedValidationPlan::Next()
{
    const TExtendedRange range = FRanges.front();
    FRanges.pop_front();
    return range;
}

void TExtendedValidationPlan::Keep(TNumberedFinding&& finding, const TExtendedRange& range)
{
    if (!range.Outside) {
        FFindings.push_back(std::move(finding));
        return;
    }
    finding.Finding.NullText = finding.Index == TZentakChallenge::kNullText;
    finding.Index = 0;
    FOutside.push_back(std::move(finding));
}

void TExtendedValidationPlan::Settle(const TExtendedRange& range, uint64_t texts)
{
    // Progress counts the texts of the sequence.
    if (!range.Outside)
        FSettled += texts;
}

void TExtendedValidationPlan::RangeDone(const TExtendedRange& range, std::vector<TNumberedFinding>&& sent,
                                        bool modelled)
{
    FModelled = FModelled && modelled;
    for (TNumberedFinding& finding : sent)
        if (!finding.Finding.Kind.empty())
            Keep(std::move(finding), range);
    Settle(range, range.Count);
}

void TExtendedValidationPlan::RangeFailed(const TExtendedRange& range, std::vector<TNumberedFinding>&& sent,
                                          const std::string& failure)
{
    if (FFaults >= TRunSource::kMaxFaultTexts) {
        if (!range.Outside)
            FUnjudged += range.Count;
        Settle(range, range.Count);
        return;
    }
    if (!range.Announce) {
        // Again with every text announced: one more run finds the text, where halving would cost
        // a run (and for a routine that hangs, a time limit) per halving.
        FRanges.push_front({range.First, range.Count, true, range.Outside});
        return;
    }
    if (range.Count == 1) {
        // The announcement of the one text is what the routine was given.
        TNumberedFinding fault = sent.empty() ? TNumberedFinding{range.First, {}} : std::move(sent.back());
        fault.Index = range.First;
        fault.Finding.Kind = "fault";
        fault.Finding.Value = "ended its worker: " + failure;
        fault.Finding.Code = 0;
        Keep(std::move(fault), range);
        ++FFaults;
        Settle(range, 1);
        return;
    }
    // The texts before the last announced one were judged. That one is tried again alone, so
    // that only a text that ends a fresh worker by itself is a fault (not one that ran out a
    // range's time, or met what earlier texts left behind).
    uint64_t last = range.First;
    for (const TNumberedFinding& finding : sent)
        if (finding.Finding.Kind.empty())
            last = finding.Index;
    for (TNumberedFinding& finding : sent)
        if (!finding.Finding.Kind.empty() && finding.Index < last)
            Keep(std::move(finding), range);
    Settle(range, last - range.First);
    const uint64_t end = range.First + range.Count;
    if (last + 1 < end)
        FRanges.push_front({last + 1, end - last - 1, false, range.Outside});
    FRanges.push_front({last, 1, true, range.Outside});
}

std::vector<TNumberedFinding> TExtendedValidationPlan::TakeFindings()
{
    std::vector<TNumberedFinding> findings = std::move(FFindings);
    std::stable_sort(findings.begin(), findings.end(),
                     [](const TNumberedFinding& a, const TNumberedFinding& b) { return a.Index < b.Index; });
    // The null text's before the empty one's, whichever range ended first.
    std::stable_sort(FOutside.begin(), FOutside.end(), [](const TNumberedFinding& a, const TNumberedFinding& b) {
        return a.Finding.NullText && !b.Finding.NullText;
    });
    findings.insert(findings.begin(), std::make_move_iterator(FOutside.begin()),
                    std::make_move_iterator(FOutside.end()));
    FOutside.clear();
    return findings;
}
