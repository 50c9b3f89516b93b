// The pictures of a Bayesian uncertainty analysis: the predictive band
// around the measured runoff, and the PIT diagram (the cumulative share of
// the measured points against their probability integral transform, the
// diagonal where the band is reliable).
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "files/tabledates.h"
#include "graphs/chart.h"
#include "model/bayes.h"

struct TPredictivePicture {
  std::string Name;   // "calibration" or "validation"
  std::string Title;  // the period
  std::vector<double> Times, Measured;
  std::optional<TRecordDates> Dates;
  const TPredictiveBands* Bands = nullptr;
  int WarmUp = 0;
};

// dir/band.EXT and dir/pit.EXT, with a validation also
// dir/validation_band.EXT and dir/validation_pit.EXT.
std::vector<std::string> PredictiveChartPaths(bool validation, const std::string& dir,
                                              const std::string& extension);

std::vector<std::pair<TChart, std::string>> PredictiveCharts(
    const std::vector<TPredictivePicture>& pictures, const std::string& dir,
    const std::string& extension);
