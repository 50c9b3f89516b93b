/*
 * Binds calibrate and criteria into the Python module, and holds the argument readers that
 * calibrate shares with uncertainty. Calibrate reads and checks every argument first: objective,
 * elevation bands, bounds, record, temperature, time unit, warm-up and threads. It then checks
 * that the record runs at the bounds, and only then releases the interpreter's lock to run the
 * search on a work pool, reporting each round through the progress function. From the best point
 * it builds a model file that carries the stores at the record's end, the time unit and the
 * parameters left on a bound. CriteriaOf judges two given series without running the model,
 * leaving out warm-up points and points missing in either series.
 */
#include <pybind11/stl.h>

#include <cmath>
#include <limits>

#include "base/numformat.h"
#include "model/engine.h"
#include "model/onbound.h"
#include "model/simulation.h"
#include "model/snow.h"
#include "model/routing.h"
#include "model/validation.h"
#include "model/workpool.h"
#include "python/fitrecord.h"
#include "python/modelbind.h"
#include "python/simulate.h"

TFitRecord TakeFitRecord(const py::handle& rain, const py::handle& runoff, const py::handle& pet,
                         const py::handle& time) {
  TFitRecord r;
  // Rain is read first because its length n sets the length every other series must have.
  r.Rain = SeriesArg(rain, "rain");
  const std::size_t n = SpanOf(r.Rain).size();
  CheckValues(SpanOf(r.Rain), TValues::NonNegative, "rain");
  r.Runoff = SeriesArg(runoff, "runoff", n, TValues::Measured);
  // CriteriaPointsFault gives an empty text when the runoff has enough measured points, and
  // otherwise the reason it is refused.
  if (const std::string why = CriteriaPointsFault(SpanOf(r.Runoff)); !why.empty())
    Refuse("runoff", why);
  r.Times = TimesArg(time, n);
  r.HasPet = !pet.is_none();
  if (r.HasPet) {
    r.Pet = SeriesArg(pet, "pet", n, TValues::NonNegative);
    // Written as !(mean > 0), so a nan mean is refused as well as a mean of 0.
    if (!(PetMeanOf(SpanOf(r.Pet)) > 0))
      Refuse("pet", "the potential evaporation is 0 throughout: the escape cannot follow it "
                    "(leave out pet)");
  }
  return r;
}

TObjective ObjectiveArg(const std::string& key) {
  const auto criterion = CriterionByKey(key);
  // The key must name a criterion flagged as an objective. A criterion that is not an objective is
  // refused like an unknown key.
  if (criterion && InfoOf(*criterion).Objective) return *criterion;
  std::string keys;
  for (const auto& info : Criteria)
    if (info.Objective) keys += std::string(keys.empty() ? "" : ", ") + info.Key;
  Refuse("objective", "must be one of " + keys);
}

TCalibrationBounds BoundsArg(const py::handle& range) {
  // Read as a series, so a tuple, a list or an array all serve. (1, 500) gives low 1 and high 500.
  const TArray a = SeriesArg(range, "max_storage");
  if (SpanOf(a).size() != 2) Refuse("max_storage", "takes a range (low, high) in mm, such as (1, 500)");
  const TCalibrationBounds bounds{a.at(0), a.at(1)};
  if (const std::string why = CheckCalibrationBounds(bounds); !why.empty()) Refuse("max_storage", why);
  return bounds;
}

std::function<void(int, int, double)> ProgressOf(const py::object& progress) {
  // Told at once, not after the first round of the search.
  if (!progress.is_none() && !PyCallable_Check(progress.ptr()))
    RefuseType("progress", "must be a function progress(done, planned, best) or None");
  // Only a pointer to the caller's object is held, so the returned function is valid only while
  // that object lives.
  const py::object* callable = &progress;  // copies of the function copy no Python object
  return [callable](int done, int planned, double best) {
    // The function is called from a search that runs with the lock released, so the lock must be
    // taken back before touching Python.
    py::gil_scoped_acquire hold;
    // PyErr_CheckSignals runs Python's signal handlers. A KeyboardInterrupt, or an exception
    // raised in the callable, leaves an error set that is thrown here and stops the search.
    if (PyErr_CheckSignals() != 0) throw py::error_already_set();
    if (!callable->is_none()) (*callable)(done, planned, best);
  };
}

