#include "model/engine.h"

#include <algorithm>
#include <cmath>

#include "base/numformat.h"
#include "model/runwarnings.h"
#include "model/search.h"
#include "model/snow.h"

std::size_t TRecordView::Size() const {
  return std::min({Time.size(), Rain.size(), Runoff.size()});
}

namespace {

// Of the measured values: a gauge's gap has none.
double Range(std::span<const double> values) {
  double lo = HUGE_VAL, hi = -HUGE_VAL;
  for (double v : values)
    if (IsMeasured(v)) lo = std::min(lo, v), hi = std::max(hi, v);
  return hi >= lo ? hi - lo : 0;
}

// The measured runoff as the runs take it, and the checks of its variation
// and of the times'.
TRunStop Prepare(const TRecordView& record, TRun& run) {
  const std::size_t n = record.Size();
  run.Measured = MeasuredAsTaken(record);
  if (Range(run.Measured) < MinVariation) return TRunStop::NoRunoffVariation;
  if (Range(record.Time.first(n)) < MinVariation) return TRunStop::NoTimeVariation;
  return TRunStop::None;
}

// The recharge with the store as the determination takes it.
TRunStop Recharge(const TRecordView& record, const TStoreParameters& store,
                  const TRunSettings& settings, TRun& run) {
  const std::size_t n = record.Size();
  run.Store = store;
  if (run.Store.IniSto == 0) run.Store.IniSto = 0.1 * run.Store.MaxSto;
  run.Recharge.assign(n, 0);
  const bool pet = settings.Extensions.Evaporation;
  // With the snow pack the pre-reservoir takes what leaves the pack.
  std::vector<double> liquid;
  std::span<const double> rain = record.Rain.first(n);
  if (settings.Extensions.Snow) {
    liquid.assign(n, 0);
    TSnowTrace trace;
    RouteSnow(settings.Extensions, settings.Temperature.first(n), rain, liquid, &trace);
    run.Snow = std::move(trace.Snow);
    run.Melt = std::move(trace.Melt);
    run.Swe = std::move(trace.Swe);
    rain = liquid;
  }
  run.Route = RoutePreReservoir(record.Time.first(n), rain, run.Store,
                                TRouteVariant::Analysis, run.Recharge,
                                pet ? settings.Pet.first(n) : std::span<const double>(),
                                settings.Extensions.PetMean);
  if (run.Route.HasStep) run.Delta = run.Route.LastStep;
  switch (run.Route.Stop) {
    case TRouteStop::TimeSequence: return TRunStop::TimeSequence;
    case TRouteStop::NoStorage: return TRunStop::NoStorage;
    case TRouteStop::None: break;
  }
  return TRunStop::None;
}

// What the cascade is fitted to and fed by: the measured runoff and the
// recharge, or with the slow path their shares (the slow reservoir's runoff
// kept in run.Slow).
struct TCascadeSeries {
  std::vector<double> Target, Recharge;
};

TCascadeSeries SplitForCascade(TRun& run, const TRunSettings& settings) {
  const TExtensions& e = settings.Extensions;
  if (!e.SlowPath) return {run.Measured, run.Recharge};
  const std::size_t n = run.Measured.size();
  TCascadeSeries series{std::vector<double>(n), std::vector<double>(n)};
  run.Slow.assign(n, 0);
  RouteSlowPath(e.BaseShare, e.BaseAlpha, run.Delta, run.Measured, run.Recharge, run.Slow,
                series.Recharge, series.Target);
  return series;
}

// Every reservoir's row of the pair, the last one the calculated runoff.
void Reconstruct(TRun& run, const TRunSettings& settings, std::span<const double> times,
                 const TCascadeSeries& cascade) {
  const std::size_t n = run.Measured.size();
  const auto reservoirs = static_cast<std::size_t>(run.NrOfRes);
  std::vector<std::vector<double>> upper(reservoirs - 1, std::vector<double>(n));
  run.Calculated.assign(n, 0);
  std::vector<double*> rows;
  for (auto& row : upper) rows.push_back(row.data());
  rows.push_back(run.Calculated.data());
  RouteCascadeRows(run.Alpha, run.Delta, CascadeStart(cascade.Target), cascade.Recharge, rows);
  if (settings.KeepRows) {
    run.Rows = std::move(upper);
    run.Rows.push_back(run.Calculated);
  }
  if (settings.Extensions.SlowPath) {
    run.Quick = run.Calculated;
    for (std::size_t t = 0; t < n; ++t) run.Calculated[t] = run.Quick[t] + run.Slow[t];
  }
  const auto skip = std::min(static_cast<std::size_t>(std::max(settings.WarmUp, 0)), n);
  run.Fit = FitCriteria(std::span<const double>(run.Measured).subspan(skip),
                        std::span<const double>(run.Calculated).subspan(skip));
  run.Warnings = DeterminationWarnings(run.Store, times, run.Alpha);
  if (std::string gap = StartGapWarning(run.Measured); !gap.empty())
    run.Warnings.push_back(std::move(gap));
}

}  // namespace

