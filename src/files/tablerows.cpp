// The rows of a table's period: read by a time column, by dates or by row,
// with their rain, runoff, evaporation and temperature.
#include <algorithm>

#include "base/numformat.h"
#include "base/numparse.h"
#include "files/tabledates.h"
#include "files/tableimporter.h"
#include "files/tableoptions.h"

// A view of the cell in the row split last: a long record reads millions.
bool TTableImporter::Cell(int line, int column, std::string_view& cell) {
  if (static_cast<std::size_t>(column) > Cells.size()) {
    Result.Error = Table.At(line) + ": " + Table.ColumnText(column) + " is missing (the line has " +
                   std::to_string(Cells.size()) + ")";
    return false;
  }
  cell = Cells[static_cast<std::size_t>(column) - 1];
  return true;
}

bool TTableImporter::NotANumber(int line, int column, std::string_view cell) {
  Result.Error = Table.At(line) + ": " + Table.ColumnText(column) + ": \"" + ShownCell(cell) +
                 "\" is not a number";
  return false;
}

// The escape cannot follow an evaporation below 0: refused where it stands,
// by line and date.
bool TTableImporter::NegativePet(int line, const TTableRow& at) {
  Result.Error = Table.At(line) + ": " + Table.ColumnText(PetCol) + ": the potential evaporation " +
                 FormatGeneral(at.Pet, '.') + " " + (ByDate ? "on " : "at time ") + WhenText(at) +
                 " is negative";
  return false;
}

void TTableImporter::TakeRunoff(TTableRow& row) {
  if (Options.RunoffUnit == TRunoffUnit::Mm || row.RunoffMissing) return;
  if (row.Runoff < 0) {
    row.RunoffMissing = true;
    ++Result.NegativeRunoff;
    return;
  }
  row.Runoff *= RunoffFactor;
}

bool TTableImporter::ReadTemperature(TTableRow& at) {
  // Its column, or the mean of the minimum and the maximum; missing when
  // any of them is.
  double sum = 0, value = 0;
  int count = 0;
  std::string_view cell;
  for (const int column : {TempCol, TminCol, TmaxCol}) {
    if (column == 0) continue;
    if (!Cell(at.Line, column, cell)) return false;
    const auto kind = Table.ReadNumber(cell, value);
    if (kind == TCellKind::Bad) return NotANumber(at.Line, column, cell);
    if (kind != TCellKind::Missing && !(value >= ColdestAir && value <= HottestAir)) {
      Result.Error = Table.At(at.Line) + ": " + Table.ColumnText(column) + ": the air temperature " +
                     FormatGeneral(value, '.') + " is beyond " + FormatGeneral(ColdestAir, '.') +
                     " to " + FormatGeneral(HottestAir, '.') + " degrees C (kelvin, degrees " +
                     "Fahrenheit, or a missing-value code not among those given?)";
      return false;
    }
    at.TempMissing = at.TempMissing || kind == TCellKind::Missing;
    sum += value;
    ++count;
  }
  at.Temp = at.TempMissing || count == 0 ? 0 : sum / count;
  return true;
}

// A row with more cells than the header has names: its columns no longer
// sit under their names (decimal commas in a comma-separated table, a
// header short of a name), and every value would be read from its
// neighbour's column. Empty cells at its end do not count.
bool TTableImporter::LinesUpWithHeader(int line) {
  if (Table.HeaderLine == 0 || Cells.size() <= Table.Names.size()) return true;
  std::size_t used = Cells.size();
  while (used > Table.Names.size() && TableTrim(Cells[used - 1]).empty()) --used;
  if (used <= Table.Names.size()) return true;
  Result.Error = Table.At(line) + ": the row has " + std::to_string(used) + " cells, the header (line " +
                 std::to_string(Table.HeaderLine) + ") names " + std::to_string(Table.Names.size()) +
                 ": decimal commas in a comma-separated table, or a header short of a name? "
                 "(--decimal, --delimiter)";
  return false;
}

