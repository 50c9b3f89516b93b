// Beside the designed model, each on its own or both: a slow flow path (a
// share of each recharge through one slow linear reservoir) and an escape
// rate driven by the potential evaporation of the record. With neither the
// model is the designed one, to the last bit.
#pragma once

#include <array>
#include <cmath>
#include <compare>
#include <string>

// The most elevation bands a snow pack is split into.
inline constexpr int MaxSnowBands = 10;
// The elevations a band or station may have (m), and the most a lapse rate
// (degrees C per m) or a precipitation gradient (per m) may be either way.
inline constexpr double LowestElevation = -500;
inline constexpr double HighestElevation = 9000;
inline constexpr double LapseRateLimit = 0.05;
inline constexpr double GradientLimit = 0.01;

// The share of the mean yearly snowfall a pack must hold to cover the
// whole catchment: of the fits made now, and of the model files written
// before the share was kept in them.
inline constexpr double SnowCoverShare = 4.5;
inline constexpr double SnowCoverShareOfOlderFiles = 0.9;
// The range a kept share may have.
inline constexpr double SnowCoverLow = 0.01;
inline constexpr double SnowCoverHigh = 100;

struct TExtensions {
  // The slow path: BaseShare (0 to 1) of each recharge goes through one
  // linear reservoir of reaction factor BaseAlpha; the rest through the
  // cascade.
  bool SlowPath = false;
  double BaseShare = 0;
  double BaseAlpha = 0;
  // The escape of each step scaled by PET / PetMean, PetMean the mean of
  // the record the model was fitted on; the series comes with the record.
  bool Evaporation = false;
  double PetMean = 0;
  // A snow pack ahead of the pre-reservoir, driven by the record's air
  // temperature: the degree-day factor (mm per degree C per time unit of
  // the record), the weight of the pack's temperature memory (0 to 1), the
  // temperature at the middle of the rain/snow transition and its width
  // (degrees C), and the mean yearly snowfall of the record the model was
  // fitted on (mm), which a thin pack's cover is measured against.
  bool Snow = false;
  double SnowFactor = 0;
  double SnowWeight = 0;
  double SnowThreshold = 1;
  // Wide: one temperature stands for a catchment whose heights differ by
  // a kilometre or more, so snow and rain fall side by side over many
  // degrees of it (12 fits years held out of the fit better than 4 to 20,
  // with bands too).
  double SnowTransition = 12;
  double SnowYear = 0;
  // A pack of SnowCover times the mean yearly snowfall covers the whole
  // catchment; a thinner one covers part of it and melts less.
  double SnowCover = SnowCoverShare;
  // Elevation bands of equal area, each with a pack of its own (0: one
  // pack for the whole catchment). A band's air temperature is the
  // record's shifted by LapseRate (degrees C per m) times its height above
  // StationElevation (m); its precipitation is the record's times
  // exp(PrecipitationGradient x height), scaled so that the bands' mean is
  // the record's. BandSnowYear is each band's own mean yearly snowfall.
  int SnowBands = 0;
  std::array<double, MaxSnowBands> BandElevation{};
  std::array<double, MaxSnowBands> BandSnowYear{};
  double StationElevation = 0;
  double LapseRate = -0.0065;
  double PrecipitationGradient = 0.0004;
  bool Any() const { return SlowPath || Evaporation || Snow; }
  auto operator<=>(const TExtensions&) const = default;
};

// The model's parameters that are per time unit of its record, named for a
// refusal to run it on a record of another unit: "alpha and escape rate",
// with the slow path's and the snow pack's when the model has them.
inline std::string PerTimeUnitNames(const TExtensions& e) {
  std::string names = "alpha", last = "escape rate";
  for (const char* more : {e.SlowPath ? "slow path's alpha" : "", e.Snow ? "snow factor" : ""})
    if (*more) {
      names += ", " + last;
      last = more;
    }
  return names + " and " + last;
}

// The search range of the slow reservoir's reaction factor, per time unit.
inline constexpr double BaseAlphaLow = 0.0005;
inline constexpr double BaseAlphaHigh = 0.5;

// The range on a log scale, as the searches and the sliders take it: the
// reaction factor at x of the way from low (0) to high (1), and back.
inline double BaseAlphaAt(double x) {
  return BaseAlphaLow * std::pow(BaseAlphaHigh / BaseAlphaLow, x);
}
inline double BaseAlphaShare(double alpha) {
  return std::log(alpha / BaseAlphaLow) / std::log(BaseAlphaHigh / BaseAlphaLow);
}

// The search ranges of the snow pack: the degree-day factor per day (a
// record of another time unit scales it), the memory weight.
inline constexpr double SnowFactorHigh = 12;
inline constexpr double SnowWeightHigh = 1;
inline constexpr double SnowThresholdLow = -1;
inline constexpr double SnowThresholdHigh = 5;
