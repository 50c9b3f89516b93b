#include "model/livefit.h"

#include <algorithm>

#include "model/routing.h"
#include "model/runresults.h"

TRecord RecordOf(const std::vector<TInputPoint>& points) {
  TRecord record;
  for (const TInputPoint& point : points) {
    record.Time.push_back(point.Time);
    record.Rain.push_back(point.Rain);
    record.Runoff.push_back(point.Runoff);
  }
  return record;
}

TLiveFit RefitLive(const TRecordView& record, const TStoreParameters& store, TWorkPool* pool,
                   const TExtensions& extensions, std::span<const double> pet,
                   std::span<const double> temperature) {
  TRunSettings settings;
  settings.Pool = pool;
  settings.PairOnly = true;
  settings.Extensions = extensions;
  if (extensions.Evaporation) settings.Pet = pet;
  if (extensions.Snow) settings.Temperature = temperature;
  TRun run = DetermineRun(record, store, settings);
  TLiveFit fit;
  fit.Store = store;
  fit.Extensions = extensions;
  const std::size_t n = record.Size();
  fit.Time.assign(record.Time.begin(), record.Time.begin() + static_cast<std::ptrdiff_t>(n));
  fit.Rain.assign(record.Rain.begin(), record.Rain.begin() + static_cast<std::ptrdiff_t>(n));
  fit.Measured = MeasuredAsTaken(record);
  fit.Valid = run.Ok();
  if (!fit.Valid) return fit;
  fit.NrOfRes = run.NrOfRes;
  fit.Alpha = run.Alpha;
  MoveRunSeries(run, fit);
  return fit;
}
