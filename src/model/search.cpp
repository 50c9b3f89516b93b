#include "model/search.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "model/criteria.h"
#include "model/routing.h"
#include "model/sumsqlanes.h"
#include "model/workpool.h"

void BuildAlphaCandidates(double (&candidates)[CascadeColumns + 1]) {
  candidates[0] = 0;
  candidates[1] = 0.002;
  for (int k = 2; k <= AlphaCandidates; ++k) candidates[k] = candidates[k - 1] + 0.002;
}

const double (&AlphaCandidateTable())[CascadeColumns + 1] {
  struct TTable {
    double Values[CascadeColumns + 1];
  };
  static const TTable table = [] {
    TTable t;
    BuildAlphaCandidates(t.Values);
    return t;
  }();
  return table.Values;
}

void ComputeSumSqReference(const double* runMeas, const double* rech, int n, double delta,
                           const double (&candidates)[CascadeColumns + 1], TSumSqTable& sumSq) {
  std::vector<double> rows((MaxReservoirs + 1) * static_cast<std::size_t>(n + 1));
  auto run = [&](int r, int t) -> double& { return rows[r * static_cast<std::size_t>(n + 1) + t]; };
  for (int r = 1; r <= MaxReservoirs; ++r)
    for (int k = 1; k <= AlphaCandidates; ++k) sumSq[r][k] = 0;
  const double start = CascadeStart(std::span<const double>(runMeas + 1, static_cast<std::size_t>(std::max(n, 0))));
  for (int nr = 1; nr <= MaxReservoirs; ++nr) {
    for (int k = 1; k <= AlphaCandidates; ++k) {
      const double c = std::exp(-candidates[k] * delta);
      for (int t = 1; t <= n; ++t) {
        for (int r = 1; r <= nr; ++r) {
          if (t == 1) {
            run(r, 1) = r == 1 ? start : c * run(r - 1, 1);
          } else {
            const double inflow = r == 1 ? rech[t] : run(r - 1, t);
            run(r, t) = c * run(r, t - 1) + (1 - c) * inflow;
          }
        }
        if (!IsMeasured(runMeas[t])) continue;
        const double d = runMeas[t] - run(nr, t);
        sumSq[nr][k] += d * d;
      }
    }
  }
}

namespace {

using namespace sumsq;

using TSumSqBoundedKernel = void (*)(const double*, const double*, int, double, const double*,
                                     const double*, double, double (&)[MaxReservoirs + 1][Lanes]);

// Both passes of one width, compiled for the instruction set given.
#define TOLVANE_SUM_SQ_KERNELS(width, target)                                                       \
  TOLVANE_SUM_SQ_LANES(SumSqLanes, width, target)                                                   \
  target void SumSqBoundedLanes##width(const double* runMeas, const double* rech, int n, double start, \
                                       const double* c, const double* share, double bound,          \
                                       double (&out)[MaxReservoirs + 1][Lanes]) {                   \
    SumSqBoundedBlocks<width>(runMeas, rech, n, start, c, share, bound, out);                       \
  }
TOLVANE_EACH_WIDTH(TOLVANE_SUM_SQ_KERNELS, "avx2")
#undef TOLVANE_SUM_SQ_KERNELS

// The widest the machine has, or the width a test or benchmark chose.
std::atomic<int> ChosenWidth{0};

}  // namespace

int SumSqLanesInUse() {
  const int width = ChosenWidth.load(std::memory_order_relaxed);
  return width == 0 ? WidestSumSqLanes() : width;
}

namespace {

TSumSqKernel Kernel() {
  const int width = SumSqLanesInUse();
  return width >= 8 ? SumSqLanes8 : width >= 4 ? SumSqLanes4 : SumSqLanes2;
}

TSumSqBoundedKernel BoundedKernel() {
  const int width = SumSqLanesInUse();
  return width >= 8 ? SumSqBoundedLanes8 : width >= 4 ? SumSqBoundedLanes4 : SumSqBoundedLanes2;
}

// The cascades of 1..reservoirs (the five of the whole search, fewer where
// the guess narrows one number of reservoirs down) of the first needed
// candidates (at least one; the lanes after repeat the last).
void SumSqLanesUpTo(int reservoirs, int needed, const double* runMeas, const double* rech, int n,
                    double start, const double* c, const double* share,
                    double (&out)[MaxReservoirs + 1][Lanes], bool last = false) {
  Kernel()(reservoirs, std::clamp(needed, 1, Lanes), last, runMeas, rech, n, start, c, share, out);
}

}  // namespace