bool TTableImporter::ReadRows() {
  Rows.reserve(static_cast<std::size_t>(std::max(0, Last - Start + 1)));
  // With a time column a row without a time belongs to the period once it
  // has begun and until it is over.
  PeriodBegun = !From;
  for (int line = Start; line <= Last; ++line) {
    SplitCells(Table.Lines[static_cast<std::size_t>(line) - 1], Table.Sep, Cells);
    const bool blank = AllEmpty(Cells);
    if (ByTimeColumn) {
      if (!ReadTimedLine(line, blank)) return false;
    } else if (!blank && !ReadDatedLine(line)) {
      return false;
    }
  }
  return true;
}

bool TTableImporter::ReadTimedLine(int line, bool blank) {
  // The times are the user's: a row with a missing value is left out and
  // leaves its gap in them, as the input sheet does.
  TTableRow row;
  row.Line = line;
  std::string_view cell;
  bool timed = false;
  if (!blank) {
    if (!Cell(line, TimeCol, cell)) return false;
    const auto kind = Table.ReadNumber(cell, row.When);
    if (kind == TCellKind::Bad) return NotANumber(line, TimeCol, cell);
    timed = kind == TCellKind::Number;
  }
  row.Kept = timed;
  if (timed) {
    if (!AnyWhen) FirstWhen = row.When;
    LastWhen = row.When;
    AnyWhen = true;
    if (To && row.When > *To) PeriodOver = true;
    if (!InPeriod(row.When)) return true;
    PeriodBegun = true;
  } else if (!PeriodBegun || PeriodOver) {
    return true;
  }
  ++Result.Selected;
  if (!blank) {
    if (!LinesUpWithHeader(line)) return false;
    double value = 0;
    for (const int column : {RainCol, RunoffCol, PetCol}) {
      if (column == 0) continue;
      if (!Cell(line, column, cell)) return false;
      const auto kind = Table.ReadNumber(cell, value);
      if (kind == TCellKind::Bad) return NotANumber(line, column, cell);
      if (kind == TCellKind::Missing) row.Kept = false;
      (column == RainCol ? row.Rain : column == RunoffCol ? row.Runoff : row.Pet) = value;
    }
    if (PetCol != 0 && row.Kept && row.Pet < 0) return NegativePet(line, row);
    if (RunoffCol != 0 && row.Kept) {
      TakeRunoff(row);
      if (row.RunoffMissing) row.Kept = false;
    }
    if (Temperature && !ReadTemperature(row)) return false;
    if (row.TempMissing) row.Kept = false;
  }
  if (!row.Kept) ++Result.LeftOut;
  Rows.push_back(row);
  return true;
}

bool TTableImporter::ReadWhen(int line, TTableRow& row) {
  if (!ByDate) {
    row.When = ++Ordinal;
    return true;
  }
  std::optional<TTableDate> date;
  std::string_view cell;
  if (DateCol != 0) {
    if (!Cell(line, DateCol, cell)) return false;
    date = ParseDateAs(cell, Options.DateFormat);
    if (!date) {
      Result.Error = Table.At(line) + ": " + Table.ColumnText(DateCol) + ": \"" + ShownCell(cell) +
                     "\" is not a date " +
                     (Options.DateFormat.empty() || Options.DateFormat == "iso"
                          ? "(yyyy-mm-dd, yyyy-mm-dd hh:mm[:ss], yyyy/mm/dd or dd.mm.yyyy [hh:mm])"
                          : "of the form " + Options.DateFormat);
      return false;
    }
  } else {
    int parts[3] = {0, 0, 0};
    std::string_view texts[3];
    bool good = true;
    for (std::size_t k = 0; k < 3; ++k) {
      if (!Cell(line, YmdCols[k], texts[k])) return false;
      const auto value = ParseInteger(texts[k]);
      good = good && value.has_value();
      parts[k] = value.value_or(0);
    }
    if (good) date = TableDateOf(parts[0], parts[1], parts[2]);
    if (!date) {
      Result.Error = Table.At(line) + ": " + Table.ColumnText(YmdCols[0]) + ", " +
                     Table.ColumnText(YmdCols[1]) + ", " + Table.ColumnText(YmdCols[2]) + ": \"" +
                     ShownCell(texts[0]) + "\", \"" + ShownCell(texts[1]) + "\", \"" + ShownCell(texts[2]) +
                     "\" make no date (year, month, day)";
      return false;
    }
  }
  row.When = static_cast<double>(date->Seconds);
  row.HasTime = date->HasTime;
  return true;
}

