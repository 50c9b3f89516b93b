#include "model/pairguess.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace {

constexpr double Infinite = std::numeric_limits<double>::infinity();
// Neighbouring lattice candidates stand this far apart in alpha.
constexpr double LatticeRatio = 1.2;
// Lattice points looked at beyond a least sum on the edge of what is known.
constexpr int Reach = 2;
// Every Sparse-th lattice point is looked at whatever the hint.
constexpr int Sparse = 6;
// The candidates either side of a store judged before's that the first
// narrowing pass tries: half the time the least lies within one of it.
constexpr int NearReach = 2;
// A narrowing that has not ended after this many passes keeps its best.
constexpr int MostPasses = 24;

const std::vector<int>& Lattice() {
  static const std::vector<int> lattice = [] {
    std::vector<int> ks{1};
    for (double x = LatticeRatio;; x *= LatticeRatio) {
      const int k = std::max(ks.back() + 1, static_cast<int>(std::lround(x)));
      if (k >= AlphaCandidates) break;
      ks.push_back(k);
    }
    ks.push_back(AlphaCandidates);
    return ks;
  }();
  return lattice;
}

// The lattice point nearest to candidate k on the log scale.
int LatticeIndexOf(int k) {
  const std::vector<int>& lattice = Lattice();
  const auto above = std::lower_bound(lattice.begin(), lattice.end(), k);
  if (above == lattice.begin()) return 0;
  if (above == lattice.end()) return static_cast<int>(lattice.size()) - 1;
  const auto j = static_cast<int>(above - lattice.begin());
  return std::log(static_cast<double>(*above) / k) < std::log(k / static_cast<double>(*(above - 1)))
             ? j
             : j - 1;
}

double Finite(double sum) { return sum < Infinite ? sum : Infinite; }

struct TGuessRun {
  std::span<const double> Measured, Rech;
  double Delta;
  const double (&Candidates)[CascadeColumns + 1];

  // The sums of the cascades of 1..reservoirs for candidates ks, a pass
  // of GuessLanes at a time: sums[i][r]; with last, of reservoirs alone
  // (the others left infinite).
  void Sums(const std::vector<int>& ks, int reservoirs,
            std::vector<std::array<double, MaxReservoirs + 1>>& sums, bool last = false) const {
    double out[MaxReservoirs + 1][GuessLanes];
    std::array<double, MaxReservoirs + 1> none;
    none.fill(Infinite);
    sums.assign(ks.size(), none);
    for (std::size_t first = 0; first < ks.size(); first += GuessLanes) {
      const int count = static_cast<int>(std::min<std::size_t>(GuessLanes, ks.size() - first));
      SumSqOfCandidatesFlushed(Measured, Rech, Delta, Candidates, &ks[first], count, reservoirs, out, last);
      for (int i = 0; i < count; ++i)
        for (int r = last ? reservoirs : 1; r <= reservoirs; ++r) sums[first + i][r] = Finite(out[r][i]);
    }
  }
};

// The lattice's sums, each point's for the cascades up to the longest
// asked of it.
struct TLatticeSums {
  std::vector<std::array<double, MaxReservoirs + 1>> Sum;
  std::vector<int> Known;  // sums known for 1..Known[j] reservoirs

  explicit TLatticeSums(std::size_t size) : Sum(size), Known(size, 0) {}
  bool Has(int j, int r) const { return Known[static_cast<std::size_t>(j)] >= r; }
  // The least known sum of r reservoirs (-1: none finite); ties to the
  // smaller alpha.
  int Least(int r) const {
    int best = -1;
    for (int j = 0; j < static_cast<int>(Sum.size()); ++j)
      if (Has(j, r) && Sum[static_cast<std::size_t>(j)][r] < (best < 0 ? Infinite : Sum[static_cast<std::size_t>(best)][r]))
        best = j;
    return best;
  }
};

// Asks for lattice point j up to r reservoirs.
void Want(std::vector<int>& wanted, int j, int r) {
  if (j >= 0 && j < static_cast<int>(wanted.size())) wanted[static_cast<std::size_t>(j)] = std::max(wanted[static_cast<std::size_t>(j)], r);
}

