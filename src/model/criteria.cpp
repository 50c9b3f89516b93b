/*
 * Computes goodness-of-fit criteria of a calculated runoff series against a measured one that may
 * have NaN gaps, and formats them for reports. FitSums builds one TFitSums in three fixed passes
 * (measured sums, differences, deviations), each skipping unmeasured points, and every criterion
 * function reads those sums or, for the transformed NSEs, the series again. The Criteria table
 * drives lookup by key, the slots of TFitCriteria and the report lines, so its rows must stay in
 * enum order. TCriterionAgainst keeps the measured sums for many calculated series and adds only
 * the passes its criterion reads.
 */
#include "model/criteria.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/nan.h"
#include "base/numformat.h"

namespace {

// InfoOf and TFitCriteria index the table by the enum's value, so a row out of place would make
// the build fail here instead of returning another criterion's figures.
static_assert([] {
  for (std::size_t i = 0; i < Criteria.size(); ++i)
    if (static_cast<std::size_t>(Criteria[i].Id) != i) return false;
  return true;
}(), "the criteria table is in the order of TCriterion");

// NaN for no points, so a criterion built on a mean becomes NaN instead of dividing by zero.
double Mean(double sum, int points) { return points > 0 ? sum / points : NaN; }

// 4 017 for 4017: the groups of three digits a report reads at a glance.
std::string Grouped(long long n) {
  std::string digits = std::to_string(n);
  // Walks back from the end in steps of three, stopping before a leading minus sign: "4017" gets a
  // space at 1 giving "4 017", and "-401" stops at once because digits[0] is '-', so no space
  // follows the sign.
  for (int i = static_cast<int>(digits.size()) - 3; i > 0 && digits[static_cast<std::size_t>(i) - 1] != '-'; i -= 3)
    digits.insert(static_cast<std::size_t>(i), " ");
  return digits;
}

// NSE of both series transformed point by point.
template <typename TTransform>
double TransformedNse(const TFitSeries& s, TTransform transform) {
  const std::size_t n = std::min(s.Measured.size(), s.Calculated.size());
  // No measured point leaves the mean undefined; without this return the division below would be
  // by zero.
  if (s.Sums.Points == 0) return NaN;
  double meanMeas = 0;
  for (std::size_t i = 0; i < n; ++i)
    if (IsMeasured(s.Measured[i])) meanMeas += transform(s.Measured[i]);
  // Divides by the measured count from the sums, which counts the same non-NaN points the loop
  // above adds.
  meanMeas /= static_cast<double>(s.Sums.Points);
  double sq = 0, ss = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (!IsMeasured(s.Measured[i])) continue;
    const double m = transform(s.Measured[i]);
    const double d = m - transform(s.Calculated[i]);
    sq += d * d;
    ss += (m - meanMeas) * (m - meanMeas);
  }
  // A transformed measured series without spread has no NSE.
  return ss > 0 ? 1 - sq / ss : NaN;
}

}  // namespace

double RSquareOf(const TFitSeries& series) {
  const TFitSums& s = series.Sums;
  const double meanMeas = s.Points > 0 ? s.SumMeas / s.Points : 0;
  // Mean absolute difference over mean measured: a mean of 10 with a mean absolute difference of 2
  // gives 0.8.
  return 1 - (s.SumAbs / s.Points) / meanMeas;
}

double NseOf(const TFitSeries& series) {
  const TFitSums& s = series.Sums;
  // NaN when the measured series is flat (SsMeas 0); a perfect fit makes SumSq 0 and gives 1.
  return s.SsMeas > 0 ? 1 - s.SumSq / s.SsMeas : NaN;
}

