/*
 * Judges stores by routing their rain through the pre-reservoir into recharge, optionally
 * splitting off a slow path, guessing a reservoir count and alpha, and routing the cascade of that
 * pair into calculated. The single-store calls wrap a group of one. The group call works in
 * batches of up to eight, using one thread-local scratch set per slot. GivenRun routes one store
 * with a pair it is given. Split must follow the pre-reservoir routing, because it reads the
 * recharge that routing wrote, and the cascade must follow Split, because it reads Split's slow
 * series.
 */
#include "model/quickrun.h"

#include "model/engine.h"
#include "model/routing.h"
#include "model/search.h"

namespace {

// Scratch series, one set a thread: a search calls this many thousand times.
struct TScratch {
  // Upper holds the rows above the last reservoir only, since the last row is written straight
  // into calculated.
  std::vector<double> Recharge, Upper[MaxReservoirs - 1];
  std::vector<double> Slow, Quick, Target;
};

struct TRouted {
  bool Ok = false;
  double Delta = 0;
  // These spans view either measured and Recharge or the scratch's Target and Quick, so they stay
  // valid only until that scratch is next reused.
  std::span<const double> Target, Recharge;
};

// With the slow path, the cascade's shares of the recharge and of the
// runoff, as the determination splits them.
TRouted Split(TScratch& s, const TPreReservoirOutcome& route, std::span<const double> measured,
              const TExtensions& e) {
  // A stopped routing returns the default, with Ok false, so callers skip the store.
  if (route.Stop != TRouteStop::None) return {};
  const std::size_t n = measured.size();
  // Delta is the last step the routing looked at, and both the slow path and the cascade use it
  // for every step.
  TRouted r{true, route.LastStep, measured, s.Recharge};
  if (e.SlowPath) {
    s.Slow.resize(n);
    s.Quick.resize(n);
    s.Target.resize(n);
    RouteSlowPath(e.BaseShare, e.BaseAlpha, r.Delta, measured, s.Recharge, s.Slow, s.Quick,
                  s.Target);
    r.Target = s.Target;
    // With the slow path, the cascade routes only the quick share and is fitted to measured less
    // the slow outflow.
    r.Recharge = s.Quick;
  }
  return r;
}

// The recharge, and the split of the slow path.
TRouted Route(TScratch& s, std::span<const double> times, std::span<const double> rains,
              std::span<const double> measured, const TStoreParameters& store,
              const TExtensions& e, std::span<const double> pet) {
  const std::size_t n = measured.size();
  // Zeroing first sizes the recharge to measured's length n, and the routing writes all n values.
  s.Recharge.assign(n, 0);
  return Split(s,
               RoutePreReservoir(times.first(n), rains.first(n), store, TRouteVariant::Analysis,
                                 s.Recharge, e.Evaporation ? pet.first(n) : std::span<const double>(),
                                 e.PetMean),
               measured, e);
}

void Cascade(TScratch& s, const TRouted& r, int nrOfRes, double alpha, const TExtensions& e,
             std::vector<double>& calculated) {
  const std::size_t n = r.Target.size();
  double* rows[MaxReservoirs];
  // With nrOfRes 3, the rows are Upper[0], Upper[1] and then calculated, so calculated ends up
  // holding only the last reservoir's outflow.
  for (int k = 0; k + 1 < nrOfRes; ++k) {
    s.Upper[k].resize(n);
    rows[k] = s.Upper[k].data();
  }
  calculated.resize(n);
  rows[nrOfRes - 1] = calculated.data();
  RouteCascadeRows(alpha, r.Delta, CascadeStart(r.Target), r.Recharge,
                   std::span<double* const>(rows, static_cast<std::size_t>(nrOfRes)));
  // The slow outflow is added after the cascade as one addition, the same way RouteCascades adds
  // it.
  if (e.SlowPath)
    for (std::size_t t = 0; t < n; ++t) calculated[t] += s.Slow[t];
}

}  // namespace

TQuickRun QuickRun(std::span<const double> times, std::span<const double> rains,
                   std::span<const double> measured, const TStoreParameters& store,
                   const TExtensions& extensions, std::span<const double> pet,
                   std::vector<double>& calculated) {
  TPairHint found;
  // An empty hint is passed, and what the guess finds is discarded.
  return QuickRunNear(times, rains, measured, store, extensions, pet, {}, found, calculated);
}

