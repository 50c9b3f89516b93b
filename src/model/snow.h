// The snow pack ahead of the pre-reservoir: precipitation falls as snow or
// rain by the air temperature, snow gathers into a pack (its water
// equivalent, mm), and the pack melts by a degree-day factor once its own
// temperature memory has warmed to 0 degrees C. What leaves it, rain and
// melt together, is what the pre-reservoir takes. A pure function over
// series of any length; the same series always give the same bits.
#pragma once

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <vector>

#include "files/extensions.h"

// The melt starts above this air temperature (degrees C).
inline constexpr double MeltTemperature = 0;
// A pack melts at least at this share of its full rate, however thin.
inline constexpr double LeastMeltShare = 0.1;
// The points of a year of a daily record.
inline constexpr double DaysPerYear = 365.25;
// The highest degree-day factor searched: it is per time unit of the
// record, so an hourly record's is a 24th of a daily record's.
constexpr double SnowFactorTopFor(double pointsPerYear) {
  return pointsPerYear > DaysPerYear ? SnowFactorHigh / 24 : SnowFactorHigh;
}

// The share of precipitation that falls as snow at temperature t: 1 well
// below the threshold, 0 well above it, a straight line across the
// transition.
double SnowShare(const TExtensions& e, double t);

// One point of the pack: p of precipitation at temperature t onto pack
// (mm) and its temperature memory, full the pack that covers the whole
// catchment; what leaves it (rain plus melt) returned, its snowfall and
// melt into snow and melt. Every run of the pack takes its points here, so
// a run split anywhere is the whole run to the last bit.
inline double SnowPoint(const TExtensions& e, double full, double t, double p, double& pack,
                        double& memory, double& snow, double& melt) {
  snow = p * SnowShare(e, t);
  pack += snow;
  memory = std::min(0.0, e.SnowWeight * memory + (1 - e.SnowWeight) * t);
  melt = 0;
  if (memory >= 0 && t > MeltTemperature && pack > 0) {
    const double cover = full > 0 ? std::min(1.0, pack / full) : 1.0;
    const double potential = std::min(pack, e.SnowFactor * (t - MeltTemperature));
    melt = (LeastMeltShare + (1 - LeastMeltShare) * cover) * potential;
  }
  pack -= melt;
  return (p - snow) + melt;
}

// The elevation bands as a run takes them: each band's shift of the air
// temperature, factor of the precipitation and pack that covers it whole.
// Without bands, one band of the record's own temperature and
// precipitation.
struct TSnowBands {
  int Count = 1;
  std::array<double, MaxSnowBands> Shift{}, Factor{}, Full{};
};
TSnowBands SnowBandsOf(const TExtensions& e);
// The bands of from (their number, elevations, station, lapse rate and
// gradient) into to; their snowfall is to's own.
inline void TakeSnowBands(const TExtensions& from, TExtensions& to) {
  to.SnowBands = from.SnowBands;
  to.BandElevation = from.BandElevation;
  to.StationElevation = from.StationElevation;
  to.LapseRate = from.LapseRate;
  to.PrecipitationGradient = from.PrecipitationGradient;
}
// Why the bands cannot be run (their number, an elevation, the lapse rate
// or gradient out of range, a band's snowfall below 0); empty when they can.
std::string SnowBandsFault(const TExtensions& e);
// The bands of elevations (m, as BandsOfCurve makes them), the
// temperature's at station, with the lapse rate and the precipitation
// gradient, into e: why they cannot be run, empty when they are put in
// (e is left as it was otherwise).
std::string PutSnowBands(TExtensions& e, std::span<const double> elevations, double station,
                         double lapseRate, double gradient);

// One point over every band, each band's pack and memory in pack[k] and
// memory[k]; the snowfall, melt and what leaves (rain plus melt) are the
// bands' means, so one band is SnowPoint to the last bit.
inline double SnowBandsPoint(const TExtensions& e, const TSnowBands& b, double t, double p,
                             double* pack, double* memory, double& snow, double& melt) {
  double liquid = 0;
  snow = 0;
  melt = 0;
  for (int k = 0; k < b.Count; ++k) {
    double s = 0, m = 0;
    liquid += SnowPoint(e, b.Full[k], t + b.Shift[k], p * b.Factor[k], pack[k], memory[k], s, m);
    snow += s;
    melt += m;
  }
  const double count = b.Count;
  snow /= count;
  melt /= count;
  return liquid / count;
}

// What the pack did at every point; filled only when asked for.
struct TSnowTrace {
  std::vector<double> Snow;  // precipitation that fell as snow
  std::vector<double> Melt;  // water released by the pack
  std::vector<double> Swe;   // the pack's water equivalent after the point (the bands' mean)
};

// The water that leaves the pack at every point (rain plus melt) into
// liquid, of one length with precipitation and temperature; the pack
// starts empty and at 0 degrees C. trace, when given, gets the pack's own
// series.
void RouteSnow(const TExtensions& e, std::span<const double> temperature,
               std::span<const double> precipitation, std::span<double> liquid,
               TSnowTrace* trace = nullptr);

// The mean yearly snowfall of a record (mm), pointsPerYear points a year,
// with the extensions' threshold and transition.
double YearlySnowfall(const TExtensions& e, std::span<const double> temperature,
                      std::span<const double> precipitation, double pointsPerYear);
// The same into e.SnowYear, and with bands each band's into BandSnowYear,
// of the band's own temperature and precipitation.
void MeasureSnowfall(TExtensions& e, std::span<const double> temperature,
                     std::span<const double> precipitation, double pointsPerYear);

// The pack a sampler draws at three unit coordinates (degree-day factor up
// to factorTop, memory weight, threshold over their ranges), with the rest
// of its settings (transition, cover, bands) from defaults and its snowfall
// measured on the record: the same pack for every sampler.
TExtensions SampledSnowPack(const double* x, double factorTop, const TExtensions& defaults,
                            std::span<const double> temperature,
                            std::span<const double> precipitation, double pointsPerYear);

// The bands' elevations (m) of equal area: n bands of a hypsometric curve
// (the elevations at 0, 1, ..., 100 % of the area, ascending), each the
// curve's elevation at the middle of its share of the area; or of a range
// low..high of even slope. Empty when the curve or the range is no such
// thing or n is not 1..MaxSnowBands.
std::vector<double> BandsOfCurve(std::span<const double> curve, int n);
std::vector<double> BandsOfRange(double low, double high, int n);
// The elevation at the middle of a curve's area (its median).
double CurveMedian(std::span<const double> curve);
