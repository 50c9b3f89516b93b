// Routing of a series through the pre-reservoir and the cascade of linear
// reservoirs, in the two variants of the model determination and the
// prediction. The first routines work on plain 0-based series of any length;
// the workspace routines below them are what the runs use.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "files/storeparameters.h"

enum class TRouteVariant { Analysis, Prediction };

// Why a routing stopped.
enum class TRouteStop {
  None,
  TimeSequence,  // a step below 0 (analysis) or of 0 or less (prediction)
  NoStorage,     // a maximum storage of 0 or less
};

struct TPreReservoirOutcome {
  TRouteStop Stop = TRouteStop::None;
  std::size_t At = 0;          // the point it stopped at
  bool StorageChecked = false; // the storage check was made at some step
  double LastStep = 0;         // the last step looked at, a failing one too
  bool HasStep = false;        // there were two points or more
};

// Recharge of every point; the store as the variant takes it (the analysis
// raises an initial storage of exactly 0 to a tenth of the maximum before
// calling). Stops at the first wrong step, before the division by the
// maximum storage. With pet (of the points, as long as time) the escape of
// each step is scaled by pet[i] / petMean; without, it is the design's.
TPreReservoirOutcome RoutePreReservoir(std::span<const double> time, std::span<const double> rain,
                                       const TStoreParameters& store, TRouteVariant variant,
                                       std::span<double> rech, std::span<const double> pet = {},
                                       double petMean = 0);

// A store's first point: no escape yet; the reservoir overflows unless the
// rain stays below the initial deficit. Its recharge, and the storage and
// deficit the next step starts from.
struct TPreReservoirStart {
  double Rech, ActSto, StoDef;
};
inline TPreReservoirStart FirstPreReservoirPoint(const TStoreParameters& store, double rain) {
  const double stoDef0 = store.MaxSto - store.IniSto;
  const double rech = rain - stoDef0;
  if (rech < 0) return {0, store.IniSto + rain, stoDef0 - rain};
  return {rech, store.MaxSto, 0};
}

// One store of several routed through the pre-reservoir side by side.
struct TPreReservoirLane {
  TStoreParameters Store;
  std::span<const double> Rain;
  std::span<double> Rech;
  std::span<const double> Pet;  // none: the design's escape
  double PetMean = 0;
};

// RoutePreReservoir of every lane over one time axis, each value the same
// to the last bit; outcomes as many as lanes. A few stores go through one
// pass, so that their chains of dependent steps (a division each) overlap.
void RoutePreReservoirs(std::span<const double> time, std::span<const TPreReservoirLane> lanes,
                        TRouteVariant variant, std::span<TPreReservoirOutcome> outcomes);

// The mean of a potential evaporation series (0 for none).
double PetMeanOf(std::span<const double> pet);
// The mean a sampled run scales its escape by: the one given (above 0), or
// that of the record's first n values of pet.
double PetMeanFor(double given, std::span<const double> pet, std::size_t n);

// The slow path: share of each recharge through one linear reservoir of
// reaction factor alpha with one time step delta. slow[0] is share of the
// first measured runoff, slow[t] = c slow[t - 1] + (1 - c) share rech[t]
// after it; quick[t] is (1 - share) rech[t], what the cascade routes
// (quick[0] the cascade's first runoff, (1 - share) of the first); target
// is what the cascade is fitted to: quick[0], then the measured runoff
// less the slow one. All of one length.
void RouteSlowPath(double share, double alpha, double delta, std::span<const double> measured,
                   std::span<const double> rech, std::span<double> slow, std::span<double> quick,
                   std::span<double> target);

// The cascade of rows.size() reservoirs with one time step delta for every
// step: rows[r][t] for reservoir r + 1 and point t, from the first runoff
// at point 0 and the recharge of every later point.
void RouteCascadeRows(double alpha, double delta, double firstRunoff, std::span<const double> rech,
                      std::span<double* const> rows);

// One cascade of several routed side by side.
struct TCascadeLane {
  double Alpha = 0, Delta = 0, FirstRunoff = 0;
  int Reservoirs = 1;             // 1 to MaxReservoirs
  std::span<const double> Rech;   // at least as long as Out
  std::span<const double> Slow;   // added to the outflow where given
  std::span<double> Out;          // the last reservoir's outflow
};

// Out of every lane: the values RouteCascadeRows gives the last of its
// rows (plus Slow, as one addition), to the last bit. Lanes of one length
// go through together.
void RouteCascades(std::span<const TCascadeLane> lanes);

// The determination takes a measured runoff below MinRunoff as MinRunoff,
// and refuses a runoff or a time series whose range is below MinVariation.
constexpr double MinRunoff = 0.001;
constexpr double MinVariation = 0.001;

// The value a cascade fitted to measured starts from: its first measured
// value (a record may start inside a gauge's gap); 0 when it has none.
double CascadeStart(std::span<const double> measured);

// Largest minus smallest of points 1..n of a workspace series (0 for none):
// the variation checks of both runs.
double SeriesRange(const double* series, int n);
