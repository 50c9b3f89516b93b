#include "python/simulate.h"

#include <pybind11/stl.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "base/numformat.h"
#include "model/routing.h"
#include "model/simulation.h"
#include "model/snow.h"
#include "model/validation.h"
#include "python/modelbind.h"
#include "python/stores.h"

namespace {

// The record of a simulation, checked: the caller's arrays (not copied
// when they are float64 already) and the times.
struct TSimRecord {
  TArray Rain, Pet, Runoff, Temperature;
  std::vector<double> Times;
  std::size_t N = 0;
  bool HasPet = false, HasRunoff = false, HasTemperature = false;
  std::span<const double> PetSpan() const { return HasPet ? SpanOf(Pet) : std::span<const double>(); }
  std::span<const double> TemperatureSpan() const {
    return HasTemperature ? SpanOf(Temperature) : std::span<const double>();
  }
};

TSimRecord TakeRecord(const TModelFile& m, const py::handle& rain, const py::handle& pet,
                      const py::handle& temperature, const py::handle& runoff,
                      const py::handle& time) {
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
  r.HasTemperature = m.Extensions.Snow;
  r.Temperature = TemperatureArg(temperature, r.N, m.Extensions.Snow,
                                 "the model has no snow pack (its snow is None)");
  r.HasRunoff = !runoff.is_none();
  if (r.HasRunoff) r.Runoff = SeriesArg(runoff, "runoff", r.N, TValues::Measured);
  return r;
}

std::string StopText(TRunStop stop) {
  switch (stop) {
    case TRunStop::TimeSequence: return "Incorrect time sequence encountered. Please correct the input data";
    case TRunStop::NoStorage: return "The Maximum Storage must be > 0";
    default: return DeterminationStopText(stop);
  }
}

[[noreturn]] void RefuseStop(TRunStop stop) {
  const char* argument = stop == TRunStop::TimeSequence ? "time"
                         : stop == TRunStop::NoStorage  ? "max_storage"
                                                        : "rain";
  Refuse(argument, StopText(stop));
}

// Every series of a run by its key; quick and slow with the slow path,
// snow, melt and swe with the snow pack.
void PutSeries(py::dict& d, std::vector<double>&& recharge, std::vector<double>&& runoff,
               std::vector<double>&& quick, std::vector<double>&& slow, std::vector<double>&& snow,
               std::vector<double>&& melt, std::vector<double>&& swe) {
  d["runoff"] = ToArray(std::move(runoff));
  d["recharge"] = ToArray(std::move(recharge));
  if (!slow.empty()) d["quick"] = ToArray(std::move(quick)), d["slow"] = ToArray(std::move(slow));
  if (!swe.empty())
    d["snow"] = ToArray(std::move(snow)), d["melt"] = ToArray(std::move(melt)),
    d["swe"] = ToArray(std::move(swe));
}

// Cold with the measured runoff: validate's run, criteria and warnings.
void PutValidation(py::dict& d, const TModelFile& m, const TSimRecord& r, int warmUp) {
  TValidation v = Validate(FittedOf(m), {r.Times, SpanOf(r.Rain), SpanOf(r.Runoff), r.PetSpan(),
                                         r.TemperatureSpan()},
                           warmUp);
  if (!v.Ok()) RefuseRecord(v.Error);
  d["measured"] = ToArray(std::move(v.Measured));
  PutSeries(d, std::move(v.Recharge), std::move(v.Calculated), std::move(v.Quick),
            std::move(v.Slow), std::move(v.Snow), std::move(v.Melt), std::move(v.Swe));
  d["criteria"] = CriteriaDict(v.Fit);
  d["warnings"] = v.Warnings;
}

// From a state with the measured runoff: the criteria of simulate's report.
void PutCriteria(py::dict& d, const TSimRecord& r, const std::vector<double>& calculated,
                 int warmUp) {
  std::vector<double> measured = MeasuredAsTaken({r.Times, SpanOf(r.Rain), SpanOf(r.Runoff)});
  const std::size_t skip = std::min<std::size_t>(static_cast<std::size_t>(warmUp), r.N);
  if (r.N - skip < 2)
    Refuse("warm_up", "leaves " + std::to_string(r.N - skip) + " of the " + std::to_string(r.N) +
                          " points; the criteria need at least 2");
  d["criteria"] = CriteriaDict(FitCriteria(std::span<const double>(measured).subspan(skip),
                                           std::span<const double>(calculated).subspan(skip)));
  d["measured"] = ToArray(std::move(measured));
  d["warnings"] = std::vector<std::string>();
}

py::dict SimulateModel(const TModelFile& m, const py::handle& rain, const py::handle& pet,
                  const py::handle& temperature, const py::handle& stateArg,
                  const py::handle& runoff, std::optional<double> initialRunoff,
                  const py::handle& time, const py::handle& warmUpArg) {
  CheckModel(FittedOf(m));
  const TSimRecord r = TakeRecord(m, rain, pet, temperature, runoff, time);
  const int warmUp = WholeArg(warmUpArg, "warm_up", 0, std::numeric_limits<int>::max());
  if ((r.HasRunoff || !stateArg.is_none()) && initialRunoff)
    Refuse("initial_runoff", "goes without runoff and state: the first measured runoff, or the "
                             "state, starts the cascade");
  const double first = initialRunoff.value_or(0);
  if (!(first >= 0 && std::isfinite(first)))
    Refuse("initial_runoff", "is " + std::to_string(first) + "; it must be a number 0 or more");
  std::optional<TModelState> state;
  if (!stateArg.is_none()) {
    state = StateArg(stateArg, "state");
    if (const std::string why = StateFault(FittedOf(m), *state); !why.empty()) Refuse("state", why);
    // Without times the record follows the state at a step of 1.
    if (time.is_none()) state->Time = r.Times.empty() ? 0 : r.Times.front() - 1;
    if (!r.Times.empty() && !(state->Time < r.Times.front()))
      Refuse("state", "the state is of time " + FormatGeneral(state->Time, '.') +
                          ", not before the record's first time");
  }
  // Without measured runoff a cold start takes initial_runoff as the first.
  std::vector<double> firstOnly;
  std::span<const double> measured = r.HasRunoff ? SpanOf(r.Runoff) : std::span<const double>();
  if (!r.HasRunoff && r.N > 0) {
    firstOnly.assign(r.N, std::numeric_limits<double>::quiet_NaN());
    firstOnly[0] = first;
    measured = firstOnly;
  }
  TSimulation sim = Simulate(FittedOf(m), {r.Times, SpanOf(r.Rain), r.PetSpan(), measured,
                                           r.TemperatureSpan()},
                             state ? &*state : nullptr);
  if (!sim.Ok()) RefuseStop(sim.Stop);
  py::dict d;
  d["time"] = ToArray(r.Times);
  if (r.HasRunoff && !state) {
    PutValidation(d, m, r, warmUp);
  } else {
    if (r.HasRunoff) PutCriteria(d, r, sim.Calculated, warmUp);
    PutSeries(d, std::move(sim.Recharge), std::move(sim.Calculated), std::move(sim.Quick),
              std::move(sim.Slow), std::move(sim.Snow), std::move(sim.Melt), std::move(sim.Swe));
  }
  if (r.N > 0) {
    sim.End.When = FormatGeneral(r.Times.back(), '.');
    sim.End.Time = r.Times.back();
    d["state"] = StateDict(sim.End);
  }
  return d;
}

}  // namespace

