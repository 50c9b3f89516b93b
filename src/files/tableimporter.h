// The steps of ImportTable over one table: the columns, the period, the
// rows (by a time column, by dates or by row), the holes, the points and
// the summary. Each step sets Result.Error and returns false when it
// refuses. Inside the files layer only.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/tablereader.h"

// One row of the period as read; the flags beside the line, so that a
// long record's rows take 56 bytes, not 64.
struct TTableRow {
  int Line = 0;
  bool HasTime = false;
  bool RunoffMissing = false, PetMissing = false, TempMissing = false;
  bool Kept = true;
  double When = 0;  // the time value, or the date's seconds
  double Rain = 0, Runoff = 0, Pet = 0, Temp = 0;
};
static_assert(sizeof(TTableRow) <= 56);

class TTableImporter {
public:
  TTableImporter(const TTableLines& text, const TTableImportOptions& options, TTableImport& result);
  bool Run();

private:
  bool Columns();
  bool Period();
  bool LineRange();
  bool ReadRows();
  bool LinesUpWithHeader(int line);
  // One line of a table with a time column; false on a refusal.
  bool ReadTimedLine(int line, bool blank);
  bool ReadDatedLine(int line);
  bool ReadWhen(int line, TTableRow& row);
  bool CheckStep(int line, const TTableRow& row);
  bool ReadForcing(int line, TTableRow& row);
  bool ReadTemperature(TTableRow& row);
  bool Cell(int line, int column, std::string_view& cell);
  bool NotANumber(int line, int column, std::string_view cell);
  bool NegativePet(int line, const TTableRow& at);
  // A discharge made a depth; a negative one counts as missing.
  void TakeRunoff(TTableRow& row);
  bool NoRows();
  bool Gaps();
  bool Interpolate(double TTableRow::*value, bool TTableRow::*missing, int column, const char* what,
                   std::vector<TTableInterpolation>& put, bool keep);
  std::string Run(std::size_t a, std::size_t b, int column, const char* what) const;
  void Points();
  void Summary();
  std::string WhenText(const TTableRow& row) const;
  bool InPeriod(double when) const { return (!From || when >= *From) && (!To || when <= *To); }

  const TTableImportOptions& Options;
  TTableImport& Result;
  TTable Table;
  const std::string& File;
  bool ByDate = false, ByTimeColumn = false, Analysis = false, Temperature = false;
  int TimeCol = 0, DateCol = 0, RainCol = 0, RunoffCol = 0, PetCol = 0;
  int TempCol = 0, TminCol = 0, TmaxCol = 0;
  std::vector<int> YmdCols;
  long long Unit = 0;
  double RunoffFactor = 1;
  std::optional<double> From, To;
  int Start = 0, Last = 0;
  std::vector<TTableRow> Rows;
  std::vector<std::string> Cells;
  double FirstWhen = 0, LastWhen = 0;  // of the whole range, for a message
  bool AnyWhen = false;
  bool PeriodBegun = false, PeriodOver = false;
  long long Step = 0;
  int Ordinal = 0;
  const TTableRow* FirstKept = nullptr;
  const TTableRow* LastKept = nullptr;
};
