// tolvane-batch regional and regional-merge, as a user runs them: statuses,
// resuming after a kill, shards joined, and the same results as calibrate
// and validate run by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "base/numformat.h"
#include "batch/regional.h"
#include "batch/regionalplots.h"
#include "files/modelfile.h"
#include "files/tabledates.h"
#include "model/engine.h"
#include "support/batch_run.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {


// 600 days made by the model from known parameters: date, P, Q, E (a
// seasonal evaporation); runoff rows first..first+gap-1 left blank.
std::string MadeTable(const TStoreParameters& store, int nrOfRes, double alpha, int gapFirst = 0,
                      int gap = 0) {
  const int n = 600;
  const auto rains = Rains(n);
  const TRun run = PredictRun(Times(n), rains, store, nrOfRes, alpha, 1.5);
  EXPECT_TRUE(run.Ok());
  std::string csv = "date,P,Q,E\n";
  for (int i = 0; i < n; ++i) {
    const auto k = static_cast<std::size_t>(i);
    const bool blank = i >= gapFirst && i < gapFirst + gap;
    csv += FormatTableDate(Jan1985 + i * SecondsPerDay, false) + "," + FullPrecision(rains[k]) +
           "," + (blank ? std::string() : FullPrecision(run.Calculated[k])) + "," +
           FullPrecision(2 + std::sin(i / 58.1)) + "\n";
  }
  return csv;
}

const char* const Header =
    "id,data,date_column,rain_column,runoff_column,calibrate_from,calibrate_to,validate_from,"
    "validate_to,warm_up,objective,slow_path,pet_column\n";

// A manifest row of made.csv-like tables, both periods within the 600 days.
std::string Row(const std::string& id, const std::string& data, const std::string& rain = "P",
                const std::string& objective = "nse", const std::string& slow = "",
                const std::string& pet = "") {
  return id + "," + data + ",1," + rain + ",Q,1985-01-01,1985-12-31,1986-01-01,1986-08-23,30," +
         objective + "," + slow + "," + pet + "\n";
}

// A summary's rows, each without its last cell (the seconds it took).
std::vector<std::string> RowsWithoutSeconds(const std::string& summary) {
  std::vector<std::string> rows;
  for (auto line : SplitLines(summary, "\n")) {
    if (line.empty()) continue;
    rows.push_back(line.substr(0, line.rfind(',')));
  }
  return rows;
}

// The cell of a summary row under a header name.
std::string Cell(const std::string& row, const std::string& name) {
  const auto header = SplitCsvLine(SummaryHeader());
  const auto cells = SplitCsvLine(row);
  for (std::size_t i = 0; i < header.size() && i < cells.size(); ++i)
    if (header[i] == name) return cells[i];
  return "(no " + name + ")";
}

class RegionalBatch : public ::testing::Test {
protected:
  void SetUp() override {
    WriteFileBytes(dir.File("a.csv"), MadeTable({35, 10, 0.8}, 2, 0.25));
    WriteFileBytes(dir.File("b.csv"), MadeTable({80, 40, 1.5}, 1, 0.4));
    WriteFileBytes(dir.File("c.csv"), MadeTable({20, 5, 0.3}, 3, 0.6));
    WriteFileBytes(dir.File("gap.csv"), MadeTable({35, 10, 0.8}, 2, 0.25, 100, 10));
  }
  std::vector<std::string> Summary(const std::string& path) {
    return SplitLines(ReadFileBytes(dir.File(path)), "\n");
  }
  TScratchDir dir;
};