TQuickRun QuickRunNear(std::span<const double> times, std::span<const double> rains,
                       std::span<const double> measured, const TStoreParameters& store,
                       const TExtensions& extensions, std::span<const double> pet,
                       const TPairHint& hint, TPairHint& found, std::vector<double>& calculated) {
  // A group of one: the same steps as many stores side by side.
  const TQuickCandidate candidate{rains, store, extensions};
  TQuickRun run;
  QuickRunsNear(times, std::span(&candidate, 1), measured, pet, hint, std::span(&found, 1),
                std::span(&calculated, 1), std::span(&run, 1));
  return run;
}

void QuickRunsNear(std::span<const double> times, std::span<const TQuickCandidate> candidates,
                   std::span<const double> measured, std::span<const double> pet,
                   const TPairHint& hint, std::span<TPairHint> found,
                   std::span<std::vector<double>> calculated, std::span<TQuickRun> runs) {
  constexpr std::size_t Most = 8;
  // One scratch set per batch slot, reused by every batch, so each batch's cascades must finish
  // before the next batch overwrites it.
  thread_local TScratch scratch[Most];
  const std::size_t n = measured.size();
  // With 19 candidates, the batches hold 8, 8 and 3 stores.
  for (std::size_t at = 0; at < candidates.size(); at += Most) {
    const std::size_t count = std::min(Most, candidates.size() - at);
    TPreReservoirLane lanes[Most];
    TPreReservoirOutcome outcomes[Most];
    for (std::size_t k = 0; k < count; ++k) {
      const TQuickCandidate& c = candidates[at + k];
      scratch[k].Recharge.resize(n);
      lanes[k] = {c.Store, c.Rain.first(n), scratch[k].Recharge,
                  c.Extensions.Evaporation ? pet.first(n) : std::span<const double>(),
                  c.Extensions.PetMean};
    }
    RoutePreReservoirs(times.first(n), std::span(lanes, count), TRouteVariant::Analysis,
                       std::span(outcomes, count));
    TCascadeLane cascades[Most];
    std::size_t routedCount = 0;
    for (std::size_t k = 0; k < count; ++k) {
      const std::size_t i = at + k;
      const TExtensions& e = candidates[i].Extensions;
      // The run is reset first, so a stopped routing or an invalid guess leaves Valid false and
      // calculated untouched.
      runs[i] = {};
      const TRouted routed = Split(scratch[k], outcomes[k], measured, e);
      if (!routed.Ok) continue;
      const TPairGuess pair = GuessPairNear(routed.Target, routed.Recharge, routed.Delta,
                                            AlphaCandidateTable(), hint, &found[i]);
      if (!pair.Valid) continue;
      // The guess returns an index, and alpha is read from the same candidate table it searched.
      runs[i] = {true, pair.NrOfRes, AlphaCandidateTable()[pair.Candidate]};
      calculated[i].resize(n);
      cascades[routedCount++] = {runs[i].Alpha,
                                 routed.Delta,
                                 CascadeStart(routed.Target),
                                 runs[i].NrOfRes,
                                 routed.Recharge,
                                 e.SlowPath ? std::span<const double>(scratch[k].Slow) : std::span<const double>(),
                                 calculated[i]};
    }
    // The cascades of the pairs chosen, side by side too.
    RouteCascades(std::span(cascades, routedCount));
  }
}

bool GivenRun(std::span<const double> times, std::span<const double> rains,
              std::span<const double> measured, const TStoreParameters& store, int nrOfRes,
              double alpha, const TExtensions& extensions, std::span<const double> pet,
              std::vector<double>& calculated) {
  thread_local TScratch scratch;
  // The count is checked before routing because the rows array has only MaxReservoirs slots.
  if (nrOfRes < 1 || nrOfRes > MaxReservoirs) return false;
  const TRouted routed = Route(scratch, times, rains, measured, store, extensions, pet);
  if (!routed.Ok) return false;
  Cascade(scratch, routed, nrOfRes, alpha, extensions, calculated);
  return true;
}
