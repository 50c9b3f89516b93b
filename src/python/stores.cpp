#include "python/stores.h"

#include <pybind11/stl.h>

#include <algorithm>
#include <iterator>
#include <optional>

#include "model/snow.h"
#include "python/arrays.h"

namespace {

std::string JoinedKeys(const std::vector<std::string>& keys) {
  std::string text;
  for (std::size_t i = 0; i < keys.size(); ++i)
    text += (i == 0 ? "" : i + 1 == keys.size() ? " and " : ", ") + keys[i];
  return text;
}

}  // namespace

py::dict StateDict(const TModelState& state) {
  py::dict d;
  d["when"] = state.When;
  d["time"] = state.Time;
  for (const TStateStore& store : StateStores) d[store.Key] = state.*store.Field;
  d["reservoirs"] = py::list(py::cast(state.Reservoirs));
  // Each band's pack and memory, as a state file holds them: without them
  // a model in bands could not go on from its state.
  if (!state.BandPacks.empty()) {
    py::list bands;
    for (std::size_t k = 0; k < state.BandPacks.size(); ++k)
      bands.append(py::make_tuple(state.BandPacks[k], state.BandMemories.at(k)));
    d["snow_bands"] = bands;
  }
  return d;
}

TModelState StateArg(const py::handle& value, const char* name) {
  if (!py::isinstance<py::dict>(value))
    Refuse(name, "takes a dict of the stores, as a model's state holds them");
  // Through the state file's own reader, so that a state is checked one way.
  py::dict d(py::reinterpret_borrow<py::dict>(value));
  // A key the reader does not know is a slip of the pen, such as a store
  // misspelt beside the one it was meant to change: said, not passed over.
  const std::vector<std::string> keys = StateKeys();
  for (const auto& item : d) {
    const std::string key = py::str(item.first);
    if (std::find(keys.begin(), keys.end(), key) == keys.end() && key != "format" && key != "version")
      Refuse(name, "has no key \"" + key + "\"; a state holds " + JoinedKeys(keys));
  }
  d = py::dict(d);
  d["format"] = StateFileFormat;
  d["version"] = StateFileVersion;
  std::string text;
  // numpy's numbers and arrays (a state changed with numpy) as Python's.
  const py::cpp_function plain([](const py::handle& item) -> py::object {
    if (!py::hasattr(item, "tolist")) throw py::type_error("no number");
    return item.attr("tolist")();
  });
  try {
    text = py::module_::import("json")
               .attr("dumps")(d, py::arg("allow_nan") = false, py::arg("default") = plain)
               .cast<std::string>();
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
  if (e.SnowBands > 0) {
    const auto n = static_cast<std::size_t>(e.SnowBands);
    py::dict bands;
    bands["elevations"] = std::vector<double>(e.BandElevation.begin(), e.BandElevation.begin() + n);
    bands["yearly_snowfall"] = std::vector<double>(e.BandSnowYear.begin(), e.BandSnowYear.begin() + n);
    bands["station_elevation"] = e.StationElevation;
    bands["lapse_rate"] = e.LapseRate;
    bands["precipitation_gradient"] = e.PrecipitationGradient;
    d["bands"] = bands;
  }
  return d;
}

namespace {

// The numbers of a list under key, as many as the bands.
std::vector<double> BandNumbers(const py::dict& d, const char* key) {
  if (!d.contains(key)) Refuse("snow", std::string("the bands' key \"") + key + "\" is missing");
  try {
    return d[key].cast<std::vector<double>>();
  } catch (const py::cast_error&) {
    Refuse("snow", std::string("the bands' key \"") + key + "\" is not a list of numbers");
  }
}

double SnowNumber(const py::dict& d, const char* key, std::optional<double> otherwise);

// "bands" of a snow dict into e, checked as a model file's are; absent,
// one pack.
void SetSnowBands(TExtensions& e, const py::dict& snow) {
  TakeSnowBands(TExtensions{}, e);
  if (!snow.contains("bands")) return;
  if (!py::isinstance<py::dict>(snow["bands"]))
    Refuse("snow", "its \"bands\" take a dict (elevations, yearly_snowfall, station_elevation, "
                   "lapse_rate, precipitation_gradient)");
  const auto d = py::reinterpret_borrow<py::dict>(snow["bands"]);
  const std::vector<double> elevations = BandNumbers(d, "elevations"), snowfall = BandNumbers(d, "yearly_snowfall");
  if (elevations.size() != snowfall.size() || elevations.empty() || elevations.size() > MaxSnowBands)
    Refuse("snow", "the bands take 1 to " + std::to_string(MaxSnowBands) +
                       " elevations and as many yearly snowfalls");
  e.SnowBands = static_cast<int>(elevations.size());
  std::copy(elevations.begin(), elevations.end(), e.BandElevation.begin());
  std::copy(snowfall.begin(), snowfall.end(), e.BandSnowYear.begin());
  e.StationElevation = SnowNumber(d, "station_elevation", std::nullopt);
  e.LapseRate = SnowNumber(d, "lapse_rate", TExtensions{}.LapseRate);
  e.PrecipitationGradient = SnowNumber(d, "precipitation_gradient", TExtensions{}.PrecipitationGradient);
  if (const std::string why = SnowBandsFault(e); !why.empty()) Refuse("snow", why);
}

double SnowNumber(const py::dict& d, const char* key, std::optional<double> otherwise) {
  if (!d.contains(key)) {
    if (!otherwise) Refuse("snow", std::string("the key \"") + key + "\" is missing");
    return *otherwise;
  }
  const py::handle v = d[key];
  // Any real number, numpy's float32 among them; not a bool.
  const double number = py::isinstance<py::bool_>(v) ? 0 : PyFloat_AsDouble(v.ptr());
  if (py::isinstance<py::bool_>(v) || (number == -1.0 && PyErr_Occurred())) {
    PyErr_Clear();
    Refuse("snow", std::string("the key \"") + key + "\" is not a number");
  }
  return number;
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
    TakeSnowBands(TExtensions{}, e);
    return;
  }
  if (!py::isinstance<py::dict>(value))
    Refuse("snow", "takes a dict (factor, weight, threshold, transition, yearly_snowfall, cover_share) or None");
  const auto d = py::reinterpret_borrow<py::dict>(value);
  static const char* const known[] = {"factor",          "weight",      "threshold", "transition",
                                      "yearly_snowfall", "temperature", "tmin",      "tmax",
                                      "cover_share",     "bands"};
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
  SetSnowBands(e, d);
}
