// tolvane-batch uncertainty --method bayes as a user runs it: the set of
// tables and pictures, the same seed giving the same files, the default
// method, and what it refuses.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/numformat.h"
#include "batch/regional.h"
#include "files/tabledates.h"
#include "model/engine.h"
#include "support/batch_run.h"
#include "support/test_support.h"

namespace {


// A daily table made by the model, with some noise.
std::string MadeTable(int n) {
  // Rains and the run's fitted store {40, 20, 1}, two reservoirs and alpha 0.3 fix the Q column;
  // nothing here is random, so each call with the same n gives the same table.
  const auto rains = Rains(n);
  const TRun run = PredictRun(Times(n), rains, {40, 20, 1}, 2, 0.3, 1.5);
  // Inside a helper this only records a failure in the calling test; the table is still built and
  // returned.
  EXPECT_TRUE(run.Ok());
  std::string csv = "date,P,Q\n";
  for (int i = 0; i < n; ++i) {
    const auto k = static_cast<std::size_t>(i);
    // The noise factor is 1 + 0.1 * ((i * 7) % 5 - 2) / 2: for i = 0 to 4 it is 0.9, 1, 1.1, 0.95,
    // 1.05, repeating every five days, so Q stays within ten per cent of the run.
    csv += FormatTableDate(Jan1985 + i * SecondsPerDay, false) + "," + FullPrecision(rains[k]) +
           "," + FullPrecision(run.Calculated[k] * (1 + 0.1 * ((i * 7) % 5 - 2) / 2.0)) + "\n";
  }
  return csv;
}

// A macro rather than a string so that it joins the adjacent literal in the argument line by
// literal concatenation; the names match MadeTable's header.
#define COLUMNS " --date-column 1 --rain-column P --runoff-column Q"

TEST(BayesBatch, TablesPicturesAndSummaryAsOneSet) {
  TScratchDir dir;
  WriteFileBytes(dir.File("made.csv"), MadeTable(400));
  // 400 days from 1985-01-01: calibration is the 243 days to 1985-08-31, less a warm-up of 20
  // gives the 223 points checked in the summary; validation is the remaining 157 days, to the
  // table's last day.
  const std::string args = "uncertainty made.csv --samples 2000 --warm-up 20 --to 1985-08-31 "
                           "--validate made.csv --validate-from 1985-09-01 --validate-to 1986-02-04" COLUMNS;
  const auto r = Batch(dir, args + " -o u --plots pics --plot-format svg");
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_NE(r.Out.find("posterior: "), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("validation, top tenth of flows: 90 % band holds "), std::string::npos) << r.Out;
  // The validation band starts on the first validation date, not the record's first.
  const auto bands = SplitCrLfLines(ReadFileBytes(dir.File("u_validation_bands.csv")));
  ASSERT_GE(bands.size(), 3u);
  EXPECT_EQ(bands[0], "date,time,rain,measured,best,q05,q25,q50,q75,q95,p05,p95,pit,crps");
  EXPECT_TRUE(bands[1].starts_with("1985-09-01,")) << bands[1];
  const auto summary = SplitCrLfLines(ReadFileBytes(dir.File("u_summary.csv")));
  // A header and at least four rows, the fourth being validation over the top tenth of flows.
  ASSERT_GE(summary.size(), 5u);
  EXPECT_EQ(summary[0], "period,flows,points,inside_90,inside_50,relative_width,crps,pit_reliability");
  EXPECT_TRUE(summary[1].starts_with("calibration,all,223,")) << summary[1];
  EXPECT_TRUE(summary[4].starts_with("validation,top_tenth,")) << summary[4];
  EXPECT_TRUE(ReadFileBytes(dir.File("u_samples.csv")).starts_with("chain,step,max_storage,"));
  for (const char* picture : {"band", "pit", "validation_band", "validation_pit"})
    EXPECT_TRUE(std::filesystem::exists(dir.File(std::string("pics/") + picture + ".svg"))) << picture;
  // After a successful run no file ending in .part may remain in the folder.
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path))
    EXPECT_FALSE(entry.path().string().ends_with(".part")) << entry.path();

  // The same seed the same files; bayes is the default method.
  ASSERT_EQ(Batch(dir, args + " -o b --method bayes").Status, 0);
  // The first run named no method and the second asked for bayes; byte-equal bands and samples
  // show both that bayes is the default and that the same settings give the same files.
  EXPECT_EQ(ReadFileBytes(dir.File("u_bands.csv")), ReadFileBytes(dir.File("b_bands.csv")));
  EXPECT_EQ(ReadFileBytes(dir.File("u_samples.csv")), ReadFileBytes(dir.File("b_samples.csv")));
  // The same prefix again without --force is refused with status 1, since b's files now exist.
  const auto again = Batch(dir, args + " -o b");
  EXPECT_EQ(again.Status, 1);
  EXPECT_NE(again.Err.find("exists already"), std::string::npos) << again.Err;
}