std::vector<double> MeasuredAsTaken(const TRecordView& record) {
  std::vector<double> measured(record.Size());
  for (std::size_t i = 0; i < measured.size(); ++i) measured[i] = std::max(record.Runoff[i], MinRunoff);
  return measured;
}

namespace {

std::string SnowFault(const TExtensions& e, std::span<const double> temperature, std::size_t n) {
  const auto within = [](double v, double lo, double hi) { return v >= lo && v <= hi; };
  if (!within(e.SnowFactor, 0, 1e6))
    return "The degree-day factor is " + FormatGeneral(e.SnowFactor, '.') + "; it must be 0 or more";
  if (!within(e.SnowWeight, 0, 1))
    return "The weight of the snow pack's temperature memory is " +
           FormatGeneral(e.SnowWeight, '.') + "; it must be 0 to 1";
  if (!within(e.SnowThreshold, -50, 50) || !within(e.SnowTransition, 0, 50))
    return "The snow threshold and transition are " + FormatGeneral(e.SnowThreshold, '.') + " and " +
           FormatGeneral(e.SnowTransition, '.') + "; they must be -50 to 50 and 0 to 50 degrees C";
  if (!within(e.SnowYear, 0, 1e9))
    return "The mean yearly snowfall is " + FormatGeneral(e.SnowYear, '.') + "; it must be 0 or more";
  if (!within(e.SnowCover, SnowCoverLow, SnowCoverHigh))
    return "The snow cover share is " + FormatGeneral(e.SnowCover, '.') + "; it must be 0.01 to 100";
  if (std::string why = SnowBandsFault(e); !why.empty()) return why;
  if (temperature.size() < n)
    return "The model takes air temperature: the record has " + std::to_string(temperature.size()) +
           " values of it for " + std::to_string(n) + " points";
  for (std::size_t i = 0; i < n; ++i)
    if (!std::isfinite(temperature[i]))
      return "The air temperature of point " + std::to_string(i + 1) + " is no number";
  return "";
}

}  // namespace

std::string ExtensionsFault(const TExtensions& e, std::span<const double> pet, std::size_t n,
                            std::span<const double> temperature) {
  if (e.Snow)
    if (std::string why = SnowFault(e, temperature, n); !why.empty()) return why;
  if (e.SlowPath) {
    if (!(e.BaseShare >= 0 && e.BaseShare <= 1))
      return "The share of the slow path is " + FormatGeneral(e.BaseShare, '.') + "; it must be 0 to 1";
    if (!(e.BaseAlpha > 0 && std::isfinite(e.BaseAlpha)))
      return "The slow reaction factor is " + FormatGeneral(e.BaseAlpha, '.') +
             "; it must be a number above 0";
  }
  if (e.Evaporation) {
    if (!(e.PetMean > 0 && std::isfinite(e.PetMean)))
      return "The mean potential evaporation is " + FormatGeneral(e.PetMean, '.') +
             "; it must be a number above 0";
    if (pet.size() < n)
      return "The model takes potential evaporation: the record has " + std::to_string(pet.size()) +
             " values of it for " + std::to_string(n) + " points";
    for (std::size_t i = 0; i < n; ++i)
      if (!(pet[i] >= 0 && std::isfinite(pet[i])))
        return "The potential evaporation of point " + std::to_string(i + 1) + " is " +
               FormatGeneral(pet[i], '.') + "; it must be 0 or more";
  }
  return "";
}

TRun DetermineRun(const TRecordView& record, const TStoreParameters& store,
                  const TRunSettings& settings) {
  TRun run;
  const std::size_t n = record.Size();
  if (!ExtensionsFault(settings.Extensions, settings.Pet, n, settings.Temperature).empty()) {
    run.Stop = TRunStop::BadExtensions;
    return run;
  }
  if ((run.Stop = Prepare(record, run)) != TRunStop::None) return run;
  if ((run.Stop = Recharge(record, store, settings, run)) != TRunStop::None) return run;
  const TCascadeSeries cascade = SplitForCascade(run, settings);

  const auto& candidates = AlphaCandidateTable();
  const std::span<const double> target(cascade.Target), recharge(cascade.Recharge);
  const auto pair = settings.PairOnly ? FindBestPair : WholeTablePair;
  if (!pair(target, recharge, run.Delta, candidates, run.NrOfRes, run.Alpha, settings.Pool)) {
    run.Stop = TRunStop::NoFiniteFit;
    return run;
  }
  Reconstruct(run, settings, record.Time.first(n), cascade);
  return run;
}