double KgeOf(const TFitSeries& series) {
  const TFitSums& s = series.Sums;
  const double meanMeas = Mean(s.SumMeas, s.Points);
  // Each of the three ratios needs a nonzero denominator: spread in both series and a nonzero
  // measured mean.
  if (!(s.SsMeas > 0 && s.SsCalc > 0 && meanMeas != 0)) return NaN;
  // Pearson correlation from the summed deviations; the count n cancels between numerator and
  // denominator.
  const double r = s.Cross / std::sqrt(s.SsMeas * s.SsCalc);
  const double a = std::sqrt(s.SsCalc / s.SsMeas);
  const double b = Mean(s.SumCalc, s.Points) / meanMeas;
  // A perfect fit has r, a and b all 1 and gives 1.
  return 1 - std::sqrt((r - 1) * (r - 1) + (a - 1) * (a - 1) + (b - 1) * (b - 1));
}

double Kge2012Of(const TFitSeries& series) {
  const TFitSums& s = series.Sums;
  const double meanMeas = Mean(s.SumMeas, s.Points), meanCalc = Mean(s.SumCalc, s.Points);
  // Both means must be nonzero, because each coefficient of variation divides by its own mean.
  if (!(s.SsMeas > 0 && s.SsCalc > 0 && meanMeas != 0 && meanCalc != 0)) return NaN;
  const double r = s.Cross / std::sqrt(s.SsMeas * s.SsCalc);
  // The standard deviations' common factor 1/n cancels in the ratio.
  const double g = (std::sqrt(s.SsCalc) / meanCalc) / (std::sqrt(s.SsMeas) / meanMeas);
  const double b = meanCalc / meanMeas;
  return 1 - std::sqrt((r - 1) * (r - 1) + (g - 1) * (g - 1) + (b - 1) * (b - 1));
}

double LogNseOf(const TFitSeries& series) {
  const double meanMeas = Mean(series.Sums.SumMeas, series.Sums.Points);
  // The offset e comes from the mean, so a mean of 0 or below, or NaN, has no usable log
  // transform.
  if (!(meanMeas > 0)) return NaN;
  const double e = meanMeas / 100;
  // A mean of 5 gives e = 0.05, so a flow of 0 maps to ln 0.05; negative flows are clamped to 0
  // first.
  return TransformedNse(series, [e](double q) { return std::log(std::max(q, 0.0) + e); });
}

double SqrtNseOf(const TFitSeries& series) {
  return TransformedNse(series, [](double q) { return std::sqrt(std::max(q, 0.0)); });
}

double VolumeErrorOf(const TFitSeries& series) {
  const TFitSums& s = series.Sums;
  // Calculated 110 against measured 100 gives 10 (percent too much water).
  return s.SumMeas != 0 ? 100 * (s.SumCalc - s.SumMeas) / s.SumMeas : NaN;
}

double RmseOf(const TFitSeries& series) {
  const TFitSums& s = series.Sums;
  return s.Points > 0 ? std::sqrt(s.SumSq / s.Points) : NaN;
}

const TCriterionInfo& InfoOf(TCriterion criterion) {
  return Criteria[static_cast<std::size_t>(criterion)];
}

std::optional<TCriterion> CriterionByKey(std::string_view key) {
  // Linear search in table order; the first row with an equal key wins.
  for (const auto& info : Criteria)
    if (key == info.Key) return info.Id;
  return std::nullopt;
}

std::string ObjectiveKeys() {
  std::string keys;
  for (const auto& info : Criteria) {
    // Only rows marked Objective join the list, so the error criteria are left out.
    if (!info.Objective) continue;
    if (!keys.empty()) keys += "|";
    keys += info.Key;
  }
  return keys;
}

