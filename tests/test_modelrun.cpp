// One run of the whole model against the engine's reconstruction, and the
// calibration problem's coordinates.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "model/calibration.h"
#include "model/calibrationproblem.h"
#include "model/engine.h"
#include "model/modelrun.h"
#include "model/search.h"
#include "model/workpool.h"
#include "support/batch_run.h"
#include "support/test_support.h"

namespace {

struct TMade {
  std::vector<double> Time, Rain, Runoff, Pet, Temperature;
};

// Storms, dry seasons, a runoff of its own, a seasonal evaporation; a last
// step unlike the others, which the cascade takes for all.
TMade Made(int n) {
  TMade r;
  for (int i = 0; i < n; ++i) {
    r.Time.push_back(i + (i == n - 1 ? 0.5 : 0));
    r.Rain.push_back(i % 9 == 0 ? 18.5 : i % 4 == 0 ? 2.25 : (i / 60) % 3 == 2 ? 0 : 0.4);
    r.Runoff.push_back(i % 17 == 0 ? 0 : 1 + std::sin(i * 0.1));
    r.Pet.push_back(2 + 1.5 * std::sin(2 * std::numbers::pi * i / 365.0));
    r.Temperature.push_back(2 + 11 * std::sin(2 * std::numbers::pi * (i - 100) / 365.0));
  }
  return r;
}

struct TRunCase {
  const char* Name;
  TStoreParameters Store;
  bool SlowPath, Evaporation;
  bool Snow = false;
};

class OneRun : public ::testing::TestWithParam<TRunCase> {};

// To the last bit, for every number of reservoirs and some alphas, with and
// without each extension; an initial storage of 0 taken as a tenth.
TEST_P(OneRun, IsTheReconstructionToTheLastBit) {
  const TRunCase& c = GetParam();
  const TMade made = Made(400);
  const TRecordView view{made.Time, made.Rain, made.Runoff};
  TRunSettings settings;
  settings.Extensions.SlowPath = c.SlowPath;
  settings.Extensions.BaseShare = c.SlowPath ? 0.35 : 0;
  settings.Extensions.BaseAlpha = c.SlowPath ? 0.03 : 0;
  settings.Extensions.Evaporation = c.Evaporation;
  if (c.Evaporation) {
    settings.Pet = made.Pet;
    settings.Extensions.PetMean = PetMeanOf(made.Pet);
  }
  if (c.Snow) {
    TExtensions& e = settings.Extensions;
    e.Snow = true, e.SnowFactor = 2.5, e.SnowWeight = 0.7, e.SnowThreshold = 0.5, e.SnowYear = 90;
    settings.Temperature = made.Temperature;
  }
  const TRunRecord record(view, settings.Pet, settings.Extensions.PetMean, settings.Temperature);
  std::vector<double> calculated(record.Size());
  for (int n = 1; n <= MaxReservoirs; ++n)
    for (double alpha : {0.002, 0.37, 19.5}) {
      const TRun run = ReconstructRun(view, c.Store, n, alpha, settings);
      ASSERT_TRUE(run.Ok());
      ASSERT_TRUE(RunModel(record, {c.Store, settings.Extensions, n, alpha}, calculated));
      EXPECT_EQ(calculated, run.Calculated) << n << " reservoirs, alpha " << alpha;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Variants, OneRun,
    ::testing::Values(TRunCase{"Designed", {40, 12, 1.5}, false, false},
                      TRunCase{"InitialStorageZero", {40, 0, 3.5}, false, false},
                      TRunCase{"SlowPath", {80, 70, 2}, true, false},
                      TRunCase{"Evaporation", {25, 5, 2.5}, false, true},
                      TRunCase{"Both", {120, 30, 6}, true, true},
                      TRunCase{"SnowAndBoth", {90, 20, 4}, true, true, true}),
    [](const auto& p) { return std::string(p.param.Name); });

TEST(OneRun, RefusesWhatCannotRun) {
  const TMade made = Made(20);
  TMade back = made;
  back.Time[7] = back.Time[6] - 1;
  std::vector<double> calculated(20, -1);
  const TRunRecord good({made.Time, made.Rain, made.Runoff});
  const TRunRecord falling({back.Time, back.Rain, back.Runoff});
  EXPECT_EQ(falling.Stop(), TRunStop::TimeSequence);
  EXPECT_FALSE(RunModel(falling, {{40, 12, 1}, {}, 2, 0.2}, calculated));
  EXPECT_FALSE(RunModel(good, {{0, 0, 1}, {}, 2, 0.2}, calculated));
  EXPECT_FALSE(RunModel(good, {{40, 12, 1}, {}, 6, 0.2}, calculated));
  EXPECT_EQ(calculated, std::vector<double>(20, -1));
}

// Values within the bounds that the earlier parameters set, stored as an
// input file holds them; back to coordinates and again the same values.
TEST(CalibrationProblem, CoordinatesToValuesAndBack) {
  const TMade made = Made(50);
  TCalibrationProblem problem({made.Time, made.Rain, made.Runoff}, {}, TCriterion::Nse, 0);
  problem.Add(StorePart(1, 500));
  problem.Add(SlowPathPart());
  problem.Add(CascadePart());
  ASSERT_EQ(problem.Dims(), 7u);
  for (const TCoordinates& x : {TCoordinates{0, 0, 0, 0, 0, 0, 0}, TCoordinates{1, 1, 1, 1, 1, 1, 1},
                                TCoordinates{0.5, 0.25, 0.75, 0.3, 0.6, 0.5, 0.5}}) {
    const TParameterValues v = problem.ValuesAt(x);
    EXPECT_GE(v[0], 1);
    EXPECT_LE(v[0], 500);
    EXPECT_GE(v[1], 0.001);
    EXPECT_LE(v[1], v[0]);
    EXPECT_LE(v[2], v[0] / 10);
    EXPECT_GE(v[4], BaseAlphaLow * (1 - 1e-12));
    EXPECT_LE(v[4], BaseAlphaHigh * (1 + 1e-12));
    EXPECT_GE(v[5], 1);
    EXPECT_LE(v[5], 5);
    EXPECT_EQ(v[5], std::floor(v[5]));
    const TModelSetup setup = problem.SetupOf(v);
    EXPECT_EQ(setup.Alpha, AlphaCandidateTable()[static_cast<int>(v[6])]);
    EXPECT_EQ(problem.ValuesAt(problem.CoordinatesOf(v)), v);
    EXPECT_EQ(problem.ValuesOf(setup), v);
  }
  std::vector<double> scratch;
  const TParameterValues v = problem.ValuesAt({0.5, 0.5, 0.5, 0.3, 0.5, 0.5, 0.5});
  const TModelSetup s = problem.SetupOf(v);
  TRunSettings settings;
  settings.Extensions = s.Extensions;
  const TRun run = ReconstructRun({made.Time, made.Rain, made.Runoff}, s.Store, s.NrOfRes, s.Alpha, settings);
  EXPECT_EQ(problem.Judge(v, scratch), run.Fit[TCriterion::Nse]);
}

// A run goes exactly when the engine's checks pass: the series checked
// once, the parameters each time. Cases: a point spoilt, a share.
TEST(CalibrationProblem, CanRunAsTheEngineChecks) {
  const double nan = std::nan("");
  for (const auto& [at, pet, temperature, share] : {std::tuple{0, 1.0, 1.0, 0.5}, {0, -0.1, 1.0, 0.5},
                                                     {39, nan, 1.0, 0.5}, {17, 1.0, nan, 0.5}, {0, 1.0, 1.0, 1.5}}) {
    TMade r = Made(40);
    r.Pet[at] *= pet;
    r.Temperature[at] *= temperature;
    TCalibrationProblem problem({r.Time, r.Rain, r.Runoff}, r.Pet, TCriterion::Nse, 0, r.Temperature);
    TModelSetup s;
    s.Extensions = {.SlowPath = true, .BaseShare = share, .BaseAlpha = 0.05, .Evaporation = true, .PetMean = 2};
    for (const bool snow : {false, true}) {
      s.Extensions.Snow = snow;
      EXPECT_EQ(problem.CanRun(s), ExtensionsFault(s.Extensions, r.Pet, 40, r.Temperature).empty()) << at << snow;
    }
  }
}

// The slow path and the evaporation searched with the store: one answer on
// one thread and on two, whatever was judged before, and the pair reported
// is the determination's for the store found.
TEST(CalibrationProblem, OneAnswerFromAnyStartOnAnyThreads) {
  const TMade made = Made(150);
  const TRecordView view{made.Time, made.Rain, made.Runoff};
  TCalibrationSettings settings;
  settings.Objective = TObjective::Nse;
  settings.SlowPath = true;
  settings.Pet = made.Pet;
  TWorkPool one(1), two(2);
  TCalibration first(view, settings, &one), second(view, settings, &two);
  second.Evaluate({400, 3, 20}, 0.9, 0.4);
  const TCalibrationPoint a = first.Search(), b = second.Search();
  ASSERT_TRUE(a.Valid);
  EXPECT_EQ(a.Store, b.Store);
  EXPECT_EQ(a.Extensions, b.Extensions);
  EXPECT_EQ(a.Objective, b.Objective);
  TRunSettings run;
  run.Extensions = a.Extensions;
  run.Pet = made.Pet;
  const TRun exact = DetermineRun(view, a.Store, run);
  EXPECT_EQ(exact.NrOfRes, a.NrOfRes);
  EXPECT_EQ(exact.Alpha, a.Alpha);
  EXPECT_EQ(exact.Fit[TCriterion::Nse], a.Objective);
}

struct TFitCase {
  const char* Name;
  const char* Record;  // under the shared data
  const char* Columns;
  const char* Calibrated;  // the period fitted and what is fitted
  const char* Judged;
  double Nse;  // validation NSE measured when the case was added
};

constexpr const char* MopexColumns =
    " --date-columns 1,2,3 --rain-column 4 --runoff-column 6 --header no --warm-up 366";
constexpr const char* MopexFitted = " --slow-path --pet-column 5 --from 1984-01-01 --to 1989-02-08";
constexpr const char* MopexJudged = " --from 1989-02-09 --to 1994-12-31";
constexpr const char* AirColumns =
    " --date-column date --rain-column P --runoff-column Q --pet-column E --temperature-column T --warm-up 365";

class SharedRecordFit : public ::testing::TestWithParam<TFitCase> {};

// Calibrated with the slow path and evaporation (and the snow pack where
// the record has winters), validated on the years after: the validation NSE
// no lower than measured, less 0.005.
TEST_P(SharedRecordFit, ValidationNoWorse) {
  const auto shared = SharedDataDir();
  if (shared.empty()) GTEST_SKIP() << "no shared data: the MOPEX and airGR records are not checked";
  const TScratchDir dir;
  const TFitCase& c = GetParam();
  const std::string data = shared + "/" + c.Record;
  const auto fit = Batch(dir, "calibrate " + data + " -o m.json --objective nse" + c.Calibrated + c.Columns);
  ASSERT_EQ(fit.Status, 0) << fit.Err;
  const auto v = Batch(dir, "validate m.json " + data + c.Judged + c.Columns);
  ASSERT_EQ(v.Status, 0) << v.Err;
  const auto at = v.Out.rfind(", NSE ");
  ASSERT_NE(at, std::string::npos) << v.Out;
  EXPECT_GE(std::stod(v.Out.substr(at + 6)), c.Nse - 0.005) << v.Out;
}

INSTANTIATE_TEST_SUITE_P(
    Records, SharedRecordFit,
    ::testing::Values(
        TFitCase{"Mopex25", "catchments/mopex_25.csv", MopexColumns, MopexFitted, MopexJudged, 0.1909272779046639},
        TFitCase{"Mopex120", "catchments/mopex_120.csv", MopexColumns, MopexFitted, MopexJudged, 0.1333228261295818},
        TFitCase{"Mopex262", "catchments/mopex_262.csv", MopexColumns, MopexFitted, MopexJudged, 0.6041351702723364},
        // Rain and snow over a wide transition: with the narrow one of
        // before, this record validated at 0.819.
        TFitCase{"SnowyL0123002", "airgr/L0123002.csv", AirColumns,
                 " --slow-path --snow --from 1989-01-01 --to 1999-12-31", " --from 1999-01-01 --to 2012-12-31",
                 0.8380},
        TFitCase{"L0123001", "airgr/L0123001.csv", AirColumns,
                 " --slow-path --snow --from 1989-01-01 --to 1999-12-31", " --from 1999-01-01 --to 2012-12-31",
                 0.745}),
    CaseName);

}  // namespace