int WidestSumSqLanes() {
  static const int widest = [] {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") ? 8 : __builtin_cpu_supports("avx2") ? 4 : 2;
#else
    return 2;
#endif
  }();
  return widest;
}

int UseSumSqLanes(int width) {
  const int widest = WidestSumSqLanes();
  const int chosen = width <= 0 ? 0 : width >= 8 ? 8 : width >= 4 ? 4 : 2;
  ChosenWidth.store(chosen > widest ? widest : chosen, std::memory_order_relaxed);
  return chosen == 0 ? widest : std::min(chosen, widest);
}

namespace {

static_assert(AlphaCandidates % Lanes == 0, "the candidates fill whole blocks");

// The carry-over factors of a block's Lanes candidates and the share each
// reservoir takes in.
void CarryOver(const double* block, double delta, double (&c)[Lanes], double (&share)[Lanes]) {
  for (int i = 0; i < Lanes; ++i) {
    c[i] = std::exp(-block[i] * delta);
    share[i] = 1 - c[i];
  }
}

// Candidates of blocks firstBlock..lastBlock-1, Lanes to a block; the
// carry-over factors once per candidate.
void SumSqRange(const double* runMeas, const double* rech, int n, double delta,
                const double* candidates, int firstBlock, int lastBlock, TSumSqTable& sumSq) {
  const TFlushTiny flush;
  const double start = CascadeStart(std::span<const double>(runMeas, static_cast<std::size_t>(n)));
  double out[MaxReservoirs + 1][Lanes];
  double c[Lanes], share[Lanes];
  for (int b = firstBlock; b < lastBlock; ++b) {
    const int k0 = 1 + b * Lanes;
    CarryOver(candidates + k0, delta, c, share);
    SumSqLanesUpTo(MaxReservoirs, Lanes, runMeas, rech, n, start, c, share, out);
    for (int r = 1; r <= MaxReservoirs; ++r)
      for (int i = 0; i < Lanes; ++i) sumSq[r][k0 + i] = out[r][i];
  }
}

}  // namespace

void ComputeSumSq(std::span<const double> measured, std::span<const double> rech, double delta,
                  const double (&candidates)[CascadeColumns + 1], TSumSqTable& sumSq,
                  TWorkPool* pool) {
  const int n = static_cast<int>(std::min(measured.size(), rech.size()));
  if (n < 1) {
    for (int r = 1; r <= MaxReservoirs; ++r)
      for (int k = 1; k <= AlphaCandidates; ++k) sumSq[r][k] = 0;
    return;
  }
  constexpr int Blocks = AlphaCandidates / Lanes;
  // The candidates are independent: a few pieces a thread, so that a
  // thread slowed by others does not hold up the end.
  const int pieces =
      pool && n >= 20 ? std::min(Blocks, 4 * static_cast<int>(pool->Threads())) : 1;
  auto piece = [&](std::size_t p) {
    const int i = static_cast<int>(p);
    SumSqRange(measured.data(), rech.data(), n, delta, candidates, Blocks * i / pieces,
               Blocks * (i + 1) / pieces, sumSq);
  };
  ForEachOn(pool, static_cast<std::size_t>(pieces), piece);
}

void ComputeSumSq(const double* runMeas, const double* rech, int n, double delta,
                  const double (&candidates)[CascadeColumns + 1], TSumSqTable& sumSq,
                  TWorkPool* pool) {
  const auto count = static_cast<std::size_t>(std::max(n, 0));
  ComputeSumSq(std::span<const double>(runMeas + 1, count), std::span<const double>(rech + 1, count),
               delta, candidates, sumSq, pool);
}

