#include "python/forcing.h"

#include <pybind11/stl.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "model/engine.h"
#include "model/routing.h"
#include "model/snow.h"
#include "python/arrays.h"
#include "python/modelbind.h"
#include "python/runcore.h"
#include "python/simulate.h"

namespace {

struct TForcing {
  TArray Rain, Pet, Temperature;
  std::vector<double> Times;
  // The measured runoff as the runs take it; without one, the first runoff
  // throughout (only the first value starts the cascade).
  std::vector<double> Measured;
  bool HasPet = false, HasTemperature = false;
  double PetMean = 0;
  double PointsPerYear = DaysPerYear;
  std::size_t N = 0;
};

TForcing MakeForcing(const py::handle& rain, const py::handle& pet, const py::handle& temperature,
                     const py::handle& time, const py::handle& runoff,
                     std::optional<double> initialRunoff, const py::handle& timeUnit) {
  TForcing f;
  f.Rain = SeriesArg(rain, "rain");
  CheckValues(SpanOf(f.Rain), TValues::NonNegative, "rain");
  f.N = SpanOf(f.Rain).size();
  f.Times = TimesArg(time, f.N);
  f.HasPet = !pet.is_none();
  if (f.HasPet) {
    f.Pet = SeriesArg(pet, "pet", f.N, TValues::NonNegative);
    f.PetMean = PetMeanOf(SpanOf(f.Pet));
    if (!(f.PetMean > 0)) Refuse("pet", "is 0 throughout: the escape cannot follow it");
  }
  f.HasTemperature = !temperature.is_none();
  f.Temperature = TemperatureArg(temperature, f.N, f.HasTemperature, "");
  f.PointsPerYear = PointsPerYearArg(timeUnit);
  if (!runoff.is_none()) {
    if (initialRunoff) Refuse("initial_runoff", "goes without runoff");
    const TArray q = SeriesArg(runoff, "runoff", f.N, TValues::Measured);
    f.Measured = MeasuredAsTaken({f.Times, SpanOf(q), SpanOf(q)});
    const auto missing = [](double v) { return std::isnan(v); };
    if (f.N > 0 && std::all_of(f.Measured.begin(), f.Measured.end(), missing))
      Refuse("runoff", "has no measured value (all nan) to start the cascade from: give "
                       "initial_runoff instead");
  } else {
    const double first = initialRunoff.value_or(0);
    if (!(first >= 0 && std::isfinite(first)))
      Refuse("initial_runoff", "must be a number 0 or more");
    f.Measured.assign(f.N, std::max(first, MinRunoff));
  }
  return f;
}

// The numbers of params: a list or tuple read item by item (quicker than
// making an array of it, which a run of a few microseconds would feel),
// anything else as an array.
std::vector<double> NumbersOf(const py::handle& params) {
  if (PyList_Check(params.ptr()) || PyTuple_Check(params.ptr())) {
    const auto items = py::reinterpret_borrow<py::sequence>(params);
    std::vector<double> p(items.size());
    for (std::size_t i = 0; i < p.size(); ++i) {
      p[i] = PyFloat_AsDouble(items[i].ptr());
      if (p[i] == -1 && PyErr_Occurred()) {
        PyErr_Clear();
        Refuse("params", "value " + std::to_string(i + 1) + " is not a number");
      }
    }
    return p;
  }
  const TArray array = SeriesArg(params, "params");
  return {array.data(), array.data() + array.shape(0)};
}

// The snow pack of the last three numbers, its yearly snowfall that of the
// forcing, as a calibration takes it.
void SnowOf(const double* p, const TForcing& f, TExtensions& e) {
  e.Snow = true;
  e.SnowFactor = p[0], e.SnowWeight = p[1], e.SnowThreshold = p[2];
  e.SnowYear = YearlySnowfall(e, SpanOf(f.Temperature), SpanOf(f.Rain), f.PointsPerYear);
}

// The model of params: a Model as it is, or max_storage, initial_storage,
// max_escape, reservoirs, alpha[, base_share, base_alpha][, snow factor,
// weight, threshold]; a sequence takes the evaporation of the forcing scaled
// by its mean, as a calibration does, and the snow pack when the forcing
// has a temperature.
TFittedModel ParamsOf(const py::handle& params, const TForcing& f) {
  if (py::isinstance<TModelFile>(params)) return FittedOf(params.cast<const TModelFile&>());
  const std::vector<double> p = NumbersOf(params);
  const std::size_t snow = f.HasTemperature ? 3 : 0;
  if (p.size() != 5 + snow && p.size() != 7 + snow)
    Refuse("params", "has " + std::to_string(p.size()) +
                         " values; it takes max_storage, initial_storage, max_escape, "
                         "reservoirs, alpha, for the slow path base_share, base_alpha" +
                         (snow ? ", and for the snow pack (the forcing has a temperature) "
                                 "its factor, weight and threshold" : ""));
  TFittedModel m;
  m.Store = {p[0], p[1], p[2]};
  if (!(p[3] >= 1 && p[3] <= 5 && p[3] == std::floor(p[3])))
    Refuse("params", "the number of reservoirs (the fourth value) must be 1, 2, 3, 4 or 5");
  m.NrOfRes = static_cast<int>(p[3]);
  m.Alpha = p[4];
  if (p.size() == 7 + snow) m.Extensions.SlowPath = true, m.Extensions.BaseShare = p[5],
                            m.Extensions.BaseAlpha = p[6];
  if (f.HasPet) m.Extensions.Evaporation = true, m.Extensions.PetMean = f.PetMean;
  if (snow) SnowOf(p.data() + p.size() - 3, f, m.Extensions);
  return m;
}

// Whether out's values lie in memory where one of the forcing's series is
// held: the run would write its runoff over the rain it reads.
bool Overlaps(const py::array& out, const TForcing& f) {
  const auto* first = static_cast<const char*>(out.data());
  const auto* last = first + out.nbytes();
  for (const TArray* held : {&f.Rain, &f.Pet, &f.Temperature}) {
    if (!*held || held->size() == 0) continue;
    const auto* from = reinterpret_cast<const char*>(held->data());
    if (first < from + held->nbytes() && from < last) return true;
  }
  return false;
}

// out, when given, as a float64 array of the forcing's length to fill.
py::array_t<double> Target(const py::handle& out, const TForcing& f) {
  const std::size_t n = f.N;
  if (out.is_none()) return py::array_t<double>(static_cast<py::ssize_t>(n));
  auto target = py::reinterpret_borrow<py::array>(out);
  if (!py::isinstance<py::array_t<double>>(out) || target.ndim() != 1 ||
      static_cast<std::size_t>(target.shape(0)) != n || !target.writeable() ||
      !(target.flags() & py::array::c_style))
    Refuse("out", "must be a writable contiguous float64 array of " + std::to_string(n) +
                      " values");
  if (Overlaps(target, f))
    Refuse("out", "is the forcing's rain, pet or temperature (or a part of it): the run would "
                  "write over the series it reads");
  return py::reinterpret_borrow<py::array_t<double>>(out);
}

// A Model that takes no evaporation or no temperature run on a forcing that
// has them: told, as the series given are not used (the same forcing may
// well serve a model with them, so it is no error).
void WarnUnused(const py::handle& params, const TFittedModel& m, const TForcing& f) {
  if (!py::isinstance<TModelFile>(params)) return;
  const char* unused = f.HasTemperature && !m.Extensions.Snow
                           ? "the model has no snow pack: the forcing's temperature is not used"
                       : f.HasPet && !m.Extensions.Evaporation
                           ? "the model's escape does not follow the evaporation (its pet_mean is "
                             "None): the forcing's pet is not used"
                           : nullptr;
  if (unused && PyErr_WarnEx(PyExc_UserWarning, unused, 1) != 0) throw py::error_already_set();
}

py::array_t<double> Run(const py::handle& params, const TForcing& f, const py::handle& out) {
  const TFittedModel m = ParamsOf(params, f);
  CheckModel(m);
  if (m.Extensions.Evaporation && !f.HasPet)
    Refuse("forcing", "the model's escape follows the potential evaporation: the forcing has none");
  if (m.Extensions.Snow && !f.HasTemperature)
    Refuse("forcing", "the model has a snow pack: the forcing has no temperature");
  WarnUnused(params, m, f);
  py::array_t<double> target = Target(out, f);
  const std::span<const double> pet = f.HasPet ? SpanOf(f.Pet) : std::span<const double>();
  const std::span<const double> temperature =
      f.HasTemperature ? SpanOf(f.Temperature) : std::span<const double>();
  // Straight into the result; the scratch series kept, one set a thread.
  thread_local TRunScratch scratch;
  const std::span<double> into(target.mutable_data(), f.N);
  bool ran = false;
  {
    py::gil_scoped_release free;
    ran = RunInto(m, f.Times, SpanOf(f.Rain), f.Measured, pet, temperature, true, into, scratch);
  }
  if (!ran) throw py::value_error("params: the run stopped (The Maximum Storage must be > 0)");
  return target;
}

}  // namespace

