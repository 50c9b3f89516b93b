/*
 * Splits precipitation into snow and rain by temperature, sets up and checks elevation bands,
 * routes a record through one snow pack or one pack per band, and measures the yearly snowfall
 * that sizes a full pack. SnowBandsOf turns the band settings into per-band temperature shifts,
 * precipitation factors and full packs, which the routing and the measuring read. Band elevations
 * come from an ascending elevation curve and are stored only when SnowBandsFault finds nothing.
 * SampledSnowPack maps three coordinates to snow parameters, then measures the snowfall that
 * depends on them.
 */
#include "model/snow.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "base/numformat.h"

double SnowShare(const TExtensions& e, double t) {
  // Without a positive transition, NaN included, precipitation is all snow at or below the
  // threshold. With threshold 0 and transition 2 the ramp gives 1 at -1, 0.5 at 0 and 0 at 1.
  if (!(e.SnowTransition > 0)) return t <= e.SnowThreshold ? 1 : 0;
  return std::clamp((e.SnowThreshold + e.SnowTransition / 2 - t) / e.SnowTransition, 0.0, 1.0);
}

TSnowBands SnowBandsOf(const TExtensions& e) {
  TSnowBands b;
  b.Factor.fill(1);
  if (e.SnowBands <= 0) {
    // Zero or fewer bands means one pack, whose full size is the cover times the catchment's
    // yearly snowfall.
    b.Full[0] = e.SnowCover * e.SnowYear;
    return b;
  }
  b.Count = std::min(e.SnowBands, MaxSnowBands);
  // The gradient shares the record's precipitation out among the bands
  // without adding to it: the record is taken as the catchment's.
  double sum = 0;
  for (int k = 0; k < b.Count; ++k) {
    const double height = e.BandElevation[k] - e.StationElevation;
    b.Shift[k] = e.LapseRate * height;
    b.Factor[k] = std::exp(e.PrecipitationGradient * height);
    sum += b.Factor[k];
    b.Full[k] = e.SnowCover * e.BandSnowYear[k];
  }
  // This scales the factors to a mean of 1: factors 1 and 3 become 0.5 and 1.5.
  for (int k = 0; k < b.Count; ++k) b.Factor[k] /= sum / b.Count;
  return b;
}

std::string SnowBandsFault(const TExtensions& e) {
  // Zero bands means the single pack, which needs no band settings. The checks run in order and
  // return the first fault.
  if (e.SnowBands == 0) return "";
  const auto within = [](double v, double lo, double hi) { return v >= lo && v <= hi; };
  if (e.SnowBands < 1 || e.SnowBands > MaxSnowBands)
    return "The number of elevation bands is " + std::to_string(e.SnowBands) +
           "; it must be 1 to " + std::to_string(MaxSnowBands);
  for (int k = 0; k < e.SnowBands; ++k) {
    if (!within(e.BandElevation[k], LowestElevation, HighestElevation))
      return "The elevation of band " + std::to_string(k + 1) + " is " +
             FormatGeneral(e.BandElevation[k], '.') + " m; it must be -500 to 9000 m";
    if (!within(e.BandSnowYear[k], 0, 1e9))
      return "The mean yearly snowfall of band " + std::to_string(k + 1) + " is " +
             FormatGeneral(e.BandSnowYear[k], '.') + "; it must be 0 or more";
  }
  if (!within(e.StationElevation, LowestElevation, HighestElevation))
    return "The station's elevation is " + FormatGeneral(e.StationElevation, '.') +
           " m; it must be -500 to 9000 m";
  if (!within(e.LapseRate, -LapseRateLimit, LapseRateLimit))
    return "The lapse rate is " + FormatGeneral(e.LapseRate, '.') +
           " degrees C per m; it must be -0.05 to 0.05";
  if (!within(e.PrecipitationGradient, -GradientLimit, GradientLimit))
    return "The precipitation gradient is " + FormatGeneral(e.PrecipitationGradient, '.') +
           " per m; it must be -0.01 to 0.01";
  return "";
}