// The points wanted beyond what is known, the longest cascades first, a
// pass of GuessLanes points at a time as long as its longest needs.
void Fill(const TGuessRun& run, TLatticeSums& lattice, const std::vector<int>& wanted) {
  std::vector<std::size_t> js;
  for (std::size_t j = 0; j < wanted.size(); ++j)
    if (wanted[j] > lattice.Known[j]) js.push_back(j);
  std::stable_sort(js.begin(), js.end(), [&](std::size_t a, std::size_t b) { return wanted[a] > wanted[b]; });
  std::vector<std::array<double, MaxReservoirs + 1>> sums;
  for (std::size_t first = 0; first < js.size(); first += GuessLanes) {
    const std::size_t last = std::min(js.size(), first + GuessLanes);
    const int reservoirs = wanted[js[first]];
    std::vector<int> ks;
    for (std::size_t i = first; i < last; ++i) ks.push_back(Lattice()[js[i]]);
    run.Sums(ks, reservoirs, sums);
    for (std::size_t i = first; i < last; ++i) {
      lattice.Sum[js[i]] = sums[i - first];
      lattice.Known[js[i]] = reservoirs;
    }
  }
}

// The lattice around the hint, widened until each number of reservoirs has
// its least sum between two greater ones (or on the lattice's end).
TLatticeSums LookOverLattice(const TGuessRun& run, const TPairHint& hint) {
  const int size = static_cast<int>(Lattice().size());
  TLatticeSums lattice(static_cast<std::size_t>(size));
  std::vector<int> wanted(static_cast<std::size_t>(size), 0);
  for (int r = 1; r <= MaxReservoirs; ++r) {
    if (hint.Candidate[r] < 1) {
      for (int j = 0; j < size; ++j) Want(wanted, j, MaxReservoirs);
      break;
    }
    const int j = LatticeIndexOf(std::min(hint.Candidate[r], AlphaCandidates));
    for (int d = -1; d <= 1; ++d) Want(wanted, j + d, r);
  }
  // The least sum may also lie apart from the hint's, at the ends most
  // often (alpha so small that the cascade hardly moves).
  for (int j = 0; j < size; j += Sparse) Want(wanted, j, MaxReservoirs);
  Want(wanted, size - 1, MaxReservoirs);
  for (;;) {
    Fill(run, lattice, wanted);
    bool more = false;
    for (int r = 1; r <= MaxReservoirs; ++r) {
      const int j = lattice.Least(r);
      if (j < 0) continue;
      for (int side : {-1, 1})
        if (j + side >= 0 && j + side < size && !lattice.Has(j + side, r)) {
          for (int d = 1; d <= Reach; ++d) Want(wanted, j + side * d, r);
          more = true;
        }
    }
    if (!more) return lattice;
  }
}

// The least of a parabola through three points (x1 the middle one's), or
// x1 when they make none.
double Vertex(double x0, double y0, double x1, double y1, double x2, double y2) {
  const double p = (x1 - x0) * (y1 - y2), q = (x1 - x2) * (y1 - y0);
  const double den = p - q;
  if (!(den != 0) || !std::isfinite(den)) return x1;
  const double x = x1 - 0.5 * ((x1 - x0) * p - (x1 - x2) * q) / den;
  return std::isfinite(x) ? x : x1;
}

using TPoint = std::pair<int, double>;  // candidate, sum of squares

