#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "dm/dmquorell.h"
#include "dm/workspacerouting.h"
#include "model/routing.h"
#include "model/search.h"
#include "support/test_support.h"

namespace {

class Routing : public ::testing::Test {
protected:
  void SetUp() override {
    dm.SetDialogs(&dialogs);
  }
  void Analysis(std::vector<double> times, std::vector<double> rain, double maxSto, double iniSto,
                double maxEsc) {
    auto& ws = dm.Analysis();
    ws.AnaNrOfData = static_cast<int>(times.size());
    for (std::size_t i = 0; i < times.size(); ++i) {
      ws.Time[i + 1] = times[i];
      ws.Rain[i + 1] = rain[i];
    }
    ws.AnaMaxSto = maxSto;
    ws.AnaIniSto = iniSto;
    ws.AnaMaxEsc = maxEsc;
  }
  void Prediction(std::vector<double> times, std::vector<double> rain, double maxSto,
                  double iniSto, double maxEsc) {
    auto& ws = dm.Prediction();
    ws.PredNrOfData = static_cast<int>(times.size());
    for (std::size_t i = 0; i < times.size(); ++i) {
      ws.PredTime[i + 1] = times[i];
      ws.PredRain[i + 1] = rain[i];
    }
    ws.PredMaxSto = maxSto;
    ws.PredIniSto = iniSto;
    ws.PredMaxEsc = maxEsc;
  }
  TRecordingDialogs dialogs;
  TDMQuorell dm;
};

TEST_F(Routing, PreReservoirByHand) {
  // Point 1: deficit 6 swallows rain 3, storage 7. Point 2: escape 0.7 makes
  // the deficit 3.7, rain 5 overflows 1.3. Point 3: full, escape 1, no rain:
  // storage 9. Point 4: escape 0.9, rain 2 overflows by 0.1.
  Analysis({1, 2, 3, 4}, {3, 5, 0, 2}, 10, 4, 1);
  ASSERT_TRUE(RoutePreReservoir(dm, TRouteVariant::Analysis));
  const auto& r = dm.Analysis().Rech;
  EXPECT_EQ(r[1], 0);
  EXPECT_NEAR(r[2], 1.3, 1e-12);
  EXPECT_EQ(r[3], 0);
  EXPECT_NEAR(r[4], 0.1, 1e-12);
  EXPECT_EQ(dm.Analysis().Delta, 1);
  EXPECT_TRUE(dm.Analysis().StorageOk);
  EXPECT_FALSE(dm.Analysis().AnaTimeError);
  EXPECT_TRUE(dialogs.Messages.empty());
}

TEST_F(Routing, FirstPointOverflowsBeyondTheInitialDeficit) {
  Analysis({1}, {10}, 10, 4, 1);
  ASSERT_TRUE(RoutePreReservoir(dm, TRouteVariant::Analysis));
  EXPECT_EQ(dm.Analysis().Rech[1], 4);
  // Rain equal to the deficit fills the reservoir without recharge.
  Analysis({1}, {6}, 10, 4, 1);
  ASSERT_TRUE(RoutePreReservoir(dm, TRouteVariant::Analysis));
  EXPECT_EQ(dm.Analysis().Rech[1], 0);
}

TEST_F(Routing, WithoutEscapeEveryRainAfterFillingIsRecharge) {
  Analysis({1, 2, 3, 4}, {5, 1, 2, 3}, 10, 10, 0);
  ASSERT_TRUE(RoutePreReservoir(dm, TRouteVariant::Analysis));
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(dm.Analysis().Rech[i], dm.Analysis().Rain[i]);
}

TEST_F(Routing, ZeroInitialStorageDiffersBetweenTheVariants) {
  // The determination starts from a tenth of the maximum storage.
  Analysis({1, 2}, {95, 0}, 100, 0, 1);
  ASSERT_TRUE(RoutePreReservoir(dm, TRouteVariant::Analysis));
  EXPECT_EQ(dm.Analysis().AnaIniSto, 10);
  EXPECT_EQ(dm.Analysis().Rech[1], 5);
  // The prediction takes 0: rain 30 fills 30 of 100, no recharge; the escape
  // of the next step then is 0.3 of MaxEsc.
  Prediction({1, 2}, {30, 70.1}, 100, 0, 1);
  ASSERT_TRUE(RoutePreReservoir(dm, TRouteVariant::Prediction));
  EXPECT_EQ(dm.Prediction().PredIniSto, 0);
  EXPECT_EQ(dm.Prediction().PredRech[1], 0);
  EXPECT_EQ(dm.Prediction().PredRech[2], 0);
  Prediction({1, 2}, {30, 71}, 100, 0, 1);
  ASSERT_TRUE(RoutePreReservoir(dm, TRouteVariant::Prediction));
  EXPECT_NEAR(dm.Prediction().PredRech[2], 0.7, 1e-12);
}

TEST_F(Routing, EqualTimesPassTheDeterminationOnly) {
  Analysis({1, 2, 2, 3}, {0, 0, 0, 0}, 10, 5, 1);
  EXPECT_TRUE(RoutePreReservoir(dm, TRouteVariant::Analysis));
  EXPECT_TRUE(dialogs.Messages.empty());

  Prediction({1, 2, 2, 3}, {0, 0, 0, 0}, 10, 5, 1);
  EXPECT_FALSE(RoutePreReservoir(dm, TRouteVariant::Prediction));
  EXPECT_TRUE(dm.Prediction().PredTimeError);
  ASSERT_EQ(dialogs.Messages.size(), 1u);
  EXPECT_EQ(dialogs.Messages[0], "Incorrect time sequence encountered Please correct the input file");
}

TEST_F(Routing, FallingTimeStopsTheDetermination) {
  Analysis({1, 2, 1.5}, {0, 0, 0}, 10, 5, 1);
  EXPECT_FALSE(RoutePreReservoir(dm, TRouteVariant::Analysis));
  EXPECT_TRUE(dm.Analysis().AnaTimeError);
  EXPECT_EQ(dm.Analysis().Delta, -0.5);
  ASSERT_EQ(dialogs.Messages.size(), 1u);
  EXPECT_EQ(dialogs.Messages[0], "Incorrect time sequence encountered. Please correct the input file");
}

TEST_F(Routing, TimeCheckComesBeforeStorageCheck) {
  Analysis({2, 1}, {0, 0}, 0, 0, 1);
  dm.Analysis().StorageOk = true;
  EXPECT_FALSE(RoutePreReservoir(dm, TRouteVariant::Analysis));
  EXPECT_TRUE(dm.Analysis().AnaTimeError);
  EXPECT_TRUE(dm.Analysis().StorageOk);

  dialogs.Messages.clear();
  Prediction({1, 2}, {0, 0}, 0, 0, 1);
  EXPECT_FALSE(RoutePreReservoir(dm, TRouteVariant::Prediction));
  EXPECT_FALSE(dm.Analysis().StorageOk);
  EXPECT_FALSE(dm.Prediction().PredTimeError);
  ASSERT_EQ(dialogs.Messages.size(), 1u);
  EXPECT_EQ(dialogs.Messages[0], "The Maximum Storage must be > 0");
}

TEST_F(Routing, SinglePointPassesBothChecks) {
  Analysis({1}, {0}, -1, 0, 1);
  dm.Analysis().StorageOk = false;
  EXPECT_TRUE(RoutePreReservoir(dm, TRouteVariant::Analysis));
  EXPECT_FALSE(dm.Analysis().StorageOk);  // keeps what it had
}

TEST_F(Routing, UnequalStepsEscapeByTheirOwnStep) {
  // Steps 1 then 3: the escape of the second step is three times as large.
  Analysis({0, 1, 4}, {10, 0, 0}, 10, 10, 1);
  ASSERT_TRUE(RoutePreReservoir(dm, TRouteVariant::Analysis));
  EXPECT_EQ(dm.Analysis().Delta, 3);
  Analysis({0, 1, 4, 5}, {10, 0, 0, 3.7}, 10, 10, 1);
  ASSERT_TRUE(RoutePreReservoir(dm, TRouteVariant::Analysis));
  // Storage 10, then 9 (escape 1), then 9 - 2.7 = 6.3, then escape 0.63:
  // deficit 4.33 and rain 3.7 does not overflow.
  EXPECT_EQ(dm.Analysis().Rech[4], 0);
}

TEST_F(Routing, CascadeByHand) {
  // C = 0.5: each reservoir keeps half its runoff and passes half its inflow.
  auto& ws = dm.Analysis();
  ws.AnaNrOfData = 4;
  ws.Delta = 1;
  ws.RunMeas[1] = 4;
  const double rech[] = {0, 0, 0, 4, 0};
  for (int t = 1; t <= 4; ++t) ws.Rech[t] = rech[t];
  const double alpha = std::log(2.0);
  const double c = std::exp(-alpha);
  RouteCascade(dm, alpha, 2, TRouteVariant::Analysis);
  const double run1[] = {0, 4, c * 4, c * (c * 4) + (1 - c) * 4, 0};
  EXPECT_DOUBLE_EQ(ws.Run[1][2], 2);
  EXPECT_DOUBLE_EQ(ws.Run[1][3], 3);
  EXPECT_DOUBLE_EQ(ws.Run[1][4], 1.5);
  EXPECT_EQ(ws.Run[1][3], run1[3]);
  EXPECT_DOUBLE_EQ(ws.RunCalc[1], 2);
  EXPECT_DOUBLE_EQ(ws.RunCalc[2], 2);
  EXPECT_DOUBLE_EQ(ws.RunCalc[3], 2.5);
  EXPECT_DOUBLE_EQ(ws.RunCalc[4], 2);

  // The prediction starts the last reservoir at the initial runoff.
  auto& pw = dm.Prediction();
  pw.PredNrOfData = 4;
  pw.PredRunIni = 4;
  for (int t = 1; t <= 4; ++t) pw.PredRech[t] = rech[t];
  RouteCascade(dm, alpha, 2, TRouteVariant::Prediction);
  EXPECT_EQ(ws.RunCalc[1], 4);
  EXPECT_DOUBLE_EQ(ws.RunCalc[2], 2);
  EXPECT_DOUBLE_EQ(ws.RunCalc[3], 2.5);
}

TEST_F(Routing, AlphaZeroKeepsTheInitialRunoff) {
  auto& ws = dm.Analysis();
  ws.AnaNrOfData = 3;
  ws.Delta = 1;
  ws.RunMeas[1] = 2.5;
  ws.Rech[2] = 10;
  ws.Rech[3] = 20;
  RouteCascade(dm, 0, 3, TRouteVariant::Analysis);
  for (int t = 1; t <= 3; ++t) EXPECT_EQ(ws.RunCalc[t], 2.5);
  RouteCascade(dm, 0.3, 1, TRouteVariant::Analysis);
  EXPECT_EQ(ws.RunCalc[1], 2.5);  // one reservoir starts at the measured runoff
}

TEST_F(Routing, CascadeUsesTheLastStepThroughout) {
  auto& ws = dm.Analysis();
  ws.AnaNrOfData = 3;
  ws.RunMeas[1] = 1;
  ws.Rech[2] = 0;
  ws.Rech[3] = 0;
  ws.Delta = 2;
  RouteCascade(dm, 0.5, 1, TRouteVariant::Analysis);
  const double c = std::exp(-0.5 * 2);
  EXPECT_EQ(ws.RunCalc[2], c * 1 + (1 - c) * 0);
  EXPECT_EQ(ws.RunCalc[3], c * ws.RunCalc[2]);
}

}  // namespace

