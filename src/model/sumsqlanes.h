// The sums of squares of candidates' cascades, a block of vector lanes at
// a time: the templates the exact passes of the determination and the
// fused ones of the calibration's guess are both built from, each in a
// routine compiled for its instruction set.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>

#include "model/criteria.h"
#include "model/routing.h"
#include "model/search.h"
#include "model/vectorlanes.h"

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace sumsq {

constexpr int Lanes = 8;

// One point of the cascades of 1..R reservoirs: each run carried on and,
// where the point was measured, its square added (with Last, only R's).
template <int R, bool Last, typename V>
[[gnu::always_inline]] inline void SumSqStep(V (&run)[R], V (&sum)[R], const V& C, const V& S,
                                             double recharge, double meas) {
  V in, m;
  Broadcast(in, recharge);
  if (!IsMeasured(meas)) {
#pragma GCC unroll 5
    for (int r = 0; r < R; ++r) {
      run[r] = C * run[r] + S * in;
      in = run[r];
    }
    return;
  }
  Broadcast(m, meas);
  // Unrolled, so that the runs and sums stay in registers.
#pragma GCC unroll 5
  for (int r = 0; r < R; ++r) {
    run[r] = C * run[r] + S * in;
    in = run[r];
    if (Last && r + 1 < R) continue;
    const V d = m - run[r];
    sum[r] = sum[r] + d * d;
  }
}

// Points between two looks at a bounded pass's sums.
constexpr int BoundStride = 64;

// Sums of squares of W of the Lanes candidates, from lane first, for the
// cascades of 1..R reservoirs, into out[1..R]. The lanes compute
// independently, so W lanes at a time give the same sums as all at once,
// and a cascade's sum does not depend on the reservoirs after it. With
// Last only the sum of R reservoirs is made (a narrowing of one number of
// reservoirs needs no other), out[R] alone written. Bounded, the pass gives
// up once every sum of its lanes is above bound (a sum of squares only
// grows along the record, its rounding too), and their sums are then
// infinite: none of them can be the least. Inlined into the routine of
// each instruction set below.
template <int R, int W, bool Last, bool Bounded = false>
[[gnu::always_inline]] inline void SumSqBody(const double* runMeas, const double* rech, int n,
                                             double start, const double* c, const double* share,
                                             int first, double (&out)[MaxReservoirs + 1][Lanes],
                                             double bound = 0) {
  using V = typename TVectorOf<W>::T;
  V C, S;
  std::memcpy(&C, c + first, sizeof C);
  std::memcpy(&S, share + first, sizeof S);
  V zero, m1;
  Broadcast(zero, 0.0);
  // The cascade starts from the first measured value; a point without
  // one (a gauge's gap) is routed and left out of the sums.
  Broadcast(m1, start);
  // run[r] and sum[r] belong to the cascade of r + 1 reservoirs.
  V run[R], sum[R];
  run[0] = m1;
  for (int r = 1; r < R; ++r) run[r] = C * run[r - 1];
  for (int r = 0; r < R; ++r) {
    const V d = m1 - run[r];
    sum[r] = IsMeasured(runMeas[0]) ? zero + d * d : zero;
  }
  if constexpr (Bounded) {
    for (int t0 = 1; t0 < n; t0 += BoundStride) {
      const int t1 = std::min(n, t0 + BoundStride);
      for (int t = t0; t < t1; ++t) SumSqStep<R, Last>(run, sum, C, S, rech[t], runMeas[t]);
      bool above = true;
      for (int r = 0; r < R; ++r)
        for (int i = 0; i < W; ++i) above = above && sum[r][i] > bound;
      if (above) {
        for (int r = 0; r < R; ++r) Broadcast(sum[r], std::numeric_limits<double>::infinity());
        break;
      }
    }
  } else {
    for (int t = 1; t < n; ++t) SumSqStep<R, Last>(run, sum, C, S, rech[t], runMeas[t]);
  }
  for (int r = Last ? R - 1 : 0; r < R; ++r)
    for (int i = 0; i < W; ++i) out[r + 1][first + i] = sum[r][i];
}

// The first needed of the Lanes candidates, W at a time: a machine with
// fewer or narrower registers keeps the runs and sums of one block in
// them, where all eight lanes at once would spill them to memory at every
// step. Lanes of blocks not needed repeat the last one needed.
template <int W, bool Last>
[[gnu::always_inline]] inline void SumSqBlocksOf(int reservoirs, int needed, const double* runMeas,
                                                 const double* rech, int n, double start, const double* c,
                                                 const double* share, double (&out)[MaxReservoirs + 1][Lanes]) {
  int first = 0;
  for (; first < needed; first += W) {
    switch (reservoirs) {
      case 1: SumSqBody<1, W, Last>(runMeas, rech, n, start, c, share, first, out); break;
      case 2: SumSqBody<2, W, Last>(runMeas, rech, n, start, c, share, first, out); break;
      case 3: SumSqBody<3, W, Last>(runMeas, rech, n, start, c, share, first, out); break;
      case 4: SumSqBody<4, W, Last>(runMeas, rech, n, start, c, share, first, out); break;
      default: SumSqBody<MaxReservoirs, W, Last>(runMeas, rech, n, start, c, share, first, out); break;
    }
  }
  const int top = std::min(reservoirs, MaxReservoirs);
  for (int r = Last ? top : 1; r <= top; ++r)
    for (int i = first; i < Lanes; ++i) out[r][i] = out[r][needed - 1];
}

template <int W>
[[gnu::always_inline]] inline void SumSqBlocks(int reservoirs, int needed, bool last, const double* runMeas,
                                               const double* rech, int n, double start, const double* c,
                                               const double* share, double (&out)[MaxReservoirs + 1][Lanes]) {
  if (last)
    SumSqBlocksOf<W, true>(reservoirs, needed, runMeas, rech, n, start, c, share, out);
  else
    SumSqBlocksOf<W, false>(reservoirs, needed, runMeas, rech, n, start, c, share, out);
}

// The table's pass of Lanes candidates over five reservoirs, each block of
// W given up above bound.
template <int W>
[[gnu::always_inline]] inline void SumSqBoundedBlocks(const double* runMeas, const double* rech, int n,
                                                      double start, const double* c, const double* share,
                                                      double bound, double (&out)[MaxReservoirs + 1][Lanes]) {
  for (int first = 0; first < Lanes; first += W)
    SumSqBody<MaxReservoirs, W, false, true>(runMeas, rech, n, start, c, share, first, out, bound);
}

// A pass of the first needed of the Lanes candidates over 1..reservoirs,
// as the routine name##width compiled for the instruction set target.
#define TOLVANE_SUM_SQ_LANES(name, width, target)                                                   \
  target void name##width(int reservoirs, int needed, bool last, const double* runMeas,             \
                          const double* rech, int n, double start, const double* c,                 \
                          const double* share, double (&out)[MaxReservoirs + 1][Lanes]) {           \
    SumSqBlocks<width>(reservoirs, needed, last, runMeas, rech, n, start, c, share, out);           \
  }

