#include "python/stores.h"

#include <pybind11/stl.h>

#include <algorithm>
#include <iterator>
#include <optional>

#include "python/arrays.h"

py::dict StateDict(const TModelState& state) {
  py::dict d;
  d["when"] = state.When;
  d["time"] = state.Time;
  for (const TStateStore& store : StateStores) d[store.Key] = state.*store.Field;
  d["reservoirs"] = py::list(py::cast(state.Reservoirs));
  return d;
}

TModelState StateArg(const py::handle& value, const char* name) {
  if (!py::isinstance<py::dict>(value))
    Refuse(name, "takes a dict of the stores, as a model's state holds them");
  // Through the state file's own reader, so that a state is checked one way.
  py::dict d(py::reinterpret_borrow<py::dict>(value));
  d = py::dict(d);
  d["format"] = StateFileFormat;
  d["version"] = StateFileVersion;
  std::string text;
  try {
    text = py::module_::import("json").attr("dumps")(d, py::arg("allow_nan") = false).cast<std::string>();
  } catch (const py::error_already_set&) {
    Refuse(name, "holds a value that is neither a finite number, a text nor a list of numbers");
  }
  TStateRead read = ReadStateFile(text);
  if (!read.Error.empty()) Refuse(name, read.Error);
  return read.State;
}

py::object SnowDict(const TModelFile& m) {
  const TExtensions& e = m.Extensions;
  if (!e.Snow) return py::none();
  py::dict d;
  d["factor"] = e.SnowFactor;
  d["weight"] = e.SnowWeight;
  d["threshold"] = e.SnowThreshold;
  d["transition"] = e.SnowTransition;
  d["yearly_snowfall"] = e.SnowYear;
  d["cover_share"] = e.SnowCover;
  for (const auto& [key, column] : {std::pair{"temperature", &m.Temperature},
                                    std::pair{"tmin", &m.TMin}, std::pair{"tmax", &m.TMax}})
    if (!column->empty()) d[key] = *column;
  return d;
}

namespace {

double SnowNumber(const py::dict& d, const char* key, std::optional<double> otherwise) {
  if (!d.contains(key)) {
    if (!otherwise) Refuse("snow", std::string("the key \"") + key + "\" is missing");
    return *otherwise;
  }
  const py::handle v = d[key];
  if (py::isinstance<py::bool_>(v) || !(py::isinstance<py::float_>(v) || py::isinstance<py::int_>(v)))
    Refuse("snow", std::string("the key \"") + key + "\" is not a number");
  return v.cast<double>();
}

}  // namespace

void SetSnowPack(TModelFile& m, const py::handle& value) {
  TExtensions& e = m.Extensions;
  if (value.is_none()) {
    e.Snow = false;
    e.SnowFactor = e.SnowWeight = e.SnowYear = 0;
    e.SnowThreshold = TExtensions{}.SnowThreshold;
    e.SnowTransition = TExtensions{}.SnowTransition;
    e.SnowCover = TExtensions{}.SnowCover;
    m.Temperature.clear(), m.TMin.clear(), m.TMax.clear();
    return;
  }
  if (!py::isinstance<py::dict>(value))
    Refuse("snow", "takes a dict (factor, weight, threshold, transition, yearly_snowfall, cover_share) or None");
  const auto d = py::reinterpret_borrow<py::dict>(value);
  static const char* const known[] = {"factor",          "weight",      "threshold", "transition",
                                      "yearly_snowfall", "temperature", "tmin",      "tmax",
                                      "cover_share"};
  for (const auto& [key, unused] : d) {
    const std::string k = py::str(key).cast<std::string>();
    if (std::find(std::begin(known), std::end(known), k) == std::end(known))
      Refuse("snow", "takes no key \"" + k + "\"");
  }
  e.Snow = true;
  e.SnowFactor = SnowNumber(d, "factor", std::nullopt);
  e.SnowWeight = SnowNumber(d, "weight", std::nullopt);
  e.SnowThreshold = SnowNumber(d, "threshold", TExtensions{}.SnowThreshold);
  e.SnowTransition = SnowNumber(d, "transition", TExtensions{}.SnowTransition);
  e.SnowYear = SnowNumber(d, "yearly_snowfall", std::nullopt);
  // Absent, as a model file's "snow" written before it was kept.
  e.SnowCover = SnowNumber(d, "cover_share", SnowCoverShareOfOlderFiles);
  for (const auto& [key, column] : {std::pair{"temperature", &m.Temperature},
                                    std::pair{"tmin", &m.TMin}, std::pair{"tmax", &m.TMax}})
    *column = d.contains(key) ? py::str(d[key]).cast<std::string>() : "";
  // A model file names the column its temperature came from.
  if (m.Temperature.empty() && (m.TMin.empty() || m.TMax.empty())) m.Temperature = "temperature";
}
