#include "model/onbound.h"

#include <cmath>

#include "base/numformat.h"
#include "model/search.h"

namespace {

constexpr double Tolerance = 1e-3;

// x is where the value lies in its range, 0 at low and 1 at high.
void Check(std::vector<TOnBound>& on, const char* key, double value, double x, double low,
           double high) {
  if (!std::isfinite(x) || (x > Tolerance && x < 1 - Tolerance)) return;
  const bool upper = x >= 1 - Tolerance;
  on.push_back({key, std::string(key) + " " + FormatGeneral(value, '.') + " (the " +
                         (upper ? "upper" : "lower") + " bound of " + FormatGeneral(low, '.') +
                         " to " + FormatGeneral(high, '.') + ")"});
}

double LogShare(double value, double low, double high) {
  return std::log(value / low) / std::log(high / low);
}

}  // namespace

std::vector<TOnBound> ParametersOnBound(const TCalibrationPoint& best,
                                        const TCalibrationSettings& searched) {
  const TCalibrationBounds& bounds = searched.Bounds;
  const double snowFactorTop = searched.SnowFactorTop;
  std::vector<TOnBound> on;
  if (!best.Valid) return on;
  const TStoreParameters& s = best.Store;
  Check(on, "max_storage", s.MaxSto, LogShare(s.MaxSto, bounds.MaxStoLow, bounds.MaxStoHigh),
        bounds.MaxStoLow, bounds.MaxStoHigh);
  // The initial storage's range starts above 0: only its top counts.
  if (s.IniSto >= s.MaxSto * (1 - Tolerance))
    Check(on, "initial_storage", s.IniSto, 1, 0, s.MaxSto);
  Check(on, "max_escape", s.MaxEsc, s.MaxEsc / (s.MaxSto / 10), 0, s.MaxSto / 10);
  const TExtensions& e = best.Extensions;
  if (e.SlowPath) {
    Check(on, "base_share", e.BaseShare, e.BaseShare, 0, 1);
    Check(on, "base_alpha", e.BaseAlpha, BaseAlphaShare(e.BaseAlpha), BaseAlphaLow, BaseAlphaHigh);
  }
  if (e.Snow && e.SnowFactor > 0) {
    if (e.SnowFactor >= snowFactorTop * (1 - Tolerance))
      Check(on, "snow_factor", e.SnowFactor, 1, 0, snowFactorTop);
    Check(on, "snow_threshold", e.SnowThreshold,
          (e.SnowThreshold - SnowThresholdLow) / (SnowThresholdHigh - SnowThresholdLow), SnowThresholdLow,
          SnowThresholdHigh);
  }
  const auto& candidates = AlphaCandidateTable();
  const double low = candidates[1], high = candidates[AlphaCandidates];
  // The table's sums drift from the round range (its last is
  // 19.9999999999998): the range as the run states it, 0.002 to 20.
  Check(on, "alpha", std::round(best.Alpha / low) * low,
        best.Alpha <= low ? 0 : best.Alpha >= high ? 1 : 0.5, low, low * AlphaCandidates);
  return on;
}