namespace {

// The least of the sums known, lowered by any piece that finds a lesser one.
void LowerTo(std::atomic<double>& least, double value) {
  double now = least.load(std::memory_order_relaxed);
  while (value < now && !least.compare_exchange_weak(now, value, std::memory_order_relaxed)) {
  }
}

// SumSqRange's blocks, each given up once all its sums pass the least sum
// known (a hair above it: the guess that gave the first may round a sum
// differently). Every sum kept is the table's; the others are infinite.
void SumSqRangeBounded(const double* runMeas, const double* rech, int n, double delta,
                       const double* candidates, int firstBlock, int lastBlock,
                       std::atomic<double>& least, TSumSqTable& sumSq) {
  const TFlushTiny flush;
  const double start = CascadeStart(std::span<const double>(runMeas, static_cast<std::size_t>(n)));
  const TSumSqBoundedKernel kernel = BoundedKernel();
  double out[MaxReservoirs + 1][Lanes];
  double c[Lanes], share[Lanes];
  for (int b = firstBlock; b < lastBlock; ++b) {
    const int k0 = 1 + b * Lanes;
    CarryOver(candidates + k0, delta, c, share);
    kernel(runMeas, rech, n, start, c, share, least.load(std::memory_order_relaxed) * (1 + 1e-9), out);
    double low = std::numeric_limits<double>::infinity();
    for (int r = 1; r <= MaxReservoirs; ++r)
      for (int i = 0; i < Lanes; ++i) {
        sumSq[r][k0 + i] = out[r][i];
        if (out[r][i] >= 0) low = std::min(low, out[r][i]);
      }
    LowerTo(least, low);
  }
}

// The table lives on the heap: 400 KB is too much for a thread's stack.
struct TSumSqTableHolder {
  TSumSqTable Table;
};

}  // namespace

bool WholeTablePair(std::span<const double> measured, std::span<const double> rech, double delta,
                    const double (&candidates)[CascadeColumns + 1], int& nrOfRes, double& alpha,
                    TWorkPool* pool) {
  auto sums = std::make_unique<TSumSqTableHolder>();
  ComputeSumSq(measured, rech, delta, candidates, sums->Table, pool);
  return SelectBestPair(sums->Table, candidates, nrOfRes, alpha);
}

bool FindBestPair(std::span<const double> measured, std::span<const double> rech, double delta,
                  const double (&candidates)[CascadeColumns + 1], int& nrOfRes, double& alpha,
                  TWorkPool* pool) {
  const int n = static_cast<int>(std::min(measured.size(), rech.size()));
  if (n < 1) return WholeTablePair(measured, rech, delta, candidates, nrOfRes, alpha, pool);
  auto sums = std::make_unique<TSumSqTableHolder>();
  // The guess's pair gives a least sum at once, so that most candidates
  // are given up early from the first block on.
  const TPairGuess guess = GuessBestPair(measured, rech, delta, candidates);
  std::atomic<double> least{guess.Valid ? guess.SumSq : std::numeric_limits<double>::infinity()};
  constexpr int Blocks = AlphaCandidates / Lanes;
  const int pieces =
      pool && n >= 20 ? std::min(Blocks, 4 * static_cast<int>(pool->Threads())) : 1;
  ForEachOn(pool, static_cast<std::size_t>(pieces), [&](std::size_t p) {
    const int i = static_cast<int>(p);
    SumSqRangeBounded(measured.data(), rech.data(), n, delta, candidates, Blocks * i / pieces,
                      Blocks * (i + 1) / pieces, least, sums->Table);
  });
  return SelectBestPair(sums->Table, candidates, nrOfRes, alpha);
}


namespace {

// The coarse candidates of the guess: whole blocks, log-spaced from the
// first to the last.
std::vector<int> CoarseCandidates() {
  constexpr int Coarse = 16 * Lanes;
  std::vector<int> ks;
  for (int j = 0; j < Coarse; ++j) {
    const int k = static_cast<int>(std::lround(std::pow(static_cast<double>(AlphaCandidates),
                                                        static_cast<double>(j) / (Coarse - 1))));
    ks.push_back(std::clamp(std::max(k, ks.empty() ? 1 : ks.back() + 1), 1, AlphaCandidates));
  }
  return ks;
}

}  // namespace

