// The extended validation of one routine in workers, as a plan of ranges of texts and what
// each range's end means. The texts are cut into ranges by the count alone (where a range
// begins decides which failing texts get shrunk, so the findings never change with -j), the
// texts outside the sequence (the null and the empty text) first. A range whose worker ended,
// or ran out of its time, runs again with every text announced; the last text announced is
// then tried alone, and if it ends a fresh worker too it is a fault finding, and the rest of
// the range goes on. After TRunSource::kMaxFaultTexts such texts the ranges that still end
// their workers are left unjudged.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "framework/RunSource.h"

struct TExtendedRange {
    uint64_t First = 0;
    uint64_t Count = 0;
    // Every text announced before the routine sees it: if the routine ends the worker, the last
    // announcement names the text.
    bool Announce = false;
    // Numbers of the texts outside the sequence, not of the sequence's.
    bool Outside = false;

    bool operator==(const TExtendedRange&) const = default;
};

class TExtendedValidationPlan {
public:
    // An extended validation of count generated texts cut into about this many ranges.
    static constexpr uint64_t kRanges = 128;

    explicit TExtendedValidationPlan(uint64_t count);

    // Ranges are left to hand out.
    bool HasRanges() const { return !FRanges.empty(); }
    // Ranges planned now, retries included.
    size_t PlannedRanges() const { return FRanges.size(); }
    // The next range to run; its result comes back through RangeDone or RangeFailed.
    TExtendedRange Next();
    // The range ran to its end: every finding sent is kept (announcements dropped); modelled is
    // the unit's verdict (false when the routine's challenge has no exact model).
    void RangeDone(const TExtendedRange& range, std::vector<TNumberedFinding>&& sent, bool modelled);
    // The range's worker ended (or ran out of time) with the failure's words; sent is what it
    // sent before.
    void RangeFailed(const TExtendedRange& range, std::vector<TNumberedFinding>&& sent, const std::string& failure);

    // Texts of the sequence settled so far (judged, faulted or left unjudged), of Count().
    uint64_t Settled() const { return FSettled; }
    uint64_t Count() const { return FCount; }
    uint64_t Unjudged() const { return FUnjudged; }
    bool Modelled() const { return FModelled; }
    // Every finding kept, the texts outside the sequence first (numbered 0), then in text order.
    std::vector<TNumberedFinding> TakeFindings();

private:
    void Keep(TNumberedFinding&& finding, const TExtendedRange& range);
    void Settle(const TExtendedRange& range, uint64_t texts);

    uint64_t FCount;
    std::deque<TExtendedRange> FRanges;
    std::vector<TNumberedFinding> FFindings;
    std::vector<TNumberedFinding> FOutside;
    uint64_t FSettled = 0;
    uint64_t FUnjudged = 0;
    int32_t FFaults = 0;
    bool FModelled = true;
};
