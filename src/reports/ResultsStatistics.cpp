/*
 * Turns the totals of benchmark runs into means, spreads, median intervals, ranks and number
 * texts. For a ranking, SuccessfulTotals drops the failed runs, and RankFunctions hands the
 * remaining totals to MedianInterval and, pair by pair, to MannWhitneyP. That test picks the exact
 * or the normal method, and both work on ranks over the two pooled samples. A mean, spread or
 * interval that does not exist comes back as NaN, which SignificantText turns into an empty text.
 * No state is kept between calls.
 */
#include "reports/ResultsStatistics.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <utility>

#include "platform/FormatSettings.h"

// Every build gives the same figures to the last digit only when double arithmetic rounds to
// double at each step: 32-bit x86 builds take SSE2 for it (-msse2 -mfpmath=sse), since the x87
// unit would keep extended precision between steps.
static_assert(FLT_EVAL_METHOD == 0, "double arithmetic must be evaluated in double");

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Twice the midrank of every value of a followed by b, in that order, so that ranks stay whole.
std::vector<int64_t> DoubledMidranks(const std::vector<double>& a, const std::vector<double>& b)
{
    // Each value travels with its place in a followed by b, so the ranks can be written back in
    // input order. NaN would break the order std::sort relies on, so neither sample may hold one.
    std::vector<std::pair<double, size_t>> pooled;
    for (size_t i = 0; i < a.size(); ++i)
        pooled.emplace_back(a[i], i);
    for (size_t i = 0; i < b.size(); ++i)
        pooled.emplace_back(b[i], a.size() + i);
    std::sort(pooled.begin(), pooled.end());
    std::vector<int64_t> ranks(pooled.size());
    // For a = {1, 2} and b = {2, 3} the doubled ranks are 2, 5, 5, 8: the two 2s stand at first =
    // 1 and last = 2, so each gets 1 + 2 + 2.
    for (size_t first = 0; first < pooled.size();) {
        size_t last = first;
        while (last + 1 < pooled.size() && pooled[last + 1].first == pooled[first].first)
            ++last;
        // Ranks first+1 .. last+1 share their mean; twice that mean is first + last + 2.
        for (size_t i = first; i <= last; ++i)
            ranks[pooled[i].second] = static_cast<int64_t>(first + last + 2);
        first = last + 1;
    }
    return ranks;
}

// The sizes of the groups of equal values in the pooled samples.
std::vector<size_t> TieGroups(const std::vector<double>& a, const std::vector<double>& b)
{
    std::vector<double> pooled(a);
    pooled.insert(pooled.end(), b.begin(), b.end());
    std::sort(pooled.begin(), pooled.end());
    std::vector<size_t> groups;
    for (size_t first = 0; first < pooled.size();) {
        size_t last = first;
        while (last + 1 < pooled.size() && pooled[last + 1] == pooled[first])
            ++last;
        groups.push_back(last - first + 1);
        first = last + 1;
    }
    return groups;
}

// P(at most k - 1 of n values fall below the median) for a continuous distribution: half the
// chance that the k-th smallest lies above it.
double LowerTail(size_t n, size_t k)
{
    double term = std::ldexp(1.0, -static_cast<int>(n));  // C(n, 0) / 2^n
    double sum = 0.0;
    // Each step turns C(n, i) / 2^n into C(n, i + 1) / 2^n, so no factorial is formed. For n = 5
    // and k = 1 the sum is 1/32.
    for (size_t i = 0; i < k; ++i) {
        sum += term;
        term = term * static_cast<double>(n - i) / static_cast<double>(i + 1);
    }
    return sum;
}

std::string RunsNeeded(size_t runs)
{
    if (runs == 0)
        return "no successful run";
    return std::to_string(runs) + (runs == 1 ? " successful run" : " successful runs") + ", " +
        std::to_string(kMinRankTestRuns) + " needed";
}

}  // namespace

double Mean(const std::vector<double>& Values)
{
    if (Values.empty())
        return kNaN;
    double sum = 0.0;
    for (double x : Values)
        sum += x;
    return sum / static_cast<double>(Values.size());
}