TPairGuess GuessBestPair(std::span<const double> measured, std::span<const double> rech,
                         double delta, const double (&candidates)[CascadeColumns + 1]) {
  TPairGuess guess;
  const std::size_t n = std::min(measured.size(), rech.size());
  if (n == 0) return guess;
  measured = measured.first(n);
  rech = rech.first(n);
  static const std::vector<int> coarse = CoarseCandidates();
  const TFlushTiny flush;
  const int count = static_cast<int>(coarse.size());
  // best[r]: the least sum of r reservoirs so far and its candidate.
  double bestSum[MaxReservoirs + 1];
  int bestK[MaxReservoirs + 1], bestJ[MaxReservoirs + 1];
  std::fill(std::begin(bestSum), std::end(bestSum), std::numeric_limits<double>::infinity());
  std::fill(std::begin(bestK), std::end(bestK), 1);
  std::fill(std::begin(bestJ), std::end(bestJ), 0);
  double out[MaxReservoirs + 1][Lanes];
  for (int j0 = 0; j0 < count; j0 += Lanes) {
    const int lanes = std::min(Lanes, count - j0);
    SumSqOfPicked(Kernel(), measured, rech, delta, candidates, &coarse[static_cast<std::size_t>(j0)], lanes,
                  MaxReservoirs, out, false);
    for (int r = 1; r <= MaxReservoirs; ++r)
      for (int i = 0; i < lanes; ++i)
        if (out[r][i] < bestSum[r]) {
          bestSum[r] = out[r][i];
          bestK[r] = coarse[static_cast<std::size_t>(j0 + i)];
          bestJ[r] = j0 + i;
        }
  }
  // Each number of reservoirs narrows the gap around its best coarse
  // candidate, Lanes candidates at a time, until every one in it is tried.
  for (int r = 1; r <= MaxReservoirs; ++r) {
    if (!std::isfinite(bestSum[r])) continue;
    int lo = bestJ[r] > 0 ? coarse[static_cast<std::size_t>(bestJ[r] - 1)] : 1;
    int hi = bestJ[r] + 1 < count ? coarse[static_cast<std::size_t>(bestJ[r] + 1)] : AlphaCandidates;
    while (hi - lo > 1) {
      int ks[Lanes];
      int lanes = 0;
      const int inside = hi - lo - 1;
      if (inside <= Lanes) {
        for (int k = lo + 1; k < hi; ++k) ks[lanes++] = k;
      } else {
        for (int i = 1; i <= Lanes; ++i) ks[lanes++] = lo + (hi - lo) * i / (Lanes + 1);
      }
      SumSqOfPicked(Kernel(), measured, rech, delta, candidates, ks, lanes, r, out, false);
      for (int i = 0; i < lanes; ++i)
        if (out[r][i] < bestSum[r] || (out[r][i] == bestSum[r] && ks[i] < bestK[r])) {
          bestSum[r] = out[r][i];
          bestK[r] = ks[i];
        }
      if (inside <= Lanes) break;
      // The new gap: the neighbours of the best point tried, or of the
      // best one before when none of these beat it.
      int below = lo, above = hi;
      for (int i = 0; i < lanes; ++i) {
        if (ks[i] < bestK[r]) below = std::max(below, ks[i]);
        if (ks[i] > bestK[r]) above = std::min(above, ks[i]);
      }
      lo = below;
      hi = above;
    }
  }
  for (int r = 1; r <= MaxReservoirs; ++r)
    if (bestSum[r] < (guess.Valid ? guess.SumSq : std::numeric_limits<double>::infinity())) {
      guess.Valid = true;
      guess.SumSq = bestSum[r];
      guess.NrOfRes = r;
      guess.Candidate = bestK[r];
    }
  return guess;
}

bool SelectBestPair(const TSumSqTable& sumSq, const double (&candidates)[CascadeColumns + 1],
                    int& nrOfRes, double& alpha) {
  double best = std::numeric_limits<double>::infinity();
  nrOfRes = 1;
  alpha = candidates[1];
  for (int nr = 1; nr <= MaxReservoirs; ++nr) {
    for (int k = 1; k <= AlphaCandidates; ++k) {
      if (sumSq[nr][k] < best) {
        best = sumSq[nr][k];
        alpha = candidates[k];
        nrOfRes = nr;
      }
    }
  }
  return std::isfinite(best);
}
