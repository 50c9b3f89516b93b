// The signatures and flow duration curves of a run as the batch commands
// report them: over the judged points (after the warm-up, where the
// measured runoff is known).
#pragma once

#include <span>
#include <string>
#include <utility>
#include <vector>

#include "batch/validatecmd.h"
#include "graphs/chart.h"
#include "model/signatures.h"

struct TSignaturePair {
  bool Measured = false;  // the record has measured runoff
  TSignatureValues Of{}, Calculated{};  // Of: of the measured runoff
  std::size_t Points = 0;
  double StepDays = 1;  // the record's step, for the baseflow filter's alpha
};

// Of data's measured runoff (when withMeasured) and of calculated, over the
// points from warmUp on whose measured runoff is a number.
TSignaturePair SignaturePairOf(const TValidationData& data, std::span<const double> calculated,
                               int warmUp, bool withMeasured);

// "signatures over N points (...):" and a line for each.
std::string SignatureReport(const TSignaturePair& pair);

// Measured (when given) and calculated flow duration curves, flow on a log
// axis over the share of the time it is exceeded, in per cent.
struct TNamedSeries {
  std::string Name;
  std::vector<double> Values;
};
TChart DurationCurveChart(const std::string& title, const std::vector<TNamedSeries>& series);

// The judged points' values of a series, as SignaturePairOf takes them.
std::vector<double> JudgedValues(const TValidationData& data, std::span<const double> values,
                                 int warmUp, bool withMeasured);
