// Progress and cancel of long work (a calibration, a sampling), one way for
// every algorithm and every caller: the work tells a feedback object how
// far it is and asks it whether to go on; a window, a terminal line or a
// Python callback is behind it.
#pragma once

#include <functional>
#include <string_view>

#include "model/calibration.h"
#include "model/dreamzs.h"
#include "model/uncertainty.h"

class TFeedback {
public:
  virtual ~TFeedback() = default;
  // Asked on the working thread between rounds of work; true ends the work
  // there (TWorkCancelled reaches the caller).
  virtual bool Cancelled() const { return false; }
  // Told on the working thread between rounds: done of planned (planned
  // may change as the work goes on) and what the work adds to the figure,
  // empty when nothing: a search's best objective so far.
  virtual void Progress(int done, int planned, std::string_view note) {
    static_cast<void>(done), static_cast<void>(planned), static_cast<void>(note);
  }
};

// Thrown out of work whose feedback was cancelled; the work's caller
// catches it, and the work leaves no result.
struct TWorkCancelled {};

// Tells feedback, then ends the work when it is cancelled.
void CheckIn(TFeedback& feedback, int done, int planned, std::string_view note = {});

// The algorithms' reports made into feedback. A search's note is its best
// objective so far with four decimals (empty while it has none).
TCalibration::TProgress CalibrationFeedback(TFeedback& feedback);
std::function<void(const TUncertaintyProgress&)> UncertaintyFeedback(TFeedback& feedback);
std::function<void(const TDreamProgress&)> DreamFeedback(TFeedback& feedback);