// KERNEL(width, target) for each width the lanes come in, each compiled for
// its instruction set (that of four lanes named by four).
#if defined(__x86_64__) || defined(__i386__)
#define TOLVANE_EACH_WIDTH(KERNEL, four)        \
  KERNEL(8, __attribute__((target("avx512f")))) \
  KERNEL(4, __attribute__((target(four))))      \
  KERNEL(2, )
#else
#define TOLVANE_EACH_WIDTH(KERNEL, four) KERNEL(8, ) KERNEL(4, ) KERNEL(2, )
#endif

using TSumSqKernel = void (*)(int, int, bool, const double*, const double*, int, double, const double*,
                              const double*, double (&)[MaxReservoirs + 1][Lanes]);

// One pass of kernel over the candidates ks (count of them, at least one;
// the lanes after repeat the last) for the cascades of 1..reservoirs.
// Series 0-based, of one length.
inline void SumSqOfPicked(TSumSqKernel kernel, std::span<const double> measured, std::span<const double> rech,
                          double delta, const double (&candidates)[CascadeColumns + 1], const int* ks,
                          int count, int reservoirs, double (&out)[MaxReservoirs + 1][Lanes], bool last) {
  double c[Lanes], share[Lanes];
  for (int i = 0; i < Lanes; ++i) {
    c[i] = std::exp(-candidates[ks[std::min(i, count - 1)]] * delta);
    share[i] = 1 - c[i];
  }
  kernel(reservoirs, std::clamp(count, 1, Lanes), last, measured.data(), rech.data(),
         static_cast<int>(measured.size()), CascadeStart(measured), c, share, out);
}

// A real record's long dry spells let the runs of quick candidates decay
// below the least normal double, where every multiplication takes a
// hundred cycles; flushed to 0 they take one. A run that small against a
// measured runoff of MinRunoff or more leaves each difference the same,
// and a square that small changes no sum above 1e-300, so every sum stays
// the same to the last bit. The caller's setting is back on return.
class TFlushTiny {
public:
#if defined(__SSE2__)
  TFlushTiny() : Saved(_mm_getcsr()) { _mm_setcsr(Saved | 0x8040u); }
  ~TFlushTiny() { _mm_setcsr(Saved); }
  TFlushTiny(const TFlushTiny&) = delete;
  TFlushTiny& operator=(const TFlushTiny&) = delete;

private:
  unsigned Saved;
#endif
};

}  // namespace sumsq
