/*
 * Builds the calibration problem's model parts and maps values between search coordinates,
 * parameter values and model setups. Each part factory returns bounded, scaled search parameters
 * plus Apply and Read lambdas that write the part's values into a TModelSetup and read them back
 * in the same order. Add flattens the parts' parameters into one list, capped at MaxParameters,
 * and records which part owns each. SetupOf and ValuesOf walk the parts in that order, giving each
 * part the next slice of the value array. Judge chains SetupOf, CanRun, RunModel and the
 * objective, and returns minus infinity whenever a step fails.
 */
#include "model/calibrationproblem.h"

#include <algorithm>
#include <cmath>

#include "base/numformat.h"
#include "base/numparse.h"
#include "model/engine.h"
#include "model/routing.h"
#include "model/search.h"
#include "model/snow.h"

// Round-trips the value through the parameter text format and back, so the result equals what a
// file would reread; an unparseable string yields 0.
double StoredParameter(double value) {
  return ParseReal(FormatParameter(value, 0)).value_or(0);
}

double StoredWithin(double value, double low, double high) {
  double stored = StoredParameter(std::clamp(value, low, high));
  while (stored < low) stored = StoredParameter(stored + (stored >= 1 ? 0.01 : 0.001));
  while (stored > high) stored = StoredParameter(stored - (stored > 1 ? 0.01 : 0.001));
  return stored;
}

TModelPart StorePart(double maxStoLow, double maxStoHigh) {
  TModelPart part;
  part.Name = "store";
  TSearchParameter maxSto{"max_storage", maxStoLow, maxStoHigh, TScale::Log};
  maxSto.Stored = true;
  // The fifth field is Of = 0, so these bounds are shares of max storage: at max storage 200,
  // initial storage spans 0..200 and escape 0..20.
  TSearchParameter iniSto{"initial_storage", 0, 1, TScale::Linear, 0};
  iniSto.Stored = true;
  // ValuesAt raises the stored lower bound to Least, so rounding never leaves an initial storage
  // of 0.
  iniSto.Least = 0.001;
  TSearchParameter maxEsc{"max_escape", 0, 0.1, TScale::Linear, 0};
  maxEsc.Stored = true;
  part.Parameters = {maxSto, iniSto, maxEsc};
  // Apply and Read index v in the order of Parameters, so reordering one of them requires the same
  // change in the others.
  part.Apply = [](std::span<const double> v, TModelSetup& s) {
    s.Store = {v[0], v[1], v[2]};
  };
  part.Read = [](const TModelSetup& s, std::span<double> v) {
    v[0] = s.Store.MaxSto;
    v[1] = s.Store.IniSto;
    v[2] = s.Store.MaxEsc;
  };
  return part;
}

TModelPart SlowPathPart() {
  TModelPart part;
  part.Name = "slow path";
  TSearchParameter share{"base_share", 0, 1, TScale::Linear};
  share.Off = 0.0;
  share.Switch = true;
  // Off = 1.0 is a coordinate, and on the log scale it means BaseAlphaHigh.
  TSearchParameter alpha{"base_alpha", BaseAlphaLow, BaseAlphaHigh, TScale::Log};
  alpha.Off = 1.0;
  part.Parameters = {share, alpha};
  // SlowPath is set even at share 0, which leaves it switched on with no flow.
  part.Apply = [](std::span<const double> v, TModelSetup& s) {
    s.Extensions.SlowPath = true;
    s.Extensions.BaseShare = v[0];
    s.Extensions.BaseAlpha = v[1];
  };
  part.Read = [](const TModelSetup& s, std::span<double> v) {
    v[0] = s.Extensions.BaseShare;
    v[1] = s.Extensions.BaseAlpha;
  };
  return part;
}

