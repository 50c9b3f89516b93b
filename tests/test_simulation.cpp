// Runs of a fitted model from a cold start or from a state: the cold run is
// the reconstruction, a run split in two with the state handed on is the
// whole, and the state survives its file to the last bit.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <numbers>
#include <utility>
#include <vector>

#include "files/modelfile.h"
#include "files/modelstate.h"
#include "model/engine.h"
#include "model/onbound.h"
#include "model/search.h"
#include "model/simulation.h"
#include "support/test_support.h"

namespace {

struct TSimCase {
  const char* Name;
  TFittedModel Model;
};

TFittedModel Model(TStoreParameters store, int n, double alpha, bool slow, bool pet,
                   bool snow = false) {
  TFittedModel m{store, n, alpha, {}};
  if (slow) m.Extensions = {true, 0.3, 0.02, false, 0};
  if (pet) m.Extensions.Evaporation = true, m.Extensions.PetMean = 2.1;
  if (snow) {
    TExtensions& e = m.Extensions;
    e.Snow = true, e.SnowFactor = 3, e.SnowWeight = 0.6, e.SnowThreshold = 1, e.SnowYear = 150;
  }
  return m;
}

const TSimCase SimCases[] = {
    {"Design", Model({60, 20, 1.5}, 3, 0.35, false, false)},
    {"DesignIniZeroOneReservoir", Model({40, 0, 0.8}, 1, 0.9, false, false)},
    {"SlowPath", Model({80, 70, 2}, 2, 0.5, true, false)},
    {"Evaporation", Model({120, 5, 3}, 4, 0.2, false, true)},
    {"SlowPathAndEvaporation", Model({30, 30, 1}, 5, 1.2, true, true)},
    {"SnowSlowPathAndEvaporation", Model({90, 40, 2}, 3, 0.4, true, true, true)},
};

class SimulationRuns : public ::testing::TestWithParam<TSimCase> {
protected:
  static constexpr int N = 500;
  std::vector<double> Time = Times(N), Rain = Rains(N), Runoff = Runoffs(N), Pet = SeasonalPet(),
                      Temperature = SeasonalTemperature();
  static std::vector<double> SeasonalPet() {
    std::vector<double> pet;
    for (int i = 0; i < N; ++i) pet.push_back(2 + 1.5 * std::sin(2 * std::numbers::pi * i / 365.0));
    return pet;
  }
  // Winters well below 0 and summers above it: the pack builds and melts.
  static std::vector<double> SeasonalTemperature() {
    std::vector<double> t;
    for (int i = 0; i < N; ++i) t.push_back(3 + 12 * std::sin(2 * std::numbers::pi * (i - 120) / 365.0));
    return t;
  }
  TSimulationInput Input(std::size_t from, std::size_t to, bool measured = true) const {
    auto cut = [&](const std::vector<double>& v) {
      return std::span<const double>(v).subspan(from, to - from);
    };
    return {cut(Time), cut(Rain), cut(Pet), measured ? cut(Runoff) : std::span<const double>(),
            cut(Temperature)};
  }
};

// A cold run with the record's measured runoff is the calibration's own
// reconstruction, every series to the last bit.
// So is it for a record that starts in a gap of the gauge, the cascade
// from the first measured value (the slow path's split of it aside).
TEST_P(SimulationRuns, ColdRunIsTheReconstruction) {
  const TFittedModel& m = GetParam().Model;
  TRunSettings settings;
  settings.Extensions = m.Extensions;
  settings.Pet = Pet;
  settings.Temperature = Temperature;
  for (const int gap : {0, 3}) {
    if (gap > 0 && m.Extensions.SlowPath) continue;
    for (int i = 0; i < gap; ++i) Runoff[i] = std::numeric_limits<double>::quiet_NaN();
    const TRun run = ReconstructRun({Time, Rain, Runoff}, m.Store, m.NrOfRes, m.Alpha, settings);
    ASSERT_TRUE(run.Ok());
    const TSimulation sim = Simulate(m, Input(0, N));
    ASSERT_TRUE(sim.Ok());
    EXPECT_EQ(sim.Store, run.Store);
    EXPECT_EQ(sim.Delta, run.Delta);
    EXPECT_EQ(sim.Recharge, run.Recharge);
    EXPECT_EQ(sim.Calculated, run.Calculated) << "gap " << gap;
    EXPECT_EQ(sim.Quick, run.Quick);
    EXPECT_EQ(sim.Slow, run.Slow);
    EXPECT_EQ(sim.Swe, run.Swe);
  }
}

// Split anywhere, the second part from the first part's end state, read
// back from its file, the whole run comes out, and so does its end state.
TEST_P(SimulationRuns, SplitRunIsTheWhole) {
  const TFittedModel& m = GetParam().Model;
  for (bool measured : {true, false}) {
    const TSimulation whole = Simulate(m, Input(0, N, measured));
    ASSERT_TRUE(whole.Ok());
    for (std::size_t k : {2u, 3u, 37u, 365u, 499u}) {
      const TSimulation first = Simulate(m, Input(0, k, measured));
      ASSERT_TRUE(first.Ok());
      const TStateRead state = ReadStateFile(FormatStateFile(first.End));
      ASSERT_EQ(state.Error, "");
      ASSERT_EQ(state.State, first.End);
      const TSimulation second = Simulate(m, Input(k, N, false), &state.State);
      ASSERT_TRUE(second.Ok()) << k;
      std::vector<double> recharge = first.Recharge, runoff = first.Calculated, slow = first.Slow;
      recharge.insert(recharge.end(), second.Recharge.begin(), second.Recharge.end());
      runoff.insert(runoff.end(), second.Calculated.begin(), second.Calculated.end());
      slow.insert(slow.end(), second.Slow.begin(), second.Slow.end());
      EXPECT_EQ(recharge, whole.Recharge) << k;
      EXPECT_EQ(runoff, whole.Calculated) << k;
      EXPECT_EQ(slow, whole.Slow) << k;
      EXPECT_EQ(second.End, whole.End) << k;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Models, SimulationRuns, ::testing::ValuesIn(SimCases), CaseName);

// What a state cannot start, and a model file that keeps one.
TEST(Simulation, StatesRefusedAndKept) {
  const TFittedModel m = Model({60, 20, 1.5}, 3, 0.35, false, false);
  const std::vector<double> time{5, 6}, rain{1, 2};
  TModelState state{"", 4, 50, 10, {1, 1}, 0};
  EXPECT_EQ(Simulate(m, {time, rain}, &state).Stop, TRunStop::BadReservoirs);
  state.Reservoirs.push_back(1);
  state.Slow = 0.5;
  EXPECT_NE(StateFault(m, state), "");
  state.Slow = 0;
  state.Time = 4;
  EXPECT_EQ(Simulate(m, {time, rain}, &state).Stop, TRunStop::None);
  state.Time = 5.5;  // after the first point
  EXPECT_EQ(Simulate(m, {time, rain}, &state).Stop, TRunStop::TimeSequence);

  TModelFile file;
  file.Store = m.Store, file.Reservoirs = 3, file.Alpha = 0.35;
  file.State = TModelState{"1990-12-31", 365, 1.0 / 3, 60 - 1.0 / 3, {0.1, 0.2, 0.3}, 0};
  file.OnBound = {"max_storage"};
  const TModelFileRead read = ReadModelFile(FormatModelFile(file));
  ASSERT_EQ(read.Error, "");
  EXPECT_EQ(read.Model.State, file.State);
  EXPECT_EQ(read.Model.OnBound, file.OnBound);
  // Each key of a state file missing or of the wrong kind is named.
  const auto good = nlohmann::json::parse(FormatStateFile(*file.State));
  const std::pair<const char*, nlohmann::json> bad[] = {
      {"reservoirs", nlohmann::json::array()}, {"reservoirs", {1, 2, 3, 4, 5, 6}},
      {"store_content", "x"}, {"time", nullptr}, {"slow", nullptr}, {"format", "tolvane-model"},
      // stores a run never leaves below 0, a memory never above
      {"reservoirs", {0.1, -0.2, 0.3}}, {"slow", -1}, {"snow_thermal", 2}};
  for (const auto& [key, value] : bad) {
    auto j = good;
    j[key] = value;
    EXPECT_NE(ReadStateFile(j.dump()).Error.find(key), std::string::npos) << key;
    j.erase(key);
    EXPECT_NE(ReadStateFile(j.dump()).Error.find(key), std::string::npos) << key;
  }
  auto j = good;
  j["snow_bands"] = {{1, 0}, {-1, 0}};
  EXPECT_NE(ReadStateFile(j.dump()).Error.find("snow_bands\" holds -1"), std::string::npos);
}

// A parameter within a thousandth of its range's end is on a bound; the
// initial storage only at its top, alpha at either end of its candidates.
TEST(Simulation, ParametersOnBound) {
  const TCalibrationBounds bounds{1, 500};
  const struct {
    TStoreParameters Store;
    double Share, Alpha;
    std::vector<std::string> Keys;
  } cases[] = {
      {{50, 20, 2}, 0.5, 0.3, {}},
      {{500, 20, 2}, 0.5, 0.3, {"max_storage"}},
      {{1, 1, 0}, 0.5, 0.3, {"max_storage", "initial_storage", "max_escape"}},
      {{50, 0.001, 5}, 0, AlphaCandidateTable()[AlphaCandidates], {"max_escape", "base_share", "alpha"}},
      {{50, 20, 2}, 1, 0.002, {"base_share", "alpha"}},
  };
  for (const auto& c : cases) {
    TCalibrationPoint p;
    p.Valid = true;
    p.Store = c.Store;
    p.Alpha = c.Alpha;
    p.Extensions = {true, c.Share, 0.05, false, 0};
    std::vector<std::string> keys;
    TCalibrationSettings searched;
    searched.Bounds = bounds;
    for (const TOnBound& on : ParametersOnBound(p, searched)) {
      keys.push_back(on.Key);
      if (on.Key != "alpha") continue;
      EXPECT_NE(on.Text.find(" bound of 0.002 to 20)"), std::string::npos) << on.Text;
      EXPECT_TRUE(on.Text.starts_with(c.Alpha < 1 ? "alpha 0.002 " : "alpha 20 ")) << on.Text;
    }
    EXPECT_EQ(keys, c.Keys) << c.Store.MaxSto << " " << c.Share;
  }
  // The snow pack: its factor at the top of the record's range (a 24th of
  // a day's for an hourly record; 0 is the pack off), its threshold at
  // either end.
  const struct {
    double Factor, Threshold, Top;
    std::vector<std::string> Keys;
  } packs[] = {
      {6, 1, 12, {}},
      {12, 1, 12, {"snow_factor"}},
      {0.5, 5, 0.5, {"snow_factor", "snow_threshold"}},
      {0.5, 2, 12, {}},
      {6, -1, 12, {"snow_threshold"}},
      {0, -1, 12, {}},
  };
  for (const auto& c : packs) {
    TCalibrationPoint p;
    p.Valid = true;
    p.Store = {50, 20, 2};
    p.Alpha = 0.3;
    p.Extensions.Snow = true;
    p.Extensions.SnowFactor = c.Factor;
    p.Extensions.SnowThreshold = c.Threshold;
    std::vector<std::string> keys;
    TCalibrationSettings searched;
    searched.Bounds = bounds;
    searched.SnowFactorTop = c.Top;
    for (const TOnBound& on : ParametersOnBound(p, searched)) keys.push_back(on.Key);
    EXPECT_EQ(keys, c.Keys) << c.Factor << " " << c.Threshold << " " << c.Top;
  }
}

}  // namespace