// Each manifest row gets one summary row in manifest order, whatever its outcome; a refusal or
// failure of one catchment only makes the exit status 1, never stops the others.
TEST_F(RegionalBatch, OneRowEachWithItsStatus) {
  // "blocked" cannot have its folder: a file stands in its place.
  fs::create_directories(dir.Path / "out");
  // A plain file at out/blocked means the run cannot create the "blocked" catchment's folder, so
  // that row fails during the run instead of being refused up front.
  WriteFileBytes(dir.File("out/blocked"), "in the way");
  // Eight rows in all; the last has only six cells and an impossible date (February 30), so it
  // must be refused on calibrate_from.
  WriteFileBytes(dir.File("m.csv"), std::string(Header) + Row("a", "a.csv") +
                                        Row("missing", "nothing.csv") + Row("gap", "gap.csv") +
                                        Row("badcolumn", "b.csv", "Rain") +
                                        Row("badobjective", "b.csv", "P", "rmse") +
                                        Row("blocked", "c.csv") + Row("b", "b.csv") +
                                        "baddate,a.csv,1,P,Q,1985-02-30\n");
  // Two jobs run at once, yet the expectations below still require the rows in manifest order.
  const auto r = Batch(dir, "regional m.csv -o out --jobs 2");
  // Status 1 marks a finished run in which some catchments were not ok; malformed manifests and
  // usage errors give 2 instead (see RefusesABadManifest).
  EXPECT_EQ(r.Status, 1) << r.Err;
  const auto lines = Summary("out/summary.csv");
  // Nine lines: the header plus one row for each of the eight manifest rows.
  ASSERT_EQ(lines.size(), 9u) << r.Out << r.Err;
  EXPECT_EQ(lines[0], SummaryHeader());
  struct TExpected {
    const char* Id;
    const char* Status;
    const char* Says;
  };
  // Listed in manifest order, so index i matches summary line i + 1.
  const TExpected expected[] = {{"a", "ok", ""},
                                {"missing", "refused", "nothing.csv: cannot be opened"},
                                // A gauge's gap is left out of the criteria, not refused.
                                {"gap", "ok", ""},
                                {"badcolumn", "refused", "no column \"Rain\""},
                                {"badobjective", "refused", "objective must be rsquare"},
                                {"blocked", "failed", "is no folder"},
                                {"b", "ok", ""},
                                {"baddate", "refused", "calibrate_from: "}};
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const std::string& row = lines[i + 1];
    EXPECT_EQ(Cell(row, "id"), expected[i].Id);
    EXPECT_EQ(Cell(row, "status"), expected[i].Status) << row;
    EXPECT_NE(Cell(row, "message").find(expected[i].Says), std::string::npos) << row;
    const bool ok = std::string(expected[i].Status) == "ok";
    // The calibration and validation criteria are filled exactly when the status is ok and left
    // empty otherwise.
    EXPECT_EQ(Cell(row, "cal_nse").empty(), !ok) << row;
    EXPECT_EQ(Cell(row, "val_nse").empty(), !ok) << row;
    if (!ok) {
      // Every row that is not ok is also reported on stderr, prefixed by its id and ": ".
      EXPECT_NE(r.Err.find(std::string(expected[i].Id) + ": "), std::string::npos) << r.Err;
    }
  }
  // The good ones fit what made them.
  EXPECT_GT(std::stod(Cell(lines[1], "cal_nse")), 0.99);
  // lines[7] is catchment "b", judged on its validation period.
  EXPECT_GT(std::stod(Cell(lines[7], "val_nse")), 0.99);
  // Calibration covers all of 1985, 365 days, with no runoff gap in a.csv.
  EXPECT_EQ(Cell(lines[1], "cal_points"), "365");
  // 1986-01-01 to 1986-08-23 is 31+28+31+30+31+30+31+23 = 235 days; with the 365 this uses all 600
  // made days.
  EXPECT_EQ(Cell(lines[1], "val_points"), "235");
  // Measured points only: the gap's 10 days are not counted.
  EXPECT_EQ(Cell(lines[3], "cal_points"), "355");
  // Leaving ten days of observations out still lets the fit reach the same quality.
  EXPECT_GT(std::stod(Cell(lines[3], "cal_nse")), 0.99);
}