TTotalsRange Range(const std::vector<double>& Values)
{
    if (Values.empty())
        return {kNaN, kNaN};
    const auto [lo, hi] = std::minmax_element(Values.begin(), Values.end());
    return {*lo, *hi};
}

double Spread(const std::vector<double>& Values)
{
    if (Values.size() < 2)
        return kNaN;
    const double mean = Mean(Values);
    // No relative spread exists around a mean of zero.
    if (mean == 0.0)
        return kNaN;
    const TTotalsRange range = Range(Values);
    // The larger of the two one-sided deviations counts: {9, 9, 12} has mean 10, lies 2 above and
    // 1 below it, and so has spread 0.2.
    return std::max(range.Highest - mean, mean - range.Lowest) / mean;
}

double ReportedTotal(const TResultsRun& Run)
{
    return Run.Failed() ? kFailedTotal : Run.Total;
}

double SpreadCountingFailedRuns(const std::vector<double>& ReportedTotals)
{
    std::vector<double> counted;
    // kFailedTotal is finite and passes this filter, which is how failed runs stay in the spread.
    for (double total : ReportedTotals)
        if (std::isfinite(total))
            counted.push_back(total);
    return Spread(counted);
}

double SpreadCountingFailedRuns(const std::vector<TResultsRun>& Runs)
{
    std::vector<double> totals;
    for (const TResultsRun& run : Runs)
        totals.push_back(ReportedTotal(run));
    return SpreadCountingFailedRuns(totals);
}

std::vector<double> SuccessfulTotals(const std::vector<TResultsRun>& Runs)
{
    std::vector<double> totals;
    for (const TResultsRun& run : Runs)
        if (!run.Failed())
            totals.push_back(run.Total);
    return totals;
}

double MeanOfSuccessfulRuns(const std::vector<TResultsRun>& Runs)
{
    return Mean(SuccessfulTotals(Runs));
}

double SpreadOfSuccessfulRuns(const std::vector<TResultsRun>& Runs)
{
    return Spread(SuccessfulTotals(Runs));
}

std::vector<double> SplitInProportion(double Whole, const std::vector<double>& Parts)
{
    double sum = 0.0;
    for (double x : Parts)
        sum += x;
    std::vector<double> shares;
    // Whole = 50 with parts {1, 3} gives 12.5 and 37.5. The test sum > 0.0 is also false for a NaN
    // sum, so one NaN part makes every share 0.
    for (double x : Parts)
        shares.push_back(sum > 0.0 ? Whole * x / sum : 0.0);
    return shares;
}

std::vector<double> ScoreSums(const std::vector<TResultsRun>& Runs, int32_t BenchmarkCount)
{
    std::vector<double> sums(static_cast<size_t>(std::max<int32_t>(BenchmarkCount, 0)), 0.0);
    // Failed runs are not skipped here: the finite scores they hold are added. A run with fewer
    // scores than benchmarks leaves the remaining sums alone, and surplus scores are ignored.
    for (const TResultsRun& run : Runs)
        for (size_t k = 0; k < sums.size() && k < run.SubResults.size(); ++k)
            if (std::isfinite(run.SubResults[k]))
                sums[k] += run.SubResults[k];
    return sums;
}

double MannWhitneyU(const std::vector<double>& a, const std::vector<double>& b)
{
    const std::vector<int64_t> ranks = DoubledMidranks(a, b);
    int64_t doubledSum = 0;
    for (size_t i = 0; i < a.size(); ++i)
        doubledSum += ranks[i];
    const auto n = static_cast<double>(a.size());
    // n (n + 1) / 2 is the smallest rank sum a can have, so U is 0 when all of a lies below b. For
    // {1, 2} against {2, 3} the doubled sum is 7, and 3.5 - 3 = 0.5 stands for the one tied pair.
    return static_cast<double>(doubledSum) / 2.0 - n * (n + 1.0) / 2.0;
}

