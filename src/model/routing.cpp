#include "model/routing.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "model/engine.h"
#include "model/search.h"

TPreReservoirOutcome RoutePreReservoir(std::span<const double> time, std::span<const double> rain,
                                       const TStoreParameters& store, TRouteVariant variant,
                                       std::span<double> rech, std::span<const double> pet,
                                       double petMean) {
  TPreReservoirOutcome outcome;
  const std::size_t n = std::min({time.size(), rain.size(), rech.size()});
  if (n == 0) return outcome;
  const bool analysis = variant == TRouteVariant::Analysis;
  // Storage and deficit of the point before: all the step needs.
  double actSto = 0, stoDef = 0;

  // First point: no escape yet; the reservoir overflows unless the rain
  // stays below the initial deficit.
  const double stoDef0 = store.MaxSto - store.IniSto;
  rech[0] = rain[0] - stoDef0;
  actSto = store.MaxSto;
  stoDef = 0;
  if (rech[0] < 0) {
    stoDef = stoDef0 - rain[0];
    rech[0] = 0;
    actSto = store.IniSto + rain[0];
  }

  for (std::size_t i = 1; i < n; ++i) {
    const double d = time[i] - time[i - 1];
    outcome.LastStep = d;
    outcome.HasStep = true;
    if (analysis ? d < 0 : d <= 0) {
      outcome.Stop = TRouteStop::TimeSequence;
      outcome.At = i;
      return outcome;
    }
    outcome.StorageChecked = true;
    if (store.MaxSto <= 0) {
      outcome.Stop = TRouteStop::NoStorage;
      outcome.At = i;
      return outcome;
    }
    const double r = actSto / store.MaxSto;
    // The ratio first, so that a PET equal to its mean gives the design's
    // escape to the last bit.
    const double actEsc =
        pet.empty() ? store.MaxEsc * d * r : store.MaxEsc * d * r * (pet[i] / petMean);
    const double before = stoDef;
    stoDef = before + actEsc;
    rech[i] = rain[i] - stoDef;
    const double previous = actSto;
    actSto = store.MaxSto;
    stoDef = 0;
    if (rech[i] < 0) {
      stoDef = before + actEsc - rain[i];
      rech[i] = 0;
      actSto = previous - actEsc + rain[i];
    }
  }
  return outcome;
}

namespace {

// At most this many stores in one pass: enough to hide a division's wait.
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
  bool Shared = true;  // one evaporation series and mean for all
};

// Vectors of W doubles and their masks.
template <int W> struct TLaneVector;
template <> struct TLaneVector<2> {
  typedef double T __attribute__((vector_size(2 * sizeof(double))));
  typedef long long M __attribute__((vector_size(2 * sizeof(double))));
};
template <> struct TLaneVector<4> {
  typedef double T __attribute__((vector_size(4 * sizeof(double))));
  typedef long long M __attribute__((vector_size(4 * sizeof(double))));
};

// RoutePreReservoir's steps after the first, for every lane the same
// operations in the same order, W lanes to a vector. Without a branch: wet
// and dry steps follow no pattern.
template <int W>
[[gnu::always_inline]] inline void StepLanes(const double* time, std::size_t n, const TLaneSet& s) {
  using V = typename TLaneVector<W>::T;
  using M = typename TLaneVector<W>::M;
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
    const double one = s.Shared ? s.Pet[0][i] / s.PetMean[0] : 0;  // once a point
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
    s.Shared = s.Shared && s.Pet[k] == s.Pet[0] && s.PetMean[k] == s.PetMean[0];
    // The first point as RoutePreReservoir routes it.
    const double stoDef0 = store.MaxSto - store.IniSto;
    s.Rech[k][0] = s.Rain[k][0] - stoDef0;
    s.ActSto[k] = store.MaxSto;
    s.StoDef[k] = 0;
    if (s.Rech[k][0] < 0) {
      s.StoDef[k] = stoDef0 - s.Rain[k][0];
      s.Rech[k][0] = 0;
      s.ActSto[k] = store.IniSto + s.Rain[k][0];
    }
  }
  if (SumSqLanesInUse() >= 4)
    StepLanes4(time.data(), n, s);
  else
    StepLanes2(time.data(), n, s);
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

