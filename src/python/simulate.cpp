#include "python/simulate.h"

#include <pybind11/stl.h>

#include <algorithm>
#include <optional>

#include "model/routing.h"
#include "model/validation.h"
#include "python/arrays.h"
#include "python/modelbind.h"
#include "python/runcore.h"

namespace {

// The record of a simulation, checked: the caller's arrays (not copied
// when they are float64 already) and the times.
struct TSimRecord {
  TArray Rain, Pet, Runoff;
  std::vector<double> Times;
  std::size_t N = 0;
  bool HasPet = false, HasRunoff = false;
};

TSimRecord TakeRecord(const TModelFile& m, const py::handle& rain, const py::handle& pet,
                      const py::handle& runoff, const py::handle& time) {
  TSimRecord r;
  r.Rain = SeriesArg(rain, "rain");
  CheckValues(SpanOf(r.Rain), TValues::NonNegative, "rain");
  r.N = SpanOf(r.Rain).size();
  r.Times = TimesArg(time, r.N);
  r.HasPet = !pet.is_none();
  if (m.Extensions.Evaporation && !r.HasPet)
    Refuse("pet", "the model's escape follows the potential evaporation (pet_mean): give pet");
  if (!m.Extensions.Evaporation && r.HasPet)
    Refuse("pet", "the model takes no potential evaporation (its pet_mean is None)");
  if (r.HasPet) r.Pet = SeriesArg(pet, "pet", r.N, TValues::NonNegative);
  r.HasRunoff = !runoff.is_none();
  if (r.HasRunoff) r.Runoff = SeriesArg(runoff, "runoff", r.N, TValues::NonNegative);
  return r;
}

std::span<const double> PetOf(const TSimRecord& r) {
  return r.HasPet ? SpanOf(r.Pet) : std::span<const double>();
}

// With the measured runoff: validate's run and criteria.
py::dict WithRunoff(const TModelFile& m, const TSimRecord& r, int warmUp) {
  TValidation v = Validate(FittedOf(m), {r.Times, SpanOf(r.Rain), SpanOf(r.Runoff), PetOf(r)},
                           warmUp);
  if (!v.Ok()) RefuseRecord(v.Error);
  py::dict d;
  d["time"] = ToArray(r.Times);
  d["runoff"] = ToArray(std::move(v.Calculated));
  d["recharge"] = ToArray(std::move(v.Recharge));
  d["measured"] = ToArray(std::move(v.Measured));
  if (m.Extensions.SlowPath) {
    d["quick"] = ToArray(std::move(v.Quick));
    d["slow"] = ToArray(std::move(v.Slow));
  }
  d["criteria"] = CriteriaDict(v.Fit);
  d["warnings"] = v.Warnings;
  return d;
}

// Without it: the same run from a given first runoff (taken, as every
// measured runoff is, as MinRunoff at least).
py::dict FromFirstRunoff(const TModelFile& m, const TSimRecord& r, double firstRunoff) {
  const std::size_t n = r.N;
  const std::vector<double> measured(n, std::max(firstRunoff, MinRunoff));
  std::vector<double> cascade(n);
  TRunScratch s;
  if (!RunInto(FittedOf(m), r.Times, SpanOf(r.Rain), measured, PetOf(r), false, cascade, s))
    Refuse("max_storage", "The Maximum Storage must be > 0");
  py::dict d;
  d["time"] = ToArray(r.Times);
  if (m.Extensions.SlowPath) {
    std::vector<double> total(n);
    for (std::size_t t = 0; t < n; ++t) total[t] = cascade[t] + s.Slow[t];
    d["runoff"] = ToArray(std::move(total));
    d["recharge"] = ToArray(std::move(s.Recharge));
    d["quick"] = ToArray(std::move(cascade));
    d["slow"] = ToArray(std::move(s.Slow));
  } else {
    d["runoff"] = ToArray(std::move(cascade));
    d["recharge"] = ToArray(std::move(s.Recharge));
  }
  return d;
}

py::dict Simulate(const TModelFile& m, const py::handle& rain, const py::handle& pet,
                  const py::handle& temperature, const py::handle& state, const py::handle& runoff,
                  std::optional<double> initialRunoff, const py::handle& time, int warmUp) {
  RefuseAbsent(temperature, state);
  CheckModel(FittedOf(m));
  const TSimRecord r = TakeRecord(m, rain, pet, runoff, time);
  if (r.HasRunoff && initialRunoff)
    Refuse("initial_runoff", "goes without runoff: the first measured runoff starts the cascade");
  if (r.HasRunoff) return WithRunoff(m, r, warmUp);
  const double first = initialRunoff.value_or(0);
  if (!(first >= 0 && std::isfinite(first)))
    Refuse("initial_runoff", "is " + std::to_string(first) + "; it must be a number 0 or more");
  return FromFirstRunoff(m, r, first);
}

}  // namespace

void RefuseAbsent(const py::handle& temperature, const py::handle& state) {
  if (!temperature.is_none())
    Refuse("temperature", "only a snow routine takes it, and this build's engine has none");
  if (!state.is_none())
    Refuse("state", "this build's engine keeps no state between runs: a run starts from "
                    "initial_storage and the first runoff");
}

void BindSimulate(py::class_<TModelFile>& model) {
  model.def("simulate", &Simulate, py::arg("rain"), py::arg("pet") = py::none(),
            py::arg("temperature") = py::none(), py::arg("state") = py::none(), py::kw_only(),
            py::arg("runoff") = py::none(), py::arg("initial_runoff") = py::none(),
            py::arg("time") = py::none(), py::arg("warm_up") = 0,
            R"(Runs the model over a record; returns a dict of numpy arrays.

rain: rain of every point (mm per time unit); pet: the potential evaporation
of every point, for a model with pet_mean; time: the times (1, 2, ... when
None; the cascade takes the last step for every step).
runoff: the measured runoff. With it the run is that of
`tolvane-batch validate` (the cascade starts from the first measured value)
and the result also holds "measured" (as the run takes it: below 0.001
raised to 0.001), "criteria" (of the points after warm_up) and "warnings".
Without it the cascade starts from initial_runoff (0 when None, taken as
0.001 at least).
The result: "time", "runoff" (the calculated runoff), "recharge", and with
the slow path "quick" and "slow" (runoff is their sum).
temperature and state are refused: this build's engine has no snow routine
and keeps no state between runs.)");
}