// Counts, over all choices of k of the n pooled ranks, how many have a sum at least as far from
// the mean as the observed one. For {1, 2, 3, 4} against {5, 6, 7, 8} the doubled sum is 20 and
// the centre 36; only the sums 20 and 52 reach the distance 16, so p = 2 / 70, about 0.029.
double MannWhitneyExactP(const std::vector<double>& a, const std::vector<double>& b)
{
    const std::vector<int64_t> ranks = DoubledMidranks(a, b);
    const size_t n = ranks.size();
    const size_t k = a.size();
    if (k == 0 || k == n)
        return 1.0;
    // Doubled midranks are positive, and their sum is the largest subset sum.
    size_t total = 0;
    for (int64_t r : ranks)
        total += static_cast<size_t>(r);
    // ways[j][s]: the number of j-element subsets of the ranks seen so far with doubled sum s,
    // scaled by 1 / C(n, k) at the end (counts up to C(40, 20) are exact in a double).
    std::vector<std::vector<double>> ways(k + 1, std::vector<double>(total + 1, 0.0));
    ways[0][0] = 1.0;
    for (size_t i = 0; i < n; ++i) {
        const auto r = static_cast<size_t>(ranks[i]);
        // j runs downwards so that row j - 1 does not yet include rank i when row j reads it;
        // upwards, one rank could enter a subset twice. r is at least 2, so the unsigned s stops
        // below it without wrapping.
        for (size_t j = std::min(i + 1, k); j >= 1; --j)
            for (size_t s = total; s >= r; --s)
                ways[j][s] += ways[j - 1][s - r];
    }
    int64_t observed = 0;
    for (size_t i = 0; i < k; ++i)
        observed += ranks[i];
    // The mean doubled rank sum is k (n + 1); as far from it as observed, on either side.
    const auto centre = static_cast<int64_t>(k * (n + 1));
    // Doubled sums are whole numbers, so the >= below compares exactly and the observed sum itself
    // counts as extreme, which keeps p above 0.
    const int64_t distance = std::llabs(observed - centre);
    double extreme = 0.0;
    double all = 0.0;
    for (size_t s = 0; s <= total; ++s) {
        all += ways[k][s];
        if (std::llabs(static_cast<int64_t>(s) - centre) >= distance)
            extreme += ways[k][s];
    }
    return std::min(1.0, extreme / all);
}

double MannWhitneyNormalP(const std::vector<double>& a, const std::vector<double>& b)
{
    const auto n1 = static_cast<double>(a.size());
    const auto n2 = static_cast<double>(b.size());
    const double n = n1 + n2;
    if (a.empty() || b.empty())
        return 1.0;
    double ties = 0.0;
    for (size_t t : TieGroups(a, b)) {
        const auto x = static_cast<double>(t);
        ties += x * x * x - x;
    }
    // Each group of x equal values lowers the variance through x^3 - x. When all n values are
    // equal, the tie term is n + 1 and the variance 0, which must not reach the division below.
    const double variance = n1 * n2 / 12.0 * ((n + 1.0) - ties / (n * (n - 1.0)));
    if (!(variance > 0.0))
        return 1.0;
    const double distance = std::fabs(MannWhitneyU(a, b) - n1 * n2 / 2.0);
    // The continuity correction takes half a step off the distance, but not past zero. erfc(z /
    // sqrt(2)) covers both tails of the normal curve, so z = 1.96 gives about 0.05.
    const double z = std::max(0.0, distance - 0.5) / std::sqrt(variance);
    return std::min(1.0, std::erfc(z / std::sqrt(2.0)));
}

bool RankTestIsExact(std::size_t a, std::size_t b)
{
    return a + b <= kMaxExactRankRuns;
}

double MannWhitneyP(const std::vector<double>& a, const std::vector<double>& b)
{
    return RankTestIsExact(a.size(), b.size()) ? MannWhitneyExactP(a, b) : MannWhitneyNormalP(a, b);
}

bool LeansSmaller(const std::vector<double>& a, const std::vector<double>& b)
{
    return MannWhitneyU(a, b) < static_cast<double>(a.size() * b.size()) / 2.0;
}

