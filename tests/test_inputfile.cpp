#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "base/numformat.h"
#include "dm/dmquorell.h"
#include "support/test_support.h"

namespace {

class InputFile : public ::testing::Test {
protected:
  void SetUp() override {
    dm.SetDialogs(&dialogs);
  }
  std::vector<std::string> Lines(const std::string& path) {
    return SplitCrLfLines(ReadFileBytes(path));
  }
  TScratchDir dir;
  TRecordingDialogs dialogs;
  TDMQuorell dm;
};

TEST_F(InputFile, DeterminationLayoutIsByteExact) {
  const auto path = dir.File("a.inp");
  dm.Title1 = "Area";
  dm.Title2 = "mm per hour ";
  WriteAnalysisFile(dm, path, {1, 2, 3}, {0, 12.5, 0.25}, {0.5, 1, 1.75}, 100, 80, 0.1);
  const std::string expected =
      " Input data for Tolvane program\r\n"
      " Analysis and reconstruction\r\n"
      "\r\n"
      "Area\r\n"
      "mm per hour \r\n"
      "\r\n"
      " Filename: " + path + "\r\n"
      " Maximum dead storage:   100.00\r\n"
      " Initial dead storage:    80.00\r\n"
      " Max.escape/time unit:    0.100\r\n"
      "\r\n"
      " ---------------------------------------\r\n"
      "  Serial    T i m e   R a i n    Run-off\r\n"
      " ---------------------------------------\r\n"
      "    1         1.00  0.0E+0000  5.0E-0001\r\n"
      "    2         2.00      12.50       1.00\r\n"
      "    3         3.00  2.5E-0001       1.75\r\n";
  EXPECT_EQ(ReadFileBytes(path), expected);
}

TEST_F(InputFile, PredictionLayoutIsByteExact) {
  const auto path = dir.File("p.inp");
  WritePredictionFile(dm, path, {0.5, 2}, {0.123, 3}, 3, 0.05, 0, 100, 0, 10);
  const std::string expected =
      " Input data for Tolvane program\r\n"
      " Prediction runoff\r\n"
      "\r\n\r\n\r\n\r\n"
      " Filename: " + path + "\r\n"
      " Maximum dead storage:   100.00\r\n"
      " Initial dead storage:    0.000\r\n"
      " Max.escape/time unit:    10.00\r\n"
      " Number of reservoirs:     3\r\n"
      " Reaction factor:         0.050\r\n"
      " Initial runoff:          0.000\r\n"
      "\r\n"
      " ----------------------------\r\n"
      "  Serial    T i m e   R a i n\r\n"
      " ----------------------------\r\n"
      "    1  5.000E-0001  1.2E-0001\r\n"
      "    2         2.00       3.00\r\n";
  EXPECT_EQ(ReadFileBytes(path), expected);
}

TEST_F(InputFile, ReadsBackBothLayoutsInTheReadLayout) {
  const auto ana = dir.File("a.inp");
  dm.Title1 = "T1";
  dm.Title2 = "T2";
  WriteAnalysisFile(dm, ana, {0.5, 2, 3}, {0.123, 12.5, 0.25}, {0, 1, 1.75}, 100, 80, 0.1);
  TDMQuorell back;
  back.SetDialogs(&dialogs);
  back.FileName = ana;
  ASSERT_TRUE(back.ReadInputFile());
  EXPECT_TRUE(back.IsAnalysis);
  EXPECT_EQ(back.RunTag, " Ana");
  EXPECT_EQ(back.Title1, "T1");
  EXPECT_EQ(back.Title2, "T2");
  EXPECT_EQ(back.MaxSto, 100);
  EXPECT_EQ(back.IniSto, 80);
  EXPECT_EQ(back.MaxEsc, 0.1);
  EXPECT_EQ(back.LabelText, " Max.escape/time unit: ");
  ASSERT_EQ(back.NrOfData, 3);
  EXPECT_EQ(back.Serials, (std::vector<int>{1, 2, 3}));
  // The first data line is element 0; values carry the file's rounding.
  EXPECT_EQ(back.Times, (std::vector<double>{0.5, 2, 3}));
  EXPECT_EQ(back.Rains, (std::vector<double>{0.12, 12.5, 0.25}));
  EXPECT_EQ(back.Runoffs, (std::vector<double>{0, 1, 1.75}));
  EXPECT_EQ(back.RowFlags, (std::vector<std::uint8_t>{0, 0, 0}));

  const auto pred = dir.File("p.inp");
  WritePredictionFile(dm, pred, {1, 2}, {3, 4}, 3, 0.35, 0.2);
  back.Analysis().NrOfRes = 0;
  back.Analysis().Alpha = 0;
  back.FileName = pred;
  ASSERT_TRUE(back.ReadInputFile());
  EXPECT_FALSE(back.IsAnalysis);
  EXPECT_EQ(back.Analysis().NrOfRes, 3);
  EXPECT_EQ(back.Analysis().Alpha, 0.35);
  EXPECT_EQ(back.RunIni, 0.2);
  ASSERT_EQ(back.NrOfData, 2);
  EXPECT_EQ(back.Runoffs, (std::vector<double>{0, 0}));
}

TEST_F(InputFile, TitleWithALoneCarriageReturnComesBackWhole) {
  const auto path = dir.File("cr.inp");
  dm.Title1 = "abc\rdef";
  dm.Title2 = "\r";
  WriteAnalysisFile(dm, path, {1, 2, 3}, {0, 5, 0}, {1, 2, 1.5}, 100, 80, 2);
  TDMQuorell back;
  back.SetDialogs(&dialogs);
  back.FileName = path;
  ASSERT_TRUE(back.ReadInputFile());
  EXPECT_EQ(back.Title1, "abc\rdef");
  EXPECT_EQ(back.Title2, "\r");
  EXPECT_EQ(back.MaxSto, 100);
  EXPECT_EQ(back.NrOfData, 3);
  back.FileName = path;
  back.DetermineModel();
  ASSERT_TRUE(back.RunSucceeded(true));
  EXPECT_EQ(back.Title1, "abc\rdef");
  EXPECT_EQ(back.Analysis().AnaMaxSto, 100);
}

TEST_F(InputFile, WrittenAgainGivesTheSameText) {
  const auto first = dir.File("first.inp");
  WriteAnalysisFile(dm, first, {0.3333, 1.005, 2.675, 1234.5678}, {0.123, 0.987654, 7.125, 1e7},
                    {0.0001, 0.994, 1.995, 3}, 12.345, 0.1234, 0.0625);
  const std::string firstText = ReadFileBytes(first);
  TDMQuorell back;
  back.FileName = first;
  ASSERT_TRUE(back.ReadInputFile());
  // Into the write layout, as Save/Run gathers the sheet.
  std::vector<double> t(back.Times), r(back.Rains), q(back.Runoffs);
  const auto second = dir.File("second.inp");
  WriteAnalysisFile(back, second, t, r, q, back.MaxSto, back.IniSto, back.MaxEsc);
  auto a = SplitCrLfLines(firstText), b = SplitCrLfLines(ReadFileBytes(second));
  a.erase(a.begin() + 6);
  b.erase(b.begin() + 6);
  EXPECT_EQ(a, b);
}

TEST_F(InputFile, ValueJustBelowOneComesBackInFixedForm) {
  // 0.996 is written 1.0E+0000, read as 1 and so written again as 1.00:
  // the same value, another text.
  const auto first = dir.File("first.inp");
  WriteAnalysisFile(dm, first, {1, 2}, {0.996, 0.5}, {0.99996, 0.5});
  auto lines = SplitCrLfLines(ReadFileBytes(first));
  EXPECT_EQ(lines[14], "    1         1.00  1.0E+0000  1.0E+0000");
  TDMQuorell back;
  back.FileName = first;
  ASSERT_TRUE(back.ReadInputFile());
  EXPECT_EQ(back.Rains[0], 1.0);
  EXPECT_EQ(back.Runoffs[0], 1.0);
}

TEST_F(InputFile, LeftOutRowsLeaveNoGapInTheSerials) {
  const auto path = dir.File("f.inp");
  SetSheet(dm, true, {1, 2, 3, 4, 5, 6}, {1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1});
  dm.RowFlags[2] = 1;
  dm.RowFlags[5] = 1;
  dm.FileName = path;
  ASSERT_TRUE(dm.WriteInputFile());
  const auto lines = Lines(path);
  ASSERT_EQ(lines.size(), 18u);
  EXPECT_EQ(lines[14].substr(0, 5), "    1");
  EXPECT_EQ(lines[15], "    2         3.00       1.00       1.00");
  EXPECT_EQ(lines[17], "    4         6.00       1.00       1.00");
  TDMQuorell back;
  back.FileName = path;
  ASSERT_TRUE(back.ReadInputFile());
  EXPECT_EQ(back.NrOfData, 4);
}

TEST_F(InputFile, LineTwoDecidesTheLayout) {
  const auto path = dir.File("x.inp");
  WritePredictionFile(dm, path, {1, 2}, {1, 2}, 2, 0.5, 1);
  std::string text = ReadFileBytes(path);
  text.replace(text.find(" Prediction runoff"), 18, "Analysis");
  WriteFileBytes(path, text);
  TDMQuorell back;
  back.FileName = path;
  ASSERT_TRUE(back.ReadInputFile());
  EXPECT_FALSE(back.IsAnalysis);
  EXPECT_EQ(back.RunTag, "Anal");
  EXPECT_EQ(back.NrOfData, 2);
}

TEST_F(InputFile, BlankLinesAfterTheDataAreNoPoint) {
  const auto path = dir.File("b.inp");
  WriteAnalysisFile(dm, path, {1, 2}, {1, 2}, {1, 2});
  WriteFileBytes(path, ReadFileBytes(path) + "\r\n   \r\n\t\r\n");
  TDMQuorell back;
  back.FileName = path;
  ASSERT_TRUE(back.ReadInputFile());
  EXPECT_EQ(back.NrOfData, 2);
  EXPECT_EQ(back.Serials, (std::vector<int>{1, 2}));
}

TEST_F(InputFile, HeadLinesWithoutDataGiveAnEmptySheet) {
  const auto path = dir.File("e.inp");
  WriteAnalysisFile(dm, path, {}, {}, {});
  TDMQuorell back;
  back.FileName = path;
  back.NrOfData = 7;
  back.Times = {1, 2, 3};
  ASSERT_TRUE(back.ReadInputFile());
  EXPECT_EQ(back.NrOfData, 0);
  EXPECT_TRUE(back.Times.empty());
  EXPECT_TRUE(back.Serials.empty());
}

TEST_F(InputFile, UnitTextAfterTheEscapeRateIsIgnoredHere) {
  const auto path = dir.File("u.inp");
  WritePredictionFile(dm, path, {1, 2}, {1, 2}, 2, 0.5, 1, 100, 80, 2);
  std::string text = ReadFileBytes(path);
  const auto at = text.find("     2.00\r\n");
  text.insert(at + 9, " mm/t");
  WriteFileBytes(path, text);
  TDMQuorell back;
  back.FileName = path;
  ASSERT_TRUE(back.ReadInputFile());
  EXPECT_EQ(back.MaxEsc, 2);
  EXPECT_EQ(back.Analysis().NrOfRes, 2);
  EXPECT_EQ(back.NrOfData, 2);
}

TEST_F(InputFile, CorruptDataLineIsReportedAndTheCompleteLinesKept) {
  const auto path = dir.File("c.inp");
  WriteAnalysisFile(dm, path, {1, 2, 3}, {1, 2, 3}, {1, 2, 3});
  std::string text = ReadFileBytes(path);
  text.replace(text.rfind("3.00"), 4, "3,00");
  WriteFileBytes(path, text);
  TDMQuorell back;
  back.SetDialogs(&dialogs);
  back.FileName = path;
  EXPECT_FALSE(back.ReadInputFile());
  ASSERT_EQ(dialogs.Errors.size(), 1u);
  EXPECT_EQ(dialogs.Errors[0],
            "A program error occurred.Real numbers in the inputfile \"" + path + "\" are corrupt");
  EXPECT_EQ(back.NrOfData, 2);
  EXPECT_EQ(back.Times.size(), 2u);
}

TEST_F(InputFile, BadParameterIsAnInputErrorForTheCaller) {
  const auto path = dir.File("p.inp");
  WriteAnalysisFile(dm, path, {1, 2}, {1, 2}, {1, 2}, 100, 80, 2);
  std::string text = ReadFileBytes(path);
  text.replace(text.find("80.00"), 5, "8O.00");
  WriteFileBytes(path, text);
  TDMQuorell back;
  back.FileName = path;
  try {
    back.ReadInputFile();
    FAIL() << "no error";
  } catch (const TInOutError& e) {
    EXPECT_STREQ(e.what(), "Invalid numeric input");
  }
  EXPECT_EQ(back.MaxSto, 100);  // read before the bad one
}

TEST_F(InputFile, FilesThatCannotBeOpened) {
  const std::string missing = dir.File("none.inp");
  dm.FileName = missing;
  EXPECT_FALSE(dm.ReadInputFile());
  const std::string expected = "The file \"" + missing +
                               "\"could not be opened. It may be damaged or in use by another program.";
  ASSERT_EQ(dialogs.Messages.size(), 1u);
  EXPECT_EQ(dialogs.Messages[0], expected);

  // Writing into a folder that does not exist.
  dialogs.Messages.clear();
  SetSheet(dm, true, {1}, {1}, {1});
  dm.FileName = dir.File("no/such/folder.inp");
  EXPECT_FALSE(dm.WriteInputFile());
  ASSERT_EQ(dialogs.Messages.size(), 1u);
  EXPECT_NE(dialogs.Messages[0].find("could not be opened"), std::string::npos);

  // A folder where the file should be.
  dialogs.Messages.clear();
  dm.FileName = dir.Path.string();
  EXPECT_FALSE(dm.ReadInputFile());
  EXPECT_FALSE(dm.WriteInputFile());
  EXPECT_EQ(dialogs.Messages.size(), 2u);
}

TEST_F(InputFile, SeriesShorterThanTheSheetIsAProgramError) {
  const auto path = dir.File("s.inp");
  SetSheet(dm, true, {1, 2}, {1, 2}, {1, 2});
  dm.NrOfData = 5;
  dm.FileName = path;
  EXPECT_FALSE(dm.WriteInputFile());
  ASSERT_EQ(dialogs.Errors.size(), 1u);
  EXPECT_NE(dialogs.Errors[0].find("are corrupt"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(InputFile, FailedWriteLeavesTheOldFileUntouched) {
  const auto path = dir.File("ro.inp");
  WriteFileBytes(path, "old contents");
  chmod(path.c_str(), 0444);
  SetSheet(dm, true, {1}, {1}, {1});
  dm.FileName = path;
  EXPECT_FALSE(dm.WriteInputFile());
  EXPECT_EQ(ReadFileBytes(path), "old contents");
  ASSERT_EQ(dialogs.Messages.size(), 1u);
  EXPECT_NE(dialogs.Messages[0].find("could not be opened"), std::string::npos);
  // No temporary file is left beside it.
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path)) files += entry.is_regular_file();
  EXPECT_EQ(files, 1);
}

TEST_F(InputFile, GoldenInputFilesReadAndWriteBackTheSame) {
  const auto shared = SharedDataDir();
  if (shared.empty()) GTEST_SKIP() << "no shared data";
  for (const char* name : {"det25", "det262", "det120long", "pred25", "pred262"}) {
    SCOPED_TRACE(name);
    TDMQuorell back;
    back.FileName = shared + "/golden/" + name + ".inp";
    ASSERT_TRUE(back.ReadInputFile());
    const auto golden = Lines(back.FileName);
    std::vector<double> t(back.Times), r(back.Rains), q(back.Runoffs);
    const auto copy = dir.File(std::string(name) + ".inp");
    SetSheet(back, back.IsAnalysis, t, r, q);
    back.FileName = copy;
    ASSERT_TRUE(back.WriteInputFile());
    auto mine = Lines(copy);
    ASSERT_EQ(mine.size(), golden.size());
    for (std::size_t i = 0; i < mine.size(); ++i) {
      if (i == 6) continue;  // the path written under
      // A value just below 1 that rounded up to 1.0E+0000 comes back as 1.00.
      std::string expected = golden[i];
      for (auto at = expected.find(" 1.0E+0000"); at != std::string::npos;
           at = expected.find(" 1.0E+0000"))
        expected.replace(at, 10, "      1.00");
      EXPECT_EQ(mine[i], expected) << "line " << i + 1;
    }
  }
}

}  // namespace