TArray TemperatureArg(const py::handle& temperature, std::size_t n, bool snow,
                      const char* without) {
  if (!snow) {
    if (!temperature.is_none()) Refuse("temperature", without);
    return TArray();
  }
  if (temperature.is_none())
    Refuse("temperature", "the snow pack needs the air temperature of every point (degrees C)");
  return SeriesArg(temperature, "temperature", n, TValues::AirTemperature);
}

double PointsPerYearArg(const py::handle& timeUnit) {
  const std::string unit = py::isinstance<py::str>(timeUnit) ? timeUnit.cast<std::string>() : "";
  if (unit == "day") return DaysPerYear;
  if (unit == "hour") return DaysPerYear * 24;
  Refuse("time_unit", "must be day or hour");
}

void BindSimulate(py::class_<TModelFile>& model) {
  model.def("simulate", &SimulateModel, py::arg("rain"), py::arg("pet") = py::none(),
            py::arg("temperature") = py::none(), py::arg("state") = py::none(), py::kw_only(),
            py::arg("runoff") = py::none(), py::arg("initial_runoff") = py::none(),
            py::arg("time") = py::none(), py::arg("warm_up") = 0,
            R"(Runs the model over a record; returns a dict of numpy arrays.

rain: rain (precipitation) of every point (mm per time unit); pet: the
potential evaporation of every point, for a model with pet_mean;
temperature: the air temperature of every point (degrees C), for a model
with a snow pack; time: the times (1, 2, ... when None; the cascade takes
the last step for every step).
state: the stores to start from (a model's state, or the "state" of an
earlier result), as `tolvane-batch simulate --state`; without time the
record follows it at a step of 1. None: a cold start, as a calibration
starts.
runoff: the measured runoff, nan where it is missing. Cold, with it, the
run is that of `tolvane-batch validate` (the cascade starts from the first
measured value); without it from initial_runoff (0 when None, taken as 0.001
at least). With it the result also holds "measured" (as the run takes it:
below 0.001 raised to 0.001), "criteria" (of the points after warm_up, the
missing ones left out) and "warnings".
The result: "time", "runoff" (the calculated runoff), "recharge", with the
slow path "quick" and "slow" (runoff is their sum), with the snow pack
"snow", "melt" and "swe" (mm), and "state": every store after the last point.)");
}