// Each case is a manifest whose text must be refused with status 2 and a message naming the
// problem, often with file and line.
TEST_F(RegionalBatch, RefusesABadManifest) {
  // Here Args holds the manifest's text rather than command-line arguments.
  const TBatchRefusal cases[] = {
      {"unknown column", "id,data,rain_colum\nx,a.csv,P\n", 2, "unknown column \"rain_colum\""},
      {"no data column", "id,rain_column\nx,P\n", 2, "no column \"data\""},
      {"id up", "id,data\n..,a.csv\n", 2, "m.csv:2: the id \"..\""},
      {"id with a slash", "id,data\nx,a.csv\nq/r,a.csv\n", 2, "m.csv:3: the id \"q/r\""},
      {"id twice", "id,data\nx,a.csv\nx,b.csv\n", 2, "m.csv:3: the id \"x\" is given twice"},
      {"empty id", "id,data\n,a.csv\n", 2, "the id is empty"},
  };
  for (const auto& c : cases) {
    // Every case overwrites the same m.csv, so they share one command line.
    WriteFileBytes(dir.File("m.csv"), c.Args);
    const auto r = Batch(dir, "regional m.csv -o out");
    EXPECT_EQ(r.Status, c.Status) << c.Name;
    EXPECT_NE(r.Err.find(c.Says), std::string::npos) << c.Name << ": " << r.Err;
  }
  // A manifest named as the summary, in the folder of the results.
  WriteFileBytes(dir.File("summary.csv"), "id,data\nx,a.csv\n");
  // Writing summary.csv into "." would overwrite this manifest, so the run is refused with status
  // 2.
  EXPECT_EQ(Batch(dir, "regional summary.csv -o .").Status, 2);
  // The refusal must come before anything is written: the manifest keeps its exact bytes.
  EXPECT_EQ(ReadFileBytes(dir.File("summary.csv")), "id,data\nx,a.csv\n");
  // Usage errors: shard index 3 of 2, zero jobs, no -o folder, and a merge with no summaries to
  // read.
  for (const char* usage : {"regional m.csv -o out --shard 3/2", "regional m.csv -o out --jobs 0",
                            "regional m.csv", "regional-merge -o x.csv"})
    EXPECT_EQ(Batch(dir, usage).Status, 2) << usage;
}

// The files of regional are those of calibrate -o MODEL.json and validate
// --table run by hand on the same periods.
TEST_F(RegionalBatch, SameResultsAsCalibrateAndValidate) {
  struct TCase {
    const char* Objective;
    const char* Slow;
    const char* Pet;
  };
  // Two cases: KGE with neither slow path nor evaporation column, and NSE with both, so each
  // optional manifest cell is exercised.
  for (const TCase c : {TCase{"kge", "", ""}, TCase{"nse", "yes", "E"}}) {
    const std::string slow = c.Slow, pet = c.Pet;
    WriteFileBytes(dir.File("m.csv"), std::string(Header) + Row("b", "b.csv", "P", c.Objective, slow, pet));
    auto r = Batch(dir, "regional m.csv -o out --force");
    ASSERT_EQ(r.Status, 0) << r.Err;
    // These flags mirror the cells Row writes: date column 1, rain P, runoff Q, warm-up 30, and
    // the pet column only when one is given.
    const std::string table =
        " --date-column 1 --rain-column P --runoff-column Q --warm-up 30" +
        (pet.empty() ? std::string() : " --pet-column " + pet);
    // The calibration period matches Row's calibrate_from and calibrate_to.
    r = Batch(dir, "calibrate '" + dir.File("b.csv") + "' -o hand.json --force --objective " +
                       c.Objective + " --from 1985-01-01 --to 1985-12-31" + table +
                       (slow.empty() ? "" : " --slow-path"));
    ASSERT_EQ(r.Status, 0) << r.Err;
    // The validation period matches Row's validate_from and validate_to.
    r = Batch(dir, "validate hand.json b.csv --table hand.csv --force --from 1986-01-01 --to 1986-08-23" +
                       table);
    ASSERT_EQ(r.Status, 0) << r.Err;
    // Byte-for-byte equality, so any difference in formatting or precision between regional and
    // the hand run fails.
    EXPECT_EQ(ReadFileBytes(dir.File("out/b/model.json")), ReadFileBytes(dir.File("hand.json")))
        << c.Objective;
    EXPECT_EQ(ReadFileBytes(dir.File("out/b/validation.csv")), ReadFileBytes(dir.File("hand.csv")))
        << c.Objective;
    // The summary's validation figures are the report's, in full precision.
    const auto row = Summary("out/summary.csv").at(1);
    // The report prints each criterion as "NSE value,", so the summary cell must be the report's
    // exact text, not a rounded copy.
    EXPECT_NE(r.Out.find("NSE " + Cell(row, "val_nse") + ","), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("KGE " + Cell(row, "val_kge") + ","), std::string::npos) << r.Out;
    // base_share is filled only when the slow path is on.
    EXPECT_EQ(Cell(row, "base_share").empty(), slow.empty()) << row;
  }
}

