// Real records as gauges and data sets give them: temperature columns, gaps
// in the measured runoff, the layouts of data sets.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <cmath>
#include <limits>
#include <map>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "base/numformat.h"
#include "files/camels.h"
#include "files/oudin.h"
#include "files/tabledates.h"
#include "files/tableimport.h"
#include "files/tableoptions.h"
#include "model/engine.h"
#include "model/search.h"
#include "support/batch_run.h"
#include "support/test_support.h"

namespace {

// date;rain;flow;tmean;tmin;tmax with the temperature columns chosen.
struct TTemperatureCase {
  const char* Name;
  bool MinMax;  // the mean of columns 5 and 6, else column 4
  bool TimeColumn;
  std::vector<const char*> Cells;  // "tmean tmin tmax" per day, as three texts
  int MaxGap;
  const char* Says;  // part of the refusal, or nullptr
  std::vector<double> Read;
};

class RecordTemperature : public ::testing::TestWithParam<TTemperatureCase> {};

TEST_P(RecordTemperature, ReadCheckedAndInterpolatedAsTheForcing) {
  const auto& c = GetParam();
  std::string table = "date;rain;flow;tmean;tmin;tmax\n";
  for (std::size_t i = 0; i < c.Cells.size(); ++i)
    table += (c.TimeColumn ? std::to_string(i + 1) : "1990-01-0" + std::to_string(i + 1)) +
             ";1;2;" + c.Cells[i] + "\n";
  TTableImportOptions o;
  o.FileName = "t.csv";
  (c.TimeColumn ? o.TimeColumn : o.DateColumn).Number = 1;
  o.RainColumn.Number = 2;
  o.RunoffColumn.Number = 3;
  if (c.MinMax) {
    o.TminColumn.Name = "TMIN";
    o.TmaxColumn.Number = 6;
  } else {
    o.TemperatureColumn.Name = "tmean";
  }
  o.MaxGap = c.MaxGap;
  const auto r = ImportTable(table, o);
  if (c.Says) {
    EXPECT_NE(r.Error.find(c.Says), std::string::npos) << r.Error;
    return;
  }
  ASSERT_TRUE(r.Ok()) << r.Error;
  EXPECT_EQ(r.Temperatures, c.Read);
  EXPECT_EQ(r.Temperatures.size(), r.Times.size());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecordTemperature,
    ::testing::Values(
        TTemperatureCase{"Mean", false, false, {"-1.5;0;0", "2;0;0", "3;0;0"}, 3, nullptr,
                         {-1.5, 2, 3}},
        TTemperatureCase{"MinMax", true, false, {"9;-4;2", "9;1;3.5", "9;-10;-6"}, 3, nullptr,
                         {-1, 2.25, -8}},
        TTemperatureCase{"Interpolated", false, false, {"1;0;0", "NA;0;0", ";0;0", "7;0;0"}, 2,
                         nullptr, {1, 3, 5, 7}},
        TTemperatureCase{"OneOfMinMaxMissing", true, false, {"0;0;2", "0;NA;4", "0;4;8"}, 1,
                         nullptr, {1, 3.5, 6}},
        TTemperatureCase{"TooLong", false, false, {"1;0;0", "NA;0;0", "NA;0;0", "7;0;0"}, 1,
                         "t.csv:3: column 4 (tmean): air temperature missing from 1990-01-02 to "
                         "1990-01-03 (2 values, lines 3 to 4); at most 1 in a row",
                         {}},
        TTemperatureCase{"AtTheStart", true, false, {"0;NA;1", "0;1;1"}, 3,
                         "t.csv:2: column 5 (tmin): air temperature missing on 1990-01-01", {}},
        TTemperatureCase{"NotANumber", true, false, {"0;0;1", "0;1;x"}, 3,
                         "t.csv:3: column 6 (tmax): \"x\" is not a number", {}},
        TTemperatureCase{"TimeColumnLeavesTheRowOut", false, true, {"1;0;0", "NA;0;0", "3;0;0"}, 3,
                         nullptr, {1, 3}},
        TTemperatureCase{"Kelvin", false, false, {"-89.5;0;0", "273.15;0;0"}, 3,
                         "t.csv:3: column 4 (tmean): the air temperature 273.15 is beyond -90 to "
                         "60 degrees C",
                         {}},
        TTemperatureCase{"AMaximumInFahrenheit", true, false, {"0;-5;59.5", "0;12;86"}, 3,
                         "t.csv:3: column 6 (tmax): the air temperature 86 is beyond", {}}),
    [](const auto& test) { return std::string(test.param.Name); });

TEST(RecordTemperature, MinimumGoesWithMaximumAndNotWithAMean) {
  TTableImportOptions o;
  o.RainColumn.Number = 1;
  o.Determination = false;
  o.TminColumn.Number = 2;
  EXPECT_NE(ImportTable("1;2;3\n", o).Error.find("goes with a maximum"), std::string::npos);
  o.TmaxColumn.Number = 3;
  o.TemperatureColumn.Number = 2;
  EXPECT_NE(ImportTable("1;2;3\n", o).Error.find("not both"), std::string::npos);
  o.TemperatureColumn.Number = 0;
  o.OudinPet = true, o.Latitude = 45;  // the need not met is named
  EXPECT_NE(ImportTable("1;2;3\n", o).Error.find("evaporation column; here no dates"), std::string::npos);
}

// ---- Gaps in the measured runoff

constexpr double Gap = std::numeric_limits<double>::quiet_NaN();

TEST(RecordGaps, CriteriaOfTheMeasuredPointsOnly) {
  // By hand over points 1, 3 and 4: mean 3, squares 1 + 0 + 1 = 2, about
  // the mean 4 + 0 + 4 = 8, absolute differences 2.
  const std::vector<double> measured{1, Gap, 3, 5}, calculated{2, 9, 3, 4};
  const TFitCriteria fit = FitCriteria(measured, calculated);
  EXPECT_EQ(fit.Sums.Points, 3);
  EXPECT_EQ(fit.Sums.Total, 4);
  EXPECT_DOUBLE_EQ(fit[TCriterion::Nse], 1 - 2.0 / 8);
  EXPECT_DOUBLE_EQ(fit[TCriterion::RSquare], 1 - (2.0 / 3) / 3);
  EXPECT_DOUBLE_EQ(fit[TCriterion::Rmse], std::sqrt(2.0 / 3));
  EXPECT_DOUBLE_EQ(fit[TCriterion::VolumeError], 0);
  const TFitCriteria without = FitCriteria(std::vector<double>{1, 3, 5}, std::vector<double>{2, 3, 4});
  for (const auto& info : Criteria) EXPECT_EQ(fit[info.Id], without[info.Id]) << info.Key;
  EXPECT_EQ(CriteriaPointsText(fit.Sums), "criteria over 3 of 4 points; 1 without measured runoff");
  TFitSums sums;
  sums.Points = 4017;
  sums.Total = 4383;
  EXPECT_EQ(CriteriaPointsText(sums), "criteria over 4 017 of 4 383 points; 366 without measured runoff");
  // Too few measured points, or none that vary, judge nothing.
  std::vector<double> few(40, Gap);
  for (int i = 0; i < 29; ++i) few[static_cast<std::size_t>(i)] = 1 + i % 3;
  EXPECT_NE(CriteriaPointsFault(few).find("at least 30"), std::string::npos);
  few[30] = 2;
  EXPECT_EQ(CriteriaPointsFault(few), "");
  std::fill(few.begin(), few.begin() + 31, 2.0);
  EXPECT_NE(CriteriaPointsFault(few).find("does not vary"), std::string::npos);
}

// The model's own runoff with its points first..first+length-1 taken out.
struct TGapRecord {
  std::vector<double> Time, Rain, Runoff;
};
TGapRecord MadeWithGap(std::size_t first, std::size_t length) {
  const int n = 400;
  TGapRecord r{Times(n), Rains(n), {}};
  r.Runoff = PredictRun(r.Time, r.Rain, {40, 10, 0.5}, 2, 0.3, 1.2).Calculated;
  for (std::size_t i = first; i < first + length && i < r.Runoff.size(); ++i) r.Runoff[i] = Gap;
  return r;
}

TEST(RecordGaps, TheSearchLeavesThemOutAndRunsThrough) {
  struct TCase {
    std::size_t First, Length;
  };
  for (const TCase c : {TCase{0, 0}, TCase{150, 120}, TCase{0, 25}}) {
    const TGapRecord r = MadeWithGap(c.First, c.Length);
    const TRecordView view{r.Time, r.Rain, r.Runoff};
    const TRun run = DetermineRun(view, {40, 10, 0.5});
    ASSERT_TRUE(run.Ok()) << c.First;
    // The pair that made the record, found from its measured points alone.
    EXPECT_EQ(run.NrOfRes, 2) << c.First;
    EXPECT_NEAR(run.Alpha, 0.3, 0.01) << c.First;
    EXPECT_GT(run.Fit[TCriterion::Nse], 0.999) << c.First;
    EXPECT_EQ(run.Fit.Sums.Points, 400 - static_cast<int>(c.Length));
    EXPECT_TRUE(std::isfinite(run.Calculated[c.First + c.Length / 2]));
    // The vector search and the straightforward one agree, gaps and all.
    struct THeld {
      TSumSqTable T;
    };
    auto fastHeld = std::make_unique<THeld>(), slowHeld = std::make_unique<THeld>();
    TSumSqTable *fast = &fastHeld->T, *slow = &slowHeld->T;
    std::vector<double> meas1(1, 0), rech1(1, 0);
    meas1.insert(meas1.end(), run.Measured.begin(), run.Measured.end());
    rech1.insert(rech1.end(), run.Recharge.begin(), run.Recharge.end());
    ComputeSumSq(meas1.data(), rech1.data(), 400, run.Delta, AlphaCandidateTable(), *fast);
    ComputeSumSqReference(meas1.data(), rech1.data(), 400, run.Delta, AlphaCandidateTable(), *slow);
    for (int k = 1; k <= AlphaCandidates; k += 97) EXPECT_EQ((*fast)[2][k], (*slow)[2][k]) << k;
    // A record that starts inside a gap starts its cascade from the first
    // measured value, and says so.
    const bool startsInGap = c.First == 0 && c.Length > 0;
    const double start = run.Measured[startsInGap ? c.Length : 0];
    EXPECT_EQ(run.Calculated[0], std::exp(-run.Alpha * run.Delta) * start);
    const bool said = std::any_of(run.Warnings.begin(), run.Warnings.end(), [](const std::string& w) {
      return w.find("starts without measured runoff") != std::string::npos;
    });
    EXPECT_EQ(said, startsInGap);
  }
}

TEST(RecordGaps, AWholeMissingYearInsideACalibration) {
  // Three years made by the model, the middle one without measured runoff.
  const int n = 3 * 365;
  const auto rains = Rains(n);
  const TRun made = PredictRun(Times(n), rains, {35, 10, 0.8}, 2, 0.25, 1.5);
  std::string csv = "date,P,Q\n";
  for (int i = 0; i < n; ++i) {
    const auto k = static_cast<std::size_t>(i);
    csv += FormatTableDate(473385600 + i * SecondsPerDay, false) + "," + FullPrecision(rains[k]) +
           "," + (i >= 365 && i < 730 ? std::string() : FullPrecision(made.Calculated[k])) + "\n";
  }
  TScratchDir dir;
  WriteFileBytes(dir.File("gap.csv"), csv);
  const std::string table = " --date-column 1 --rain-column P --runoff-column Q --warm-up 30";
  auto r = Batch(dir, "calibrate gap.csv -o model.json --objective nse" + table);
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_NE(r.Err.find("runoff missing from 1986-01-01 to 1986-12-31 (365 values, lines 367 to "
                       "731): left out of the criteria"),
            std::string::npos)
      << r.Err;
  EXPECT_NE(r.Out.find("criteria over 700 of 1 065 points; 365 without measured runoff"),
            std::string::npos)
      << r.Out;
  EXPECT_NE(r.Out.find("NSE 0.99"), std::string::npos) << r.Out;
  // Validated from inside the gap: the cascade starts at the first
  // measured value, the table leaves the missing cells empty.
  r = Batch(dir, "validate model.json gap.csv --date-column 1 --rain-column P --runoff-column Q "
                 "--from 1986-01-01 --warm-up 0 --table v.csv");
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_NE(r.Err.find("The record starts without measured runoff: the cascade starts from the "
                       "first measured value"),
            std::string::npos)
      << r.Err;
  EXPECT_NE(r.Out.find("no warm-up, criteria over 365 of 730 points; 365 without measured runoff"),
            std::string::npos)
      << r.Out;
  // and calibrated from it, the same is said.
  r = Batch(dir, "calibrate gap.csv -o from.json --objective nse --from 1986-01-01" + table);
  EXPECT_NE(r.Err.find("The record starts without measured runoff"), std::string::npos) << r.Err;
  const auto rows = SplitLines(ReadFileBytes(dir.File("v.csv")), "\r\n");
  EXPECT_EQ(SplitLines(rows[1], ",")[4], "");
  EXPECT_NE(SplitLines(rows[366], ",")[4], "");
  // An input file needs every value: refused, and nothing written.
  r = Batch(dir, "calibrate gap.csv -o best.inp" + table);
  EXPECT_EQ(r.Status, 1);
  EXPECT_NE(r.Err.find("365 points without measured runoff; an input file needs one"),
            std::string::npos)
      << r.Err;
  EXPECT_FALSE(std::filesystem::exists(dir.File("best.inp")));
}

// ---- Files as data sets write them

struct TRecordLayoutCase {
  const char* Name;
  const char* Text;
  const char* DateFormat;
  TRunoffUnit Unit;
  double Area;
  const char* Says;  // part of the refusal, or nullptr
  std::vector<double> Runoffs;
  const char* Note;  // part of a note, or nullptr
};

class RecordLayout : public ::testing::TestWithParam<TRecordLayoutCase> {};

TEST_P(RecordLayout, ReadAsTheDataSetWroteIt) {
  const auto& c = GetParam();
  TTableImportOptions o;
  o.FileName = "d.txt";
  o.SkipLines = -1;
  o.DateColumn.Name = "date";
  o.RainColumn.Name = "P";
  o.RunoffColumn.Name = "Q";
  o.DateFormat = c.DateFormat;
  o.RunoffUnit = c.Unit;
  o.AreaKm2 = c.Area;
  const auto r = ImportTable(c.Text, o);
  if (c.Says) {
    EXPECT_NE(r.Error.find(c.Says), std::string::npos) << r.Error;
    return;
  }
  ASSERT_TRUE(r.Ok()) << r.Error;
  ASSERT_EQ(r.Runoffs.size(), c.Runoffs.size());
  for (std::size_t i = 0; i < c.Runoffs.size(); ++i) EXPECT_NEAR(r.Runoffs[i], c.Runoffs[i], 1e-12) << i;
  EXPECT_EQ(r.FirstDate, "1999-12-30");
  if (c.Note) {
    ASSERT_EQ(r.Notes.size(), 1u);
    EXPECT_NE(r.Notes[0].find(c.Note), std::string::npos) << r.Notes[0];
  }
}

// 100 cfs over 100 km2 in a day: 100 x 0.3048^3 x 86400 / (100 x 1000) mm.
const double Cfs100 = 100 * 0.028316846592 * 86400 / 100000;

INSTANTIATE_TEST_SUITE_P(
    Cases, RecordLayout,
    ::testing::Values(
        TRecordLayoutCase{"WhitespaceAfterMetadata",
                    "  44.82\n 133.00\n 587675987\ndate  P Q\n1999-12-30 1.0\t2\n"
                    "1999-12-31\t\t0  3.5 \n",
                    "", TRunoffUnit::Mm, 0, nullptr, {2, 3.5}, nullptr},
        // Aligned by hand with blanks and a tab, above and below.
        TRecordLayoutCase{"BlanksAndTabHeader", "date P\tQ\n1999-12-30\t1\t2\n1999-12-31 0 3\n", "",
                    TRunoffUnit::Mm, 0, nullptr, {2, 3}, nullptr},
        TRecordLayoutCase{"TabHeaderWithBlanks", "date\tP\tQ\tair temp (C)\n1999-12-30\t1\t2\t5\n", "",
                    TRunoffUnit::Mm, 0, nullptr, {2}, nullptr},
        TRecordLayoutCase{"DayFirst", "date;P;Q\n30/12/1999;1;2\n31/12/1999;0;3\n", "%d/%m/%Y",
                    TRunoffUnit::Mm, 0, nullptr, {2, 3}, nullptr},
        TRecordLayoutCase{"MonthFirst", "date,P,Q\n12/30/1999,1,2\n12/31/1999,0,3\n", "%m/%d/%Y",
                    TRunoffUnit::Mm, 0, nullptr, {2, 3}, nullptr},
        TRecordLayoutCase{"Compact", "date P Q\n19991230 1 2\n19991231 0 3\n", "%Y%m%d", TRunoffUnit::Mm,
                    0, nullptr, {2, 3}, nullptr},
        TRecordLayoutCase{"DateNotOfTheForm", "date,P,Q\n12/30/1999,1,2\n31/12/1999,0,3\n", "%m/%d/%Y",
                    TRunoffUnit::Mm, 0,
                    "d.txt:3: column 1 (date): \"31/12/1999\" is not a date of the form %m/%d/%Y",
                    {}, nullptr},
        TRecordLayoutCase{"CubicFeet", "date,P,Q\n1999-12-30,1,100\n1999-12-31,0,-999\n2000-01-01,0,-3\n"
                    "2000-01-02,0,0\n",
                    "", TRunoffUnit::CubicFeetPerSecond, 100, nullptr,
                    {Cfs100, Cfs100 * 2 / 3, Cfs100 / 3, 0},
                    "column 3 (Q): 1 negative discharge taken as missing"},
        TRecordLayoutCase{"LitresAndCubicMetres", "date,P,Q\n1999-12-30,1,1000\n1999-12-31,0,500\n", "",
                    TRunoffUnit::LitresPerSecond, 86.4, nullptr, {1, 0.5}, nullptr}),
    [](const auto& test) { return std::string(test.param.Name); });

TEST(RecordLayout, DischargeFactorsAreExact) {
  EXPECT_EQ(CubicMetresPerSecondOf(TRunoffUnit::CubicFeetPerSecond), 0.3048 * 0.3048 * 0.3048);
  EXPECT_DOUBLE_EQ(DischargeToDepth(TRunoffUnit::CubicMetresPerSecond, 86.4, 86400), 1);
  EXPECT_DOUBLE_EQ(DischargeToDepth(TRunoffUnit::CubicMetresPerSecond, 3.6, 3600), 1);
  EXPECT_EQ(DischargeToDepth(TRunoffUnit::Mm, 1, 86400), 1);
}

// ---- PET from temperature

TEST(RecordOudin, ByHandForTwoLatitudesAndFourDays) {
  struct TCase {
    double Latitude;
    int Day;
    double Re;  // MJ per m2 and day, worked out by hand
  };
  // -20 on day 246 is 32.2 in the textbook's worked example.
  const TCase cases[] = {{44.82, 1, 10.860515022957879},  {44.82, 80, 26.609682969835962},
                         {44.82, 172, 41.912279062412665}, {44.82, 246, 31.147125782432948},
                         {-20, 1, 42.13332406953843},      {-20, 80, 35.65010847553154},
                         {-20, 172, 23.97530083816238},    {-20, 246, 32.193995875112726}};
  for (const TCase& c : cases) {
    EXPECT_NEAR(ExtraterrestrialRadiation(c.Latitude, c.Day), c.Re, 1e-9) << c.Latitude << " " << c.Day;
    // At 10 degrees: Re / 2450 x 15 / 100 m, times 1000 mm.
    EXPECT_NEAR(OudinPet(10, c.Latitude, c.Day), c.Re / 2450 * 0.15 * 1000, 1e-9);
    EXPECT_EQ(OudinPet(-5, c.Latitude, c.Day), 0);
    EXPECT_GT(OudinPet(-4.9, c.Latitude, c.Day), 0);
  }
  // From a table: the temperature column and the dates.
  TTableImportOptions o;
  o.DateColumn.Number = 1;
  o.RainColumn.Number = 2;
  o.Determination = false;
  o.TemperatureColumn.Number = 3;
  o.OudinPet = true;
  o.Latitude = -20;
  const auto r = ImportTable("2001-09-03,0,10\n2001-09-04,0,-7\n", o);
  ASSERT_TRUE(r.Ok()) << r.Error;
  EXPECT_NEAR(r.Pets[0], 32.193995875112726 / 2450 * 0.15 * 1000, 1e-9);
  EXPECT_EQ(r.Pets[1], 0);
}

// A model fitted with Oudin's evaporation keeps its latitude and
// temperature column: validate makes the same evaporation again without
// being told, and a latitude beyond the poles is refused by its key.
TEST(RecordOudin, TheModelFileKeepsHowItsEvaporationWasMade) {
  std::string csv = "date,P,Q,T\n";
  for (int d = 0; d < 730; ++d)
    csv += FormatTableDate(631152000 + d * SecondsPerDay, false) + "," + (d % 6 == 1 ? "12" : "0") + "," +
           FullPrecision(0.4 + 0.3 * std::sin(d / 58.0) + 0.1 * (d % 6 == 2)) + "," +
           FullPrecision(8 - 12 * std::cos(2 * M_PI * d / 365.25)) + "\n";
  TScratchDir dir;
  WriteFileBytes(dir.File("t.csv"), csv);
  const std::string table = " --date-column date --rain-column P --runoff-column Q --warm-up 100";
  const std::string oudin = " --temperature-column T --pet oudin --latitude 45";
  auto r = Batch(dir, "calibrate t.csv -o m.json --to 1990-12-31" + table + oudin);
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_NE(ReadFileBytes(dir.File("m.json")).find("\"pet_oudin\": {\n    \"latitude\": 45.0,\n    \"temperature\": \"T\""),
            std::string::npos);
  const auto told = Batch(dir, "validate m.json t.csv --from 1991-01-01" + table + oudin);
  const auto untold = Batch(dir, "validate m.json t.csv --from 1991-01-01" + table);
  ASSERT_EQ(untold.Status, 0) << untold.Err;
  EXPECT_EQ(untold.Out.substr(untold.Out.find("\nR square")), told.Out.substr(told.Out.find("\nR square")));
  std::string text = ReadFileBytes(dir.File("m.json"));
  const std::string latitude = "\"latitude\": 45.0";
  text.replace(text.find(latitude), latitude.size(), "\"latitude\": 95.0");
  WriteFileBytes(dir.File("m.json"), text);
  r = Batch(dir, "validate m.json t.csv --from 1991-01-01" + table);
  EXPECT_NE(r.Err.find("\"pet_oudin.latitude\" is 95.0; a latitude is -90 to 90"), std::string::npos) << r.Err;
  // A model fitted with a column of evaporation takes Oudin's on a record
  // without one, when asked: the column it names is not forced in beside.
  std::string withPet = "date,P,Q,T,E\n";
  for (const std::string& line : SplitLines(csv.substr(csv.find('\n') + 1), "\n"))
    if (!line.empty()) withPet += line + ",2\n";
  WriteFileBytes(dir.File("pet.csv"), withPet);
  ASSERT_EQ(Batch(dir, "calibrate pet.csv -o e.json --to 1990-12-31 --pet-column E" + table).Status, 0);
  r = Batch(dir, "validate e.json t.csv --from 1991-01-01" + table + oudin);
  EXPECT_EQ(r.Status, 0) << r.Err;
}

// ---- CAMELS

TEST(RecordCamels, TheSharedBasinAsAnIndependentConversionReadsIt) {
  const std::string shared = SharedDataDir();
  if (shared.empty()) GTEST_SKIP() << "no shared data";
  const std::string root = shared + "/camels_us";
  TScratchDir dir;
  const auto r = Batch(dir, "camels " + root + " -o study --jobs 1");
  ASSERT_EQ(r.Status, 0) << r.Err;
  // The discharge read apart from the program: cfs by day, -999 or M missing.
  std::map<std::string, double> cfs;
  std::istringstream flow(ReadFileBytes(root + "/usgs_streamflow/01/01022500_streamflow_qc.txt"));
  std::string gauge, y, m, d, flag;
  double q = 0;
  while (flow >> gauge >> y >> m >> d >> q >> flag)
    if (q >= 0 && flag[0] != 'M') cfs[y + "-" + m + "-" + d] = q;
  std::istringstream forcing(
      ReadFileBytes(root + "/basin_mean_forcing/daymet/01/01022500_lump_cida_forcing_leap.txt"));
  double latitude = 0, elevation = 0, area = 0;
  forcing >> latitude >> elevation >> area;
  std::string line;
  std::getline(forcing, line);
  std::getline(forcing, line);  // the header
  const auto table = SplitLines(ReadFileBytes(dir.File("study/01022500.csv")), "\r\n");
  ASSERT_GT(table.size(), 1000u);
  EXPECT_EQ(table[0], "date,P,T,Tmin,Tmax,PET,Q");
  std::size_t row = 1, measured = 0;
  double hr = 0, dayl = 0, prcp = 0, srad = 0, swe = 0, tmax = 0, tmin = 0, vp = 0;
  while (forcing >> y >> m >> d >> hr >> dayl >> prcp >> srad >> swe >> tmax >> tmin >> vp) {
    ASSERT_LT(row, table.size());
    auto cells = SplitLines(table[row++], ",");
    if (cells.size() == 6) cells.emplace_back();  // an empty last cell
    ASSERT_EQ(cells.size(), 7u) << table[row - 1];
    const std::string date = y + "-" + m + "-" + d;
    EXPECT_EQ(cells[0], date);
    EXPECT_EQ(std::stod(cells[1]), prcp);
    EXPECT_NEAR(std::stod(cells[2]), (tmin + tmax) / 2, 1e-12);
    const auto day = ParseTableDate(date);
    EXPECT_NEAR(std::stod(cells[5]), OudinPet((tmin + tmax) / 2, latitude, DayOfYear(day->Seconds)), 1e-12);
    const auto it = cfs.find(date);
    if (it == cfs.end()) {
      EXPECT_EQ(cells[6], "") << date;
      continue;
    }
    ++measured;
    // ft3 = 0.3048^3 m3; a day 86400 s; mm = m x 1000 over the area in m2.
    EXPECT_NEAR(std::stod(cells[6]), it->second * 0.028316846592 * 86400 / area * 1000, 1e-9) << date;
  }
  EXPECT_EQ(row, table.size() - (table.back().empty() ? 1 : 0));
  EXPECT_EQ(measured, cfs.size());
  const std::string manifest = ReadFileBytes(dir.File("study/manifest.csv"));
  EXPECT_NE(manifest.find("01022500,01022500.csv,date,P,Q,PET,T,365,1980-10-01,1995-09-30,1994-10-01,"
                          "2010-09-30,yes,yes\n"),
            std::string::npos)
      << manifest;
  // The shared excerpt holds none of the study's usual periods, and is told
  // so; periods inside it are not.
  const std::string told = "the record, 2000-01-01 to 2003-12-31, does not hold the calibration period "
                           "1980-10-01 to 1995-09-30 nor the validation period 1994-10-01 to 2010-09-30";
  EXPECT_NE(r.Err.find("01022500: " + told), std::string::npos) << r.Err;
  EXPECT_NE(ReadFileBytes(dir.File("study/basins.csv")).find(told), std::string::npos);
  const auto inside = Batch(dir, "camels " + root + " -o in --calibrate 2001-01-01:2002-06-30 --validate "
                                 "2002-07-01:2003-12-31");
  EXPECT_EQ(inside.Err, "");
  EXPECT_EQ(SplitLines(ReadFileBytes(dir.File("in/basins.csv")), "\n")[1].back(), ',');
  // One period held, the other not: only the other named.
  const auto half = Batch(dir, "camels " + root + " -o half --calibrate 2001-01-01:2002-06-30");
  EXPECT_NE(half.Err.find("2003-12-31, does not hold the validation period 1994-10-01 to 2010-09-30, so"),
            std::string::npos)
      << half.Err;
}

TEST(RecordCamels, ABasinThatCannotBeReadGetsARowAndTheOthersGoOn) {
  TScratchDir dir;
  const std::string good = "  44.8\n 133\n 5e8\nYear Mnth Day Hr prcp(mm/day) tmax(C) tmin(C)\n"
                           "2000 01 01 12\t1\t3\t-1\n2000 01 02 12\t0\t4\t0\n";
  std::filesystem::create_directories(dir.File("c/f/01"));
  WriteFileBytes(dir.File("c/f/01/111_lump_cida_forcing_leap.txt"), good);
  WriteFileBytes(dir.File("c/111_streamflow_qc.txt"), "111 2000 01 01 10 A\n111 2000 01 02 -999.00 M\n");
  std::string bad = good;
  bad.replace(bad.find("\t0\t4"), 4, "\tx\t4");
  WriteFileBytes(dir.File("c/f/01/222_lump_cida_forcing_leap.txt"), bad);
  WriteFileBytes(dir.File("c/222_streamflow_qc.txt"), "222 2000 01 01 10 A\n");
  WriteFileBytes(dir.File("c/333_streamflow_qc.txt"), "333 2000 01 01 10 A\n");
  const auto r = Batch(dir, "camels c -o s");
  EXPECT_EQ(r.Status, 1);
  EXPECT_NE(r.Err.find("222_lump_cida_forcing_leap.txt:6: column 5 (prcp(mm/day)): \"x\" is not a number"),
            std::string::npos)
      << r.Err;
  EXPECT_NE(r.Err.find("333: no forcing file"), std::string::npos) << r.Err;
  EXPECT_TRUE(std::filesystem::exists(dir.File("s/111.csv")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("s/222.csv")));
  const auto rows = SplitLines(ReadFileBytes(dir.File("s/basins.csv")), "\n");
  EXPECT_EQ(rows[1].substr(0, 7), "111,ok,");
  EXPECT_EQ(rows[2].substr(0, 11), "222,failed,");
  EXPECT_EQ(SplitLines(ReadFileBytes(dir.File("s/manifest.csv")), "\n").size(), 2u);
  // 10 cfs over 5e8 m2, the next day missing.
  const auto table = SplitLines(ReadFileBytes(dir.File("s/111.csv")), "\r\n");
  EXPECT_EQ(table[1].substr(table[1].rfind(',') + 1), FullPrecision(CfsToMmPerDay(10, 5e8)));
  EXPECT_EQ(table[2].back(), ',');
  WriteFileBytes(dir.File("none.txt"), "\n");  // a list of no basin is not a folder of none
  EXPECT_NE(Batch(dir, "camels c -o s3 --basins none.txt").Err.find("\"none.txt\" names no basin"),
            std::string::npos);
  // A day given twice is refused, not taken as its last value.
  EXPECT_EQ(ReadCamelsStreamflow("1 2000 01 01 10 A\n1 2000 01 01 99 A\n", "q.txt").Error,
            "q.txt:2: columns 2 to 4: 2000-01-01 is given twice (also on line 1)");
  std::string cold = good;  // a missing-value code for a temperature
  cold.replace(cold.find("\t3\t-1"), 5, "\t-999\t-1");
  EXPECT_NE(ReadCamelsForcing(cold, "f.txt").Error.find("f.txt: column 6 (tmax(C)): the air temperature of "
                                                       "2000-01-01 is -999, beyond -90 to 60"),
            std::string::npos)
      << ReadCamelsForcing(cold, "f.txt").Error;
  // A negative PET of a model output is refused; its missing-value code leaves the day to Oudin.
  const std::string head = "YR MNTH DY HR PET\n2000 01 01 12 -999\n2000 01 02 12 ";
  EXPECT_EQ(ReadCamelsModelOutput(head + "1.5\n", "m.txt").ByDay.size(), 1u);
  EXPECT_EQ(ReadCamelsModelOutput(head + "-1.5\n", "m.txt").Error,
            "m.txt: column 5 (PET): the potential evaporation of 2000-01-02 is negative");
}

}  // namespace

