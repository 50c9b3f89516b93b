#include "model/bandstats.h"

#include "base/nan.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

TBandFigures Figures(std::span<const std::size_t> points, std::span<const double> measured,
                     std::span<const double> q05, std::span<const double> q25,
                     std::span<const double> q75, std::span<const double> q95,
                     std::span<const double> pit, std::span<const double> crps) {
  TBandFigures f;
  if (points.empty()) {
    f.Inside90 = f.Inside50 = f.RelativeWidth = f.Crps = f.Reliability = NaN;
    return f;
  }
  std::size_t in90 = 0, in50 = 0;
  double width = 0, flow = 0, score = 0;
  std::vector<double> pits;
  for (std::size_t t : points) {
    const double y = measured[t];
    in90 += y >= q05[t] && y <= q95[t];
    in50 += y >= q25[t] && y <= q75[t];
    width += q95[t] - q05[t];
    flow += y;
    score += crps[t];
    pits.push_back(pit[t]);
  }
  const auto n = static_cast<double>(points.size());
  f.Points = static_cast<int>(points.size());
  f.Inside90 = static_cast<double>(in90) / n;
  f.Inside50 = static_cast<double>(in50) / n;
  f.RelativeWidth = flow > 0 ? width / flow : NaN;
  f.Crps = score / n;
  f.Reliability = ReliabilityIndex(std::move(pits));
  return f;
}

}  // namespace

double EnsembleCrps(std::span<const float> sorted, double measured) {
  const std::size_t m = sorted.size();
  if (m == 0 || !std::isfinite(measured)) return NaN;
  // A member without bound (a noisy draw beyond the ceiling of a Box-Cox
  // transform of negative exponent) is infinitely far from any value.
  if (std::isinf(sorted.back())) return std::numeric_limits<double>::infinity();
  double distance = 0, spread = 0;
  for (std::size_t i = 0; i < m; ++i) {
    const double x = sorted[i];
    distance += std::fabs(x - measured);
    // Member i (from 0) is above i members and below m - 1 - i.
    spread += (2.0 * static_cast<double>(i) - static_cast<double>(m) + 1) * x;
  }
  const auto n = static_cast<double>(m);
  return distance / n - spread / (n * n);
}

double EnsemblePit(std::span<const float> sorted, double measured) {
  if (sorted.empty() || !std::isfinite(measured)) return NaN;
  const auto y = static_cast<float>(measured);
  const auto below = std::lower_bound(sorted.begin(), sorted.end(), y) - sorted.begin();
  const auto equal = std::upper_bound(sorted.begin(), sorted.end(), y) - sorted.begin() - below;
  return (static_cast<double>(below) + 0.5 * static_cast<double>(equal)) /
         static_cast<double>(sorted.size());
}

namespace {

template <typename T>
double QuantileOfSorted(std::span<const T> sorted, double p) {
  if (sorted.empty()) return NaN;
  const auto m = static_cast<double>(sorted.size());
  auto k = static_cast<std::size_t>(std::ceil(p * m - 1e-9));
  k = std::clamp<std::size_t>(k, 1, sorted.size());
  return sorted[k - 1];
}

}  // namespace

double EnsembleQuantile(std::span<const float> sorted, double p) { return QuantileOfSorted(sorted, p); }
double EnsembleQuantile(std::span<const double> sorted, double p) { return QuantileOfSorted(sorted, p); }

double ReliabilityIndex(std::vector<double> pits) {
  if (pits.empty()) return NaN;
  std::sort(pits.begin(), pits.end());
  const auto n = static_cast<double>(pits.size());
  double sum = 0;
  for (std::size_t i = 0; i < pits.size(); ++i)
    sum += std::fabs(pits[i] - static_cast<double>(i + 1) / (n + 1));
  return 1 - 2 * sum / n;
}

TBandJudgement JudgePredictive(std::span<const double> measured, std::span<const double> q05,
                               std::span<const double> q25, std::span<const double> q75,
                               std::span<const double> q95, std::span<const double> pit,
                               std::span<const double> crps, int warmUp) {
  const std::size_t n =
      std::min({measured.size(), q05.size(), q25.size(), q75.size(), q95.size(), pit.size(), crps.size()});
  std::vector<std::size_t> points;
  for (std::size_t t = std::min(static_cast<std::size_t>(std::max(warmUp, 0)), n); t < n; ++t)
    // A band open upwards (q95 without bound) is still a band: leaving
    // such points out would judge only the calm ones.
    if (std::isfinite(measured[t]) && !std::isnan(q05[t]) && !std::isnan(q95[t]) &&
        std::isfinite(pit[t]))
      points.push_back(t);
  TBandJudgement j;
  j.All = Figures(points, measured, q05, q25, q75, q95, pit, crps);
  std::vector<double> flows;
  for (std::size_t t : points) flows.push_back(measured[t]);
  std::vector<std::size_t> high;
  if (!flows.empty()) {
    std::sort(flows.begin(), flows.end());
    const double level = flows[std::min(flows.size() - 1, flows.size() * 9 / 10)];
    for (std::size_t t : points)
      if (measured[t] >= level) high.push_back(t);
  }
  j.HighFlows = Figures(high, measured, q05, q25, q75, q95, pit, crps);
  return j;
}