// A killed run leaves only whole catchment records, and a rerun finishes just the missing ones
// with the same results as an uninterrupted run.
TEST_F(RegionalBatch, ResumesAfterAKill) {
  WriteFileBytes(dir.File("m.csv"), std::string(Header) + Row("a", "a.csv") + Row("b", "b.csv") +
                                        Row("c", "c.csv") + Row("a2", "a.csv", "P", "kge"));
  // The uninterrupted reference run that the resumed one is compared with.
  auto r = Batch(dir, "regional m.csv -o whole --jobs 2");
  ASSERT_EQ(r.Status, 0) << r.Err;

  // The test hook kills the run as kill -9 would once two catchments are
  // done; the other job may be writing then.
  setenv("TOLVANE_REGIONAL_KILL_AFTER", "2", 1);
  r = Batch(dir, "regional m.csv -o cut --jobs 2");
  // Cleared at once so the resumed runs below are not killed too.
  unsetenv("TOLVANE_REGIONAL_KILL_AFTER");
  EXPECT_NE(r.Status, 0);
  // The summary is written only at the end, so a killed run has none.
  EXPECT_FALSE(fs::exists(dir.Path / "cut/summary.csv"));
  // Each finished catchment leaves a summary-row.csv; counting them gives how many were complete
  // when the kill came.
  int complete = 0;
  for (const auto& entry : fs::recursive_directory_iterator(dir.Path / "cut"))
    complete += entry.path().filename() == "summary-row.csv";
  EXPECT_GE(complete, 2);
  // At most 3: the second job may also have finished its catchment before the process died.
  EXPECT_LE(complete, 3);

  r = Batch(dir, "regional m.csv -o cut --jobs 2");
  ASSERT_EQ(r.Status, 0) << r.Err;
  // For example, with complete = 2 the output must read "2 done before, 2 to run".
  EXPECT_NE(r.Out.find(std::to_string(complete) + " done before, " + std::to_string(4 - complete) +
                       " to run"),
            std::string::npos)
      << r.Out;
  // The last cell (seconds taken) is dropped because timings differ between runs; everything else
  // must match.
  EXPECT_EQ(RowsWithoutSeconds(ReadFileBytes(dir.File("cut/summary.csv"))),
            RowsWithoutSeconds(ReadFileBytes(dir.File("whole/summary.csv"))));
  // Nothing half-written is left: only the files of a run.
  for (const auto& entry : fs::recursive_directory_iterator(dir.Path / "cut")) {
    const std::string name = entry.path().filename().string();
    // Any temporary or partial file left by the kill would show up here under another name.
    EXPECT_TRUE(entry.is_directory() || name == "summary-row.csv" || name == "settings.txt" ||
                name == "model.json" || name == "validation.csv" || name == "summary.csv" ||
                name == "ids.txt" || name == "log.txt")
        << name;
  }
  // The resumed catchments' outputs match the whole run's byte for byte.
  for (const char* id : {"a", "b", "c", "a2"})
    EXPECT_EQ(ReadFileBytes(dir.File(std::string("cut/") + id + "/validation.csv")),
              ReadFileBytes(dir.File(std::string("whole/") + id + "/validation.csv")));

  // All complete: nothing to run; a changed row runs again, and --force all.
  r = Batch(dir, "regional m.csv -o cut");
  // A rerun with nothing changed and no --force runs nothing.
  EXPECT_NE(r.Out.find("4 done before, 0 to run"), std::string::npos) << r.Out;
  // Only c's objective changes, from nse to kge, so its record no longer matches and only c runs
  // again.
  WriteFileBytes(dir.File("m.csv"), std::string(Header) + Row("a", "a.csv") + Row("b", "b.csv") +
                                        Row("c", "c.csv", "P", "kge") + Row("a2", "a.csv", "P", "kge"));
  r = Batch(dir, "regional m.csv -o cut");
  EXPECT_NE(r.Out.find("3 done before, 1 to run"), std::string::npos) << r.Out;
  // Only b's data file changes (1.5 becomes 1.4 in its parameters), so b runs again though its
  // manifest row is the same.
  WriteFileBytes(dir.File("b.csv"), MadeTable({80, 40, 1.4}, 1, 0.4));
  r = Batch(dir, "regional m.csv -o cut");
  EXPECT_NE(r.Out.find("3 done before, 1 to run"), std::string::npos) << r.Out;
  // --force discards all four earlier records.
  r = Batch(dir, "regional m.csv -o cut --force");
  EXPECT_NE(r.Out.find("0 done before, 4 to run"), std::string::npos) << r.Out;
}