namespace {

// Several stores routed side by side against each routed alone: the
// recharge to the last bit and the same outcome, for every register width.
struct TLaneCase {
  const char* Name;
  std::size_t Lanes;
  int PetKinds;  // 0 none, 1 one series for all, 2 two series, some lanes without
  double FallAt;  // a step backwards at this point (0: none)
  bool NoStorage; // one lane's maximum storage 0
  TRouteVariant Variant = TRouteVariant::Analysis;
};

void ExpectLanesAsAlone(const TLaneCase& c) {
  const std::size_t n = 400;
  std::vector<double> time(n), rainA(n), rainB(n), petA(n), petB(n);
  for (std::size_t i = 0; i < n; ++i) {
    time[i] = static_cast<double>(i) + (i % 7 == 3 ? 0.5 : 0.0);
    // Wet spells and dry seasons, and rain that overflows the stores.
    rainA[i] = (i / 40) % 3 == 2 ? 0.0 : std::fmod(static_cast<double>(i) * 7.3, 13.0) * (i % 5 == 0 ? 6 : 1);
    rainB[i] = i % 11 < 4 ? 25.0 - static_cast<double>(i % 11) : 0.1 * static_cast<double>(i % 3);
    petA[i] = 2 + 1.5 * std::sin(static_cast<double>(i) / 58.0);
    petB[i] = 0.3 + 0.001 * static_cast<double>(i);
  }
  if (c.FallAt > 0) time[static_cast<std::size_t>(c.FallAt)] = time[static_cast<std::size_t>(c.FallAt) - 1] - 1;
  std::vector<TPreReservoirLane> lanes(c.Lanes);
  std::vector<std::vector<double>> alone(c.Lanes, std::vector<double>(n, -7)),
      together(c.Lanes, std::vector<double>(n, -7));
  std::vector<TPreReservoirOutcome> expected(c.Lanes), outcomes(c.Lanes);
  for (std::size_t k = 0; k < c.Lanes; ++k) {
    TPreReservoirLane& l = lanes[k];
    const double K = static_cast<double>(k);
    l.Store = {20 + 37 * K, k % 3 == 0 ? 0.0 : 10 + 5 * K, k % 4 == 1 ? 0.0 : 0.5 + 0.7 * K};
    if (c.NoStorage && k == c.Lanes / 2) l.Store.MaxSto = 0;
    l.Rain = k % 2 ? rainB : rainA;
    if (c.PetKinds == 1) l.Pet = petA, l.PetMean = 2.1;
    if (c.PetKinds == 2 && k % 3 != 2) l.Pet = k % 3 ? petA : petB, l.PetMean = k % 3 ? 1.9 : 0.5;
    l.Rech = together[k];
    expected[k] = RoutePreReservoir(time, l.Rain, l.Store, c.Variant, alone[k], l.Pet, l.PetMean);
  }
  RoutePreReservoirs(time, lanes, c.Variant, outcomes);
  for (std::size_t k = 0; k < c.Lanes; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(std::memcmp(alone[k].data(), together[k].data(), n * sizeof(double)), 0);
    EXPECT_EQ(outcomes[k].Stop, expected[k].Stop);
    EXPECT_EQ(outcomes[k].At, expected[k].At);
    EXPECT_EQ(outcomes[k].StorageChecked, expected[k].StorageChecked);
    EXPECT_EQ(outcomes[k].LastStep, expected[k].LastStep);
    EXPECT_EQ(outcomes[k].HasStep, expected[k].HasStep);
  }
}

}  // namespace

