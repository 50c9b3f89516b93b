// Bad input and faults of the system, as a careless user or a hostile file
// brings them: every one refused by name, nothing lost, nothing absurd run.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "batch/regional.h"
#include "files/filepaths.h"
#include "files/modelfile.h"
#include "support/batch_run.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

std::string ModelText() {
  TModelFile m;
  m.Store = {20, 5, 0.5};
  m.Reservoirs = 3;
  m.Alpha = 0.4;
  m.Objective = "nse";
  m.First = "1";
  m.Last = "40";
  m.Points = 40;
  m.Criteria = {{"nse", 0.5}, {"kge", 0.25}};
  return FormatModelFile(m);
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  text.replace(text.find(from), from.size(), to);
  return text;
}

class Reliability : public ::testing::Test {
protected:
  void SetUp() override {
    TDMQuorell dm;
    WriteAnalysisFile(dm, dir.File("a.inp"), Times(40), Rains(40), Runoffs(40), 30, 10, 1);
    WriteFileBytes(dir.File("m.json"), ModelText());
    WriteFileBytes(dir.File("d.csv"), "1,2\n2,3\n3,1\n");
  }
  TScratchDir dir;
};

// Command lines refused with status 2, naming the option; files kept.
TEST_F(Reliability, CommandLinesRefusedNamingTheOption) {
  WriteFileBytes(dir.File("man.csv"), "id,data,rain_column,runoff_column\nc1,d.csv,1,2\n");
  const std::string keep = ReadFileBytes(dir.File("a.inp"));
  const TBatchRefusal cases[] = {
      {"RegionalWithoutOutput", "regional man.csv", 2, "regional needs -o OUTDIR"},
      {"MergeWithoutOutput", "regional-merge somewhere", 2, "regional-merge needs -o SUMMARY.csv"},
      {"RepeatedOption", "validate m.json d.csv --rain-column 1 --rain-column 2 --runoff-column 2", 2,
       "the option --rain-column is given twice"},
      {"OtherCommandsOption", "validate m.json a.inp --slow-path", 2,
       "--slow-path: it is an option of calibrate and uncertainty, not of validate"},
      {"AlphaNegative", "import d.csv -o p.inp --option predict --rain-column 1 --max-storage 10 "
       "--initial-storage 1 --max-escape 0 --reservoirs 2 --alpha -1 --initial-runoff 0", 2,
       "--alpha -1; the reaction factor is a number above 0"},
      {"AlphaZero", "import d.csv -o p.inp --option predict --rain-column 1 --max-storage 10 "
       "--initial-storage 1 --max-escape 0 --reservoirs 2 --alpha 0 --initial-runoff 0", 2,
       "--alpha 0; the reaction factor"},
      {"AlphaTheFileCannotHold", "import d.csv -o p.inp --option predict --rain-column 1 "
       "--max-storage 10 --initial-storage 1 --max-escape 0 --reservoirs 2 --alpha 0.0001 "
       "--initial-runoff 0", 2, "an input file holds it as 0 (three decimals)"},
      {"HugeStorage", "import d.csv -o q.inp --option determine --rain-column 1 --runoff-column 2 "
       "--max-storage 1e300 --initial-storage 1 --max-escape 0", 2, "at most 100000 mm"},
      {"TableOverTheData", "validate m.json a.inp --table a.inp", 2, "--table \""},
      {"TableOverTheModel", "validate m.json a.inp --table ./m.json", 2, "this command reads"},
      {"TableOverTheOutputToBe", "run a.inp --table a.out", 2, "--table must name a file other"},
      {"ImportOverItsTable", "import d.csv -o d.csv --force --option determine --rain-column 1 "
       "--runoff-column 2 --max-storage 10 --initial-storage 1 --max-escape 0", 2, "-o \""},
      {"ControlBytesEscaped", "validate m.json a.inp --warm-up \"$(printf '\\001x')\"", 2, "\\x01x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto r = Batch(dir, c.Args);
    EXPECT_EQ(r.Status, c.Status) << r.Err;
    EXPECT_NE(r.Err.find(c.Says), std::string::npos) << r.Err;
    // Only the command's own usage, not every command's.
    EXPECT_EQ(r.Err.find("tolvane-batch graph"), std::string::npos) << r.Err;
  }
  EXPECT_EQ(ReadFileBytes(dir.File("a.inp")), keep);
  EXPECT_EQ(ReadFileBytes(dir.File("d.csv")), "1,2\n2,3\n3,1\n");
  EXPECT_FALSE(fs::exists(dir.File("p.inp")) || fs::exists(dir.File("q.inp")));

  const auto help = Batch(dir, "validate --help");
  EXPECT_EQ(help.Status, 0);
  EXPECT_NE(help.Out.find("  --warm-up N"), std::string::npos);
  EXPECT_EQ(help.Out.find("tolvane-batch import"), std::string::npos) << help.Out;
}

// A model file is checked key by key before anything runs.
TEST_F(Reliability, ModelFilesOutOfRangeOrBrokenAreRefusedByKey) {
  const std::string good = ModelText();
  const std::pair<std::string, std::string> cases[] = {
      {Replaced(good, "\"initial_storage\": 5.0", "\"initial_storage\": -1.0"),
       "the key \"initial_storage\" is -1; the initial storage is a number 0 to"},
      {Replaced(good, "\"initial_storage\": 5.0", "\"initial_storage\": 25.0"),
       "the initial storage is at most the maximum storage"},
      {Replaced(good, "\"max_escape\": 0.5", "\"max_escape\": 1e300"), "the key \"max_escape\""},
      {Replaced(good, "\"max_escape\": 0.5", "\"max_escape\": -0.5"), "the key \"max_escape\""},
      {Replaced(good, "\"max_storage\": 20.0", "\"max_storage\": 0.0"), "the key \"max_storage\""},
      {Replaced(good, "\"alpha\": 0.4", "\"alpha\": 0.0"), "the key \"alpha\""},
      {Replaced(good, "\"reservoirs\": 3", "\"reservoirs\": 6"), "the key \"reservoirs\" is 6"},
      {Replaced(good, "\"time_unit\": \"\"", "\"time_unit\": \"week\""), "the key \"time_unit\""},
      {Replaced(good, "\"source\": \"\"", "\"source\": \"\", \"pet\": \"E\", \"pet_mean\": 1e-300"),
       "the key \"pet_mean\""},
      {Replaced(good, "\"source\": \"\"", "\"source\": \"\", \"base_share\": 0.5, \"base_alpha\": 0"),
       "the key \"base_alpha\""},
      {Replaced(good, "\"source\": \"\"", "\"source\": \"\", \"alpha\": 0.5"),
       "the key \"alpha\" is given twice"},
      {Replaced(good, "\"reservoirs\": 3,", "\"reservoirs\": 3"), "no JSON text (line 8, column"},
      {Replaced(good, "\"max_escape\": 0.5", "\"max_escape\": 1e400"),
       "holds a number beyond the range of the program (number overflow parsing '1e400')"},
      {"{" + std::string(ModelFileMostBytes, ' ') + "}", "a model file holds at most"},
  };
  for (const auto& [text, says] : cases) {
    SCOPED_TRACE(says);
    EXPECT_NE(ReadModelFile(text).Error.find(says), std::string::npos) << ReadModelFile(text).Error;
  }
  // The same through validate: the file named, status 1, nothing run.
  WriteFileBytes(dir.File("neg.json"), cases[0].first);
  const auto r = Batch(dir, "validate neg.json a.inp");
  EXPECT_EQ(r.Status, 1);
  EXPECT_NE(r.Err.find(dir.File("neg.json") + ": the key \"initial_storage\""), std::string::npos)
      << r.Err;
  // A byte-order mark is an editor's, not a fault; the criteria keep their order.
  const TModelFileRead bom = ReadModelFile("\xEF\xBB\xBF" + good);
  EXPECT_EQ(bom.Error, "");
  ASSERT_EQ(bom.Model.Criteria.size(), 2u);
  EXPECT_EQ(bom.Model.Criteria[1].first, "kge");
  EXPECT_TRUE(LooksLikeModelFile("\xEF\xBB\xBF{"));
}

// Only regular files are read: a pipe would block for ever, a device never end.
TEST_F(Reliability, PipesAndDevicesAreRefusedByName) {
  ASSERT_EQ(mkfifo(dir.File("pipe").c_str(), 0600), 0);
  const TBatchRefusal cases[] = {
      {"PipeAsData", "validate m.json pipe", 2, "is a named pipe, not a file"},
      {"PipeAsModel", "validate pipe a.inp", 2, "is a named pipe, not a file"},
      {"DeviceAsData", "validate m.json /dev/zero --rain-column 1 --runoff-column 2", 2,
       "is a device, not a file"},
      {"PipeAsManifest", "regional pipe -o out", 2, "is a named pipe, not a file"},
      {"PipeAsInputFile", "run pipe", 2, "is a named pipe, not a file"},
      {"UnreadableFile", "run /proc/self/mem", 2, "/proc/self/mem: reading it fails"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto r = Batch(dir, c.Args);
    EXPECT_EQ(r.Status, c.Status) << r.Err;
    EXPECT_NE(r.Err.find(c.Says), std::string::npos) << r.Err;
  }
}

// A dated period cut short is said, never fitted in part without a word.
TEST_F(Reliability, APeriodCutShortIsRefused) {
  std::string rows = "date,P,Q\n";
  for (int d = 1; d <= 31; ++d)
    rows += "1985-01-" + std::string(d < 10 ? "0" : "") + std::to_string(d) + "," +
            std::to_string(d % 5) + "," + std::to_string(1 + d % 3) + "\n";
  const std::string cut = rows.substr(0, rows.find("1985-01-20"));
  WriteFileBytes(dir.File("short.csv"), cut);
  WriteFileBytes(dir.File("ctrlz.csv"), cut + "\x1A" + rows.substr(cut.size()));
  const std::string columns = " --date-column 1 --rain-column 2 --runoff-column 3 --from "
                              "1985-01-01 --to 1985-01-31";
  const std::pair<const char*, const char*> cases[] = {
      {"short.csv", "the record ends on 1985-01-19, before --to 1985-01-31"},
      {"ctrlz.csv", "(a Ctrl-Z byte at line 21 ends the table there)"}};
  for (const auto& [file, says] : cases) {
    SCOPED_TRACE(file);
    auto r = Batch(dir, std::string("calibrate ") + file + " -o fit.json" + columns);
    EXPECT_EQ(r.Status, 1) << r.Err;
    EXPECT_NE(r.Err.find(says), std::string::npos) << r.Err;
    r = Batch(dir, std::string("import ") + file + " -o x.inp --option determine --max-storage 9 "
                   "--initial-storage 1 --max-escape 0" + columns);
    EXPECT_NE(r.Err.find(says), std::string::npos) << r.Err;
  }
  EXPECT_FALSE(fs::exists(dir.File("fit.json")) || fs::exists(dir.File("x.inp")));
}

// Manifests as spreadsheets write them; ids the study needs for itself refused.
TEST(ManifestReading, MarksLineEndsAndOwnNames) {
  const std::pair<std::string, std::string> cases[] = {
      {"\xEF\xBB\xBFid,data\nc1,a.csv\n", ""},
      {"id,data\rc1,a.csv\rc2,b.csv\r", ""},
      {"id,data\nsummary.csv,a.csv\n", "is a name the study writes for itself"},
      {"id,data\nids.txt,a.csv\n", "is a name the study writes for itself"},
      {"id,data,x" + std::string(5000, 'y') + "\n", "... (5001 characters)"},
      {std::string("id,data,\0z\n", 11), "unknown column \"\\x00z\""},
  };
  for (const auto& [bytes, says] : cases) {
    const TManifest m = ParseManifest(bytes, "/tmp/m.csv");
    SCOPED_TRACE(m.Error);
    if (says.empty()) EXPECT_EQ(m.Error, "");
    else EXPECT_NE(m.Error.find(says), std::string::npos);
  }
  EXPECT_EQ(ParseManifest(cases[1].first, "/tmp/m.csv").Catchments.size(), 2u);
}

// Files of one set are replaced together or not at all.
TEST(FilesTogether, AllOrNoneAndSaysWhichWereKept) {
  TScratchDir dir;
  WriteFileBytes(dir.File("s.csv"), "old samples");
  fs::create_directory(dir.File("b.csv"));  // cannot be replaced by a file
  std::string error;
  EXPECT_FALSE(WriteFilesTogether({{dir.File("s.csv"), "new"}, {dir.File("b.csv"), "new"}}, &error));
  EXPECT_NE(error.find("none of the files was replaced"), std::string::npos) << error;
  EXPECT_EQ(ReadFileBytes(dir.File("s.csv")), "old samples");
  int left = 0;
  for (const auto& entry : fs::directory_iterator(dir.Path)) left += entry.path().filename().string().size() > 6;
  EXPECT_EQ(left, 0) << "a temporary file was left";
  EXPECT_TRUE(WriteFilesTogether({{dir.File("s.csv"), "new"}, {dir.File("t.csv"), "too"}}, &error));
  EXPECT_EQ(ReadFileBytes(dir.File("s.csv")) + ReadFileBytes(dir.File("t.csv")), "newtoo");
  // A link already there is replaced, not followed out of the folder.
  TScratchDir elsewhere;
  WriteFileBytes(elsewhere.File("target"), "theirs");
  fs::create_symlink(elsewhere.File("target"), dir.File("l.csv"));
  EXPECT_TRUE(WriteFileAtomically(dir.File("l.csv"), "ours", &error)) << error;
  EXPECT_EQ(ReadFileBytes(elsewhere.File("target")), "theirs");
}

}  // namespace
