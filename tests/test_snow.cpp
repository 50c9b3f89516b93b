// The snow pack ahead of the pre-reservoir: what it stores and releases,
// its water balance, the runs with it, the model file, a calibration that
// finds the parameters a record was made with; its elevation bands and its
// uncertainty.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <span>
#include <string>
#include <vector>

#include "base/numformat.h"
#include "files/hypsometry.h"
#include "files/modelfile.h"
#include "files/modelstate.h"
#include "files/tabledates.h"
#include "model/bayes.h"
#include "model/calibration.h"
#include "model/criteria.h"
#include "model/engine.h"
#include "model/simulation.h"
#include "model/snow.h"
#include "support/batch_run.h"
#include "support/test_support.h"

namespace {

TExtensions SnowPack(double factor, double weight, double year = 0) {
  TExtensions e;
  e.Snow = true;
  e.SnowFactor = factor;
  e.SnowWeight = weight;
  e.SnowYear = year;
  return e;
}

// A daily record of winters and summers: the temperature a sine of the
// year with a day-to-day wobble, the rain on two days of three.
struct TSeasons {
  std::vector<double> Time, Rain, Temperature;
  explicit TSeasons(int days) {
    for (int i = 0; i < days; ++i) {
      Time.push_back(i + 1);
      Rain.push_back(i % 3 == 2 ? 0 : 4 + 3 * std::sin(i * 0.7));
      Temperature.push_back(-12 * std::cos(2 * std::numbers::pi * i / 365.25) + 3 +
                            4 * std::sin(i * 1.3));
    }
  }
};

// The runoff the model makes of record with a known pack and store.
std::vector<double> MadeRunoff(const TSeasons& record, TExtensions& pack) {
  pack.SnowYear = YearlySnowfall(pack, record.Temperature, record.Rain, DaysPerYear);
  TRunSettings made{.Extensions = pack, .Temperature = record.Temperature};
  // Only the first runoff counts: it starts the cascade.
  std::vector<double> start(record.Rain.size(), 1.0);
  start[1] = 2;
  return ReconstructRun({record.Time, record.Rain, start}, {60, 30, 0.5}, 2, 0.15, made).Calculated;
}

// Far below 0 every drop is kept; once it warms the pack gives nothing
// until its memory has reached 0, then melts by the factor; a memory
// weight of 0 melts on the first warm day.
TEST(Snow, ColdStoresAllAndWarmthReleasesOnlyOnceThePackHasWarmed) {
  struct TCase {
    double Weight;
    int SilentWarmDays;  // warm days that release nothing
  } cases[] = {{0, 0}, {0.6, 2}, {0.9, 13}};
  for (const auto& c : cases) {
    std::vector<double> t(40, -30.0), p(40, 5.0);
    t.resize(100, 10.0);
    p.resize(100, 0.0);
    std::vector<double> liquid(100);
    TSnowTrace trace;
    TExtensions e = SnowPack(1.5, c.Weight, 100);
    e.SnowCover = 0.9;
    RouteSnow(e, t, p, liquid, &trace);
    for (int i = 0; i < 40; ++i) {
      EXPECT_EQ(liquid[i], 0) << i;
      EXPECT_DOUBLE_EQ(trace.Swe[i], 5.0 * (i + 1)) << i;
    }
    for (int i = 40; i < 40 + c.SilentWarmDays; ++i) EXPECT_EQ(liquid[i], 0) << c.Weight << " " << i;
    // The first melt: the full rate, the pack covering all (200 mm > 0.9 x 100).
    EXPECT_DOUBLE_EQ(liquid[40 + c.SilentWarmDays], 15) << c.Weight;
    // A thin pack melts ever slower, but melts.
    EXPECT_LT(trace.Swe.back(), 0.5) << c.Weight;
  }
}

// Precipitation = what left the pack + the pack, at every point of 30
// years, to 1e-9 mm.
TEST(Snow, WaterBalanceClosesOverThirtyYears) {
  const TSeasons record(11000);
  for (const TExtensions& e : {SnowPack(3, 0.8, 300), SnowPack(0.4, 0.2, 2000), SnowPack(12, 0.99)}) {
    std::vector<double> liquid(record.Rain.size());
    TSnowTrace trace;
    RouteSnow(e, record.Temperature, record.Rain, liquid, &trace);
    double in = 0, out = 0;
    for (std::size_t i = 0; i < liquid.size(); ++i) {
      in += record.Rain[i];
      out += liquid[i];
      ASSERT_NEAR(in, out + trace.Swe[i], 1e-9) << i;
      ASSERT_GE(trace.Swe[i], 0);
      ASSERT_NEAR(liquid[i], record.Rain[i] - trace.Snow[i] + trace.Melt[i], 1e-12);
    }
  }
}

// A pack that never sees a cold day is no pack: the runs are the designed
// ones to the last bit; the run's snow series say so too.
TEST(Snow, WarmRecordGivesTheDesignedRun) {
  const int n = 500;
  const std::vector<double> time = Times(n), rain = Rains(n), runoff = Runoffs(n);
  const std::vector<double> warm(n, 25.0);
  TRunSettings settings{.WarmUp = 20};
  settings.Extensions = SnowPack(3, 0.5, 100);
  settings.Temperature = warm;
  const TRun design = DetermineRun({time, rain, runoff}, {50, 20, 1}, {.WarmUp = 20});
  const TRun snowy = DetermineRun({time, rain, runoff}, {50, 20, 1}, settings);
  ASSERT_TRUE(snowy.Ok());
  EXPECT_EQ(snowy.Calculated, design.Calculated);
  EXPECT_EQ(snowy.Alpha, design.Alpha);
  EXPECT_EQ(snowy.Swe, std::vector<double>(n, 0.0));
  EXPECT_TRUE(design.Swe.empty());
}

TEST(Snow, FaultsNameWhatCannotBeRun) {
  const std::vector<double> three{1, 2, 3}, gap{1, NAN, 3};
  struct TCase {
    TExtensions E;
    std::vector<double> Temperature;
    const char* Says;
  } cases[] = {
      {SnowPack(3, 1.5), three, "memory is 1.5"},
      {SnowPack(-1, 0.5), three, "factor is -1"},
      {SnowPack(3, 0.5), {1, 2}, "2 values of it for 3 points"},
      {SnowPack(3, 0.5), gap, "point 2 is no number"},
      {SnowPack(3, 0.5), three, ""},
      {[] { TExtensions e = SnowPack(3, 0.5); e.SnowCover = 0; return e; }(), three, "cover share is 0;"},
  };
  for (const auto& c : cases)
    EXPECT_NE(ExtensionsFault(c.E, {}, 3, c.Temperature).find(c.Says), std::string::npos)
        << ExtensionsFault(c.E, {}, 3, c.Temperature);
}

TEST(Snow, ModelFileKeepsThePackAndRefusesABadOne) {
  TModelFile m;
  m.Store = {80, 40, 2};
  m.Reservoirs = 2;
  m.Alpha = 0.3;
  m.Objective = "nse";
  const std::string designed = FormatModelFile(m);
  EXPECT_EQ(designed.find("snow"), std::string::npos);
  m.Extensions = SnowPack(2.25, 0.875, 412.5);
  // Fitted before the transition was widened: the file's own is kept.
  m.Extensions.SnowTransition = 4;
  m.Temperature = "T";
  const TModelFileRead read = ReadModelFile(FormatModelFile(m));
  ASSERT_EQ(read.Error, "");
  EXPECT_EQ(read.Model.Extensions, m.Extensions);
  EXPECT_EQ(read.Model.Temperature, "T");
  struct TCase {
    std::string From, To, Says;
  } bad[] = {{"\"weight\": 0.875", "\"weight\": 2", "\"snow.weight\" is 2"},
             {"\"temperature\": \"T\"", "\"tmin\": \"T\"", "names no temperature column"},
             {"\"cover_share\": 4.5", "\"cover_share\": 0.0", "\"snow.cover_share\" is 0.0"}};
  for (const auto& c : bad) {
    std::string text = FormatModelFile(m);
    text.replace(text.find(c.From), c.From.size(), c.To);
    EXPECT_NE(ReadModelFile(text).Error.find(c.Says), std::string::npos) << ReadModelFile(text).Error;
  }
  // A file written before the cover share was kept runs as it was fitted.
  std::string older = FormatModelFile(m);
  const auto at = older.find("\"cover_share\"");
  older.erase(at, older.find(',', at) + 1 - at);
  TExtensions before = m.Extensions;
  before.SnowCover = SnowCoverShareOfOlderFiles;
  EXPECT_EQ(ReadModelFile(older).Model.Extensions, before);
}

// A record the model made from known snow parameters: calibrate finds them
// again, and the fit is all but perfect. With a full cover at 0.9 of the
// yearly snowfall the memory weight and the threshold are told apart (they
// trade a little: a later melt from either). With the share of the fits
// made now the pack is nearly always thin and melts by its depth; a later
// melt and less snow then give the same runoff (0.94 and 0.47 for 0.7 and
// 1, NSE above 0.999), so only the runoff, the pack's outflow, the factor
// and the snowfall are held.
TEST(Snow, CalibrationRecoversTheParametersARecordWasMadeWith) {
  const TSeasons record(1500);
  struct TCase {
    double Cover;
    bool MemoryKnown;
  } cases[] = {{0.9, true}, {SnowCoverShare, false}};
  for (const TCase& c : cases) {
    TExtensions truth = SnowPack(2.5, 0.7);
    truth.SnowCover = c.Cover;
    const std::vector<double> runoff = MadeRunoff(record, truth);
    ASSERT_EQ(runoff.size(), record.Rain.size());
    TCalibrationSettings settings;
    settings.Objective = TObjective::Nse;
    settings.WarmUp = 365;
    settings.Snow = true;
    settings.Temperature = record.Temperature;
    settings.SnowDefaults.SnowCover = c.Cover;
    TCalibration calibration({record.Time, record.Rain, runoff}, settings);
    const TCalibrationPoint best = calibration.Search();
    ASSERT_TRUE(best.Valid);
    EXPECT_GT(best.Objective, 0.999) << c.Cover;
    EXPECT_EQ(best.Extensions.SnowCover, c.Cover);
    EXPECT_NEAR(best.Extensions.SnowFactor, 2.5, 0.25) << c.Cover;
    EXPECT_NEAR(best.Extensions.SnowYear, truth.SnowYear, 0.05 * truth.SnowYear) << c.Cover;
    std::vector<double> found(record.Rain.size()), made(record.Rain.size());
    RouteSnow(best.Extensions, record.Temperature, record.Rain, found);
    RouteSnow(truth, record.Temperature, record.Rain, made);
    const auto after = [](const std::vector<double>& v) { return std::span(v).subspan(365); };
    EXPECT_GT(CriterionOf(TCriterion::Nse, after(made), after(found)), 0.98) << c.Cover;
    if (!c.MemoryKnown) continue;
    EXPECT_NEAR(best.Extensions.SnowWeight, 0.7, 0.15);
    EXPECT_NEAR(best.Extensions.SnowThreshold, truth.SnowThreshold, 0.3);
  }
}

// The posterior draws the pack with the cover share and transition of the
// model it samples around (a model file's), not the program's defaults.
TEST(Snow, PosteriorDrawsThePackOfTheModelSampled) {
  const TSeasons record(800);
  TBayesSettings settings;
  settings.Snow = true;
  settings.SnowTemperature = record.Temperature;
  settings.SnowRain = record.Rain;
  for (const double cover : {0.9, 2.0}) {
    settings.SnowDefaults.SnowCover = cover;
    settings.SnowDefaults.SnowTransition = 3;
    const std::vector<double> x(PosteriorDims(settings), 0.5);
    const TPosteriorSample s = PosteriorAt(x, settings);
    EXPECT_EQ(s.SnowPack.SnowCover, cover);
    EXPECT_EQ(s.SnowPack.SnowTransition, 3);
    EXPECT_NEAR(s.SnowPack.SnowThreshold, (SnowThresholdLow + SnowThresholdHigh) / 2, 1e-12);
    EXPECT_GT(s.SnowPack.SnowYear, 0);
  }
}

// As a user runs it: without a temperature --snow changes no byte of the
// model file; with one the pack is fitted, the model file names the column,
// and validate takes it from there into its table and picture.
TEST(SnowBatch, CalibrateAndValidateWithAndWithoutTemperature) {
  const TScratchDir dir;
  const TSeasons record(1100);
  TExtensions pack = SnowPack(3, 0.5);
  const std::vector<double> runoff = MadeRunoff(record, pack);
  ASSERT_EQ(runoff.size(), record.Rain.size());
  std::string csv = "date,P,Q,T\n";
  for (std::size_t i = 0; i < record.Rain.size(); ++i)
    csv += FormatTableDate(473385600 + static_cast<long long>(i) * SecondsPerDay, false) + "," +
           FullPrecision(record.Rain[i]) + "," + FullPrecision(runoff[i]) + "," +
           FullPrecision(record.Temperature[i]) + "\n";
  WriteFileBytes(dir.File("made.csv"), csv);
  const std::string columns = " --date-column 1 --rain-column P --runoff-column Q --warm-up 200";
  const auto plain = Batch(dir, "calibrate made.csv -o plain.json --objective nse" + columns);
  const auto asked = Batch(dir, "calibrate made.csv -o asked.json --objective nse --snow" + columns);
  ASSERT_EQ(asked.Status, 0) << asked.Err;
  EXPECT_NE(asked.Err.find("the snow pack is left out"), std::string::npos) << asked.Err;
  EXPECT_EQ(ReadFileBytes(dir.File("asked.json")), ReadFileBytes(dir.File("plain.json")));

  const auto snow = Batch(dir, "calibrate made.csv -o s.json --objective nse --snow "
                               "--temperature-column T" + columns);
  ASSERT_EQ(snow.Status, 0) << snow.Err;
  const TModelFileRead model = ReadModelFile(ReadFileBytes(dir.File("s.json")));
  ASSERT_EQ(model.Error, "");
  EXPECT_TRUE(model.Model.Extensions.Snow);
  EXPECT_EQ(model.Model.Temperature, "T");
  const auto v = Batch(dir, "validate s.json made.csv --table t.csv --plot h.svg" + columns);
  ASSERT_EQ(v.Status, 0) << v.Err;
  EXPECT_NE(v.Out.find("snow: degree-day factor"), std::string::npos) << v.Out;
  EXPECT_NE(v.Out.find(" across a transition of 12 degrees C, whole cover at 4.5 times the yearly snowfall"),
            std::string::npos) << v.Out;
  const auto lines = SplitCrLfLines(ReadFileBytes(dir.File("t.csv")));
  ASSERT_GT(lines.size(), 2u);
  EXPECT_EQ(lines[0], "date,time,rain,recharge,measured,calculated,snow,melt,swe");
  EXPECT_NE(ReadFileBytes(dir.File("h.svg")).find("snow water equivalent"), std::string::npos);
}

// The record as a table: day (or date), P, Q, T; runoff a slow wave
// without one given.
std::string SeasonsTable(const TSeasons& r, bool dated, std::vector<double> runoff = {}) {
  std::string csv = dated ? "date,P,Q,T\n" : "day,P,Q,T\n";
  for (std::size_t i = 0; i < r.Rain.size(); ++i)
    csv += (dated ? FormatTableDate(473385600 + static_cast<long long>(i) * SecondsPerDay, false)
                  : std::to_string(i + 1)) +
           "," + FullPrecision(r.Rain[i]) + "," +
           FullPrecision(runoff.empty() ? 1 + std::sin(static_cast<double>(i) / 40) : runoff[i]) +
           "," + FullPrecision(r.Temperature[i]) + "\n";
  return csv;
}

TExtensions Banded(const std::vector<double>& curve, int n, const TSeasons& r) {
  TExtensions e;
  e.Snow = true;
  e.SnowFactor = 3;
  e.SnowWeight = 0.7;
  const std::vector<double> bands = BandsOfCurve(curve, n);
  e.SnowBands = static_cast<int>(bands.size());
  for (std::size_t k = 0; k < bands.size(); ++k) e.BandElevation[k] = bands[k];
  e.StationElevation = CurveMedian(curve);
  MeasureSnowfall(e, r.Temperature, r.Rain, DaysPerYear);
  return e;
}

const std::vector<double> Curve{400, 900, 1300, 1500, 1700, 2600};

TEST(SnowBands, OneBandIsTheSinglePackToTheLastBit) {
  const TSeasons r(3000);
  const TExtensions one = Banded(Curve, 1, r);
  TExtensions plain = one;
  plain.SnowBands = 0;
  ASSERT_EQ(one.BandSnowYear[0], plain.SnowYear);
  std::vector<double> a(r.Rain.size()), b(r.Rain.size());
  TSnowTrace ta, tb;
  RouteSnow(one, r.Temperature, r.Rain, a, &ta);
  RouteSnow(plain, r.Temperature, r.Rain, b, &tb);
  EXPECT_EQ(a, b);
  EXPECT_EQ(ta.Swe, tb.Swe);
  const TSimulation sa = Simulate({{80, 40, 1}, 2, 0.2, one}, {r.Time, r.Rain, {}, {}, r.Temperature});
  const TSimulation sb = Simulate({{80, 40, 1}, 2, 0.2, plain}, {r.Time, r.Rain, {}, {}, r.Temperature});
  ASSERT_TRUE(sa.Ok());
  EXPECT_EQ(sa.Calculated, sb.Calculated);
  EXPECT_EQ(sa.Swe, sb.Swe);
}

// Over 30 years of days: precipitation = what left the bands + the bands'
// mean pack, to 1e-9 mm, whatever the gradient.
TEST(SnowBands, WaterBalanceClosesOverTheBands) {
  const TSeasons r(11000);
  for (double gradient : {0.0, 0.0004, -0.002, 0.008}) {
    TExtensions e = Banded(Curve, 7, r);
    e.PrecipitationGradient = gradient;
    std::vector<double> liquid(r.Rain.size());
    TSnowTrace trace;
    RouteSnow(e, r.Temperature, r.Rain, liquid, &trace);
    double in = 0, out = 0;
    for (std::size_t i = 0; i < liquid.size(); ++i) {
      in += r.Rain[i];
      out += liquid[i];
      ASSERT_NEAR(in, out + trace.Swe[i], 1e-9) << gradient << " " << i;
    }
  }
}

// The station at 0 m at 5 degrees C rains; a band 1500 m up (-4.75 degrees
// C) gets snow, and more of the precipitation than the low one.
TEST(SnowBands, ABandAboveTheSnowLineGetsSnowWhenTheStationRains) {
  TExtensions e;
  e.Snow = true;
  e.SnowTransition = 0;
  e.SnowBands = 2;
  e.BandElevation = {500, 1500};
  e.StationElevation = 0;
  const std::vector<double> t(10, 5.0), p(10, 8.0);
  std::vector<double> liquid(10);
  TSnowTrace trace;
  RouteSnow(e, t, p, liquid, &trace);
  const TSnowBands bands = SnowBandsOf(e);
  EXPECT_DOUBLE_EQ(bands.Shift[1], -9.75);
  EXPECT_GT(bands.Factor[1], bands.Factor[0]);
  EXPECT_DOUBLE_EQ(bands.Factor[0] + bands.Factor[1], 2);
  for (std::size_t i = 0; i < 10; ++i) {
    EXPECT_DOUBLE_EQ(trace.Snow[i], 8 * bands.Factor[1] / 2) << i;
    EXPECT_DOUBLE_EQ(liquid[i], 8 * bands.Factor[0] / 2) << i;
  }
  e.SnowBands = 0;
  RouteSnow(e, t, p, liquid, &trace);
  EXPECT_EQ(trace.Snow, std::vector<double>(10, 0.0));
}

// Split anywhere, the second half from the first's end state (through a
// state file), the run is the whole run; a state of another number of
// bands is refused.
TEST(SnowBands, SplitRunFromTheStateIsTheWholeRun) {
  const TSeasons r(900);
  const TFittedModel model{{80, 40, 1}, 3, 0.2, Banded(Curve, 4, r)};
  const TSimulation whole = Simulate(model, {r.Time, r.Rain, {}, {}, r.Temperature});
  ASSERT_TRUE(whole.Ok());
  const auto part = [&](std::size_t from, std::size_t to) {
    const auto span = [&](const std::vector<double>& v) {
      return std::span<const double>(v).subspan(from, to - from);
    };
    return TSimulationInput{span(r.Time), span(r.Rain), {}, {}, span(r.Temperature)};
  };
  const TSimulation first = Simulate(model, part(0, 400));
  const TStateRead state = ReadStateFile(FormatStateFile(first.End));
  ASSERT_EQ(state.Error, "");
  ASSERT_EQ(state.State.BandPacks.size(), 4u);
  const TSimulation second = Simulate(model, part(400, 900), &state.State);
  ASSERT_TRUE(second.Ok());
  for (std::size_t i = 0; i < 500; ++i) ASSERT_EQ(second.Calculated[i], whole.Calculated[400 + i]) << i;
  EXPECT_EQ(second.End, whole.End);
  TFittedModel three = model;
  three.Extensions.SnowBands = 3;
  EXPECT_NE(StateFault(three, state.State).find("4 elevation bands, the model 3"), std::string::npos);
}

TEST(SnowBands, ModelFileKeepsTheBandsAndRefusesBadOnes) {
  const TSeasons r(800);
  TModelFile m;
  m.Store = {80, 40, 2};
  m.Reservoirs = 2;
  m.Alpha = 0.3;
  m.Extensions = Banded(Curve, 3, r);
  m.Temperature = "T";
  const TModelFileRead read = ReadModelFile(FormatModelFile(m));
  ASSERT_EQ(read.Error, "");
  EXPECT_EQ(read.Model.Extensions, m.Extensions);
  struct TCase {
    std::string From, To, Says;
  } bad[] = {{"\"lapse_rate\": -0.0065", "\"lapse_rate\": 0.5", "\"snow.bands.lapse_rate\" is 0.5"},
             {"\"elevations\": [", "\"elevations\": [1, ", "one number per band"}};
  for (const auto& c : bad) {
    std::string text = FormatModelFile(m);
    ASSERT_NE(text.find(c.From), std::string::npos) << c.From;
    text.replace(text.find(c.From), c.From.size(), c.To);
    EXPECT_NE(ReadModelFile(text).Error.find(c.Says), std::string::npos) << ReadModelFile(text).Error;
  }
}

TEST(SnowBands, HypsometryIsReadFromACatchmentSheetOrPlainNumbers) {
  struct TCase {
    const char* Text;
    std::vector<double> Curve;
    const char* Says;
  } cases[] = {
      {"code: X\narea_km2: 30\nhypsometry_m (min, 1..99 %, max): 100 200 350\n", {100, 200, 350}, ""},
      {"100, 200\n350\n", {100, 200, 350}, ""},
      {"\xEF\xBB\xBF" "100 200\r\n", {100, 200}, ""},  // saved by a spreadsheet as UTF-8
      {"100 300 200", {}, "do not rise"},
      {"100", {}, "at least two"},
      {"100 2x0", {}, "\"2x0\" is no elevation"},
      {"-800 100", {}, "outside -500 to 9000 m"},
  };
  for (const auto& c : cases) {
    const THypsometry h = ParseHypsometry(c.Text);
    EXPECT_EQ(h.Curve, c.Curve) << c.Text;
    EXPECT_NE(h.Error.find(c.Says), std::string::npos) << c.Text << ": " << h.Error;
  }
  // Bands of equal area at the middle of their shares.
  EXPECT_EQ(BandsOfCurve(std::vector<double>{0, 100, 200, 300, 400}, 2), (std::vector<double>{100, 300}));
  EXPECT_EQ(BandsOfRange(1000, 2000, 4), (std::vector<double>{1125, 1375, 1625, 1875}));
}

class SnowBandRefusal : public ::testing::TestWithParam<TBatchRefusal> {};

TEST_P(SnowBandRefusal, WritesNothing) {
  const TScratchDir dir;
  WriteFileBytes(dir.File("d.csv"), SeasonsTable(TSeasons(400), false));
  WriteFileBytes(dir.File("down.txt"), "hypsometry: 900 800 700\n");
  // Both commands that take the bands refuse alike, with the same status.
  for (const std::string command : {"calibrate d.csv -o m.json", "uncertainty d.csv -o m.json"}) {
    const auto result = Batch(dir, command + " --time-column day --rain-column P --runoff-column Q "
                                             "--temperature-column T " + GetParam().Args);
    EXPECT_EQ(result.Status, GetParam().Status) << command << ": " << result.Err;
    EXPECT_NE(result.Err.find(GetParam().Says), std::string::npos) << command << ": " << result.Err;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path)) {
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(name == "d.csv" || name == "down.txt" || name.rfind("std", 0) == 0)
          << command << " wrote " << name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Options, SnowBandRefusal,
    ::testing::Values(
        TBatchRefusal{"NoSnow", "--elevation-bands 3 --elevation-range 1:2", 2,
                      "--elevation-bands goes with --snow"},
        TBatchRefusal{"NoCurve", "--snow --elevation-bands 3", 2,
                      "needs --hypsometry FILE or --elevation-range LO:HI"},
        TBatchRefusal{"RangeDown", "--snow --elevation-bands 3 --elevation-range 2000:1000", 2,
                      "LO below HI"},
        TBatchRefusal{"CurveDown", "--snow --elevation-bands 3 --hypsometry down.txt", 1,
                      "down.txt: the elevations do not rise"},
        TBatchRefusal{"StationAlone", "--snow --station-elevation 300", 2,
                      "--station-elevation, --lapse-rate and --precipitation-gradient go with"}),
    CaseName);

// A manifest's columns: the hypsometry beside the manifest, the bands in
// the model file; bands without the pack refused for that catchment alone.
TEST(SnowBandsRegional, ColumnsOfTheManifest) {
  const TScratchDir dir;
  std::filesystem::create_directories(dir.Path / "study");
  WriteFileBytes(dir.File("study/d.csv"), SeasonsTable(TSeasons(730), true));
  WriteFileBytes(dir.File("study/curve.txt"), "hypsometry: 300 900 1500\n");
  WriteFileBytes(dir.File("study/m.csv"),
                 "id,data,date_column,rain_column,runoff_column,temperature_column,objective,snow,"
                 "elevation_bands,hypsometry,station_elevation,elevation_range\n"
                 "banded,d.csv,date,P,Q,T,nse,yes,3,curve.txt,,\n"
                 "nopack,d.csv,date,P,Q,T,nse,no,3,curve.txt,,\n"
                 "notemp,d.csv,date,P,Q,,nse,yes,,,,\n"
                 "twocurves,d.csv,date,P,Q,T,nse,yes,3,curve.txt,,0:900\n");
  const auto result = Batch(dir, "regional study/m.csv -o out --jobs 1");
  const std::string summary = ReadFileBytes(dir.File("out/summary.csv"));
  EXPECT_NE(summary.find("nopack,refused,elevation_bands goes with snow yes"), std::string::npos)
      << summary;
  for (const char* row : {"notemp,refused,\"snow yes needs temperature_column",
                          "twocurves,refused,\"give hypsometry or elevation_range, not both"})
    EXPECT_NE(summary.find(row), std::string::npos) << row << summary;
  const TModelFileRead model = ReadModelFile(ReadFileBytes(dir.File("out/banded/model.json")));
  ASSERT_EQ(model.Error, "") << result.Err;
  EXPECT_EQ(model.Model.Extensions.SnowBands, 3);
  EXPECT_EQ(model.Model.Extensions.BandElevation[1], 900);
  EXPECT_EQ(model.Model.Extensions.StationElevation, 900);
}

// GLUE with the pack: on a record the pack made, the samples with it fit
// far better than those without; the tables name its parameters; the
// posterior samples the pack too.
TEST(SnowUncertainty, GlueSamplesThePack) {
  const TScratchDir dir;
  const TSeasons r(900);
  TExtensions pack;
  pack.Snow = true;
  pack.SnowFactor = 3;
  pack.SnowWeight = 0.5;
  MeasureSnowfall(pack, r.Temperature, r.Rain, DaysPerYear);
  const TSimulation made = Simulate({{60, 30, 0.5}, 2, 0.15, pack}, {r.Time, r.Rain, {}, {}, r.Temperature});
  ASSERT_TRUE(made.Ok());
  WriteFileBytes(dir.File("d.csv"), SeasonsTable(r, false, made.Calculated));
  const std::string common = "uncertainty d.csv --method glue --samples 300 --time-column day "
                             "--rain-column P --runoff-column Q --warm-up 100 --temperature-column T";
  const auto with = Batch(dir, common + " --snow -o s");
  const auto without = Batch(dir, common + " -o n");
  ASSERT_EQ(with.Status, 0) << with.Err;
  ASSERT_EQ(without.Status, 0) << without.Err;
  const auto best = [](const std::string& out) {
    const auto at = out.find(", NSE ", out.find("best: "));
    return std::stod(out.substr(at + 6));
  };
  EXPECT_GT(best(with.Out), 0.9) << with.Out;
  EXPECT_GT(best(with.Out), best(without.Out) + 0.1) << without.Out;
  EXPECT_NE(ReadFileBytes(dir.File("s_samples.csv")).find("max_escape,snow_factor,snow_weight,"
                                                          "snow_threshold,reservoirs"),
            std::string::npos);
  // The posterior samples it too.
  const auto bayes = Batch(dir, "uncertainty d.csv --samples 2000 --time-column day --rain-column P "
                                "--runoff-column Q --warm-up 100 --temperature-column T --snow -o b");
  ASSERT_EQ(bayes.Status, 0) << bayes.Err;
  EXPECT_NE(ReadFileBytes(dir.File("b_samples.csv")).find("max_escape,snow_factor,snow_weight,"
                                                          "snow_threshold,reservoirs"),
            std::string::npos);
}


}  // namespace
