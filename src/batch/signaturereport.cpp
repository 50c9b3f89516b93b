/*
 * Turns a record and a calculated runoff series into the signatures and flow duration charts that
 * the batch commands print and draw. JudgedValues first cuts every series down to the judged
 * points: indices from the warm-up on and, when measured runoff is compared, only those whose
 * measured value is finite. SignaturePairOf applies that same cut to rain, to each point's time in
 * seconds and to both runoffs, so the series stay aligned index by index before SignaturesOf sees
 * them. SignatureReport turns the resulting pair into text, and DurationCurveChart draws one line
 * per named series.
 */
#include "batch/signaturereport.h"

#include <cmath>

#include "base/numformat.h"
#include "batch/plots.h"

namespace {

// DurationCurveChart cycles through these in order, so a sixth series gets the first colour again.
constexpr TRgb Colours[] = {{0, 0, 0}, {200, 30, 30}, {30, 90, 200}, {230, 140, 20}, {40, 150, 60}};

// Whether index i counts: only from the warm-up on, and, when compared with measured runoff, only
// where that runoff is known.
bool Judged(const TValidationData& data, std::size_t i, int warmUp, bool withMeasured) {
  // A negative warm-up counts as none. With warmUp 3, indices 0 to 2 are dropped.
  if (i < static_cast<std::size_t>(std::max(warmUp, 0))) return false;
  // An index past the end of Runoffs counts as unmeasured, so a shorter measured series also trims
  // rain and calculated runoff.
  return !withMeasured || (i < data.Runoffs.size() && std::isfinite(data.Runoffs[i]));
}

}  // namespace

// Keeps the values in their order, so every series cut with the same arguments lines up point for
// point.
std::vector<double> JudgedValues(const TValidationData& data, std::span<const double> values,
                                 int warmUp, bool withMeasured) {
  std::vector<double> out;
  for (std::size_t i = 0; i < values.size(); ++i)
    if (Judged(data, i, warmUp, withMeasured)) out.push_back(values[i]);
  return out;
}

TSignaturePair SignaturePairOf(const TValidationData& data, std::span<const double> calculated,
                               int warmUp, bool withMeasured) {
  TSignaturePair pair;
  pair.Measured = withMeasured;
  const std::vector<double> rain = JudgedValues(data, data.Rains, warmUp, withMeasured);
  std::vector<double> seconds;
  // Each point's time in seconds: t = 1 falls at FirstSeconds, and each further time unit adds
  // UnitSeconds. For example, t = 3 with UnitSeconds 3600 gives FirstSeconds + 7200. Without dates
  // the list stays empty, and so do judgedSeconds.
  if (data.Dates)
    for (double t : data.Times)
      seconds.push_back(static_cast<double>(data.Dates->FirstSeconds) +
                        (t - 1) * static_cast<double>(data.Dates->UnitSeconds));
  const std::vector<double> judgedSeconds = JudgedValues(data, seconds, warmUp, withMeasured);
  TSignatureInput input;
  input.Rain = rain;
  // The step in days: 3600-second steps give 3600 / 86400 ≈ 0.0417. A record without dates is
  // taken as daily.
  input.StepDays = data.Dates ? static_cast<double>(data.Dates->UnitSeconds) / 86400.0 : 1;
  pair.StepDays = input.StepDays;
  input.Seconds = judgedSeconds;
  const std::vector<double> calc = JudgedValues(data, calculated, warmUp, withMeasured);
  input.Runoff = calc;
  pair.Calculated = SignaturesOf(input);
  // The measured runoff passes the same cut, so this count holds for both sets of signatures.
  pair.Points = calc.size();
  if (withMeasured) {
    const std::vector<double> measured = JudgedValues(data, data.Runoffs, warmUp, withMeasured);
    // Only Runoff is swapped, so measured and calculated signatures see the same rain, seconds and
    // step.
    input.Runoff = measured;
    pair.Of = SignaturesOf(input);
  }
  return pair;
}

std::string SignatureReport(const TSignaturePair& pair) {
  // A daily step prints the plain 0.925. Any other step prints the per-step value BaseflowAlphaFor
  // gives, with the daily value beside it.
  const std::string alpha =
      pair.StepDays == 1 ? "0.925"
                         : FormatGeneral(BaseflowAlphaFor(pair.StepDays), '.') + " a step (0.925 a day)";
  std::string text = "signatures over " + std::to_string(pair.Points) +
                     " points (baseflow: Lyne-Hollick filter, alpha " + alpha + ", 3 passes):\n";
  return text + (pair.Measured ? SignatureLines(pair.Of, pair.Calculated)
                               : SignatureLines(pair.Calculated));
}

TChart DurationCurveChart(const std::string& title, const std::vector<TNamedSeries>& series) {
  TChart chart;
  chart.Title = title;
  chart.XTitle = "share of the time the flow is exceeded (%)";
  chart.YTitle = "runoff (mm per time unit), log scale, from 0.001";
  chart.LogY = true;
  // Below the least runoff the runs tell apart a model's recession falls
  // on for decades of the log axis and would squeeze the rest.
  chart.YMin = 0.001;
  chart.XMin = 0;
  chart.XMax = 100;
  std::size_t colour = 0;
  for (const TNamedSeries& s : series) {
    // Exceedance is scaled by 100 to fit the 0 to 100 axis set above.
    const TDurationCurve curve = DurationCurveOf(s.Values);
    std::vector<double> x;
    for (double e : curve.Exceedance) x.push_back(100 * e);
    const TRgb rgb = Colours[colour++ % std::size(Colours)];
    chart.Series.push_back({s.Name, TChartMark::Line, rgb, std::move(x), curve.Flow, {}, 2});
  }
  return chart;
}
