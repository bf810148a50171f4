#include "engine/ExtendedValidationPlan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/ZentakChallengeUnit.h"

namespace {

using R = TExtendedRange;
constexpr uint64_t kBlock = TZentakChallenge::kShrinkBlockTexts;

TNumberedFinding Announced(uint64_t index)
{
    return {index, {}};
}

TNumberedFinding Found(uint64_t index, const std::string& text)
{
    TNumberedFinding finding{index, {}};
    finding.Finding.Kind = "wrong error position";
    finding.Finding.Text = text;
    return finding;
}

std::vector<R> Drain(TExtendedValidationPlan& plan)
{
    std::vector<R> ranges;
    while (plan.HasRanges())
        ranges.push_back(plan.Next());
    return ranges;
}

TEST(ExtendedValidationPlanTest, RangesDependOnTheCountAloneAndAreWholeShrinkBlocks)
{
    struct TCase {
        uint64_t Count;
        std::vector<R> Ranges;
    };
    const TCase cases[] = {
        {0, {R{0, 2, false, true}}},
        {10, {R{0, 2, false, true}, R{0, 10, false, false}}},
        {3 * kBlock + 5,
         {R{0, 2, false, true}, R{0, kBlock, false, false}, R{kBlock, kBlock, false, false},
          R{2 * kBlock, kBlock, false, false}, R{3 * kBlock, 5, false, false}}},
    };
    for (const TCase& c : cases) {
        TExtendedValidationPlan plan(c.Count);
        EXPECT_EQ(Drain(plan), c.Ranges) << c.Count;
    }
    // Two million texts: 123 ranges of four blocks (the last one shorter) after the outside texts.
    TExtendedValidationPlan large(2000000);
    const std::vector<R> ranges = Drain(large);
    ASSERT_EQ(ranges.size(), 1u + 123u);
    EXPECT_EQ(ranges[1], (R{0, 4 * kBlock, false, false}));
    EXPECT_EQ(ranges.back(), (R{122 * 4 * kBlock, 2000000 - 122 * 4 * kBlock, false, false}));
}

TEST(ExtendedValidationPlanTest, AnEndedWorkerIsRetriedAnnouncedThenItsLastTextAloneBecomesAFault)
{
    TExtendedValidationPlan plan(100);
    EXPECT_EQ(plan.Next(), (R{0, 2, false, true}));
    const R range = plan.Next();
    ASSERT_EQ(range, (R{0, 100, false, false}));
    // Unannounced, what the worker sent is lost with it: the range runs again announced.
    plan.RangeFailed(range, {Found(3, "x")}, "signal 11");
    const R announced = plan.Next();
    EXPECT_EQ(announced, (R{0, 100, true, false}));
    // Announced: the findings before the last announced text stand, that text runs alone, and
    // the rest of the range after it.
    plan.RangeFailed(announced, {Announced(0), Announced(3), Found(3, "x"), Announced(41)}, "signal 11");
    EXPECT_EQ(plan.Settled(), 41u);
    const R alone = plan.Next();
    EXPECT_EQ(alone, (R{41, 1, true, false}));
    EXPECT_EQ(plan.Next(), (R{42, 58, false, false}));
    // Alone it ends a fresh worker too: a fault, with the announced text.
    TNumberedFinding announcement = Announced(41);
    announcement.Finding.Text = "1e99999";
    plan.RangeFailed(alone, {announcement}, "signal 11, Segmentation fault");
    plan.RangeDone(R{42, 58, false, false}, {Announced(50), Found(60, "y")}, true);
    plan.RangeDone(R{0, 2, false, true}, {Found(0, "")}, true);
    EXPECT_FALSE(plan.HasRanges());
    EXPECT_EQ(plan.Settled(), 100u);
    EXPECT_EQ(plan.Unjudged(), 0u);
    const std::vector<TNumberedFinding> findings = plan.TakeFindings();
    ASSERT_EQ(findings.size(), 4u);
    // The null text's finding first, numbered 0; then text order.
    EXPECT_TRUE(findings[0].Finding.NullText);
    EXPECT_EQ(findings[1].Index, 3u);
    EXPECT_EQ(findings[2].Index, 41u);
    EXPECT_EQ(findings[2].Finding.Kind, "fault");
    EXPECT_EQ(findings[2].Finding.Text, "1e99999");
    EXPECT_EQ(findings[2].Finding.Value, "ended its worker: signal 11, Segmentation fault");
    EXPECT_EQ(findings[3].Index, 60u);
}

TEST(ExtendedValidationPlanTest, AfterTheLastFaultTextRangesThatEndWorkersAreLeftUnjudged)
{
    TExtendedValidationPlan plan(kBlock * 40);
    plan.Next();
    for (int32_t fault = 0; fault < TRunSource::kMaxFaultTexts; ++fault) {
        const R range = plan.Next();
        plan.RangeFailed(range, {}, "hang");
        const R announced = plan.Next();
        ASSERT_TRUE(announced.Announce);
        plan.RangeFailed(announced, {Announced(announced.First)}, "hang");
        const R alone = plan.Next();
        ASSERT_EQ(alone.Count, 1u);
        plan.RangeFailed(alone, {Announced(alone.First)}, "hang");
        // The rest of that range is done.
        const R rest = plan.Next();
        plan.RangeDone(rest, {}, true);
    }
    const R next = plan.Next();
    plan.RangeFailed(next, {}, "hang");
    EXPECT_EQ(plan.Unjudged(), next.Count);
    EXPECT_EQ(plan.TakeFindings().size(), static_cast<size_t>(TRunSource::kMaxFaultTexts));
}

// The null text ends its worker: it is tried alone and the empty text after it in a range of its
// own; whichever ends first, the null text's finding comes first.
TEST(ExtendedValidationPlanTest, TheNullTextsFindingComesFirstWhicheverRangeEndsFirst)
{
    TExtendedValidationPlan plan(10);
    const R outside = plan.Next();
    plan.RangeFailed(outside, {}, "abort");
    const R announced = plan.Next();
    plan.RangeFailed(announced, {Announced(0)}, "abort");
    const R alone = plan.Next();
    const R empty = plan.Next();
    ASSERT_EQ(alone, (R{0, 1, true, true}));
    ASSERT_EQ(empty, (R{1, 1, false, true}));
    plan.RangeDone(empty, {Found(1, "")}, true);
    plan.RangeFailed(alone, {Announced(0)}, "abort");
    plan.RangeDone(plan.Next(), {}, true);
    const std::vector<TNumberedFinding> findings = plan.TakeFindings();
    ASSERT_EQ(findings.size(), 2u);
    EXPECT_TRUE(findings[0].Finding.NullText);
    EXPECT_EQ(findings[0].Finding.Kind, "fault");
    EXPECT_FALSE(findings[1].Finding.NullText);
}

TEST(ExtendedValidationPlanTest, AnUnmodelledRangeMakesTheWholeRunUnmodelled)
{
    TExtendedValidationPlan plan(10);
    plan.RangeDone(plan.Next(), {}, true);
    EXPECT_TRUE(plan.Modelled());
    plan.RangeDone(plan.Next(), {}, false);
    EXPECT_FALSE(plan.Modelled());
}

}  // namespace
