#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>

#include "model/pairguess.h"
#include "model/routing.h"
#include "model/search.h"
#include "model/workpool.h"
#include "support/test_support.h"

namespace {

struct TSeries {
  std::vector<double> Measured, Rech;  // 0-based
};

// A store's recharge from rain, and a runoff: the record's, or the
// cascade's of that recharge with noise when made.
TSeries Routed(const std::vector<double>& rain, std::vector<double> measured,
               const TStoreParameters& store) {
  std::vector<double> times;
  for (std::size_t t = 0; t < rain.size(); ++t) times.push_back(static_cast<double>(t));
  TSeries s{std::move(measured), std::vector<double>(rain.size())};
  RoutePreReservoir(times, rain, store, TRouteVariant::Analysis, s.Rech);
  return s;
}

TSeries Made(int reservoirs, double alpha, const TStoreParameters& store) {
  std::mt19937 gen(3);
  std::uniform_real_distribution<double> u(0, 1);
  std::vector<double> rain;
  for (int t = 0; t < 1500; ++t) rain.push_back(u(gen) < 0.3 ? 30 * u(gen) : 0);
  TSeries s = Routed(rain, std::vector<double>(rain.size(), 1), store);
  std::vector<double> rows(static_cast<std::size_t>(reservoirs) * rain.size());
  std::vector<double*> heads;
  for (int r = 0; r < reservoirs; ++r) heads.push_back(&rows[static_cast<std::size_t>(r) * rain.size()]);
  RouteCascadeRows(alpha, 1, 1, s.Rech, heads);
  for (std::size_t t = 0; t < rain.size(); ++t)
    s.Measured[t] = std::max(0.001, heads.back()[t] * (0.8 + 0.4 * u(gen)));
  return s;
}

// MOPEX columns: rain 4, runoff 6.
TSeries Mopex(const std::string& name, int first, int rows, const TStoreParameters& store) {
  std::ifstream in(SharedDataDir() + "/catchments/" + name);
  std::vector<double> rain, runoff;
  std::string line;
  for (int row = 1; std::getline(in, line) && row < first + rows; ++row) {
    if (row < first) continue;
    std::stringstream cells(line);
    std::vector<double> v;
    for (std::string cell; std::getline(cells, cell, ',');) v.push_back(std::stod(cell));
    rain.push_back(v[3]);
    runoff.push_back(std::max(v[5], 0.001));
  }
  return Routed(rain, runoff, store);
}

struct TCase {
  const char* Name;
  bool Shared;
  TSeries (*Make)();
};

const TCase Cases[] = {
    {"made, 2 reservoirs", false, [] { return Made(2, 0.2, {60, 30, 2}); }},
    {"made, 5 reservoirs", false, [] { return Made(5, 1.7, {200, 150, 4}); }},
    {"made, 1 reservoir, slow", false, [] { return Made(1, 0.01, {20, 5, 0.5}); }},
    {"mopex 262, wet store", true, [] { return Mopex("mopex_262.csv", 3000, 1866, {323.1, 206.39, 3.9}); }},
    {"mopex 262, small store", true, [] { return Mopex("mopex_262.csv", 3000, 1866, {12, 6, 0.3}); }},
    {"mopex 120, full store", true, [] { return Mopex("mopex_120.csv", 3000, 1866, {261.75, 261.75, 2.03}); }},
    {"mopex 120, large escape", true, [] { return Mopex("mopex_120.csv", 3000, 1866, {80, 10, 7.5}); }},
    {"mopex 25", true, [] { return Mopex("mopex_25.csv", 3000, 1866, {150, 90, 1.2}); }},
    {"mopex 262, gauge gaps", true, [] {
       TSeries s = Mopex("mopex_262.csv", 3000, 1866, {323.1, 206.39, 3.9});
       for (std::size_t t = 0; t < s.Measured.size(); t += t % 300 < 40 ? 1 : 7) s.Measured[t] = NAN;
       return s;
     }},
};

// Whatever the hint (none, near, a few candidates off, at either end of
// the range, another record's), the guess lands on the pair of the exhaustive table, with the
// table's own sum to within rounding.
TEST(PairGuess, LandsOnTheExhaustivePair) {
  struct TTable {
    TSumSqTable Sums;
  };
  const auto holder = std::make_unique<TTable>();
  TSumSqTable* table = &holder->Sums;
  const TPairHint none, low{{0, 1, 1, 1, 1, 1}}, high{{0, 10000, 10000, 10000, 10000, 10000}};
  TPairHint other;
  for (const TCase& c : Cases) {
    SCOPED_TRACE(c.Name);
    if (c.Shared && SharedDataDir().empty()) continue;
    const TSeries s = c.Make();
    ComputeSumSq(s.Measured, s.Rech, 1, AlphaCandidateTable(), *table);
    int nr = 0;
    double alpha = 0;
    ASSERT_TRUE(SelectBestPair(*table, AlphaCandidateTable(), nr, alpha));
    TPairHint found;
    const TPairGuess first = GuessPairNear(s.Measured, s.Rech, 1, AlphaCandidateTable(), none, &found);
    TPairHint off[4] = {found, found, found, found};  // 2, 1 below and above
    for (int r = 1, i = 0; r <= MaxReservoirs; i = (i + 1) % 4, r += i == 0)
      off[i].Candidate[r] = std::clamp(found.Candidate[r] + i - 2 + i / 2, 1, AlphaCandidates);
    for (const TPairHint& hint : {none, found, low, high, other, off[0], off[1], off[2], off[3]}) {
      const TPairGuess g = GuessPairNear(s.Measured, s.Rech, 1, AlphaCandidateTable(), hint);
      ASSERT_TRUE(g.Valid);
      EXPECT_EQ(g.NrOfRes, nr);
      EXPECT_EQ(AlphaCandidateTable()[g.Candidate], alpha);
      // The guess's sums are fused, the table's not.
      EXPECT_NEAR(g.SumSq, (*table)[g.NrOfRes][g.Candidate], 1e-10 * g.SumSq);
    }
    EXPECT_EQ(found.Candidate[first.NrOfRes], first.Candidate);
    other = found;
    // Candidates given up above the least sum known: the table's pair at
    // every register width, on one thread or two.
    TWorkPool two(2);
    for (const int width : {2, 4, 8})
      for (TWorkPool* pool : {static_cast<TWorkPool*>(nullptr), &two}) {
        UseSumSqLanes(width);
        int pairNr = 0;
        double pairAlpha = 0;
        EXPECT_TRUE(FindBestPair(s.Measured, s.Rech, 1, AlphaCandidateTable(), pairNr, pairAlpha, pool));
        EXPECT_EQ(pairNr, nr) << width;
        EXPECT_EQ(pairAlpha, alpha) << width;
      }
    UseSumSqLanes(0);
  }
}

TEST(PairGuess, NothingToGuessFrom) {
  const std::vector<double> empty;
  EXPECT_FALSE(GuessPairNear(empty, empty, 1, AlphaCandidateTable(), {}).Valid);
  // Sums that overflow everywhere give no pair.
  const std::vector<double> huge(50, 1e200), rech(50, 0);
  EXPECT_FALSE(GuessPairNear(huge, rech, 1, AlphaCandidateTable(), {}).Valid);
  int nr = 0;
  double alpha = 0;
  EXPECT_FALSE(FindBestPair(huge, rech, 1, AlphaCandidateTable(), nr, alpha));
}

}  // namespace
