// The holes of a table's record, its points and the summary line.
#include <algorithm>
#include <cmath>
#include <limits>

#include "base/numformat.h"
#include "files/tabledates.h"
#include "files/tableimporter.h"

// Returns true once any row is kept. Otherwise it records why no row survived and returns false.
// It reads AnyWhen, FirstWhen and LastWhen, which the row reading sets, so it must run after
// ReadRows.
bool TTableImporter::NoRows() {
  const auto kept = std::count_if(Rows.begin(), Rows.end(), [](const TTableRow& r) { return r.Kept; });
  if (kept > 0) return true;
  if (!AnyWhen) {
    Result.Error = File + ": holds no rows of data";
  } else if (From || To) {
    // WhenText takes a row, so two bare rows carry the first and last times of the whole range.
    // Their HasTime stays false.
    TTableRow first, end;
    first.When = FirstWhen;
    end.When = LastWhen;
    const std::string period = From && To ? Options.From + " to " + Options.To
                               : From     ? "from " + Options.From + " on"
                                          : "up to " + Options.To;
    Result.Error = File + ": no rows in the period " + period + " (the rows run from " +
                   WhenText(first) + " to " + WhenText(end) + ")";
  } else {
    Result.Error = File + ": no row holds every value needed";
  }
  return false;
}

// Heads the message for the missing run from Rows[a] to Rows[b], both inclusive. For example, a 4
// and b 6 give length 3, "from … to …" and "3 values, lines … to …". When a equals b it says "on"
// a date or "at time" a value, and names one line.
std::string TTableImporter::Run(std::size_t a, std::size_t b, int column, const char* what) const {
  const std::size_t length = b - a + 1;
  return Table.At(Rows[a].Line) + ": " + Table.ColumnText(column) + ": " + what + " missing " +
         (length == 1 ? (ByDate ? "on " : "at time ") + WhenText(Rows[a])
                      : "from " + WhenText(Rows[a]) + " to " + WhenText(Rows[b])) +
         " (" + Plural(static_cast<long long>(length), "value", "values") +
         (length == 1 ? ", line " + std::to_string(Rows[a].Line)
                      : ", lines " + std::to_string(Rows[a].Line) + " to " +
                            std::to_string(Rows[b].Line)) +
         ")";
}

// Linear across a short run between two values; with keep, a longer run or
// one at an end stays missing (NaN) and is said once.
bool TTableImporter::Interpolate(double TTableRow::*value, bool TTableRow::*missing, int column,
                                 const char* what, std::vector<TTableInterpolation>& put,
                                 bool keep) {
  const std::size_t n = Rows.size();
  // Each pass finds the longest run a..b of rows whose flag is set. Setting a to b at the end
  // makes the loop resume after the run.
  for (std::size_t a = 0; a < n; ++a) {
    if (!(Rows[a].*missing)) continue;
    std::size_t b = a;
    while (b + 1 < n && Rows[b + 1].*missing) ++b;
    const std::size_t length = b - a + 1;
    // A run that touches the first or last row lacks a neighbour on one side, so it can never be
    // interpolated.
    const bool atEnd = a == 0 || b == n - 1;
    // Under keep, a run that cannot or may not be filled becomes NaN, is counted and noted, and
    // refuses nothing. Its missing flag stays set.
    if (keep && (atEnd || static_cast<int>(length) > Options.MaxGap)) {
      for (std::size_t k = a; k <= b; ++k) Rows[k].*value = std::numeric_limits<double>::quiet_NaN();
      Result.RunoffMissing += static_cast<int>(length);
      Result.Notes.push_back(Run(a, b, column, what) + ": left out of the criteria");
      a = b;
      continue;
    }
    if (atEnd) {
      Result.Error = Run(a, b, column, what) +
                     (a == 0 ? " at the start of the period, with no value before it "
                               "to interpolate from; begin the period later"
                             : " at the end of the period, with no value after it to "
                               "interpolate from; end the period earlier");
      return false;
    }
    // A MaxGap of 0 refuses every interior run. The flag marks a refusal of runoff, the only
    // series Gaps passes keep for.
    if (static_cast<int>(length) > Options.MaxGap) {
      Result.Error = Run(a, b, column, what) + "; at most " + std::to_string(Options.MaxGap) +
                     " in a row are interpolated";
      Result.RunoffGapTooLong = value == &TTableRow::Runoff;
      return false;
    }
    const double before = Rows[a - 1].*value, after = Rows[b + 1].*value;
    for (std::size_t k = a; k <= b; ++k) {
      // The values step evenly between the neighbours. With before 2, after 8 and a run of 2, the
      // shares are 1/3 and 2/3, which give 4 and 6.
      const double share = static_cast<double>(k - a + 1) / static_cast<double>(length + 1);
      Rows[k].*value = before + (after - before) * share;
      Rows[k].*missing = false;
      put.push_back({Rows[k].Line, WhenText(Rows[k]), Rows[k].*value});
    }
    a = b;
  }
  return true;
}