TExtensions SnowBandsArg(const py::handle& count, const py::handle& hypsometry,
                         const py::handle& range, const py::handle& station, double lapseRate,
                         double gradient, bool snow) {
  TExtensions e;
  const int n = WholeArg(count, "elevation_bands", 0, MaxSnowBands);
  if (n == 0) {
    for (const auto& [given, name] : {std::pair{&hypsometry, "hypsometry"}, {&range, "elevation_range"},
                                      {&station, "station_elevation"}})
      if (!given->is_none()) Refuse(name, "goes with elevation_bands");
    // Not taken without bands: refused, as the command line refuses it,
    // rather than ignored.
    if (lapseRate != e.LapseRate) Refuse("lapse_rate", "goes with elevation_bands");
    if (gradient != e.PrecipitationGradient)
      Refuse("precipitation_gradient", "goes with elevation_bands");
    return e;
  }
  if (!snow) Refuse("elevation_bands", "goes with snow=True");
  // Exactly one of the two is needed: both given or neither given is refused.
  if (hypsometry.is_none() == range.is_none())
    Refuse("elevation_bands", "takes hypsometry or elevation_range, one of them");
  std::vector<double> curve;
  if (!hypsometry.is_none()) {
    const TArray a = SeriesArg(hypsometry, "hypsometry");
    curve.assign(SpanOf(a).begin(), SpanOf(a).end());
  } else {
    try {
      // Any two-item sequence of numbers casts; anything else raises cast_error.
      const auto [low, high] = range.cast<std::pair<double, double>>();
      curve = {low, high};
    } catch (const py::cast_error&) {
      Refuse("elevation_range", "takes (low, high) in m");
    }
  }
  const std::vector<double> bands = BandsOfCurve(curve, n);
  // An empty result from BandsOfCurve means the curve itself was refused.
  if (bands.empty())
    Refuse(hypsometry.is_none() ? "elevation_range" : "hypsometry",
           "takes elevations in m that rise, the last above the first, within -500 to 9000");
  // Without a station elevation, the temperature is taken at the curve's middle.
  const double at = station.is_none() ? CurveMedian(curve) : RealArg(station, "station_elevation");
  if (const std::string why = PutSnowBands(e, bands, at, lapseRate, gradient); !why.empty()) {
    const auto says = [&](const char* words) { return why.find(words) != std::string::npos; };
    // The engine's reason is mapped to an argument by its words; a reason that matches none falls
    // to elevation_bands.
    Refuse(says("lapse rate")               ? "lapse_rate"
           : says("precipitation gradient") ? "precipitation_gradient"
           : says("station")                ? "station_elevation"
                                            : "elevation_bands",
           why);
  }
  return e;
}

