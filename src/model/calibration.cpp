#include "model/calibration.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/numformat.h"
#include "model/engine.h"
#include "model/quickrun.h"
#include "model/routing.h"
#include "model/search.h"
#include "model/snow.h"
#include "model/workpool.h"

namespace {

// Beyond this the parameter field of the input file widens past any sense.
constexpr double HighestMaxSto = 100000;

}  // namespace

const char* ObjectiveName(TObjective objective) { return InfoOf(objective).Name; }

double ObjectiveOf(TObjective objective, const TFitCriteria& fit) {
  const double value = fit[objective];
  return std::isnan(value) ? -std::numeric_limits<double>::infinity() : value;
}

std::string CheckCalibrationBounds(const TCalibrationBounds& bounds) {
  const double low = bounds.MaxStoLow, high = bounds.MaxStoHigh;
  if (!std::isfinite(low) || !std::isfinite(high) || low <= 0 || high < low)
    return "the maximum storage needs a range LO:HI with 0 < LO <= HI";
  if (high > HighestMaxSto) return "the maximum storage can be searched up to 100000 mm";
  if (StoredWithin(low, low, HighestMaxSto) > high)
    return "no maximum storage an input file can hold (two decimals from 1 on, three below) "
           "lies in that range";
  return "";
}

bool WithinBounds(const TStoreParameters& s, const TCalibrationBounds& bounds) {
  return s.MaxSto >= bounds.MaxStoLow && s.MaxSto <= bounds.MaxStoHigh && s.IniSto > 0 &&
         s.IniSto <= s.MaxSto && s.MaxEsc >= 0 && !(s.MaxSto / 10 < s.MaxEsc);
}

TStoreParameters StoredWithinBounds(const TStoreParameters& store,
                                    const TCalibrationBounds& bounds) {
  TStoreParameters s;
  s.MaxSto = StoredWithin(store.MaxSto, bounds.MaxStoLow, bounds.MaxStoHigh);
  s.IniSto = StoredWithin(store.IniSto, 0.001, s.MaxSto);
  s.MaxEsc = StoredWithin(store.MaxEsc, 0, s.MaxSto / 10);
  return s;
}

TCalibrationBounds BoundsAround(const TStoreParameters& store) {
  TCalibrationBounds bounds;
  if (store.MaxSto > bounds.MaxStoHigh) bounds.MaxStoHigh = StoredParameter(store.MaxSto);
  if (store.MaxSto > 0 && store.MaxSto < bounds.MaxStoLow)
    bounds.MaxStoLow = std::max(0.001, StoredParameter(store.MaxSto));
  return bounds;
}

TModelFile FittedModelFile(const TCalibrationPoint& best, TObjective objective, int warmUp) {
  TModelFile m;
  m.Store = best.Store;
  m.Reservoirs = best.NrOfRes;
  m.Alpha = best.Alpha;
  m.Objective = InfoOf(objective).Key;
  m.WarmUp = warmUp;
  for (const auto& info : Criteria) m.Criteria.emplace_back(info.Key, best.Fit[info.Id]);
  m.Extensions = best.Extensions;
  return m;
}