std::string LevelPercentText(double Level, char DecimalSeparator)
{
    if (!std::isfinite(Level))
        return std::string();
    std::string text = FormatWithDecimalSeparator(DecimalSeparator, "%.2f", Level * 100.0);
    // The separator stops the trimming, so zeros of the whole part survive: 87.50 becomes 87.5,
    // and 100.00 becomes 100.
    while (text.back() == '0')
        text.pop_back();
    if (text.back() == DecimalSeparator)
        text.pop_back();
    return text;
}

namespace {

// The shortest decimal form of a finite x >= 0 rounded to Decimals places, halves away from
// zero: rounding the digits a reader would write, not the binary value's tail.
std::string RoundedFixed(double x, int Decimals)
{
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed);
    std::string text(buffer, result.ptr);
    size_t point = text.find('.');
    if (point == std::string::npos) {
        point = text.size();
        text += '.';
    }
    // The padding guarantees that text[cut], the first dropped digit, exists. With 2 decimals
    // 2.675 becomes 2.675000, the 5 at index 4 rounds up, and the result is 2.68.
    text.append(static_cast<size_t>(Decimals) + 1, '0');
    const size_t cut = point + 1 + static_cast<size_t>(Decimals);
    bool up = text[cut] >= '5';
    text.resize(cut);
    for (size_t i = text.size(); up && i-- > 0;) {
        if (text[i] == '.')
            continue;
        if (text[i] != '9') {
            ++text[i];
            up = false;
            break;
        }
        text[i] = '0';
    }
    if (up)
        text.insert(text.begin(), '1');
    if (text.back() == '.')
        text.pop_back();
    return text;
}

}  // namespace

std::string SignificantText(double X, int Digits, char DecimalSeparator)
{
    if (std::isnan(X))
        return std::string();
    if (std::isinf(X))
        return "failed";
    const double magnitude = std::fabs(X);
    // The power of ten of the first significant digit, 0 for a zero.
    int exponent = 0;
    if (magnitude > 0.0) {
        char buffer[64];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific);
        const char* e = std::find(buffer, result.ptr, 'e') + 1;
        std::from_chars(e + (*e == '+' ? 1 : 0), result.ptr, exponent);
    }
    // 0.01234 at 3 digits has exponent -2 and gets 4 decimals, 0.0123; 123456 would get -3 and is
    // held at 0.
    int decimals = std::max(Digits - 1 - exponent, 0);
    std::string text = RoundedFixed(magnitude, decimals);
    // 9.996 at 3 digits rounds up to 10.00: one decimal fewer keeps the count.
    if (decimals > 0 && std::strtod(text.c_str(), nullptr) >= std::pow(10.0, exponent + 1))
        text = RoundedFixed(magnitude, --decimals);
    if (std::signbit(X) && text.find_first_not_of("0.") != std::string::npos)
        text.insert(text.begin(), '-');
    if (DecimalSeparator != '.')
        std::replace(text.begin(), text.end(), '.', DecimalSeparator);
    return text;
}

int DistinguishingDigits(const std::vector<TDigitsRow>& Rows)
{
    const auto apart = [](double a, double b, int digits) {
        // Equal numbers can never read apart and a missing one has nothing to collide with, so
        // neither may demand more digits.
        return a == b || std::isnan(a) || std::isnan(b) || SignificantText(a, digits) != SignificantText(b, digits);
    };
    for (int digits = kFewestSignificantDigits; digits < kMostSignificantDigits; ++digits) {
        bool all = true;
        const TDigitsRow* previous = nullptr;
        for (const TDigitsRow& row : Rows) {
            all = all && apart(row.Low, row.High, digits);
            if (std::isnan(row.Mean))
                continue;
            all = all && (previous == nullptr || apart(previous->Mean, row.Mean, digits));
            previous = &row;
        }
        if (all)
            return digits;
    }
    return kMostSignificantDigits;
}

