#include "python/runcore.h"

#include "model/routing.h"
#include "model/snow.h"

bool RunInto(const TFittedModel& m, std::span<const double> times, std::span<const double> rain,
             std::span<const double> measured, std::span<const double> pet,
             std::span<const double> temperature, bool addSlow, std::span<double> out,
             TRunScratch& s) {
  const std::size_t n = out.size();
  if (m.NrOfRes < 1 || m.NrOfRes > 5) return false;
  TStoreParameters store = m.Store;
  if (store.IniSto == 0) store.IniSto = 0.1 * store.MaxSto;
  const TExtensions& e = m.Extensions;
  s.Recharge.assign(n, 0);
  // With the snow pack the pre-reservoir takes what leaves the pack.
  std::span<const double> inflow = rain.first(n);
  if (e.Snow) {
    s.Liquid.resize(n);
    RouteSnow(e, temperature.first(n), inflow, s.Liquid);
    inflow = s.Liquid;
  }
  const TPreReservoirOutcome route =
      RoutePreReservoir(times.first(n), inflow, store, TRouteVariant::Analysis, s.Recharge,
                        e.Evaporation ? pet.first(n) : std::span<const double>(), e.PetMean);
  if (route.Stop != TRouteStop::None) return false;
  const double delta = route.HasStep ? route.LastStep : 0;
  std::span<const double> feed = s.Recharge;
  double first = CascadeStart(measured.first(n));
  if (e.SlowPath) {
    s.Slow.resize(n), s.Quick.resize(n), s.Target.resize(n);
    RouteSlowPath(e.BaseShare, e.BaseAlpha, delta, measured.first(n), s.Recharge, s.Slow, s.Quick,
                  s.Target);
    feed = s.Quick;
    first = n > 0 ? s.Target[0] : 0;
  }
  double* rows[5];
  const auto last = static_cast<std::size_t>(m.NrOfRes - 1);
  for (std::size_t k = 0; k < last; ++k) {
    s.Upper[k].resize(n);
    rows[k] = s.Upper[k].data();
  }
  rows[last] = out.data();
  RouteCascadeRows(m.Alpha, delta, first, feed, std::span<double* const>(rows, last + 1));
  if (e.SlowPath && addSlow)
    for (std::size_t t = 0; t < n; ++t) out[t] += s.Slow[t];
  return true;
}
