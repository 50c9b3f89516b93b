// What a run found, moved into a result that keeps it (a validation, the
// live refit): the series and figures every such result shares are taken
// over in one place.
#pragma once

#include <utility>

#include "model/engine.h"

template <class TResult>
void MoveRunSeries(TRun& run, TResult& result) {
  result.Recharge = std::move(run.Recharge);
  result.Calculated = std::move(run.Calculated);
  result.Quick = std::move(run.Quick);
  result.Slow = std::move(run.Slow);
  result.Swe = std::move(run.Swe);
  result.Fit = run.Fit;
  result.Warnings = std::move(run.Warnings);
}