// The options of a table as every reader takes them: what the command line
// and the Python module give, into the import's options or refused naming
// the option.
TEST(RecordTableOptions, ReadIntoTheImportOrRefusedByName) {
  const TTableOptionValues columns{{"--date-column", "1"}, {"--rain-column", "2"}};
  const auto with = [&](TTableOptionValues more) {
    more.insert(columns.begin(), columns.end());
    return more;
  };
  struct TCase {
    TTableOptionValues Given;
    std::string Refusal;  // its start; empty: taken
  };
  const TCase cases[] = {
      {with({{"--temperature-column", "5"}, {"--pet", "oudin"}, {"--latitude", "45"}}), ""},
      {with({{"--pet", "oudin"}, {"--latitude", "45"}}), "--pet oudin takes the temperature"},
      {with({{"--pet-column", "3"}, {"--tmin-column", "4"}, {"--tmax-column", "5"},
             {"--pet", "oudin"}, {"--latitude", "45"}}), "--pet oudin takes the temperature"},
      {with({{"--temperature-column", "5"}, {"--pet", "oudin"}}), "--pet oudin goes with --latitude"},
      {with({{"--tmin-column", "4"}}), "--tmin-column and --tmax-column go together"},
      {with({{"--runoff-unit", "m3/s"}}), "--runoff-unit m3/s needs --area"},
      {with({{"--area", "120"}}), "--area goes with --runoff-unit"},
      {with({{"--skip-lines", "a\x01"}}), "--skip-lines takes a whole number, not \"a\\x01\""},
      {with({{"--time-column", "3"}}), "give one of --time-column, --date-column"},
      {with({{"--from", "1990-02-30"}}), "--from: "},
      {{{"--runoff-column", "2"}}, "--rain-column N is needed"},
  };
  for (const TCase& c : cases) {
    TTableImportOptions o;
    std::string error;
    const bool taken = TableOptionsOf(c.Given, true, "", o, error);
    EXPECT_EQ(taken, c.Refusal.empty()) << error;
    EXPECT_EQ(error.substr(0, c.Refusal.size()), c.Refusal);
    if (taken) {
      EXPECT_TRUE(o.OudinPet && o.Latitude == 45 && o.TemperatureColumn.Number == 5);
    }
  }
}