TTotalsInterval MedianInterval(const std::vector<double>& Values)
{
    if (Values.empty())
        return {kNaN, kNaN, kNaN};
    std::vector<double> sorted(Values);
    std::sort(sorted.begin(), sorted.end());
    const size_t n = sorted.size();
    // The k-th smallest and k-th largest cover the median unless k or more values fall on one
    // side of it; k = 1 (the whole range) is the widest there is.
    size_t k = 1;
    // The limit (n + 1) / 2 keeps the lower bound from passing the upper one. With 8 values k
    // stays 1, as k = 2 covers only 92.97 %; with 9 it covers 96.09 %, and the outermost value on
    // each side is dropped.
    while (k + 1 <= (n + 1) / 2 && 1.0 - 2.0 * LowerTail(n, k + 1) >= kIntervalLevel)
        ++k;
    const double level = n == 1 ? 0.0 : 1.0 - 2.0 * LowerTail(n, k);
    return {sorted[k - 1], sorted[n - k], level};
}

double GeometricMean(const std::vector<double>& Values)
{
    if (Values.empty())
        return kNaN;
    // Summing logarithms avoids the overflow a long product could reach. Among positive values a
    // single zero makes the result 0, and a negative one makes it NaN.
    double logSum = 0.0;
    for (double value : Values)
        logSum += std::log(value);
    return std::exp(logSum / static_cast<double>(Values.size()));
}

bool IsReferenceFunction(const TResultsChallenge& Challenge, const TResultsFunction& Function)
{
    return Function.Author == "(RTL function)" && Function.Name == Challenge.Name + " (RTL)";
}

void RankFunctions(TResultsChallenge& Challenge)
{
    std::vector<std::vector<double>> totals(Challenge.Functions.size());
    double referenceMean = kNaN;
    // All totals are gathered first, since the reference may stand after functions whose ratio
    // needs its mean. That mean is used even when the reference has too few runs to be ranked
    // itself.
    for (size_t i = 0; i < Challenge.Functions.size(); ++i) {
        TResultsFunction& function = Challenge.Functions[i];
        totals[i] = SuccessfulTotals(function.Runs);
        if (IsReferenceFunction(Challenge, function) && !totals[i].empty())
            referenceMean = Mean(totals[i]);
    }
    std::vector<size_t> ranked;
    for (size_t i = 0; i < Challenge.Functions.size(); ++i) {
        TResultsFunction& function = Challenge.Functions[i];
        function.Ranking.reset();
        if (function.Runs.empty())
            continue;
        TResultsRanking ranking;
        ranking.Runs = static_cast<uint32_t>(totals[i].size());
        ranking.Mean = Mean(totals[i]);
        if (totals[i].size() < kMinRankTestRuns) {
            ranking.Unranked = RunsNeeded(totals[i].size());
        } else {
            const TTotalsInterval interval = MedianInterval(totals[i]);
            ranking.IntervalLow = interval.Low;
            ranking.IntervalHigh = interval.High;
            ranking.IntervalLevel = interval.Level;
            if (referenceMean > 0.0)
                ranking.RatioToReference = ranking.Mean / referenceMean;
            ranked.push_back(i);
        }
        function.Ranking = std::move(ranking);
    }
    std::vector<size_t> place(Challenge.Functions.size(), 0);
    std::map<size_t, size_t> sharing;
    for (size_t i : ranked) {
        size_t faster = 0;
        // Significance is not transitive: if A beats C but B differs from neither, A and B share
        // place 1 and C gets 2. A shared place therefore means the same number of faster
        // functions, not the same speed.
        for (size_t j : ranked)
            if (j != i && MannWhitneyP(totals[j], totals[i]) < kSignificance && LeansSmaller(totals[j], totals[i]))
                ++faster;
        place[i] = 1 + faster;
        ++sharing[place[i]];
    }
    // The "=" needs the finished counts in sharing, hence a second loop.
    for (size_t i : ranked)
        Challenge.Functions[i].Ranking->Rank = (sharing[place[i]] > 1 ? "=" : "") + std::to_string(place[i]);
}

void RankFunctions(TResultsReport& Report)
{
    for (TResultsChallenge& challenge : Report.Challenges)
        RankFunctions(challenge);
}