void BindForcing(py::module_& module) {
  py::class_<TForcing>(module, "Forcing", R"(A record held for many runs (tolvane.run).

Forcing(rain, pet=None, temperature=None, *, time=None, runoff=None,
        initial_runoff=None, time_unit="day")
rain, pet, temperature and time as in Model.simulate; float64 arrays are
held, not copied: do not change them while the forcing is used. runoff (the
measured runoff, nan where missing) or initial_runoff starts the cascade as
in Model.simulate. time_unit ("day" or "hour") measures the yearly snowfall
of a snow pack given as numbers.)")
      .def(py::init(&MakeForcing), py::arg("rain"), py::arg("pet") = py::none(),
           py::arg("temperature") = py::none(), py::kw_only(), py::arg("time") = py::none(),
           py::arg("runoff") = py::none(), py::arg("initial_runoff") = py::none(),
           py::arg("time_unit") = "day")
      .def("__len__", [](const TForcing& f) { return f.N; })
      .def("__repr__",
           [](const TForcing& f) {
             std::string text = "<tolvane.Forcing of " + std::to_string(f.N) + " points: rain";
             if (f.HasPet)
               text += ", pet (mean " + py::repr(py::float_(f.PetMean)).cast<std::string>() + ")";
             if (f.HasTemperature) text += ", temperature";
             return text + ">";
           })
      .def_property_readonly(
          "pet_mean", [](const TForcing& f) { return f.HasPet ? py::cast(f.PetMean) : py::none(); },
          "Mean of the potential evaporation (None without): a sequence of parameters scales "
          "the escape by it.");
  module.def("run", &Run, py::arg("params"), py::arg("forcing"), py::arg("out") = py::none(),
             R"(The calculated runoff of one run: a numpy array (or out, filled).

params: a Model, or the numbers max_storage, initial_storage, max_escape,
reservoirs, alpha[, base_share, base_alpha] (a list or an array), followed
by the snow pack's factor, weight and threshold when the forcing has a
temperature; with a sequence the escape follows the forcing's pet when it
has one, scaled by its mean, and the pack's yearly snowfall is the
forcing's. forcing: a tolvane.Forcing (a Model without a snow pack, or
whose escape does not follow the evaporation, warns that the forcing's
temperature or pet is not used). out must not be one of the forcing's
series. The interpreter is released while the model runs, so threads of
the caller run in parallel. The numbers are those of Model.simulate to the
last bit.)");
}