TModelPart SnowPart(std::span<const double> temperature, std::span<const double> precipitation,
                    double pointsPerYear, double factorHigh, const TExtensions& defaults) {
  TModelPart part;
  part.Name = "snow";
  TSearchParameter factor{"snow_factor", 0, factorHigh, TScale::Linear};
  factor.Off = 0.0;
  factor.Switch = true;
  TSearchParameter weight{"snow_weight", 0, SnowWeightHigh, TScale::Linear};
  weight.Off = 0.0;
  TSearchParameter threshold{"snow_threshold", SnowThresholdLow, SnowThresholdHigh, TScale::Linear};
  // Off is the default threshold's linear coordinate, so holding it there reproduces the default;
  // with bounds -2..2 and a default of 0 it is 0.5.
  threshold.Off = std::clamp((defaults.SnowThreshold - SnowThresholdLow) /
                                 (SnowThresholdHigh - SnowThresholdLow), 0.0, 1.0);
  part.Parameters = {factor, weight, threshold};
  // Both series are cut to their common length and captured as views, so the caller's arrays must
  // outlive the part.
  const std::size_t n = std::min(temperature.size(), precipitation.size());
  part.Apply = [=, t = temperature.first(n), p = precipitation.first(n)](
                   std::span<const double> v, TModelSetup& s) {
    // A pack that never melts is no model: a factor of 0 is no pack.
    if (!(v[0] > 0)) return;
    TExtensions& e = s.Extensions;
    e.Snow = true;
    e.SnowFactor = v[0];
    e.SnowWeight = v[1];
    e.SnowThreshold = v[2];
    e.SnowTransition = defaults.SnowTransition;
    e.SnowCover = defaults.SnowCover;
    TakeSnowBands(defaults, e);
    MeasureSnowfall(e, t, p, pointsPerYear);
  };
  // An off pack reads back as factor 0, weight 0 and the default threshold, so CoordinatesOf maps
  // it onto each parameter's Off coordinate.
  part.Read = [=](const TModelSetup& s, std::span<double> v) {
    const TExtensions& e = s.Extensions;
    v[0] = e.Snow ? e.SnowFactor : 0;
    v[1] = e.Snow ? e.SnowWeight : 0;
    v[2] = e.Snow ? e.SnowThreshold : defaults.SnowThreshold;
  };
  return part;
}

TModelPart CascadePart() {
  TModelPart part;
  part.Name = "cascade";
  part.Parameters = {{"reservoirs", 1, MaxReservoirs, TScale::Integer},
                     {"alpha_candidate", 1, AlphaCandidates, TScale::LogInteger}};
  part.Apply = [](std::span<const double> v, TModelSetup& s) {
    s.NrOfRes = static_cast<int>(v[0]);
    s.Alpha = AlphaCandidateTable()[static_cast<int>(v[1])];
  };
  part.Read = [](const TModelSetup& s, std::span<double> v) {
    v[0] = s.NrOfRes;
    // The inverse of the table lookup is taken as Alpha / 0.002, rounded and clamped to
    // 1..AlphaCandidates.
    v[1] = static_cast<double>(std::clamp<long>(std::lround(s.Alpha / 0.002), 1, AlphaCandidates));
  };
  // UndeterminedOf resets these values to their Low, so stores that differ only in the cascade
  // share one key.
  part.Determined = true;
  return part;
}

TCalibrationProblem::TCalibrationProblem(const TRecordView& record, std::span<const double> pet,
                                         TCriterion objective, int warmUp,
                                         std::span<const double> temperature)
    : View(record),
      PetSeries(pet),
      TemperatureSeries(temperature),
      Mean(pet.empty() ? 0 : PetMeanOf(pet.first(std::min(pet.size(), record.Size())))),
      Runs(record, pet, Mean, temperature),
      Criterion(objective),
      Skip(std::max(warmUp, 0)),
      Against(objective, Runs.Measured().subspan(std::min(static_cast<std::size_t>(Skip), Runs.Size()))) {
  const std::size_t n = record.Size();
  // A series shorter than the record fails the check; only its first n points are checked.
  const auto all = [n](std::span<const double> series, auto fits) {
    return series.size() >= n && std::all_of(series.begin(), series.begin() + static_cast<std::ptrdiff_t>(n), fits);
  };
  PetFits = all(pet, [](double v) { return v >= 0 && std::isfinite(v); });
  TemperatureFits = all(temperature, [](double v) { return std::isfinite(v); });
}

void TCalibrationProblem::Add(const TModelPart& part) {
  for (const TSearchParameter& p : part.Parameters) {
    // Parameters beyond the cap are dropped, but the part is still kept, and SetupOf and ValuesOf
    // then give it a shortened slice.
    if (Count == MaxParameters) break;
    Flat.push_back(p);
    PartOf.push_back(PartList.size());
    ++Count;
  }
  PartList.push_back(part);
}

namespace {

double ValueAt(const TSearchParameter& p, double x, double low, double high) {
  x = std::clamp(x, 0.0, 1.0);
  switch (p.Scale) {
    case TScale::Linear: return low + x * (high - low);
    case TScale::Log: return low * std::pow(high / low, x);
    // Each whole number gets an equal share of x: in 1..5, x = 0.5 gives floor(3.5) = 3, and x = 1
    // gives 6, capped to 5.
    case TScale::Integer: return std::min(std::floor(low + x * (high - low + 1)), high);
    case TScale::LogInteger: return std::clamp(std::round(low * std::pow(high / low, x)), low, high);
  }
  return low;
}

double CoordinateOf(const TSearchParameter& p, double v, double low, double high) {
  // Degenerate bounds map to coordinate 0.
  if (!(high > low)) return 0;
  double x = 0;
  switch (p.Scale) {
    case TScale::Linear: x = (v - low) / (high - low); break;
    case TScale::Log:
    case TScale::LogInteger: x = std::log(v / low) / std::log(high / low); break;
    // The +0.5 puts an integer in the middle of its share: 3 in 1..5 gives 2.5 / 5 = 0.5, which
    // ValueAt turns back into 3.
    case TScale::Integer: x = (v - low + 0.5) / (high - low + 1); break;
  }
  return std::clamp(x, 0.0, 1.0);
}

}  // namespace