// Rows are dealt to shards by position: c (1) and b (4) to shard 1, a (2) and a2 (5) to shard 2,
// missing (3) to shard 3.
TEST_F(RegionalBatch, ShardsMergedEqualOneWholeRun) {
  WriteFileBytes(dir.File("m.csv"), std::string(Header) + Row("c", "c.csv") + Row("a", "a.csv") +
                                        Row("missing", "none.csv") + Row("b", "b.csv") +
                                        Row("a2", "a.csv", "P", "kge"));
  auto r = Batch(dir, "regional m.csv -o whole --jobs 2");
  // Status 1 because "missing" names a file that does not exist.
  ASSERT_EQ(r.Status, 1) << r.Err;
  // Two shards in folders of their own, one more beside another in one folder.
  ASSERT_EQ(Batch(dir, "regional m.csv -o s1 --shard 1/3").Status, 0);
  ASSERT_EQ(Batch(dir, "regional m.csv -o s2 --shard 2/3").Status, 0);
  // Shard 3 holds only "missing", so it ends with status 1; it shares folder s2 with shard 2.
  ASSERT_EQ(Batch(dir, "regional m.csv -o s2 --shard 3/3").Status, 1);
  // A shard writes summary-K-of-N.csv; three lines are the header plus c and b.
  EXPECT_EQ(Summary("s1/summary-1-of-3.csv").size(), 3u);  // c and b
  // Files of a folder named nearly like a summary are not taken for one.
  for (const char* near : {"summary-2-of-.csv", "mysummary.csv", "summary-2of3.csv",
                           "summary-1-of-3.csv.bak", "summary-x-of-3.csv"})
    WriteFileBytes(dir.File(std::string("s2/") + near), "not,a,summary\n");
  // Folders are searched for shard summaries; the near-miss names written just above must be
  // ignored.
  r = Batch(dir, "regional-merge s1 s2 -o merged.csv");
  ASSERT_EQ(r.Status, 0) << r.Err;
  // Five rows from three summaries, s2 holding two of them.
  EXPECT_NE(r.Out.find("5 catchments from 3 summaries, in the manifest's order"), std::string::npos)
      << r.Out;
  // Merged shards equal the whole run row for row, apart from seconds.
  EXPECT_EQ(RowsWithoutSeconds(ReadFileBytes(dir.File("merged.csv"))),
            RowsWithoutSeconds(ReadFileBytes(dir.File("whole/summary.csv"))));

  // Without the manifest's order: by id; a shard missing; an id twice.
  fs::copy_file(dir.Path / "s1/summary-1-of-3.csv", dir.Path / "one.csv");
  fs::copy_file(dir.Path / "s2/summary-2-of-3.csv", dir.Path / "two.csv");
  r = Batch(dir, "regional-merge one.csv two.csv -o byid.csv");
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_NE(r.Out.find("in the order of their ids"), std::string::npos) << r.Out;
  const auto byId = Summary("byid.csv");
  // Header plus c, b, a, a2, which sorted by id become a, a2, b, c.
  ASSERT_EQ(byId.size(), 5u);
  EXPECT_EQ(Cell(byId[1], "id"), "a");
  EXPECT_EQ(Cell(byId[4], "id"), "c");
  // s1 alone lacks a, missing and a2, so the merge fails with status 1 and counts them.
  r = Batch(dir, "regional-merge s1 -o part.csv");
  EXPECT_EQ(r.Status, 1);
  EXPECT_NE(r.Err.find("3 catchments of the manifest have no row"), std::string::npos) << r.Err;
  // Both s1 and whole have a row for c, so the merge refuses the duplicate.
  r = Batch(dir, "regional-merge s1 whole -o twice.csv");
  EXPECT_EQ(r.Status, 1);
  EXPECT_NE(r.Err.find("the id \"c\" is in"), std::string::npos) << r.Err;
  // A CSV whose first line is not the summary header is refused.
  WriteFileBytes(dir.File("other.csv"), "id,status\nx,ok\n");
  r = Batch(dir, "regional-merge s1 other.csv -o bad.csv");
  EXPECT_EQ(r.Status, 1);
  EXPECT_NE(r.Err.find("other.csv: line 1 is not the header"), std::string::npos) << r.Err;
  const std::string one = ReadFileBytes(dir.File("one.csv"));  // a copy cut mid-row
  // Keeps the header, its newline and 11 characters of the first row, so row 2 is short of cells.
  WriteFileBytes(dir.File("cut.csv"), one.substr(0, one.find('\n') + 12));
  r = Batch(dir, "regional-merge cut.csv -o cut-merged.csv");
  EXPECT_EQ(r.Status, 1);
  EXPECT_NE(r.Err.find("cut.csv:2: the row has"), std::string::npos) << r.Err;
}

