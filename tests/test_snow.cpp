// The snow pack ahead of the pre-reservoir: what it stores and releases,
// its water balance, the runs with it, the model file, and a calibration
// that finds the parameters a record was made with.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "base/numformat.h"
#include "files/modelfile.h"
#include "files/tabledates.h"
#include "model/calibration.h"
#include "model/engine.h"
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
    RouteSnow(SnowPack(1.5, c.Weight, 100), t, p, liquid, &trace);
    for (int i = 0; i < 40; ++i) {
      EXPECT_EQ(liquid[i], 0) << i;
      EXPECT_DOUBLE_EQ(trace.Swe[i], 5.0 * (i + 1)) << i;
    }
    for (int i = 40; i < 40 + c.SilentWarmDays; ++i) EXPECT_EQ(liquid[i], 0) << c.Weight << " " << i;
    // The first melt: the full rate, the pack covering all (200 mm > 90).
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
  m.Temperature = "T";
  const TModelFileRead read = ReadModelFile(FormatModelFile(m));
  ASSERT_EQ(read.Error, "");
  EXPECT_EQ(read.Model.Extensions, m.Extensions);
  EXPECT_EQ(read.Model.Temperature, "T");
  struct TCase {
    std::string From, To, Says;
  } bad[] = {{"\"weight\": 0.875", "\"weight\": 2", "\"snow.weight\" is 2"},
             {"\"temperature\": \"T\"", "\"tmin\": \"T\"", "names no temperature column"}};
  for (const auto& c : bad) {
    std::string text = FormatModelFile(m);
    text.replace(text.find(c.From), c.From.size(), c.To);
    EXPECT_NE(ReadModelFile(text).Error.find(c.Says), std::string::npos) << ReadModelFile(text).Error;
  }
}

// A record the model made from known snow parameters: calibrate finds them
// again, and the fit is all but perfect.
TEST(Snow, CalibrationRecoversTheParametersARecordWasMadeWith) {
  const TSeasons record(1500);
  TExtensions truth = SnowPack(2.5, 0.7);
  const std::vector<double> runoff = MadeRunoff(record, truth);
  ASSERT_EQ(runoff.size(), record.Rain.size());
  TCalibrationSettings settings;
  settings.Objective = TObjective::Nse;
  settings.WarmUp = 365;
  settings.Snow = true;
  settings.Temperature = record.Temperature;
  TCalibration calibration({record.Time, record.Rain, runoff}, settings);
  const TCalibrationPoint best = calibration.Search();
  ASSERT_TRUE(best.Valid);
  EXPECT_GT(best.Objective, 0.999);
  EXPECT_NEAR(best.Extensions.SnowFactor, 2.5, 0.25);
  // The memory weight and the threshold trade against each other a little
  // (a later melt from either), so they are found less closely.
  EXPECT_NEAR(best.Extensions.SnowWeight, 0.7, 0.15);
  EXPECT_NEAR(best.Extensions.SnowThreshold, truth.SnowThreshold, 0.3);
  EXPECT_NEAR(best.Extensions.SnowYear, truth.SnowYear, 0.05 * truth.SnowYear);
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
  const auto lines = SplitCrLfLines(ReadFileBytes(dir.File("t.csv")));
  ASSERT_GT(lines.size(), 2u);
  EXPECT_EQ(lines[0], "date,time,rain,recharge,measured,calculated,snow,melt,swe");
  EXPECT_NE(ReadFileBytes(dir.File("h.svg")).find("snow water equivalent"), std::string::npos);
}

}  // namespace