TParameterValues TCalibrationProblem::ValuesAt(const TCoordinates& x) const {
  TParameterValues v{};
  for (std::size_t i = 0; i < Count; ++i) {
    const TSearchParameter& p = Flat[i];
    // Bounds scale by the value already computed at index Of, so a dependent parameter must come
    // after the one it refers to.
    const double scale = p.Of >= 0 ? v[static_cast<std::size_t>(p.Of)] : 1;
    const double low = p.Low * scale, high = p.High * scale;
    const double value = ValueAt(p, x[i], low, high);
    v[i] = p.Stored ? StoredWithin(value, std::max(low, p.Least), high) : value;
  }
  return v;
}

TCoordinates TCalibrationProblem::CoordinatesOf(const TParameterValues& v) const {
  TCoordinates x{};
  for (std::size_t i = 0; i < Count; ++i) {
    const TSearchParameter& p = Flat[i];
    const double scale = p.Of >= 0 ? v[static_cast<std::size_t>(p.Of)] : 1;
    x[i] = CoordinateOf(p, v[i], p.Low * scale, p.High * scale);
  }
  return x;
}

TModelSetup TCalibrationProblem::SetupOf(const TParameterValues& values) const {
  TModelSetup setup;
  // Evaporation is on whenever a PET series was given; the parts' Apply calls then fill in the
  // rest of the setup.
  setup.Extensions.Evaporation = !PetSeries.empty();
  setup.Extensions.PetMean = Mean;
  std::size_t first = 0;
  for (const TModelPart& part : PartList) {
    const std::size_t count = std::min(part.Parameters.size(), Count - first);
    if (part.Apply) part.Apply(std::span<const double>(values.data() + first, count), setup);
    first += count;
  }
  return setup;
}

TParameterValues TCalibrationProblem::ValuesOf(const TModelSetup& setup) const {
  TParameterValues values{};
  std::size_t first = 0;
  for (const TModelPart& part : PartList) {
    const std::size_t count = std::min(part.Parameters.size(), Count - first);
    if (part.Read) part.Read(setup, std::span<double>(values.data() + first, count));
    first += count;
  }
  return values;
}

TParameterValues TCalibrationProblem::UndeterminedOf(TParameterValues values) const {
  for (std::size_t i = 0; i < Count; ++i)
    if (PartList[PartOf[i]].Determined) values[i] = Flat[i].Low;
  return values;
}

double TCalibrationProblem::Judge(const TParameterValues& values,
                                  std::vector<double>& calculated) const {
  constexpr double worst = -std::numeric_limits<double>::infinity();
  const std::size_t n = Runs.Size();
  const TModelSetup setup = SetupOf(values);
  if (!CanRun(setup)) return worst;
  // The scratch buffer only grows; the objective reads just its first n points.
  if (calculated.size() < n) calculated.resize(n);
  if (!RunModel(Runs, setup, calculated)) return worst;
  const double value = ObjectiveOf(std::span<const double>(calculated).first(n));
  // A NaN objective ranks as the worst, so the search never prefers it.
  return std::isnan(value) ? worst : value;
}

double TCalibrationProblem::ObjectiveOf(std::span<const double> calculated) const {
  return Against(calculated.subspan(std::min(static_cast<std::size_t>(Skip), calculated.size())));
}

bool TCalibrationProblem::CanRun(const TModelSetup& setup) const {
  const TExtensions& e = setup.Extensions;
  if ((e.Evaporation && !PetFits) || (e.Snow && !TemperatureFits)) return false;
  // Of no points: the parameters alone, the series being checked already
  // (scanning them for every candidate of a search cost a fiftieth of it).
  return ExtensionsFault(e, {}, 0, {}).empty();
}

std::span<const double> TCalibrationProblem::Inflow(const TModelSetup& setup,
                                                    std::vector<double>& scratch) const {
  const std::size_t n = View.Size();
  // Without snow this is a view of the record's rain, not a copy. With snow the result lives in
  // scratch and stays valid only until scratch changes.
  if (!setup.Extensions.Snow) return View.Rain.first(n);
  scratch.resize(n);
  RouteSnow(setup.Extensions, TemperatureSeries.first(std::min(n, TemperatureSeries.size())),
            View.Rain.first(n), scratch);
  return scratch;
}
