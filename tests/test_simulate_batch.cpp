// simulate as a user runs it after a calibration: from the state the
// calibration ended with, a state file or cold, one model or several.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/numformat.h"
#include "files/filepaths.h"
#include "files/modelfile.h"
#include "files/tabledates.h"
#include "support/batch_run.h"
#include "support/test_support.h"

namespace {


// Three years a day: date, rain, runoff, PET.
std::string DailyTable(int n) {
  const auto rain = Rains(n), runoff = Runoffs(n);
  std::string csv = "date,P,Q,E\n";
  for (int i = 0; i < n; ++i)
    csv += FormatTableDate(Jan1985 + i * SecondsPerDay, false) + "," + FullPrecision(rain[i]) + "," +
           FullPrecision(runoff[i]) + "," + FullPrecision(2 + std::sin(i / 58.0)) + "\n";
  return csv;
}

const std::string Table = " --date-column 1 --rain-column P --pet-column E";

// The column of a CSV table by its header name, from row first on.
std::vector<std::string> Column(const std::string& csv, const std::string& name) {
  const auto lines = SplitCrLfLines(csv);
  const auto head = SplitLines(lines.at(0), ",");
  const auto at = std::find(head.begin(), head.end(), name) - head.begin();
  std::vector<std::string> cells;
  for (std::size_t i = 1; i < lines.size(); ++i)
    if (!lines[i].empty()) cells.push_back(SplitLines(lines[i], ",").at(static_cast<std::size_t>(at)));
  return cells;
}

class SimulateBatch : public ::testing::Test {
protected:
  void SetUp() override {
    WriteFileBytes(dir.File("d.csv"), DailyTable(3 * 365));
    const auto cal = Batch(dir, "calibrate d.csv -o m.json --slow-path --warm-up 30 --to 1986-12-31 "
                                "--runoff-column Q" + Table);
    ASSERT_EQ(cal.Status, 0) << cal.Err;
  }
  std::string Csv(const char* name) const { return ReadFileBytes(dir.File(name)); }
  TScratchDir dir;
};

TEST_F(SimulateBatch, StatesCarryTheRunOnToTheLastBit) {
  const TModelFileRead model = ReadModelFile(Csv("m.json"));
  ASSERT_EQ(model.Error, "");
  ASSERT_TRUE(model.Model.State.has_value());
  EXPECT_EQ(model.Model.State->When, "1986-12-31");

  // Cold over the calibration period: the calibration's own run.
  auto r = Batch(dir, "simulate m.json d.csv -o cold.csv --cold --to 1986-12-31 --runoff-column Q" + Table);
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_NE(r.Out.find("starts cold (--cold)"), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("warm-up 30 (the model file's)"), std::string::npos) << r.Out;
  r = Batch(dir, "validate m.json d.csv --table v.csv --to 1986-12-31 --runoff-column Q" + Table);
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(Column(Csv("cold.csv"), "runoff"), Column(Csv("v.csv"), "calculated"));

  // The year after, without measured runoff, from the model file's state;
  // and in two halves through a state file: the whole three years.
  r = Batch(dir, "simulate m.json d.csv -o next.csv --from 1987-01-01 --save-state s.json" + Table);
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_NE(r.Out.find("ended its calibration with (1986-12-31)"), std::string::npos) << r.Out;
  r = Batch(dir, "simulate m.json d.csv -o whole.csv --cold --runoff-column Q" + Table);
  ASSERT_EQ(r.Status, 0) << r.Err;
  const auto whole = Column(Csv("whole.csv"), "runoff"), next = Column(Csv("next.csv"), "runoff");
  ASSERT_EQ(next.size(), 365u);
  EXPECT_TRUE(std::equal(next.begin(), next.end(), whole.end() - 365));
  EXPECT_EQ(Column(Csv("next.csv"), "slow").back(), Column(Csv("whole.csv"), "slow").back());
  r = Batch(dir, "simulate m.json d.csv -o a.csv --cold --to 1986-06-30 --save-state h.json" + Table);
  ASSERT_EQ(r.Status, 0) << r.Err;
  r = Batch(dir, "simulate m.json d.csv -o b.csv --state h.json --from 1986-07-01" + Table);
  ASSERT_EQ(r.Status, 0) << r.Err;
  // Both halves and the whole cold without measured runoff: from 0.
  r = Batch(dir, "simulate m.json d.csv -o whole0.csv --cold" + Table);
  ASSERT_EQ(r.Status, 0) << r.Err;
  auto halves = Column(Csv("a.csv"), "runoff");
  const auto b = Column(Csv("b.csv"), "runoff");
  halves.insert(halves.end(), b.begin(), b.end());
  EXPECT_EQ(halves, Column(Csv("whole0.csv"), "runoff"));
  EXPECT_EQ(Column(Csv("a.csv"), "runoff").front(), "0");
}

TEST_F(SimulateBatch, SeveralModelsSignaturesAndRefusals) {
  const auto r = Batch(dir, "simulate m.json m.json d.csv -o two.csv --runoff-column Q --signatures "
                            "--plot-fdc fdc.svg --from 1987-01-01" + Table);
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(Column(Csv("two.csv"), "m:runoff").size(), 365u);
  for (const char* text : {"criteria: R square", "baseflow index: measured", "relative error"})
    EXPECT_NE(r.Out.find(text), std::string::npos) << text;
  EXPECT_NE(Csv("fdc.svg").find("log scale"), std::string::npos);
  // validate: the model file's warm-up, said; the signatures and the curves.
  const auto v = Batch(dir, "validate m.json d.csv --signatures --plot-fdc vfdc.png --from 1987-01-01 "
                            "--runoff-column Q" + Table);
  ASSERT_EQ(v.Status, 0) << v.Err;
  for (const char* text : {"warm-up 30 points", "(warm-up: the model file's", "mean half-flow date"})
    EXPECT_NE(v.Out.find(text), std::string::npos) << text << v.Out;
  EXPECT_TRUE(FileExists(dir.File("vfdc.png")));
  const TBatchRefusal refusals[] = {
      {"StateAndCold", "simulate m.json d.csv -o x.csv --cold --state s.json", 2, "not both"},
      {"StateOfTwo", "simulate m.json m.json d.csv -o x.csv --save-state s.json", 2, "one model"},
      {"StateNotBefore", "simulate m.json d.csv -o x.csv --state m.json", 1, "not a state file"},
      {"NoOutput", "simulate m.json d.csv", 2, "-o OUT.csv"},
      {"SimulatePerHour", "simulate m.json d.csv -o x.csv --time-unit hour", 1, "fitted per day"},
      {"OverData", "simulate m.json d.csv -o d.csv --force", 2, "this command reads"},
      {"StateOverModel", "simulate m.json d.csv -o x.csv --save-state m.json --force", 2, "this command reads"},
      {"TwoPlotsOneFile", "validate m.json d.csv --runoff-column Q --plot a.png --plot-fdc a.png", 2, "this command reads"},
      {"PlotIntoNoFolder", "simulate m.json d.csv -o y.csv --save-state y.json --plot no/y.png", 2,
       "there is no folder"},  // said before the table and the state are written
      {"ModelsWarmUpTooLong", "validate m.json d.csv --runoff-column Q --to 1985-01-20", 1,
       "the criteria need at least 2 (warm-up: the model file's; --warm-up N for another)"},
      {"ValidatePerHour", "validate m.json d.csv --runoff-column Q --time-unit hour", 1, "fitted per day"},
  };
  for (const auto& c : refusals) {
    const auto got = Batch(dir, c.Args + Table);
    EXPECT_EQ(got.Status, c.Status) << c.Name << got.Err;
    EXPECT_NE(got.Err.find(c.Says), std::string::npos) << c.Name << got.Err;
  }
}

}  // namespace