// First notes the negative discharges. Then it fills the holes of runoff (only in a
// determination), of evaporation (only with its column) and of temperature (only when asked),
// stopping at the first refusal. With a time column nothing is filled.
bool TTableImporter::Gaps() {
  if (Result.NegativeRunoff > 0)
    Result.Notes.push_back(File + ": " + Table.ColumnText(RunoffCol) + ": " +
                           Plural(Result.NegativeRunoff, "negative discharge", "negative discharges") +
                           " taken as missing");
  if (ByTimeColumn) return true;
  if (Analysis && !Interpolate(&TTableRow::Runoff, &TTableRow::RunoffMissing, RunoffCol, "runoff",
                               Result.Interpolated, Options.KeepRunoffGaps))
    return false;
  if (PetCol != 0 && !Interpolate(&TTableRow::Pet, &TTableRow::PetMissing, PetCol,
                                  "potential evaporation", Result.PetInterpolated, false))
    return false;
  return !Temperature ||
         Interpolate(&TTableRow::Temp, &TTableRow::TempMissing, TempCol != 0 ? TempCol : TminCol,
                     "air temperature", Result.TemperatureInterpolated, false);
}

// Copies the kept rows, in row order, into the result's parallel series, one entry each. It keeps
// pointers into Rows to the first and last kept rows for Summary, so Rows must not change size
// afterwards.
void TTableImporter::Points() {
  const auto kept = static_cast<std::size_t>(
      std::count_if(Rows.begin(), Rows.end(), [](const TTableRow& r) { return r.Kept; }));
  for (auto* series : {&Result.Times, &Result.Rains, &Result.Runoffs}) series->reserve(kept);
  if (PetCol != 0) Result.Pets.reserve(kept);
  if (Temperature) Result.Temperatures.reserve(kept);
  Result.Lines.reserve(kept);
  for (const TTableRow& row : Rows) {
    if (!row.Kept) continue;
    if (!FirstKept) FirstKept = &row;
    LastKept = &row;
    double time = row.When;
    // By dates, the time counts whole units from the first kept row: a daily row two days later
    // gives 172800 / 86400 = 2, so time 3. By row, the time is When minus the first When, plus 1.
    // With a time column it is the value as read.
    if (ByDate)
      time = 1 + static_cast<double>(static_cast<long long>(row.When - FirstKept->When) / Unit);
    else if (!ByTimeColumn)
      time = row.When - FirstKept->When + 1;
    Result.Times.push_back(time);
    Result.Rains.push_back(row.Rain);
    Result.Runoffs.push_back(Analysis ? row.Runoff : 0);
    if (PetCol != 0) Result.Pets.push_back(row.Pet);
    if (Temperature) Result.Temperatures.push_back(row.Temp);
    Result.Lines.push_back(row.Line);
  }
  Result.Decimal = Table.Decimal == TTableDecimal::Comma || Table.SawDecimalComma ? ',' : '.';
}

// Reads FirstKept, LastKept and both ends of Times, so it needs Points to have run over at least
// one kept row.
void TTableImporter::Summary() {
  std::string summary = File + ": " + DelimiterName(Table.Delimiter) + " separated, decimal " +
                        (Result.Decimal == ',' ? "comma" : "point") + ", " +
                        (Table.HeaderLine ? "header line " + std::to_string(Table.HeaderLine)
                                          : std::string("no header")) +
                        ", ";
  const std::string lines = " (lines " + std::to_string(FirstKept->Line) + " to " +
                            std::to_string(LastKept->Line) + ")";
  if (ByDate) {
    // An hourly record always shows the time of day; a daily one shows it only when the first kept
    // row carried one.
    const bool withTime = FirstKept->HasTime || Unit == SecondsPerHour;
    Result.FirstDate = FormatTableDate(static_cast<long long>(FirstKept->When), withTime);
    Result.LastDate = FormatTableDate(static_cast<long long>(LastKept->When), withTime);
    summary += "dates " + Result.FirstDate + " to " + Result.LastDate + " every " +
               StepText(Step == 0 ? Unit : Step) + lines;
    Result.Title2 = "time 1 = " + Result.FirstDate + ", time unit 1 " +
                    (Unit == SecondsPerHour ? "hour" : "day");
  } else {
    summary += "times " + FormatGeneral(Result.Times.front(), '.') + " to " +
               FormatGeneral(Result.Times.back(), '.') +
               (ByTimeColumn ? " from " + Table.ColumnText(TimeCol) : std::string(" by row")) +
               lines;
  }
  Result.Summary = summary;
}
