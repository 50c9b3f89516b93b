// Which parameters a calibration left on a bound of its range: a best fit
// there may lie beyond it, and the range or the model wants a second look.
#pragma once

#include <string>
#include <vector>

#include "model/calibration.h"

struct TOnBound {
  std::string Key;   // as the model file names it: "max_storage", "base_share" ...
  std::string Text;  // "max_storage 500 (the upper bound of 1 to 500)"
};

// Within a thousandth of the range the search had (on a log scale where it
// takes one) of either end; alpha at either end of the determination's
// candidates; the snow pack's degree-day factor at the top of the search's
// range (its 0 is the pack switched off) and its threshold at either end.
std::vector<TOnBound> ParametersOnBound(const TCalibrationPoint& best,
                                        const TCalibrationSettings& searched);
