// Shrinking a failing text to a smallest one that still fails the same way, so that a finding
// is reported by the text a contributor can read at a glance.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Whether a text still fails the way the original did. Must be deterministic.
using TStillFails = std::function<bool(const std::string&)>;

// Enough for texts of thousands of characters; a predicate call is one call of the routine.
constexpr int64_t kDefaultShrinkCalls = 10000;

struct TShrinkResult {
    std::string Text;  // the smallest failing text found (the original if nothing smaller fails)
    int64_t Calls = 0;  // predicate calls made, never more than the bound
    bool BoundReached = false;  // stopped by the bound, not because no step helped
};

// Shorter first, then bytewise smaller (as unsigned characters).
bool ShrinkOrderLess(const std::string& a, const std::string& b);

// Repeats its steps until none helps or the bound is reached: drop runs of characters (halving
// their length down to single ones), shorten digit runs, lower the magnitude of exponents
// ('e' or 'E', an optional sign and digits) by bisection, lower the number each digit run
// spells by bisection at the same length, replace digits by '0' or '1'. Only
// candidates smaller in the order above are tried, each text at most once, so it ends; the
// original text is taken as failing and is not passed to the predicate. Deterministic.
TShrinkResult ShrinkValText(const std::string& text, const TStillFails& stillFails,
                            int64_t maxCalls = kDefaultShrinkCalls);