namespace {

// The record checked as calibrate checks it: its determination with the
// least store of the bounds must run (a missing fit does not count), and
// the warm-up must leave two points.
void CheckCalibrationRecord(const TFitRecord& r, const TCalibrationBounds& bounds, int warmUp) {
  // The record's determination is tried with {MaxStoHigh, MaxStoHigh, 0}. Any stop other than None
  // is refused through RefuseRecord, which names the argument from the stop's text.
  if (const TRunStop stop = RecordStop(r.View(), {bounds.MaxStoHigh, bounds.MaxStoHigh, 0});
      stop != TRunStop::None)
    RefuseRecord(DeterminationStopText(stop));
  // warm_up is allowed any size up to this point; only here is it checked against the number of
  // points.
  if (const std::string why = CheckWarmUp(warmUp, static_cast<int>(r.Times.size())); !why.empty())
    Refuse("warm_up", why);
}

TModelFile ModelOf(const TCalibrationPoint& best, TObjective objective, int warmUp,
                   const TFitRecord& r) {
  TModelFile m = FittedModelFile(best, objective, warmUp);
  // Times are written with '.' as the decimal sign, so the text does not depend on the locale.
  m.First = FormatGeneral(r.Times.front(), '.');
  m.Last = FormatGeneral(r.Times.back(), '.');
  m.Points = static_cast<int>(r.Times.size());
  m.Source = "python";
  if (r.HasPet) m.Pet = "pet";
  if (best.Extensions.Snow) m.Temperature = "temperature";
  // The stores at the end of the record, run from its start as the fit
  // ran it, for a run that goes on from there.
  const TSimulation sim = Simulate(FittedOf(m), {r.Times, SpanOf(r.Rain), r.PetSpan(),
                                                 SpanOf(r.Runoff), r.TemperatureSpan()});
  // The state is kept only when the run succeeds. Otherwise the model is returned without stores
  // at the end.
  if (sim.Ok() && !r.Times.empty()) {
    m.State = sim.End;
    m.State->When = m.Last;
    m.State->Time = r.Times.back();
  }
  return m;
}

py::tuple Calibrate(const py::handle& rain, const py::handle& runoff, const py::handle& pet,
                    const py::handle& temperature, const std::string& objectiveKey, bool slowPath,
                    bool snow, const py::handle& warmUpArg, const py::handle& time,
                    const py::handle& maxStorage, const py::handle& threadsArg,
                    const py::handle& timeUnit, const py::object& progress, const py::handle& bandCount,
                    const py::handle& hypsometry, const py::handle& elevationRange,
                    const py::handle& station, double lapseRate, double gradient) {
  // Arguments are read in this order, so a call with several faults is refused for the first of
  // them.
  const auto tell = ProgressOf(progress);
  const TObjective objective = ObjectiveArg(objectiveKey);
  const TExtensions bands =
      SnowBandsArg(bandCount, hypsometry, elevationRange, station, lapseRate, gradient, snow);
  const TCalibrationBounds bounds = BoundsArg(maxStorage);
  TFitRecord r = TakeFitRecord(rain, runoff, pet, time);
  r.HasTemperature = snow;
  r.Temperature = TemperatureArg(temperature, r.Times.size(), snow, "goes with snow=True");
  // A missing time unit is read as "day". model.TimeUnit is set below only when a unit was given.
  const double pointsPerYear = PointsPerYearArg(timeUnit.is_none() ? py::str("day") : timeUnit);
  const int warmUp = WholeArg(warmUpArg, "warm_up", 0, std::numeric_limits<int>::max());
  // Limited to 0 to 1024; by the docstring, 0 means one thread per core.
  const int threads = WholeArg(threadsArg, "threads", 0, 1024);
  CheckCalibrationRecord(r, bounds, warmUp);

  TCalibrationSettings settings;
  settings.Objective = objective;
  settings.Bounds = bounds;
  settings.WarmUp = warmUp;
  settings.SlowPath = slowPath;
  settings.Pet = r.PetSpan();
  if (snow) {
    settings.Snow = true;
    settings.Temperature = r.TemperatureSpan();
    // The degree-day factor is per time unit of the record.
    settings.PointsPerYear = pointsPerYear;
    // The degree-day factor is per time unit, so its upper bound depends on how many points make a
    // year.
    settings.SnowFactorTop = SnowFactorTopFor(pointsPerYear);
    settings.SnowDefaults = bands;
  }
  TCalibrationPoint best;
  {
    // The lock is released for the search, and the progress function takes it back while it
    // reports.
    py::gil_scoped_release free;
    TWorkPool pool(static_cast<unsigned>(threads));
    TCalibration calibration(r.View(), settings, &pool);
    best = calibration.Search([&tell](const TCalibrationProgress& p) {
      // best is nan until the search has met a valid point.
      tell(p.Evaluations, p.Planned,
           p.Best.Valid ? p.Best.Objective : std::numeric_limits<double>::quiet_NaN());
    });
  }
  // Refused after the block, with the lock held again.
  if (!best.Valid)
    Refuse("max_storage", "No parameters within the bounds give a fit: every sum of squares overflows");
  TModelFile model = ModelOf(best, objective, warmUp, r);
  // The unit given is kept, so that the command line refuses the model on a
  // record of the other (alpha and the escape are per time unit).
  if (!timeUnit.is_none()) model.TimeUnit = timeUnit.cast<std::string>();
  // Records the keys of the parameters that the search left on a bound of settings.
  for (const TOnBound& on : ParametersOnBound(best, settings)) model.OnBound.push_back(on.Key);
  return py::make_tuple(model, CriteriaDict(best.Fit));
}

py::dict CriteriaOf(const py::handle& simulated, const py::handle& measured,
                    const py::handle& warmUpArg) {
  const TArray s = SeriesArg(simulated, "simulated");
  const TArray m = SeriesArg(measured, "measured");
  const std::size_t n = SpanOf(s).size();
  // Both series are read whole before any length check, so a value that is not a sequence is
  // refused first.
  if (SpanOf(m).size() != n)
    Refuse("measured", "has " + std::to_string(SpanOf(m).size()) + " values for the " +
                           std::to_string(n) + " of simulated");
  // As the runs take them: a measured -999 (a missing-value code) is no
  // runoff of 0.001, and an infinite simulated value is no point to judge.
  CheckValues(SpanOf(m), TValues::Measured, "measured");
  for (std::size_t t = 0; t < n; ++t)
    if (std::isinf(s.at(t)))
      Refuse("simulated", "the value of point " + std::to_string(t + 1) + " is " +
                              FormatGeneral(s.at(t), '.') + "; it must be a number or nan");
  // Limited to 2^30. A warm-up of n or more leaves no point to judge.
  const auto warmUp = static_cast<std::size_t>(WholeArg(warmUpArg, "warm_up", 0, 1 << 30));
  // A point missing in either series (nan) is left out; the measured runoff
  // is taken as every run takes it.
  std::vector<double> calc, meas;
  for (std::size_t t = warmUp; t < n; ++t) {
    if (std::isnan(s.at(t)) || std::isnan(m.at(t))) continue;
    calc.push_back(s.at(t));
    // Measured runoff below MinRunoff is raised to it, as the runs do, so a run's criteria come
    // out the same here.
    meas.push_back(std::max(m.at(t), MinRunoff));
  }
  if (meas.size() < 2)
    Refuse(warmUp > 0 && warmUp + 2 > n ? "warm_up" : "measured", std::to_string(meas.size()) +
                           " points left after the warm-up and the missing values; the criteria "
                           "need at least 2");
  py::dict d = CriteriaDict(FitCriteria(meas, calc));
  // The count is of points actually judged, after the warm-up and the gaps.
  d["points"] = meas.size();
  return d;
}

}  // namespace

