#include "dm/workspacerouting.h"

#include <algorithm>
#include <span>

#include "dm/dmquorell.h"
#include "model/engine.h"

namespace {

std::span<const double> Points(const double* series, int n) {
  return {series + 1, static_cast<std::size_t>(n < 0 ? 0 : n)};
}

}  // namespace

bool RoutePreReservoir(TDMQuorell& dm, TRouteVariant variant) {
  auto& ana = dm.Analysis();
  auto& pred = dm.Prediction();
  const bool analysis = variant == TRouteVariant::Analysis;
  if (analysis && ana.AnaIniSto == 0) ana.AnaIniSto = 0.1 * ana.AnaMaxSto;
  const int n = analysis ? ana.AnaNrOfData : pred.PredNrOfData;
  double* rech = analysis ? ana.Rech : pred.PredRech;
  const TPreReservoirOutcome outcome =
      RoutePreReservoir(Points(analysis ? ana.Time : pred.PredTime, n),
                        Points(analysis ? ana.Rain : pred.PredRain, n),
                        analysis ? ana.Store() : pred.Store(), variant,
                        std::span<double>(rech + 1, static_cast<std::size_t>(n < 0 ? 0 : n)));
  bool& timeError = analysis ? ana.AnaTimeError : pred.PredTimeError;
  timeError = outcome.Stop == TRouteStop::TimeSequence;
  if (analysis && outcome.HasStep) ana.Delta = outcome.LastStep;
  // Checked at every step from the second point on; a single point keeps
  // the flag as it was.
  if (outcome.StorageChecked) ana.StorageOk = outcome.Stop != TRouteStop::NoStorage;
  switch (outcome.Stop) {
    case TRouteStop::TimeSequence:
      dm.ShowMessage(analysis
                         ? "Incorrect time sequence encountered. Please correct the input file"
                         : "Incorrect time sequence encountered Please correct the input file");
      return false;
    case TRouteStop::NoStorage:
      dm.ShowMessage("The Maximum Storage must be > 0");
      return false;
    case TRouteStop::None:
      break;
  }
  return true;
}

void RouteCascade(TDMQuorell& dm, double alpha, int n, TRouteVariant variant) {
  auto& ana = dm.Analysis();
  const auto& pred = dm.Prediction();
  const bool analysis = variant == TRouteVariant::Analysis;
  const int points = analysis ? ana.AnaNrOfData : pred.PredNrOfData;
  const double* rech = analysis ? ana.Rech : pred.PredRech;
  double* rows[MaxReservoirs];
  const int reservoirs = std::clamp(n, 0, MaxReservoirs);
  for (int r = 0; r < reservoirs; ++r) rows[r] = &ana.Run[r + 1][1];
  RouteCascadeRows(alpha, ana.Delta, analysis ? ana.RunMeas[1] : pred.PredRunIni,
                   Points(rech, points),
                   std::span<double* const>(rows, static_cast<std::size_t>(reservoirs)));
  for (int t = 1; t <= points; ++t) ana.RunCalc[t] = ana.Run[reservoirs][t];
  if (!analysis) ana.RunCalc[1] = pred.PredRunIni;
}

std::optional<std::vector<double>> ModelRunoff(TDMQuorell& dm, const std::vector<double>& times,
                                               const std::vector<double>& rains,
                                               const TStoreParameters& store, int nrOfRes,
                                               double alpha, double runIni) {
  TRun run = PredictRun(times, rains, store, nrOfRes, alpha, runIni);
  if (run.Stop == TRunStop::TimeSequence)
    dm.ShowMessage("Incorrect time sequence encountered Please correct the input file");
  if (run.Stop == TRunStop::NoStorage) dm.ShowMessage("The Maximum Storage must be > 0");
  if (!run.Ok()) return std::nullopt;
  return std::move(run.Calculated);
}
