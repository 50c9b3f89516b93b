// The fitted model run on any record, with or without measured runoff, from
// a cold start or from the state of every store that an earlier run ended
// with; the state at its end is part of the result. A pure function: a run
// split in two, the second half started from the first half's end state,
// gives the whole run to the last bit.
#pragma once

#include <span>
#include <vector>

#include "files/modelstate.h"
#include "model/engine.h"
#include "model/validation.h"

struct TSimulationInput {
  std::span<const double> Time, Rain;
  // The potential evaporation, for a model whose escape follows it.
  std::span<const double> Pet{};
  // The measured runoff, when there is any: a cold start takes its first
  // value (as the runs take it) for the first runoff; nothing else does.
  std::span<const double> Measured{};
  // The air temperature, for a model with the snow pack.
  std::span<const double> Temperature{};
};

struct TSimulation {
  TRunStop Stop = TRunStop::None;
  bool Ok() const { return Stop == TRunStop::None; }
  // The store as taken: a cold start raises an initial storage of 0 to a
  // tenth of the maximum, as the determination does.
  TStoreParameters Store;
  // The cascade's one time step: the record's last (from the state's time
  // for a warm record of one point).
  double Delta = 0;
  // Per point: the recharge and the calculated runoff; with a slow path the
  // cascade's and the slow reservoir's share of it (empty without).
  std::vector<double> Recharge, Calculated, Quick, Slow;
  // With the snow pack, per point its snowfall, melt and water equivalent
  // after it (empty without).
  std::vector<double> Snow, Melt, Swe;
  // Every store after the last point.
  TModelState End;
};

// Runs model on input from start, or cold without one: the first point as
// the determination takes it (no escape, the cascade from the first
// measured runoff, or 0 without measured runoff). From a state every point
// is a step, the first one from start->Time. Stops as a reconstruction
// does: a step back in time, no storage, reservoirs outside 1..5, an alpha
// that is no number above 0, extensions that cannot run, or a state whose
// number of reservoirs is not the model's (BadReservoirs).
TSimulation Simulate(const TFittedModel& model, const TSimulationInput& input,
                     const TModelState* start = nullptr);

// Why a state cannot start a run of model; empty when it can.
std::string StateFault(const TFittedModel& model, const TModelState& state);
