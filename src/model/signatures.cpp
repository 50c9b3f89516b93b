/*
 * Computes the hydrological signatures of one runoff record and prints them. SignaturesOf starts
 * from all NaN and fills each signature it can from means, quantiles, the Lyne-Hollick baseflow,
 * spell counts over thresholds and a half-flow date that needs the points' dates. The helpers in
 * the unnamed namespace count spells and turn days since 1970 into civil dates and water years.
 * The text functions walk the Signatures table, so its rows set the order of the report lines.
 */
#include "model/signatures.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "base/nan.h"
#include "base/numformat.h"
#include "model/routing.h"

namespace {

constexpr double DaysPerYear = 365.25;

double Mean(std::span<const double> values) {
  if (values.empty()) return NaN;
  double sum = 0;
  for (double v : values) sum += v;
  return sum / static_cast<double>(values.size());
}

// How many points lie beyond a threshold, and in how many runs of
// consecutive points.
struct TSpells {
  std::size_t Points = 0, Runs = 0;
};

template <class TBeyond>
TSpells SpellsOf(std::span<const double> flow, TBeyond beyond) {
  TSpells spells;
  bool inside = false;
  for (double q : flow) {
    const bool now = beyond(q);
    spells.Points += now ? 1 : 0;
    if (now && !inside) ++spells.Runs;
    inside = now;
  }
  return spells;
}

// Per year, and the mean length of a spell (0 when there is none).
void PutSpells(const TSpells& spells, double years, double& frequency, double& duration) {
  // years comes from the point count and the step length, so 730 daily points make about 2 years.
  frequency = static_cast<double>(spells.Points) / years;
  duration = spells.Runs == 0 ? 0
                              : static_cast<double>(spells.Points) / static_cast<double>(spells.Runs);
}

// Days since 1970-01-01 to the civil year, month (1..12) and day (1..31),
// by the proleptic Gregorian calendar in eras of 400 years.
void CivilOf(long long days, long long& year, unsigned& month, unsigned& day) {
  // The shift makes each era start on a 1 March, so a leap day falls at a year's end. Day 0 traces
  // to era 4, year of era 369, day of year 306, month 1, day 1 and year 1970.
  days += 719468;
  const long long era = (days >= 0 ? days : days - 146096) / 146097;
  const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
  const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const unsigned mp = (5 * dayOfYear + 2) / 153;
  day = dayOfYear - (153 * mp + 2) / 5 + 1;
  month = mp < 10 ? mp + 3 : mp - 9;
  year = static_cast<long long>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
}

// Days since 1970-01-01 of 1 October of a year.
long long FirstOfOctober(long long year) {
  // March-based years: 1 October is day 214 of the year starting 1 March.
  const long long era = (year >= 0 ? year : year - 399) / 400;
  const long long yearOfEra = year - era * 400;
  const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + 214;
  return era * 146097 + dayOfEra - 719468;
}

// The mean over complete water years (1 October to 30 September, a point
// on the first and on the last day) of the day after 1 October on which
// the runoff since then first reaches half of the year's.
double HalfFlowDate(std::span<const double> flow, std::span<const double> seconds) {
  // Dates must cover every runoff point; without them the signature stays NaN.
  if (seconds.size() < flow.size() || flow.empty()) return NaN;
  // Each point's water year and whole day after its 1 October.
  struct TYear {
    std::vector<double> Flow;
    std::vector<long long> Day;
  };
  std::map<long long, TYear> years;
  for (std::size_t i = 0; i < flow.size(); ++i) {
    const long long days = static_cast<long long>(std::floor(seconds[i] / 86400.0));
    long long year;
    unsigned month, day;
    CivilOf(days, year, month, day);
    // October to December belong to the water year that ends in the next calendar year, so
    // 1969-10-01 and 1970-09-30 share water year 1970.
    const long long waterYear = month >= 10 ? year + 1 : year;
    TYear& y = years[waterYear];
    y.Flow.push_back(flow[i]);
    y.Day.push_back(days - FirstOfOctober(waterYear - 1));
  }
  double sum = 0;
  int counted = 0;
  for (const auto& [waterYear, y] : years) {
    const long long length = FirstOfOctober(waterYear) - FirstOfOctober(waterYear - 1);
    // A year counts only when its first stored point is on 1 October and its last on 30 September,
    // so a record that starts in the middle of a year drops that year.
    if (y.Day.front() != 0 || y.Day.back() != length - 1) continue;
    double total = 0;
    for (double q : y.Flow) total += q;
    // A year whose total is not positive, including a NaN total, is skipped and not counted.
    if (!(total > 0)) continue;
    double running = 0;
    for (std::size_t i = 0; i < y.Flow.size(); ++i) {
      running += y.Flow[i];
      // This is the first point whose running sum reaches half: for flows 1, 1, 2 the total is 4,
      // so it is the second point's day.
      if (running >= total / 2) {
        sum += static_cast<double>(y.Day[i]);
        break;
      }
    }
    ++counted;
  }
  // NaN when no water year was complete.
  return counted == 0 ? NaN : sum / counted;
}

std::string Value(double v) { return std::isfinite(v) ? FormatGeneral(v, '.') : "none"; }

// A value with its unit; "none" alone ("none days" says nothing).
std::string WithUnit(double v, const TSignatureInfo& info) {
  // *info.Unit is false for the empty unit, so a unitless value gets no trailing space.
  return Value(v) + (*info.Unit && std::isfinite(v) ? std::string(" ") + info.Unit : "");
}

std::string Percent(double v) {
  return std::isfinite(v) ? FormatFixed(100 * v, 0, 1) + " %" : "none";
}

}  // namespace

