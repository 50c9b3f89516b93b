// The calibration's guess of a store's pair: sums of squares of a few
// candidates' cascades, each step's product and sum fused into one
// operation where the machine has it (this file alone is built so). A
// guess only chooses which pair a store is judged at; the chosen pair's run
// and every criterion are computed apart, unfused, and the determination
// confirms the pair at the end, so no figure reported depends on it, while
// each pass takes about a third less time.
#include "model/sumsqlanes.h"

namespace {

using namespace sumsq;

#define TOLVANE_FUSED_KERNEL(width, target) TOLVANE_SUM_SQ_LANES(FusedSumSqLanes, width, target)
TOLVANE_EACH_WIDTH(TOLVANE_FUSED_KERNEL, "avx2,fma")
#undef TOLVANE_FUSED_KERNEL

bool HasFusedFour() {
#if defined(__x86_64__) || defined(__i386__)
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("fma") != 0;
  }();
  return has;
#else
  return true;
#endif
}

TSumSqKernel FusedKernel() {
  const int width = SumSqLanesInUse();
  if (width >= 8) return FusedSumSqLanes8;
  return width >= 4 && HasFusedFour() ? FusedSumSqLanes4 : FusedSumSqLanes2;
}

}  // namespace

static_assert(Lanes == GuessLanes);

void SumSqOfCandidatesFlushed(std::span<const double> measured, std::span<const double> rech,
                              double delta, const double (&candidates)[CascadeColumns + 1],
                              const int* ks, int count, int reservoirs,
                              double (&out)[MaxReservoirs + 1][GuessLanes], bool last) {
  const TFlushTiny flush;
  SumSqOfPicked(FusedKernel(), measured, rech, delta, candidates, ks, count, reservoirs, out, last);
}
