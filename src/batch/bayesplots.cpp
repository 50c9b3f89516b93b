/*
 * Turns each predictive picture of a Bayesian analysis into two charts, each paired with the file
 * it is to be drawn to. BandChart draws the two predictive bands, the 5 % and 95 % lines of the
 * parameters alone and the measured runoff against time or dates. PitChart draws the finite PIT
 * values after the warm-up as steps beside the diagonal. PredictiveCharts takes its file names
 * from PredictiveChartPaths, so names and charts keep one order.
 */
#include "batch/bayesplots.h"

#include <cmath>
#include <filesystem>

#include "batch/plots.h"

namespace {

constexpr TRgb OuterColour{170, 205, 240};
constexpr TRgb InnerColour{90, 150, 225};
constexpr TRgb ParameterColour{225, 120, 40};
constexpr TRgb MeasuredColour{0, 0, 0};
constexpr TRgb DiagonalColour{150, 150, 150};
constexpr TRgb PitColour{200, 30, 30};

std::string PathIn(const std::string& dir, const std::string& name, const std::string& extension) {
  return (std::filesystem::path(dir) / (name + extension)).string();
}

// Needs p.Bands set, because it is dereferenced without a check. The x values come from ChartX,
// and use dates when the record has them.
TChart BandChart(const TPredictivePicture& p) {
  TChart chart;
  chart.Title = p.Name + ": " + p.Title;
  chart.YTitle = "runoff (mm per time unit)";
  chart.XIsDays = p.Dates.has_value();
  chart.XTitle = chart.XIsDays ? "date" : "time";
  std::vector<double> x;
  for (double t : p.Times) x.push_back(ChartX(p.Dates, t));
  chart.YMin = 0;
  const TPredictiveBands& b = *p.Bands;
  chart.Series = {{"predictive 5-95 %", TChartMark::Band, OuterColour, x, b.Q05, b.Q95, 1},
                  {"predictive 25-75 %", TChartMark::Band, InnerColour, x, b.Q25, b.Q75, 1},
                  {"parameters alone 5 %", TChartMark::Line, ParameterColour, x, b.P05, {}, 1},
                  {"parameters alone 95 %", TChartMark::Line, ParameterColour, x, b.P95, {}, 1},
                  {"measured", TChartMark::Line, MeasuredColour, x, p.Measured, {}, 1}};
  return chart;
}

TChart PitChart(const TPredictivePicture& p) {
  TChart chart;
  chart.Title = p.Name + " PIT diagram: " + p.Title;
  chart.XTitle = "probability integral transform of the measured runoff";
  chart.YTitle = "cumulative share of the points";
  chart.XMin = chart.YMin = 0;
  chart.XMax = chart.YMax = 1;
  std::vector<double> pits;
  // A negative warm-up counts as none. The first WarmUp points and any PIT value that is not
  // finite are left out of the diagram.
  const auto skip = static_cast<std::size_t>(std::max(p.WarmUp, 0));
  for (std::size_t t = skip; t < p.Bands->Pit.size(); ++t)
    if (std::isfinite(p.Bands->Pit[t])) pits.push_back(p.Bands->Pit[t]);
  chart.Series = {{"reliable", TChartMark::Line, DiagonalColour, {0, 1}, {0, 1}, {}, 1},
                  {"measured points", TChartMark::Steps, PitColour, pits, {}, {}, 2}};
  return chart;
}

}  // namespace

std::vector<std::string> PredictiveChartPaths(bool validation, const std::string& dir,
                                              const std::string& extension) {
  std::vector<std::string> paths{PathIn(dir, "band", extension), PathIn(dir, "pit", extension)};
  if (validation) {
    paths.push_back(PathIn(dir, "validation_band", extension));
    paths.push_back(PathIn(dir, "validation_pit", extension));
  }
  return paths;
}

std::vector<std::pair<TChart, std::string>> PredictiveCharts(
    const std::vector<TPredictivePicture>& pictures, const std::string& dir,
    const std::string& extension) {
  // More than one picture asks for all four paths. The first picture takes band and pit, and the
  // second takes validation_band and validation_pit.
  const auto paths = PredictiveChartPaths(pictures.size() > 1, dir, extension);
  std::vector<std::pair<TChart, std::string>> charts;
  for (const TPredictivePicture& p : pictures) {
    // charts.size() is read before the pair is added, so it indexes this chart's path: 0 and 1 for
    // the first picture, 2 and 3 for the second.
    charts.emplace_back(BandChart(p), paths[charts.size()]);
    charts.emplace_back(PitChart(p), paths[charts.size()]);
  }
  return charts;
}