namespace {

// The output file's R square comes from these sums: each is made in the
// order its writer always made it, whatever else a pass makes beside it,
// so a criterion made of some of them is the same to the last bit. A point
// without a measured value counts in none of them.

// Of the measured series alone: its points, sum and squared deviations.
TFitSums MeasuredSums(std::span<const double> measured) {
  TFitSums s;
  s.Total = static_cast<int>(measured.size());
  s.Points = MeasuredPoints(measured);
  for (const double m : measured)
    if (IsMeasured(m)) s.SumMeas += m;
  // The mean needs the full sum first, hence the second pass; with no measured point it is 0 and
  // SsMeas stays 0.
  const double meanMeas = s.Points > 0 ? s.SumMeas / static_cast<double>(s.Points) : 0;
  for (const double m : measured)
    if (IsMeasured(m)) s.SsMeas += (m - meanMeas) * (m - meanMeas);
  return s;
}

// The squared and absolute differences (n points of each series).
// The sums in locals, added to in the same order: s could overlap the
// series for all the compiler knows, and a sum kept in memory would wait
// for its own store at every point.
void AddDifferences(std::span<const double> measured, std::span<const double> calculated,
                    TFitSums& s) {
  // Starts from the sums already in s, so a second call adds to them instead of replacing them.
  double sumSq = s.SumSq, sumAbs = s.SumAbs;
  for (std::size_t i = 0; i < measured.size(); ++i) {
    if (!IsMeasured(measured[i])) continue;
    const double diff = measured[i] - calculated[i];
    sumSq += diff * diff;
    sumAbs += std::fabs(diff);
  }
  s.SumSq = sumSq;
  s.SumAbs = sumAbs;
}

// The calculated sum, then the deviations from the two means in a second
// pass: no cancellation of large sums.
void AddDeviations(std::span<const double> measured, std::span<const double> calculated,
                   TFitSums& s) {
  double sumCalc = s.SumCalc;
  for (std::size_t i = 0; i < measured.size(); ++i)
    if (IsMeasured(measured[i])) sumCalc += calculated[i];
  s.SumCalc = sumCalc;
  // Reads SumMeas and Points as MeasuredSums left them, so this pass must follow it.
  const double meanMeas = s.Points > 0 ? s.SumMeas / static_cast<double>(s.Points) : 0;
  // The mean includes any SumCalc s held before this call.
  const double meanCalc = s.SumCalc / static_cast<double>(s.Points);
  double ssCalc = s.SsCalc, cross = s.Cross;
  for (std::size_t i = 0; i < measured.size(); ++i) {
    if (!IsMeasured(measured[i])) continue;
    const double dc = calculated[i] - meanCalc;
    ssCalc += dc * dc;
    cross += (measured[i] - meanMeas) * dc;
  }
  s.SsCalc = ssCalc;
  s.Cross = cross;
}

}  // namespace

TFitSums FitSums(std::span<const double> measured, std::span<const double> calculated) {
  const std::size_t n = std::min(measured.size(), calculated.size());
  // All three passes see the same first n points of each series; MeasuredSums must run first
  // because both later passes read its count and mean.
  TFitSums s = MeasuredSums(measured.first(n));
  AddDifferences(measured.first(n), calculated.first(n), s);
  AddDeviations(measured.first(n), calculated.first(n), s);
  return s;
}

double CriterionOf(TCriterion criterion, std::span<const double> measured,
                   std::span<const double> calculated) {
  const std::size_t n = std::min(measured.size(), calculated.size());
  // Makes every sum, even those the chosen criterion never reads.
  const TFitSeries series{measured.first(n), calculated.first(n), FitSums(measured, calculated)};
  return InfoOf(criterion).Compute(series);
}

TCriterionAgainst::TCriterionAgainst(TCriterion criterion, std::span<const double> measured)
    : Criterion(criterion), Measured(measured), Fixed(MeasuredSums(measured)) {}