// CsvCell quotes cells with commas or quotes so that SplitCsvLine returns them unchanged, the
// empty cell included.
TEST(RegionalFiles, CsvCellsAndManifestWords) {
  for (const std::string cell : {"plain", "1,2,3", "say \"so\"", ""})
    EXPECT_EQ(SplitCsvLine("x," + CsvCell(cell) + ",y"),
              (std::vector<std::string>{"x", cell, "y"}));
  // Option names become manifest column names: the leading "--" goes and hyphens turn to
  // underscores; other words stay.
  EXPECT_EQ(InManifestWords("--date-column goes with --date-columns, not --rain-column"),
            "date_column goes with date_columns, not rain_column");
  EXPECT_EQ(ParseShard("2/8"), (std::pair<int, int>(2, 8)));
  // Refused: index 0, index above the count, no slash, non-numbers, and a count of zero.
  for (const char* bad : {"0/2", "3/2", "2", "a/b", "1/0"}) EXPECT_FALSE(ParseShard(bad)) << bad;
}

// The distributions take the ok rows' criteria that exist, each sorted by
// the chart; the axis starts at the worst value down to -1.
TEST(RegionalFiles, CdfChartsOfASummary) {
  // Four rows: two fitted and validated, one refused, and one whose validation criteria are all
  // NaN.
  TSummaryRow good, worse, refused, flat;
  // fill sets every criterion alike, so the NSE and KGE charts see the same values.
  good.Id = "g", good.Status = "ok", good.Fitted = good.Validated = true;
  good.Best.Fit.Values.fill(0.8), good.Validation.Values.fill(0.6);
  worse = good, worse.Id = "w";
  worse.Best.Fit.Values.fill(-3), worse.Validation.Values.fill(-0.45);
  refused.Id = "r", refused.Status = "refused";
  flat = good, flat.Id = "f";
  flat.Validation.Values.fill(std::nan(""));
  std::string summary = SummaryHeader() + "\n";
  for (const auto* row : {&good, &worse, &refused, &flat}) summary += FormatSummaryRow(*row) + "\n";
  // One chart for each criterion, NSE then KGE, written under /p with the given extension.
  const TChartFiles charts = RegionalCdfCharts(summary, "/p", "svg");
  ASSERT_EQ(charts.size(), 2u);
  EXPECT_EQ(charts[0].second, "/p/cdf-nse.svg");
  EXPECT_EQ(charts[1].second, "/p/cdf-kge.svg");
  const TChart& nse = charts[0].first;
  ASSERT_EQ(nse.Series.size(), 2u);
  // Calibration values of the ok rows in row order: good, worse, flat; the refused row gives none.
  EXPECT_EQ(nse.Series[0].X, (std::vector<double>{0.8, -3, 0.8}));
  // flat's NaN validation values are left out, leaving good and worse.
  EXPECT_EQ(nse.Series[1].X, (std::vector<double>{0.6, -0.45}));
  EXPECT_EQ(nse.Series[0].Mark, TChartMark::Steps);
  // The worst value, -3, lies below -1, so the axis starts at -1.
  EXPECT_EQ(nse.XMin, -1.0);
  // The count is of ok rows, three; the refused row is not counted.
  EXPECT_EQ(nse.Title, "NSE over 3 catchments");
}