// Each parameter carries the extra arguments, the exit status and a piece of the message expected.
class BayesRefusal : public ::testing::TestWithParam<TBatchRefusal> {};

TEST_P(BayesRefusal, SaysWhyAndWritesNothing) {
  const auto& c = GetParam();
  TScratchDir dir;
  // 200 rows, so the warm-up of 199 leaves too little to sample and is refused with status 1,
  // where the argument errors give 2.
  WriteFileBytes(dir.File("made.csv"), MadeTable(200));
  const auto r = Batch(dir, std::string("uncertainty made.csv -o u") + c.Args + COLUMNS);
  EXPECT_EQ(r.Status, c.Status) << r.Err;
  EXPECT_NE(r.Err.find(c.Says), std::string::npos) << r.Err;
  // A refusal must leave no samples or summary behind.
  EXPECT_FALSE(std::filesystem::exists(dir.File("u_samples.csv")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("u_summary.csv")));
}

// OutputOverInput passes --force so that the refusal comes from reading an output name as input,
// not from an existing file.
INSTANTIATE_TEST_SUITE_P(
    Refused, BayesRefusal,
    ::testing::Values(
        TBatchRefusal{"UnknownMethod", " --method mcmc", 2, "--method must be bayes or glue"},
        TBatchRefusal{"GlueThreshold", " --threshold 0.5", 2, "--threshold goes with --method glue"},
        TBatchRefusal{"LambdaWithGlue", " --method glue --lambda 0.2", 2, "--lambda goes with --method bayes"},
        TBatchRefusal{"LambdaOutOfRange", " --lambda 3", 2, "--lambda must be -1 to 2"},
        TBatchRefusal{"UnknownErrors", " --errors ar2", 2, "--errors must be ar1, joint or independent"},
        TBatchRefusal{"ErrorsWithGlue", " --method glue --errors ar1", 2, "--errors goes with --method bayes"},
        TBatchRefusal{"TooFewRuns", " --samples 50", 2, "--samples must be 200 to"},
        TBatchRefusal{"TooManyGlueSamples", " --method glue --samples 2000000", 2,
                      "--samples of --method glue must be 1 to 1000000"},
        TBatchRefusal{"WarmUpTooLong", " --warm-up 199", 1, "warm-up"},
        TBatchRefusal{"OutputOverInput", " --validate u_summary.csv --force", 2, "this command reads"},
        TBatchRefusal{"PlotsIntoAFile", " --plots made.csv", 2, "\"made.csv\" is a file, not a folder"}),
    CaseName);

// A regional study asks for the band per catchment: its figures on the
// validation in the summary, empty where not asked; a cell that is neither
// yes nor no refuses that catchment.
TEST(BayesBatch, RegionalBandPerCatchment) {
  TScratchDir dir;
  WriteFileBytes(dir.File("made.csv"), MadeTable(400));
  std::string manifest = "id,data,date_column,rain_column,runoff_column,calibrate_to,validate_from,"
                         "validate_to,warm_up,uncertainty\n";
  for (const char* answer : {"yes", "no", "maybe"})
    manifest += std::string(answer) + ",made.csv,1,P,Q,1985-08-31,1985-09-01,1986-02-04,20," + answer + "\n";
  WriteFileBytes(dir.File("m.csv"), manifest);
  // Three catchments on one data file, answering yes, no and maybe, in manifest order on rows 1 to
  // 3.
  const auto r = Batch(dir, "regional m.csv -o out --jobs 1");
  // Status 1 because the maybe catchment is refused, while the other two still write their rows.
  EXPECT_EQ(r.Status, 1) << r.Err;
  const auto lines = SplitLines(ReadFileBytes(dir.File("out/summary.csv")), "\n");
  ASSERT_GE(lines.size(), 4u) << r.Err;
  const auto header = SplitCsvLine(lines[0]);
  // A missing column or short row gives "?", which is not empty, so the row 2 check fails instead
  // of reading past the cells.
  auto cell = [&](std::size_t row, const std::string& name) {
    const auto cells = SplitCsvLine(lines[row]);
    const auto at = std::find(header.begin(), header.end(), name) - header.begin();
    return static_cast<std::size_t>(at) < cells.size() ? cells[static_cast<std::size_t>(at)] : "?";
  };
  for (const char* name : {"val_inside_90", "val_relative_width", "val_crps", "val_pit_reliability",
                           "val_top_inside_90"}) {
    EXPECT_FALSE(cell(1, name).empty()) << name << ": " << lines[1];
    EXPECT_TRUE(cell(2, name).empty()) << name << ": " << lines[2];
  }
  // Only the yes catchment has band figures; its 90 % coverage must be a share above one half.
  const double inside = std::stod(cell(1, "val_inside_90"));
  EXPECT_TRUE(inside > 0.5 && inside <= 1) << lines[1];
  EXPECT_EQ(cell(3, "status"), "refused");
  EXPECT_EQ(cell(3, "message"), "uncertainty must be yes or no");
}

}  // namespace
