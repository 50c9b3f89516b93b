#include "model/snow.h"

#include <algorithm>
#include <cstddef>

double SnowShare(const TExtensions& e, double t) {
  if (!(e.SnowTransition > 0)) return t <= e.SnowThreshold ? 1 : 0;
  return std::clamp((e.SnowThreshold + e.SnowTransition / 2 - t) / e.SnowTransition, 0.0, 1.0);
}

void RouteSnow(const TExtensions& e, std::span<const double> temperature,
               std::span<const double> precipitation, std::span<double> liquid,
               TSnowTrace* trace) {
  const std::size_t n = std::min({temperature.size(), precipitation.size(), liquid.size()});
  if (trace) {
    trace->Snow.assign(n, 0);
    trace->Melt.assign(n, 0);
    trace->Swe.assign(n, 0);
  }
  // A pack that covers the catchment whole; none at all when the record
  // had no snow to measure against.
  const double full = FullCoverShare * e.SnowYear;
  double pack = 0, memory = 0;
  for (std::size_t i = 0; i < n; ++i) {
    double snow = 0, melt = 0;
    liquid[i] = SnowPoint(e, full, temperature[i], precipitation[i], pack, memory, snow, melt);
    if (trace) {
      trace->Snow[i] = snow;
      trace->Melt[i] = melt;
      trace->Swe[i] = pack;
    }
  }
}

double YearlySnowfall(const TExtensions& e, std::span<const double> temperature,
                      std::span<const double> precipitation, double pointsPerYear) {
  const std::size_t n = std::min(temperature.size(), precipitation.size());
  if (n == 0) return 0;
  double sum = 0;
  for (std::size_t i = 0; i < n; ++i) sum += precipitation[i] * SnowShare(e, temperature[i]);
  return sum / static_cast<double>(n) * pointsPerYear;
}