TEST_F(RegionalBatch, PlotsOfTheRunAndOfTheMerge) {
  WriteFileBytes(dir.File("m.csv"), std::string(Header) + Row("a", "a.csv") + Row("b", "b.csv"));
  auto r = Batch(dir, "regional m.csv -o out --plots figures");
  ASSERT_EQ(r.Status, 0) << r.Err;
  for (const char* name : {"figures/cdf-nse.png", "figures/cdf-kge.png"})
    EXPECT_TRUE(ReadFileBytes(dir.File(name)).starts_with("\x89PNG")) << name;
  // regional-merge draws the same charts from the merged summary, here as SVG.
  r = Batch(dir, "regional-merge out -o all.csv --plots svg --plot-format svg");
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_NE(ReadFileBytes(dir.File("svg/cdf-kge.svg")).find("<svg"), std::string::npos);
  // An unknown plot format is a usage error, status 2.
  EXPECT_EQ(Batch(dir, "regional m.csv -o out --plots f --plot-format gif").Status, 2);
}

// A real record: MOPEX 25 with its header-less columns, three years fitted
// and two judged.
TEST_F(RegionalBatch, RealMopexRecord) {
  const std::string data = SharedDataDir() + "/catchments/mopex_25.csv";
  // Skipped, not failed, when the shared data folder is not set or lacks the file.
  if (SharedDataDir().empty() || !fs::exists(data)) GTEST_SKIP() << "no shared data: " << data;
  // The date spans columns 1 to 3, quoted since the list contains commas; header "no" marks the
  // file as having no header line.
  WriteFileBytes(dir.File("m.csv"),
                 "id,data,date_columns,rain_column,runoff_column,pet_column,header,calibrate_from,"
                 "calibrate_to,validate_from,validate_to,warm_up,objective\n"
                 "mopex_25," + data + ",\"1,2,3\",4,6,5,no,1980-01-01,1982-12-31,1983-01-01,"
                 "1984-12-31,365,kge\n");
  const auto r = Batch(dir, "regional m.csv -o out");
  ASSERT_EQ(r.Status, 0) << r.Err;
  const auto row = Summary("out/summary.csv").at(1);
  // 1980 to 1982 is 366 + 365 + 365 = 1096 days.
  EXPECT_EQ(Cell(row, "cal_points"), "1096");
  // 1983 and leap year 1984: 365 + 366 = 731 days.
  EXPECT_EQ(Cell(row, "val_points"), "731");
  // The designed model fits snowmelt poorly; the figures are still those of
  // the model file.
  const TModelFileRead model = ReadModelFile(ReadFileBytes(dir.File("out/mopex_25/model.json")));
  ASSERT_EQ(model.Error, "");
  // The summary's cal_kge must equal the model file's third criterion in full precision.
  EXPECT_EQ(Cell(row, "cal_kge"), FullPrecision(model.Model.Criteria[2].second));
  EXPECT_EQ(Cell(row, "reservoirs"), std::to_string(model.Model.Reservoirs));
  // Split on CRLF, the validation table has 732 lines: one for each of the 731 validated days plus
  // one more.
  EXPECT_EQ(SplitLines(ReadFileBytes(dir.File("out/mopex_25/validation.csv")), "\r\n").size(), 732u);
}

}  // namespace