TEST(RoutingLanes, SideBySideAsEachAlone) {
  const TLaneCase cases[] = {
      {"one store", 1, 0, 0, false},
      {"three stores, one evaporation series", 3, 1, 0, false},
      {"eight stores, two series and none", 8, 2, 0, false},
      {"eleven stores: more than one pass", 11, 2, 0, false},
      {"a step backwards stops each where it stops", 5, 1, 200, false},
      {"a store without storage", 6, 0, 0, true},
      {"the prediction's checks", 4, 1, 0, false, TRouteVariant::Prediction},
  };
  for (int width : {2, 4, 8}) {
    if (width > WidestSumSqLanes()) continue;
    UseSumSqLanes(width);
    for (const TLaneCase& c : cases) {
      SCOPED_TRACE(std::string(c.Name) + ", width " + std::to_string(width));
      ExpectLanesAsAlone(c);
    }
  }
  UseSumSqLanes(0);
}

// Cascades side by side against RouteCascadeRows of each alone (and its
// slow flow added after), for every register width: numbers of
// reservoirs mixed, more lanes of one number than a pass holds, two
// lengths, lanes with and without a slow flow.
TEST(RoutingLanes, CascadesSideBySideAsEachAlone) {
  const std::size_t lengths[] = {300, 17};
  std::vector<double> rech(300), slow(300);
  for (std::size_t t = 0; t < rech.size(); ++t) {
    rech[t] = t % 9 < 3 ? 12.0 / static_cast<double>(1 + t % 9) : 0.0;
    slow[t] = 0.2 + 0.01 * static_cast<double>(t % 13);
  }
  const std::size_t lanes = 13;
  for (int width : {2, 4, 8}) {
    if (width > WidestSumSqLanes()) continue;
    UseSumSqLanes(width);
    SCOPED_TRACE(width);
    std::vector<TCascadeLane> together(lanes);
    std::vector<std::vector<double>> out(lanes), alone(lanes);
    for (std::size_t k = 0; k < lanes; ++k) {
      const std::size_t n = lengths[k % 4 == 3 ? 1 : 0];
      const int reservoirs = k < 6 ? 5 : 1 + static_cast<int>(k % 5);
      const double alpha = 0.003 * std::pow(2.7, static_cast<double>(k % 7)), delta = k % 2 ? 1.0 : 0.5;
      const double first = 0.5 + static_cast<double>(k);
      out[k].assign(n, -7);
      together[k] = {alpha, delta, first, reservoirs, rech, k % 3 ? std::span<const double>(slow) : std::span<const double>(), out[k]};
      std::vector<std::vector<double>> rows(static_cast<std::size_t>(reservoirs), std::vector<double>(n));
      std::vector<double*> pointers;
      for (auto& row : rows) pointers.push_back(row.data());
      RouteCascadeRows(alpha, delta, first, std::span(rech).first(n), pointers);
      alone[k] = rows.back();
      if (k % 3)
        for (std::size_t t = 0; t < n; ++t) alone[k][t] += slow[t];
    }
    RouteCascades(together);
    for (std::size_t k = 0; k < lanes; ++k) {
      SCOPED_TRACE(k);
      ASSERT_EQ(out[k].size(), alone[k].size());
      EXPECT_EQ(std::memcmp(out[k].data(), alone[k].data(), out[k].size() * sizeof(double)), 0);
    }
  }
  UseSumSqLanes(0);
}