TRun ReconstructRun(const TRecordView& record, const TStoreParameters& store, int nrOfRes,
                    double alpha, const TRunSettings& settings) {
  TRun run;
  if (nrOfRes < 1 || nrOfRes > MaxReservoirs) {
    run.Stop = TRunStop::BadReservoirs;
    return run;
  }
  if (!(alpha > 0 && std::isfinite(alpha))) {
    run.Stop = TRunStop::BadAlpha;
    return run;
  }
  if (!ExtensionsFault(settings.Extensions, settings.Pet, record.Size(), settings.Temperature)
           .empty()) {
    run.Stop = TRunStop::BadExtensions;
    return run;
  }
  if ((run.Stop = Prepare(record, run)) != TRunStop::None) return run;
  if ((run.Stop = Recharge(record, store, settings, run)) != TRunStop::None) return run;
  run.NrOfRes = nrOfRes;
  run.Alpha = alpha;
  Reconstruct(run, settings, record.Time.first(record.Size()), SplitForCascade(run, settings));
  return run;
}

TRun PredictRun(std::span<const double> time, std::span<const double> rain,
                const TStoreParameters& store, int nrOfRes, double alpha, double runIni,
                bool keepRows) {
  TRun run;
  if (nrOfRes < 1 || nrOfRes > MaxReservoirs) {
    run.Stop = TRunStop::BadReservoirs;
    return run;
  }
  const std::size_t n = std::min(time.size(), rain.size());
  run.Store = store;
  run.NrOfRes = nrOfRes;
  run.Alpha = alpha;
  run.Recharge.assign(n, 0);
  run.Route = RoutePreReservoir(time.first(n), rain.first(n), store, TRouteVariant::Prediction,
                                run.Recharge);
  if (run.Route.Stop == TRouteStop::TimeSequence) run.Stop = TRunStop::TimeSequence;
  if (run.Route.Stop == TRouteStop::NoStorage) run.Stop = TRunStop::NoStorage;
  if (!run.Ok()) return run;
  run.Delta = n >= 2 ? time[n - 1] - time[n - 2] : 0;
  std::vector<std::vector<double>> table(static_cast<std::size_t>(nrOfRes), std::vector<double>(n));
  std::vector<double*> rows;
  for (auto& row : table) rows.push_back(row.data());
  RouteCascadeRows(alpha, run.Delta, runIni, run.Recharge, rows);
  run.Calculated = table.back();
  if (n > 0) run.Calculated[0] = runIni;
  if (keepRows) run.Rows = std::move(table);
  return run;
}

std::string DeterminationStopText(TRunStop stop) {
  switch (stop) {
    case TRunStop::None: return "";
    case TRunStop::NoRunoffVariation:
      return "There is no variation in runoff values. Rainfall-Runoff analysis cannot be made";
    case TRunStop::NoTimeVariation:
      return "There is no variation in time Rainfall-Runoff analysis cannot be made";
    case TRunStop::TimeSequence:
      return "Incorrect time sequence encountered. Please correct the input file";
    case TRunStop::NoStorage: return "The Maximum Storage must be > 0";
    case TRunStop::BadExtensions:
      return "The slow path, the potential evaporation or the snow pack cannot be run: a share "
             "outside 0 to 1, a reaction factor or mean evaporation not above 0, an evaporation "
             "missing or negative, a snow parameter out of its range, or a temperature missing";
    case TRunStop::NoFiniteFit:
    case TRunStop::BadReservoirs:
    case TRunStop::BadAlpha:
      break;
  }
  return "The values are too large: no number of reservoirs and reaction factor gives a finite "
         "sum of squares. Rainfall-Runoff analysis cannot be made";
}

TRunStop RecordStop(const TRecordView& record, const TStoreParameters& store) {
  // Whether it stops matters, not the pair.
  TRunSettings settings;
  settings.PairOnly = true;
  const TRunStop stop = DetermineRun(record, store, settings).Stop;
  return stop == TRunStop::NoFiniteFit || stop == TRunStop::NoStorage ? TRunStop::None : stop;
}