// Works on a sorted copy. For 4, 1, 3, 2 and p 0.5 the position is 1.5, between 2 and 3, which
// gives 2.5. For p 1, high is capped at the last value.
double QuantileOf(std::span<const double> values, double p) {
  if (values.empty()) return NaN;
  std::vector<double> sorted(values.begin(), values.end());
  std::sort(sorted.begin(), sorted.end());
  const double at = p * static_cast<double>(sorted.size() - 1);
  const auto low = static_cast<std::size_t>(std::floor(at));
  const std::size_t high = std::min(low + 1, sorted.size() - 1);
  return sorted[low] + (at - static_cast<double>(low)) * (sorted[high] - sorted[low]);
}

double RelativeError(double calculated, double measured) {
  // The negated test also rejects a NaN measured value. Dividing by the magnitude keeps the sign
  // of calculated minus measured.
  if (!(measured != 0) || !std::isfinite(measured)) return NaN;
  return (calculated - measured) / std::fabs(measured);
}

std::vector<double> LyneHollickBaseflow(std::span<const double> flow, double alpha, int passes) {
  std::vector<double> base(flow.begin(), flow.end());
  const std::size_t n = base.size();
  // Each pass reads a copy of the previous pass's output: even passes run forward and odd passes
  // run backward through at(). The first point in a pass's direction keeps its value.
  for (int pass = 0; pass < passes && n > 0; ++pass) {
    const std::vector<double> in = base;
    const bool forward = pass % 2 == 0;
    auto at = [&](std::size_t k) { return forward ? k : n - 1 - k; };
    // The quick flow starts at 0: the first value is baseflow whole.
    double quick = 0;
    for (std::size_t k = 1; k < n; ++k) {
      const double q = in[at(k)];
      quick = alpha * quick + (1 + alpha) / 2 * (q - in[at(k - 1)]);
      // Holding the quick flow within 0 and the flow keeps the baseflow of a non-negative flow
      // within 0 and that flow.
      quick = std::clamp(quick, 0.0, std::max(q, 0.0));
      base[at(k)] = q - quick;
    }
  }
  return base;
}

TDurationCurve DurationCurveOf(std::span<const double> flow) {
  TDurationCurve curve;
  curve.Flow.assign(flow.begin(), flow.end());
  std::sort(curve.Flow.begin(), curve.Flow.end(), std::greater<>());
  const double n = static_cast<double>(curve.Flow.size());
  for (std::size_t i = 0; i < curve.Flow.size(); ++i)
    curve.Exceedance.push_back((static_cast<double>(i) + 0.5) / n);
  return curve;
}

TSignatureValues SignaturesOf(const TSignatureInput& input) {
  TSignatureValues v;
  v.fill(NaN);
  const std::span<const double> q = input.Runoff;
  if (q.empty()) return v;
  auto at = [&v](TSignature s) -> double& { return v[static_cast<std::size_t>(s)]; };
  const double mean = Mean(q);
  at(TSignature::MeanFlow) = mean;
  // Rain beyond the runoff's length is ignored. With no rain the mean is NaN, and the runoff ratio
  // stays NaN.
  const double rain = Mean(input.Rain.first(std::min(input.Rain.size(), q.size())));
  if (rain > 0) at(TSignature::RunoffRatio) = mean / rain;
  const std::vector<double> base = LyneHollickBaseflow(q, BaseflowAlphaFor(input.StepDays));
  if (mean > 0) at(TSignature::BaseflowIndex) = Mean(base) / mean;
  const double q33 = QuantileOf(q, 0.33), q66 = QuantileOf(q, 0.66);
  // This is the slope of log flow between the 0.33 and 0.66 quantiles. It is skipped when q33 is
  // not positive, because its log would not exist.
  if (q33 > 0) at(TSignature::FdcSlope) = (std::log(q66) - std::log(q33)) / (0.66 - 0.33);
  at(TSignature::Q5) = QuantileOf(q, 0.05);
  at(TSignature::Q95) = QuantileOf(q, 0.95);
  const double years = static_cast<double>(q.size()) * input.StepDays / DaysPerYear;
  // High flows lie above nine times the median and low flows below a fifth of the mean.
  const double high = 9 * QuantileOf(q, 0.5), low = 0.2 * mean;
  PutSpells(SpellsOf(q, [high](double x) { return x > high; }), years,
            at(TSignature::HighFlowFrequency), at(TSignature::HighFlowDuration));
  PutSpells(SpellsOf(q, [low](double x) { return x < low; }), years,
            at(TSignature::LowFlowFrequency), at(TSignature::LowFlowDuration));
  at(TSignature::ZeroFlowShare) =
      static_cast<double>(SpellsOf(q, [](double x) { return x < MinRunoff; }).Points) /
      static_cast<double>(q.size());
  at(TSignature::HalfFlowDate) = HalfFlowDate(q, input.Seconds);
  return v;
}

std::string SignatureLines(const TSignatureValues& measured, const TSignatureValues& calculated) {
  std::string text;
  for (const TSignatureInfo& info : Signatures) {
    const auto i = static_cast<std::size_t>(info.Id);
    text += std::string("  ") + info.Name + ": measured " + Value(measured[i]) + ", calculated " +
            WithUnit(calculated[i], info) + ", relative error " +
            Percent(RelativeError(calculated[i], measured[i])) + "\n";
  }
  return text;
}

std::string SignatureLines(const TSignatureValues& calculated) {
  std::string text;
  for (const TSignatureInfo& info : Signatures)
    text += std::string("  ") + info.Name + ": " +
            WithUnit(calculated[static_cast<std::size_t>(info.Id)], info) + "\n";
  return text;
}