double PetMeanOf(std::span<const double> pet) {
  if (pet.empty()) return 0;
  double sum = 0;
  for (double value : pet) sum += value;
  return sum / static_cast<double>(pet.size());
}

double PetMeanFor(double given, std::span<const double> pet, std::size_t n) {
  return given > 0 ? given : PetMeanOf(pet.first(std::min(n, pet.size())));
}

void RouteSlowPath(double share, double alpha, double delta, std::span<const double> measured,
                   std::span<const double> rech, std::span<double> slow, std::span<double> quick,
                   std::span<double> target) {
  const std::size_t n = std::min({measured.size(), rech.size(), slow.size(), quick.size(), target.size()});
  if (n == 0) return;
  const double c = std::exp(-alpha * delta);
  const double inflow = (1 - c) * share;
  const double first = CascadeStart(measured.first(n));
  slow[0] = share * first;
  quick[0] = (1 - share) * first;
  target[0] = IsMeasured(measured[0]) ? quick[0] : measured[0];
  // The slow store's last value in a register: the series may overlap for
  // all the compiler knows, and a value read back from memory would lengthen
  // every step's chain.
  double last = slow[0];
  for (std::size_t t = 1; t < n; ++t) {
    last = c * last + inflow * rech[t];
    slow[t] = last;
    quick[t] = (1 - share) * rech[t];
    target[t] = measured[t] - last;
  }
}

namespace {

// Points outside, reservoirs inside, the last values in registers: the
// reservoirs' chains of dependent steps overlap instead of following one
// another. Every value is computed exactly as row by row.
template <std::size_t R>
void CascadeInterleaved(double c, double share, const double* rech, std::size_t points,
                        double* const* rows) {
  double last[R];
  for (std::size_t r = 0; r < R; ++r) last[r] = rows[r][0];
  for (std::size_t t = 1; t < points; ++t) {
    double in = rech[t];
    for (std::size_t r = 0; r < R; ++r) {
      last[r] = c * last[r] + share * in;
      rows[r][t] = last[r];
      in = last[r];
    }
  }
}

}  // namespace

void RouteCascadeRows(double alpha, double delta, double firstRunoff, std::span<const double> rech,
                      std::span<double* const> rows) {
  const double c = std::exp(-alpha * delta);
  const double share = 1 - c;
  const std::size_t points = rech.size();
  if (points == 0 || rows.empty()) return;
  // Each value needs only the one before it in its row and the one above it
  // in its column.
  for (std::size_t r = 0; r < rows.size(); ++r) rows[r][0] = r == 0 ? firstRunoff : c * rows[r - 1][0];
  switch (rows.size()) {
    case 1: return CascadeInterleaved<1>(c, share, rech.data(), points, rows.data());
    case 2: return CascadeInterleaved<2>(c, share, rech.data(), points, rows.data());
    case 3: return CascadeInterleaved<3>(c, share, rech.data(), points, rows.data());
    case 4: return CascadeInterleaved<4>(c, share, rech.data(), points, rows.data());
    case 5: return CascadeInterleaved<5>(c, share, rech.data(), points, rows.data());
    default: break;
  }
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const double* inflow = r == 0 ? rech.data() : rows[r - 1];
    for (std::size_t t = 1; t < points; ++t) rows[r][t] = c * rows[r][t - 1] + share * inflow[t];
  }
}

double CascadeStart(std::span<const double> measured) {
  const auto first = std::find_if(measured.begin(), measured.end(), IsMeasured);
  return first == measured.end() ? 0 : *first;
}

double SeriesRange(const double* series, int n) {
  if (n < 1) return 0;
  const auto [lo, hi] = std::minmax_element(series + 1, series + n + 1);
  return *hi - *lo;
}
