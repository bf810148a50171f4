// The text of report cells: times, spreads, ratios, levels, alignments and the "Generated on:"
// moment. The reports themselves are composed by TZentakChallengeManager::WriteReport; the
// window's summary of findings and ranks shows the same cells.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "framework/ZentakChallengeUnit.h"
#include "platform/FormatSettings.h"
#include "reports/ResultsModel.h"

// A run's time: empty for NaN, "failed" for an infinity, else rounded to a whole number (halves
// away from zero) without any separator.
std::string FormatTime(double x);
// A spread as a percentage with one decimal in the user's decimal separator ("4.6%", "4,6%");
// empty for NaN.
std::string FormatSpread(double x, const TFormatSettings& Settings = FormatSettings());
// A ratio to the reference routine: "1.234" in the user's decimal separator; empty for NaN.
std::string FormatRatio(double x);
// An interval's level with as many decimals as it has, up to two, in the user's decimal
// separator: "87.5%", "93.75%", "96.88%"; empty for NaN.
std::string FormatLevel(double x);
// A mean or an interval bound of the ranking: Digits significant digits (DistinguishingDigits
// of its table) in the user's decimal separator; empty for NaN, "failed" for an infinity.
std::string FormatRankingTime(double x, int Digits);
// The one-hexadecimal-digit alignment of an entry point (0..9, A..F).
std::string FormatAlignment(TCodePointer Address);
// The entry point's address modulo 16.
uint32_t AlignmentOf(TCodePointer Address);
// A moment in the user's short date format, a blank, and the long time format.
std::string FormatReportDateTime(std::time_t Moment, const TFormatSettings& Settings = FormatSettings());

// The ranking's rows of a challenge as -rk orders them: the functions with a ranking, the
// ranked by rank and mean, then the unranked by mean (without one last).
std::vector<const TResultsFunction*> RankingRows(const TResultsChallenge& Challenge);
// The significant digits of the means and bounds of a challenge's ranked functions, given in
// any order (they are taken in -rk's).
int RankingDigits(std::vector<const TResultsFunction*> Rows);
// The ranking's note of a function: why it is unranked, and that a failed validation puts it out
// of the contest's ranking; empty for neither.
std::string RankingNote(const TResultsFunction& Function);