// The model takes one time step for the whole record.
bool TTableImporter::CheckStep(int line, const TTableRow& row) {
  if (!ByDate || Rows.empty()) return true;
  const TTableRow& previous = Rows.back();
  const auto gap = static_cast<long long>(row.When - previous.When);
  // Built only for a refusal: a long record would spend most of its
  // reading on it.
  const auto follows = [&] {
    return Table.At(line) + ": " + WhenText(row) + " follows " + WhenText(previous) + " of line " +
           std::to_string(previous.Line);
  };
  if (Rows.size() == 1) {
    Step = gap;
    if (Step <= 0) {
      Result.Error = follows() + "; the dates must increase";
      return false;
    }
    if (Step % Unit != 0) {
      Result.Error = follows() + ": a step of " + StepText(Step) + " is no whole number of " +
                     (Unit == SecondsPerDay ? "days" : "hours") +
                     (Unit == SecondsPerDay && Step < Unit
                          ? " (for data with hours take the time unit hour)"
                          : "");
      return false;
    }
  } else if (gap != Step) {
    Result.Error = follows() + "; the dates must follow each other at one step of " +
                   StepText(Step);
    return false;
  }
  return true;
}

bool TTableImporter::ReadForcing(int line, TTableRow& row) {
  std::string_view cell;
  if (!Cell(line, RainCol, cell)) return false;
  auto kind = Table.ReadNumber(cell, row.Rain);
  if (kind == TCellKind::Bad) return NotANumber(line, RainCol, cell);
  if (kind == TCellKind::Missing) {
    Result.Error = Table.At(line) + ": " + Table.ColumnText(RainCol) + ": rain missing (\"" + ShownCell(cell) +
                   "\") " + (ByDate ? "on " : "at time ") + WhenText(row) +
                   "; only a missing runoff is interpolated";
    return false;
  }
  if (Analysis) {
    if (!Cell(line, RunoffCol, cell)) return false;
    kind = Table.ReadNumber(cell, row.Runoff);
    if (kind == TCellKind::Bad) return NotANumber(line, RunoffCol, cell);
    row.RunoffMissing = kind == TCellKind::Missing;
    TakeRunoff(row);
  }
  if (PetCol != 0) {
    if (!Cell(line, PetCol, cell)) return false;
    kind = Table.ReadNumber(cell, row.Pet);
    if (kind == TCellKind::Bad) return NotANumber(line, PetCol, cell);
    row.PetMissing = kind == TCellKind::Missing;
    if (!row.PetMissing && row.Pet < 0) return NegativePet(line, row);
  }
  return !Temperature || ReadTemperature(row);
}

bool TTableImporter::ReadDatedLine(int line) {
  TTableRow row;
  row.Line = line;
  if (!ReadWhen(line, row)) return false;
  if (!AnyWhen) FirstWhen = row.When;
  LastWhen = row.When;
  AnyWhen = true;
  if (!InPeriod(row.When)) return true;
  ++Result.Selected;
  if (!LinesUpWithHeader(line) || !CheckStep(line, row) || !ReadForcing(line, row)) return false;
  Rows.push_back(row);
  return true;
}
