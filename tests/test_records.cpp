// Real records as gauges and data sets give them: temperature columns, gaps
// in the measured runoff, the layouts of data sets.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "files/tableimport.h"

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
                         nullptr, {1, 3}}),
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
}

}  // namespace
