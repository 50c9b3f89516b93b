/*
 * Holds one row per parameter with its model-file key, import option, words, bounds and unit.
 * RangeOf finds a row by id, RangeFault checks a value against it and builds the message with
 * RangeText, and ModelParametersFault checks a whole model in a fixed order, prefixing the first
 * failure with the parameter's key.
 */
#include "files/parameterranges.h"

#include <cmath>
#include <iterator>
#include <stdexcept>

#include "base/numformat.h"

namespace {

// Beyond 100000 mm (a hundred metres of water) no storage or rate is a
// catchment's; the mean evaporation below a thousandth of a micrometre per
// step is a column of zeros, not a climate.
const TParameterRange Ranges[] = {
    {TParameter::MaxStorage, "max_storage", "--max-storage", "the maximum storage", 0, 100000, true,
     " mm"},
    {TParameter::InitialStorage, "initial_storage", "--initial-storage", "the initial storage", 0,
     100000, false, " mm"},
    {TParameter::MaxEscape, "max_escape", "--max-escape", "the escape rate", 0, 100000, false,
     " mm per time unit"},
    {TParameter::Reservoirs, "reservoirs", "--reservoirs", "the number of reservoirs", 1, 5, false,
     ""},
    {TParameter::Alpha, "alpha", "--alpha", "the reaction factor", 0, 1000, true, " per time unit"},
    {TParameter::InitialRunoff, "initial_runoff", "--initial-runoff", "the initial runoff", 0,
     100000, false, " mm per time unit"},
    {TParameter::BaseShare, "base_share", "", "the share of the slow path", 0, 1, false, ""},
    {TParameter::BaseAlpha, "base_alpha", "", "the slow reaction factor", 0, 1000, true,
     " per time unit"},
    {TParameter::PetMean, "pet_mean", "", "the mean potential evaporation", 1e-6, 100000, true,
     " mm per time unit"},
};

// Non-finite values are named in words. Long numbers are cut to 24 characters and marked with
// "...", so that a message stays readable.
std::string Text(double value) {
  if (!std::isfinite(value)) return std::isnan(value) ? "not a number" : "infinite";
  const std::string text = FormatGeneral(value, '.');
  return text.size() > 24 ? text.substr(0, 24) + "..." : text;
}

}  // namespace

// A linear search of the table. A TParameter without a row throws logic_error.
const TParameterRange& RangeOf(TParameter p) {
  for (const auto& range : Ranges)
    if (range.Id == p) return range;
  throw std::logic_error("no range of that parameter");
}

std::string RangeText(const TParameterRange& r) {
  // Reservoirs is described as whole numbers, unlike the numeric range of the others.
  if (r.Id == TParameter::Reservoirs) return "a whole number 1 to 5";
  if (r.AboveLow) return "a number above " + Text(r.Low) + " and at most " + Text(r.High) + r.Unit;
  return "a number " + Text(r.Low) + " to " + Text(r.High) + r.Unit;
}

std::string RangeFault(TParameter p, double value) {
  const TParameterRange& r = RangeOf(p);
  // NaN fails every comparison, so it is always outside the range. A max_storage of 0 is refused
  // because AboveLow is set, while an alpha of exactly 1000 passes because High is inclusive.
  const bool inside = (r.AboveLow ? value > r.Low : value >= r.Low) && value <= r.High;
  if (inside) return "";
  return Text(value) + "; " + r.Words + " is " + RangeText(r);
}

std::string InitialStorageFault(double initial, double maximum) {
  // The range is checked first and the maximum second. For an initial storage of 120 against a
  // maximum of 100, the message names the maximum of 100 mm.
  if (std::string why = RangeFault(TParameter::InitialStorage, initial); !why.empty()) return why;
  if (initial <= maximum) return "";
  return Text(initial) + "; the initial storage is at most the maximum storage, " + Text(maximum) +
         " mm";
}

std::string ModelParametersFault(const TStoreParameters& store, int reservoirs, double alpha,
                                 const TExtensions& e) {
  auto fault = [](TParameter p, const std::string& why) {
    return why.empty() ? why : std::string(RangeOf(p).Key) + " is " + why;
  };
  // Every check runs, and the order of this array decides which fault is reported first. The slow
  // path's and the evaporation's parameters count only when switched on. The initial runoff is not
  // checked here.
  const std::string faults[] = {
      fault(TParameter::MaxStorage, RangeFault(TParameter::MaxStorage, store.MaxSto)),
      fault(TParameter::InitialStorage, InitialStorageFault(store.IniSto, store.MaxSto)),
      fault(TParameter::MaxEscape, RangeFault(TParameter::MaxEscape, store.MaxEsc)),
      fault(TParameter::Reservoirs, RangeFault(TParameter::Reservoirs, reservoirs)),
      fault(TParameter::Alpha, RangeFault(TParameter::Alpha, alpha)),
      e.SlowPath ? fault(TParameter::BaseShare, RangeFault(TParameter::BaseShare, e.BaseShare)) : "",
      e.SlowPath ? fault(TParameter::BaseAlpha, RangeFault(TParameter::BaseAlpha, e.BaseAlpha)) : "",
      e.Evaporation ? fault(TParameter::PetMean, RangeFault(TParameter::PetMean, e.PetMean)) : "",
  };
  for (const auto& why : faults)
    if (!why.empty()) return why;
  return "";
}
