// Several runs of one record side by side: the stores of a search's list
// through the pre-reservoir, and the cascades of the pairs they chose.
// Each step waits for the one before (a division, a carry-over), so one
// run at a time leaves the processor idle; lanes of runs do not wait for
// each other. Every lane does exactly the operations of its run alone.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "model/engine.h"
#include "model/routing.h"
#include "model/search.h"
#include "model/vectorlanes.h"

namespace {

// At most this many runs in one pass: enough to hide a step's wait.
constexpr std::size_t MaxLanes = 8;

// Whether the lanes can go through together: every step accepted, every
// store with a storage, every series at least as long as the time axis.
// Otherwise each goes alone, and stops where it stops.
bool LanesGoTogether(std::span<const double> time, std::span<const TPreReservoirLane> lanes,
                     TRouteVariant variant) {
  const std::size_t n = time.size();
  if (n < 2) return false;
  for (const TPreReservoirLane& l : lanes)
    if (l.Rain.size() < n || l.Rech.size() < n || (!l.Pet.empty() && l.Pet.size() < n) ||
        !(l.Store.MaxSto > 0))
      return false;
  const bool analysis = variant == TRouteVariant::Analysis;
  for (std::size_t i = 1; i < n; ++i) {
    const double d = time[i] - time[i - 1];
    if (analysis ? d < 0 : d <= 0) return false;
  }
  return true;
}

// A store of each lane and where its series are, its first point routed.
struct TLaneSet {
  double MaxSto[MaxLanes], MaxEsc[MaxLanes], PetMean[MaxLanes], ActSto[MaxLanes], StoDef[MaxLanes];
  long long WithPet[MaxLanes];
  const double* Rain[MaxLanes];
  const double* Pet[MaxLanes];
  double* Rech[MaxLanes];
  // The lanes with an evaporation all have this one series and mean (or
  // none has one): its ratio is taken once a point.
  bool Shared = true;
  const double* SharedPet = nullptr;
  double SharedMean = 0;
};

// RoutePreReservoir's steps after the first, for every lane the same
// operations in the same order, W lanes to a vector. Without a branch: wet
// and dry steps follow no pattern.
template <int W>
[[gnu::always_inline]] inline void StepLanes(const double* time, std::size_t n, const TLaneSet& s) {
  using V = typename TVectorOf<W>::T;
  using M = typename TVectorOf<W>::M;
  constexpr int G = static_cast<int>(MaxLanes) / W;
  V maxSto[G], maxEsc[G], petMean[G], actSto[G], stoDef[G];
  M withPet[G];
  for (int g = 0; g < G; ++g)
    for (int j = 0; j < W; ++j) {
      maxSto[g][j] = s.MaxSto[g * W + j];
      maxEsc[g][j] = s.MaxEsc[g * W + j];
      petMean[g][j] = s.PetMean[g * W + j];
      actSto[g][j] = s.ActSto[g * W + j];
      stoDef[g][j] = s.StoDef[g * W + j];
      withPet[g][j] = s.WithPet[g * W + j];
    }
  const V none = {};
  for (std::size_t i = 1; i < n; ++i) {
    const double d = time[i] - time[i - 1];
    const double one = s.Shared && s.SharedPet ? s.SharedPet[i] / s.SharedMean : 0;
#pragma GCC unroll 4
    for (int g = 0; g < G; ++g) {
      V in, ratio;
      for (int j = 0; j < W; ++j) in[j] = s.Rain[g * W + j][i];
      if (s.Shared) {
        for (int j = 0; j < W; ++j) ratio[j] = one;
      } else {
        for (int j = 0; j < W; ++j) ratio[j] = s.Pet[g * W + j][i];
        ratio = ratio / petMean[g];
      }
      const V r = actSto[g] / maxSto[g];
      const V bare = maxEsc[g] * d * r;
      const V actEsc = withPet[g] ? bare * ratio : bare;
      const V total = stoDef[g] + actEsc;
      const V over = in - total;
      const M stored = over < 0;
      stoDef[g] = stored ? total - in : none;
      actSto[g] = stored ? actSto[g] - actEsc + in : maxSto[g];
      const V out = stored ? none : over;
      for (int j = 0; j < W; ++j) s.Rech[g * W + j][i] = out[j];
    }
  }
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2")))
#endif
void StepLanes4(const double* time, std::size_t n, const TLaneSet& s) {
  StepLanes<4>(time, n, s);
}
void StepLanes2(const double* time, std::size_t n, const TLaneSet& s) { StepLanes<2>(time, n, s); }

// Up to MaxLanes lanes at once; a lane not wanted routes a copy of the last
// one into scratch.
void PreReservoirLanes(std::span<const double> time, const TPreReservoirLane* given,
                       std::size_t count) {
  const std::size_t n = time.size();
  thread_local std::vector<double> spare;
  spare.resize(n);
  TLaneSet s;
  for (std::size_t k = 0; k < MaxLanes; ++k) {
    const TPreReservoirLane& lane = given[std::min(k, count - 1)];
    const TStoreParameters& store = lane.Store;
    s.MaxSto[k] = store.MaxSto;
    s.MaxEsc[k] = store.MaxEsc;
    s.PetMean[k] = lane.PetMean;
    s.Rain[k] = lane.Rain.data();
    s.Pet[k] = lane.Pet.empty() ? s.Rain[k] : lane.Pet.data();  // read, not used, without
    s.WithPet[k] = lane.Pet.empty() ? 0 : -1;
    s.Rech[k] = k < count ? lane.Rech.data() : spare.data();
    if (!lane.Pet.empty()) {
      if (!s.SharedPet) s.SharedPet = lane.Pet.data(), s.SharedMean = lane.PetMean;
      s.Shared = s.Shared && lane.Pet.data() == s.SharedPet && lane.PetMean == s.SharedMean;
    }
    const TPreReservoirStart first = FirstPreReservoirPoint(store, s.Rain[k][0]);
    s.Rech[k][0] = first.Rech;
    s.ActSto[k] = first.ActSto;
    s.StoDef[k] = first.StoDef;
  }
  if (SumSqLanesInUse() >= 4)
    StepLanes4(time.data(), n, s);
  else
    StepLanes2(time.data(), n, s);
}

// Cascades of one number of reservoirs, four lanes to a pass (their runs
// and factors fill a machine's vector registers, no more).
constexpr std::size_t CascadeLanes = 4;

struct TCascadeSet {
  double C[CascadeLanes], Share[CascadeLanes], First[CascadeLanes];
  long long WithSlow[CascadeLanes];
  const double* Rech[CascadeLanes];
  const double* Slow[CascadeLanes];
  double* Out[CascadeLanes];
};

template <int W, int R>
[[gnu::always_inline]] inline void CascadeSteps(std::size_t n, const TCascadeSet& s) {
  using V = typename TVectorOf<W>::T;
  using M = typename TVectorOf<W>::M;
  constexpr int G = static_cast<int>(CascadeLanes) / W;
  // As RouteCascadeRows starts its rows.
  double start[R][CascadeLanes];
  for (std::size_t k = 0; k < CascadeLanes; ++k) {
    start[0][k] = s.First[k];
    for (int r = 1; r < R; ++r) start[r][k] = s.C[k] * start[r - 1][k];
  }
  V c[G], share[G], run[G][R];
  M withSlow[G];
  for (int g = 0; g < G; ++g) {
    std::memcpy(&c[g], s.C + g * W, sizeof(V));
    std::memcpy(&share[g], s.Share + g * W, sizeof(V));
    std::memcpy(&withSlow[g], s.WithSlow + g * W, sizeof(M));
    for (int r = 0; r < R; ++r) std::memcpy(&run[g][r], start[r] + g * W, sizeof(V));
  }
  for (std::size_t t = 0; t < n; ++t) {
#pragma GCC unroll 2
    for (int g = 0; g < G; ++g) {
      if (t > 0) {
        V in;
        for (int j = 0; j < W; ++j) in[j] = s.Rech[g * W + j][t];
#pragma GCC unroll 5
        for (int r = 0; r < R; ++r) {
          run[g][r] = c[g] * run[g][r] + share[g] * in;
          in = run[g][r];
        }
      }
      V slow;
      for (int j = 0; j < W; ++j) slow[j] = s.Slow[g * W + j][t];
      const V out = withSlow[g] ? run[g][R - 1] + slow : run[g][R - 1];
      for (int j = 0; j < W; ++j) s.Out[g * W + j][t] = out[j];
    }
  }
}

template <int W>
[[gnu::always_inline]] inline void CascadesOf(std::size_t n, const TCascadeSet& s, int reservoirs) {
  switch (reservoirs) {
    case 1: return CascadeSteps<W, 1>(n, s);
    case 2: return CascadeSteps<W, 2>(n, s);
    case 3: return CascadeSteps<W, 3>(n, s);
    case 4: return CascadeSteps<W, 4>(n, s);
    default: return CascadeSteps<W, MaxReservoirs>(n, s);
  }
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2")))
#endif
void CascadesOf4(std::size_t n, const TCascadeSet& s, int reservoirs) { CascadesOf<4>(n, s, reservoirs); }
void CascadesOf2(std::size_t n, const TCascadeSet& s, int reservoirs) { CascadesOf<2>(n, s, reservoirs); }

// Up to CascadeLanes lanes of one length and one number of reservoirs; a
// lane not wanted repeats the last one into scratch.
void CascadeGroup(const TCascadeLane* const* given, std::size_t count) {
  const std::size_t n = given[0]->Out.size();
  thread_local std::vector<double> spare;
  spare.resize(n);
  TCascadeSet s;
  for (std::size_t k = 0; k < CascadeLanes; ++k) {
    const TCascadeLane& lane = *given[std::min(k, count - 1)];
    s.C[k] = std::exp(-lane.Alpha * lane.Delta);
    s.Share[k] = 1 - s.C[k];
    s.First[k] = lane.FirstRunoff;
    s.WithSlow[k] = lane.Slow.empty() ? 0 : -1;
    s.Rech[k] = lane.Rech.data();
    s.Slow[k] = lane.Slow.empty() ? lane.Rech.data() : lane.Slow.data();  // read, not used, without
    s.Out[k] = k < count ? lane.Out.data() : spare.data();
  }
  if (SumSqLanesInUse() >= 4)
    CascadesOf4(n, s, given[0]->Reservoirs);
  else
    CascadesOf2(n, s, given[0]->Reservoirs);
}

}  // namespace

void RoutePreReservoirs(std::span<const double> time, std::span<const TPreReservoirLane> lanes,
                        TRouteVariant variant, std::span<TPreReservoirOutcome> outcomes) {
  if (!LanesGoTogether(time, lanes, variant)) {
    for (std::size_t k = 0; k < lanes.size(); ++k)
      outcomes[k] = RoutePreReservoir(time, lanes[k].Rain, lanes[k].Store, variant, lanes[k].Rech,
                                      lanes[k].Pet, lanes[k].PetMean);
    return;
  }
  for (std::size_t at = 0; at < lanes.size(); at += MaxLanes)
    PreReservoirLanes(time, lanes.data() + at, std::min(MaxLanes, lanes.size() - at));
  // What RoutePreReservoir reports of a record it went through whole.
  TPreReservoirOutcome whole;
  whole.StorageChecked = true;
  whole.HasStep = true;
  whole.LastStep = time[time.size() - 1] - time[time.size() - 2];
  for (std::size_t k = 0; k < lanes.size(); ++k) outcomes[k] = whole;
}

void RouteCascades(std::span<const TCascadeLane> lanes) {
  // Lanes of one length and one number of reservoirs go together.
  std::vector<const TCascadeLane*> order;
  for (const TCascadeLane& l : lanes) {
    const std::size_t n = l.Out.size();
    if (n > 0 && l.Reservoirs >= 1 && l.Reservoirs <= MaxReservoirs && l.Rech.size() >= n &&
        (l.Slow.empty() || l.Slow.size() >= n))
      order.push_back(&l);
  }
  std::stable_sort(order.begin(), order.end(), [](const TCascadeLane* a, const TCascadeLane* b) {
    return a->Out.size() != b->Out.size() ? a->Out.size() < b->Out.size() : a->Reservoirs < b->Reservoirs;
  });
  for (std::size_t at = 0; at < order.size();) {
    std::size_t count = 1;
    while (at + count < order.size() && count < CascadeLanes &&
           order[at + count]->Out.size() == order[at]->Out.size() &&
           order[at + count]->Reservoirs == order[at]->Reservoirs)
      ++count;
    CascadeGroup(order.data() + at, count);
    at += count;
  }
}