namespace {

// One pack for the catchment: the plain loop, kept apart for its speed.
void RouteOnePack(const TExtensions& e, std::span<const double> temperature,
                  std::span<const double> precipitation, std::span<double> liquid,
                  TSnowTrace* trace, std::size_t n) {
  // A pack that covers the catchment whole; none at all when the record
  // had no snow to measure against.
  const double full = e.SnowCover * e.SnowYear;
  // Both stores start empty on every call, so routing always begins without snow.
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

}  // namespace

void RouteSnow(const TExtensions& e, std::span<const double> temperature,
               std::span<const double> precipitation, std::span<double> liquid,
               TSnowTrace* trace) {
  const std::size_t n = std::min({temperature.size(), precipitation.size(), liquid.size()});
  if (trace) {
    trace->Snow.assign(n, 0);
    trace->Melt.assign(n, 0);
    trace->Swe.assign(n, 0);
  }
  if (e.SnowBands <= 0) return RouteOnePack(e, temperature, precipitation, liquid, trace, n);
  const TSnowBands bands = SnowBandsOf(e);
  // The packs start at 0, and the traced water equivalent is their mean over the bands in use.
  std::array<double, MaxSnowBands> pack{}, memory{};
  for (std::size_t i = 0; i < n; ++i) {
    double snow = 0, melt = 0;
    liquid[i] = SnowBandsPoint(e, bands, temperature[i], precipitation[i], pack.data(),
                               memory.data(), snow, melt);
    if (trace) {
      trace->Snow[i] = snow;
      trace->Melt[i] = melt;
      double swe = 0;
      for (int k = 0; k < bands.Count; ++k) swe += pack[k];
      trace->Swe[i] = swe / bands.Count;
    }
  }
}

double YearlySnowfall(const TExtensions& e, std::span<const double> temperature,
                      std::span<const double> precipitation, double pointsPerYear) {
  const std::size_t n = std::min(temperature.size(), precipitation.size());
  if (n == 0) return 0;
  double sum = 0;
  for (std::size_t i = 0; i < n; ++i) sum += precipitation[i] * SnowShare(e, temperature[i]);
  // Example: a mean of 1 mm of snow per point at 365.25 points per year gives 365.25 mm.
  return sum / static_cast<double>(n) * pointsPerYear;
}

void MeasureSnowfall(TExtensions& e, std::span<const double> temperature,
                     std::span<const double> precipitation, double pointsPerYear) {
  e.SnowYear = YearlySnowfall(e, temperature, precipitation, pointsPerYear);
  // SnowYear is set first. The band factors and shifts do not depend on any yearly snowfall, so
  // the bands can be built before BandSnowYear is filled.
  if (e.SnowBands <= 0) return;
  const std::size_t n = std::min(temperature.size(), precipitation.size());
  const TSnowBands bands = SnowBandsOf(e);
  for (int k = 0; k < bands.Count; ++k) {
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i)
      sum += precipitation[i] * bands.Factor[k] * SnowShare(e, temperature[i] + bands.Shift[k]);
    e.BandSnowYear[k] = n == 0 ? 0 : sum / static_cast<double>(n) * pointsPerYear;
  }
}

namespace {

bool Ascending(std::span<const double> curve) {
  // This needs at least two finite points that never fall and a last point above the first.
  if (curve.size() < 2) return false;
  for (std::size_t i = 0; i < curve.size(); ++i)
    if (!std::isfinite(curve[i]) || (i > 0 && curve[i] < curve[i - 1])) return false;
  return curve.back() > curve.front();
}

// The curve's elevation at share a (0 to 1) of the area, straight between
// its points.
double CurveAt(std::span<const double> curve, double a) {
  const double at = a * static_cast<double>(curve.size() - 1);
  // i is capped so that an a of 1 uses the last segment with f 1. For the curve 100, 500, 900 and
  // an a of 0.5 the result is 500.
  const auto i = std::min(static_cast<std::size_t>(at), curve.size() - 2);
  const double f = at - static_cast<double>(i);
  return curve[i] + f * (curve[i + 1] - curve[i]);
}

}  // namespace

std::vector<double> BandsOfCurve(std::span<const double> curve, int n) {
  if (!Ascending(curve) || n < 1 || n > MaxSnowBands) return {};
  std::vector<double> bands;
  // Each band takes the elevation at the middle of its share of the area: 2 bands over 0 to 1000
  // give 250 and 750.
  for (int k = 0; k < n; ++k) bands.push_back(CurveAt(curve, (k + 0.5) / n));
  return bands;
}

std::string PutSnowBands(TExtensions& e, std::span<const double> elevations, double station,
                         double lapseRate, double gradient) {
  TExtensions bands = e;
  // Elevations beyond MaxSnowBands are dropped and the unused slots are zeroed. An empty span
  // gives zero bands, which is the single pack.
  bands.SnowBands = static_cast<int>(std::min<std::size_t>(elevations.size(), MaxSnowBands));
  bands.BandElevation = {};
  std::copy_n(elevations.begin(), bands.SnowBands, bands.BandElevation.begin());
  bands.StationElevation = station;
  bands.LapseRate = lapseRate;
  bands.PrecipitationGradient = gradient;
  std::string why = SnowBandsFault(bands);
  // e changes only when the copy has no fault.
  if (why.empty()) e = bands;
  return why;
}

std::vector<double> BandsOfRange(double low, double high, int n) {
  const double range[] = {low, high};
  return BandsOfCurve(range, n);
}

double CurveMedian(std::span<const double> curve) {
  return Ascending(curve) ? CurveAt(curve, 0.5) : std::nan("");
}

TExtensions SampledSnowPack(const double* x, double factorTop, const TExtensions& defaults,
                            std::span<const double> temperature,
                            std::span<const double> precipitation, double pointsPerYear) {
  TExtensions e;
  e.Snow = true;
  e.SnowFactor = x[0] * factorTop;
  e.SnowWeight = x[1] * SnowWeightHigh;
  // x[0] to x[2] are taken as 0 to 1, so the threshold runs linearly from SnowThresholdLow to
  // SnowThresholdHigh.
  e.SnowThreshold = SnowThresholdLow + x[2] * (SnowThresholdHigh - SnowThresholdLow);
  e.SnowTransition = defaults.SnowTransition;
  e.SnowCover = defaults.SnowCover;
  TakeSnowBands(defaults, e);
  const std::size_t n = std::min(temperature.size(), precipitation.size());
  // This runs last because the yearly snowfall depends on the threshold, the transition and the
  // bands just set.
  MeasureSnowfall(e, temperature.first(n), precipitation.first(n), pointsPerYear);
  return e;
}