void BindFit(py::module_& module) {
  // py::kw_only makes time and every argument after it keyword-only. lapse_rate and
  // precipitation_gradient default to TExtensions{}'s values, which SnowBandsArg compares against
  // to tell whether they were given.
  module.def("calibrate", &Calibrate, py::arg("rain"), py::arg("runoff"),
             py::arg("pet") = py::none(), py::arg("temperature") = py::none(),
             py::arg("objective") = "kge", py::arg("slow_path") = false, py::arg("snow") = false,
             py::arg("warm_up") = 365, py::kw_only(), py::arg("time") = py::none(),
             py::arg("max_storage") = py::make_tuple(1.0, 500.0), py::arg("threads") = 0,
             py::arg("time_unit") = py::none(), py::arg("progress") = py::none(),
             py::arg("elevation_bands") = 0, py::arg("hypsometry") = py::none(),
             py::arg("elevation_range") = py::none(), py::arg("station_elevation") = py::none(),
             py::arg("lapse_rate") = TExtensions{}.LapseRate,
             py::arg("precipitation_gradient") = TExtensions{}.PrecipitationGradient,
             R"(Fits the model to a record: returns (Model, criteria).

The search of `tolvane-batch calibrate`: the pre-reservoir (and with
slow_path the slow reservoir) over the bounds, reservoirs and alpha by the
determination's least squares, the best by objective (rsquare, nse, kge,
kge2012, lognse, sqrtnse) over the points after warm_up. The search is
deterministic: the same record gives the same model on any number of threads.
rain, runoff, pet: one value a point (mm per time unit), the runoff nan
where it is missing (left out of every criterion); with pet the escape
follows the potential evaporation. snow=True searches a snow pack ahead of
the pre-reservoir (degree-day factor, memory weight, rain/snow threshold),
driven by temperature (degrees C, every point); time_unit ("day" or "hour",
a day when None) is the record's, for the pack's factor and yearly
snowfall; given, the model keeps it (model.time_unit), and the command line
refuses the model on a record of the other unit.
elevation_bands=n (with snow): the catchment in n bands of equal area,
each with a pack of its own, of the hypsometry (elevations in m at equal
shares of the area, lowest first) or of elevation_range (low, high);
station_elevation is the temperature's (the curve's middle by default),
lapse_rate (degrees C per m) and precipitation_gradient (per m) shift
each band's temperature and precipitation, as --elevation-bands does.
time: the times (1, 2, ... when None). max_storage: the range (low, high)
searched, mm. threads: 0 for one a core.
progress(done, planned, best): called between rounds; raise in it (or press
Ctrl-C) to stop. The model returned keeps the stores at the end of the
record (model.state) and the parameters left on a bound (model.on_bound).)");
  // warm_up defaults to 0 here, unlike calibrate's 365, so every point of the given series is
  // judged unless a warm-up is asked for.
  module.def("criteria", &CriteriaOf, py::arg("simulated"), py::arg("measured"),
             py::arg("warm_up") = 0,
             R"(Every criterion of simulated against measured runoff: a dict by key.

The points after warm_up; a point that is nan in either series is left out.
The measured runoff is taken as the runs take it (below 0.001 raised to
0.001), so that the criteria of a run's result are the run's own.
"points" holds the number of points judged.)");
}