// Narrows the least sum of r reservoirs down from the lattice's points
// around it (sorted by candidate): each pass puts the lanes about the
// least of a parabola through the best point and its neighbours, closer
// together as the gap shrinks, until the best's neighbours are tried. The
// first pass also tries the candidates about near (that of a store judged
// before, where the least mostly lies again): when the least lies next to
// it, that one pass ends the narrowing.
TPoint NarrowDown(const TGuessRun& run, int r, std::vector<TPoint> points, int near) {
  std::vector<std::array<double, MaxReservoirs + 1>> sums;
  for (int pass = 0;; ++pass) {
    std::size_t b = 0;
    for (std::size_t i = 1; i < points.size(); ++i)
      if (points[i].second < points[b].second) b = i;
    const int k = points[b].first;
    const int lo = b > 0 ? points[b - 1].first : k;
    const int hi = b + 1 < points.size() ? points[b + 1].first : k;
    const int inside = std::max(k - lo - 1, 0) + std::max(hi - k - 1, 0);
    if (inside <= 0 || pass == MostPasses) return points[b];
    std::vector<int> ks;
    if (pass == 0 && inside > GuessLanes)
      for (int c = near - NearReach; c <= near + NearReach; ++c)
        if (c > lo && c < hi && c != k) ks.push_back(c);
    if (inside <= GuessLanes) {
      for (int c = lo + 1; c < hi; ++c)
        if (c != k) ks.push_back(c);
    } else {
      double centre = k;
      if (b > 0 && b + 1 < points.size())
        centre = Vertex(lo, points[b - 1].second, k, points[b].second, hi, points[b + 1].second);
      centre = std::clamp(centre, lo + 1.0, hi - 1.0);
      const double step = std::max(1.0, std::floor((hi - lo) / 24.0));
      const std::size_t lanes = GuessLanes - ks.size();
      for (std::size_t i = 0; i < lanes; ++i) {
        const double at = static_cast<double>(i) - (static_cast<double>(lanes) - 1) / 2;
        const int c = std::clamp(static_cast<int>(std::lround(centre + step * at)), lo + 1, hi - 1);
        if (c != k && std::find(ks.begin(), ks.end(), c) == ks.end()) ks.push_back(c);
      }
    }
    run.Sums(ks, r, sums, true);
    for (std::size_t i = 0; i < ks.size(); ++i) points.emplace_back(ks[i], sums[i][r]);
    std::sort(points.begin(), points.end());
    // Ties go to the smaller alpha: the first of equal sums is kept first.
    points.erase(std::unique(points.begin(), points.end(),
                             [](const TPoint& a, const TPoint& c) { return a.first == c.first; }),
                 points.end());
  }
}

// The least a parabola through the lattice's least sum of r and its
// neighbours reaches (the least sum itself on the lattice's end).
double Reachable(const TLatticeSums& lattice, int r, int j) {
  const auto at = [&](int i) { return lattice.Sum[static_cast<std::size_t>(i)][r]; };
  const double y1 = at(j);
  if (j == 0 || j + 1 == static_cast<int>(lattice.Sum.size())) return y1;
  const double y0 = at(j - 1), y2 = at(j + 1);
  const double curve = y0 - 2 * y1 + y2;
  if (!(curve > 0)) return y1;
  return y1 - (y2 - y0) * (y2 - y0) / (8 * curve);
}

}  // namespace

TPairGuess GuessPairNear(std::span<const double> measured, std::span<const double> rech,
                         double delta, const double (&candidates)[CascadeColumns + 1],
                         const TPairHint& hint, TPairHint* found) {
  TPairGuess guess;
  const std::size_t n = std::min(measured.size(), rech.size());
  if (n == 0) return guess;
  const TGuessRun run{measured.first(n), rech.first(n), delta, candidates};
  const TLatticeSums lattice = LookOverLattice(run, hint);
  const int size = static_cast<int>(Lattice().size());
  int least[MaxReservoirs + 1];
  for (int r = 1; r <= MaxReservoirs; ++r) least[r] = lattice.Least(r);
  // The numbers of reservoirs in the order of the least a parabola through
  // their lattice's least sums reaches; each narrowed down while that,
  // with twice the drop for safety, beats the best found so far.
  std::array<std::pair<double, int>, MaxReservoirs> order;
  for (int r = 1; r <= MaxReservoirs; ++r)
    order[static_cast<std::size_t>(r - 1)] = {least[r] < 0 ? Infinite : Reachable(lattice, r, least[r]), r};
  std::stable_sort(order.begin(), order.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [reach, r] : order) {
    const int j = least[r];
    if (j < 0) continue;
    TPoint best{Lattice()[static_cast<std::size_t>(j)], lattice.Sum[static_cast<std::size_t>(j)][r]};
    if (!guess.Valid || 2 * reach - best.second <= guess.SumSq) {
      std::vector<TPoint> points;
      for (int i = std::max(j - 1, 0); i <= std::min(j + 1, size - 1); ++i)
        points.emplace_back(Lattice()[static_cast<std::size_t>(i)], lattice.Sum[static_cast<std::size_t>(i)][r]);
      best = NarrowDown(run, r, points, hint.Candidate[r]);
    }
    if (found) found->Candidate[r] = best.first;
    if (!guess.Valid || best.second < guess.SumSq ||
        (best.second == guess.SumSq && r < guess.NrOfRes)) {
      guess.Valid = true;
      guess.SumSq = best.second;
      guess.NrOfRes = r;
      guess.Candidate = best.first;
    }
  }
  return guess;
}