double TCriterionAgainst::operator()(std::span<const double> calculated) const {
  // A shorter calculated series goes the full way, which truncates the measured series too and
  // recomputes its sums for that length.
  if (calculated.size() < Measured.size()) return CriterionOf(Criterion, Measured, calculated);
  TFitSeries series{Measured, calculated.first(Measured.size()), Fixed};
  // Only the sums the criterion needs.
  switch (Criterion) {
    case TCriterion::Nse:
    // Only SumSq is read by these two.
    case TCriterion::Rmse: AddDifferences(series.Measured, series.Calculated, series.Sums); break;
    case TCriterion::Kge:
    // The KGEs read SumCalc, SsCalc and Cross, which this pass alone makes.
    case TCriterion::Kge2012: AddDeviations(series.Measured, series.Calculated, series.Sums); break;
    default:
      // R square and the volume error read both kinds of sums, so both passes run, in the order
      // FitSums uses.
      AddDifferences(series.Measured, series.Calculated, series.Sums);
      AddDeviations(series.Measured, series.Calculated, series.Sums);
  }
  return InfoOf(Criterion).Compute(series);
}

TFitCriteria FitCriteria(std::span<const double> measured, std::span<const double> calculated) {
  const std::size_t n = std::min(measured.size(), calculated.size());
  TFitCriteria fit;
  fit.Sums = FitSums(measured, calculated);
  const TFitSeries series{measured.first(n), calculated.first(n), fit.Sums};
  for (const auto& info : Criteria)
    fit.Values[static_cast<std::size_t>(info.Id)] = info.Compute(series);
  return fit;
}

TFitCriteria FitCriteria(const double* measured, const double* calculated, int n) {
  const auto count = static_cast<std::size_t>(n < 0 ? 0 : n);
  // Skips element 0 of each array: the 1-based points 1..n become 0-based spans; a negative n
  // gives empty spans.
  return FitCriteria(std::span<const double>(measured + 1, count),
                     std::span<const double>(calculated + 1, count));
}

namespace {

template <typename TFormat>
std::string Line(const TFitCriteria& fit, TFormat format) {
  std::string line;
  for (const auto& info : Criteria) {
    if (!line.empty()) line += ", ";
    line += std::string(info.Name) + " " + format(info, fit[info.Id]);
    // A unit is appended only when the table gives a non-empty one, as "%" for the volume error.
    if (*info.Unit) line += std::string(" ") + info.Unit;
  }
  return line;
}

}  // namespace

int MeasuredPoints(std::span<const double> measured) {
  return static_cast<int>(std::count_if(measured.begin(), measured.end(), IsMeasured));
}

std::string CriteriaPointsText(const TFitSums& sums) {
  if (sums.Points == sums.Total) return "criteria over " + Grouped(sums.Total) + " points";
  return "criteria over " + Grouped(sums.Points) + " of " + Grouped(sums.Total) + " points; " +
         Grouped(sums.Total - sums.Points) + " without measured runoff";
}

std::string CriteriaPointsFault(std::span<const double> measured) {
  const int points = MeasuredPoints(measured);
  // A record without gaps returns no fault here, even when flat or short.
  if (points == static_cast<int>(measured.size())) return "";
  if (points < MinMeasuredPoints)
    return "The criteria need at least " + std::to_string(MinMeasuredPoints) +
           " points with measured runoff; the period has " + std::to_string(points) + " of " +
           std::to_string(measured.size());
  // Extremes over the measured points only; a gap never widens the range.
  double low = HUGE_VAL, high = -HUGE_VAL;
  for (double q : measured)
    if (IsMeasured(q)) low = std::min(low, q), high = std::max(high, q);
  // A range under 0.001 counts as flat, which would make NSE and the KGEs NaN.
  if (high - low < 0.001)
    return "The measured runoff does not vary over the " + std::to_string(points) +
           " points that have one: no criterion can judge a fit to it";
  return "";
}

std::string CriteriaLine(const TFitCriteria& fit) {
  return Line(fit, [](const TCriterionInfo&, double value) { return FullPrecision(value); });
}

std::string RoundedCriteriaLine(const TFitCriteria& fit) {
  return Line(fit, [](const TCriterionInfo& info, double value) {
    // Rounds to the row's Decimals, so R square shows two decimals and NSE three.
    return FormatFixed(value, 0, info.Decimals);
  });
}
