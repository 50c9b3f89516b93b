// One run of a fitted model, written straight into the caller's series (a
// numpy array's memory): the recharge, the slow path's share, the cascade
// from the first runoff, as the determination's reconstruction makes them
// to the last bit. Model.simulate and tolvane.run both run through it.
#pragma once

#include <span>
#include <vector>

#include "model/validation.h"

// Series of one run, kept by the caller (one set a thread for many runs).
struct TRunScratch {
  std::vector<double> Recharge, Slow, Quick, Target, Liquid;
  std::vector<double> Upper[4];  // reservoirs 1..4 above the last
};

// out gets the cascade's runoff of every point, plus the slow reservoir's
// with addSlow; s.Recharge the recharge, with the slow path s.Slow the slow
// reservoir's runoff. measured (as the runs take it, as long as out) starts
// the cascade (its first measured value). pet as long, when the model takes
// it; temperature as long, when it has the snow pack. False when the
// routing stops (a maximum storage of 0 or less, a time back).
bool RunInto(const TFittedModel& m, std::span<const double> times, std::span<const double> rain,
             std::span<const double> measured, std::span<const double> pet,
             std::span<const double> temperature, bool addSlow, std::span<double> out,
             TRunScratch& s);
