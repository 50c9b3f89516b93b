/*
 * Checks the options, then reads a table's lines into a TTableImport through TTableImporter. The
 * importer's Run calls its steps in a fixed order and stops at the first that refuses, leaving the
 * reason in Result.Error. PreviewTable splits the first data lines with the same header and start
 * rules, without checking the options. FirstSeriesFault and ShortPeriodFault look at a finished
 * import for what the input sheet, or the period asked, would refuse.
 */
#include "files/tableimport.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "base/numformat.h"
#include "base/numparse.h"
#include "files/oudin.h"
#include "files/tabledates.h"
#include "files/tableimporter.h"

namespace {

// Returns the first rule the options break, or "" when there is none. For example, choosing both a
// time column and a date column counts 2 sources and is refused.
std::string OptionsError(const TTableImportOptions& o) {
  const int sources = (o.TimeColumn.Chosen() ? 1 : 0) + (o.DateColumn.Chosen() ? 1 : 0) +
                      (o.DateColumns.empty() ? 0 : 1);
  if (sources > 1) return "the times come from one of a time column, a date column and date columns";
  if (!o.DateColumns.empty() && o.DateColumns.size() != 3)
    return "the date columns are three: year, month, day";
  if (!o.RainColumn.Chosen()) return "a rain column is needed";
  if (o.Determination && !o.RunoffColumn.Chosen())
    return "a runoff column is needed to determine the model";
  // TableColumnOf turns a typed 0 into -1, so a column 0 is refused here along with negative
  // numbers.
  for (const auto* c : {&o.TimeColumn, &o.DateColumn, &o.RainColumn, &o.RunoffColumn, &o.PetColumn,
                        &o.TemperatureColumn, &o.TminColumn, &o.TmaxColumn})
    if (c->Number < 0) return "columns count from 1";
  for (const auto& c : o.DateColumns)
    if (c.Number < 0 || !c.Chosen()) return "columns count from 1";
  if (o.TminColumn.Chosen() != o.TmaxColumn.Chosen())
    return "a minimum temperature column goes with a maximum one (their mean is taken)";
  if (o.TemperatureColumn.Chosen() && o.TminColumn.Chosen())
    return "give a temperature column or a minimum and a maximum, not both";
  if (o.FirstRow < 1) return "rows count from 1";
  if (o.Rows == 0 || o.Rows < -1) return "the number of rows must be 1 or more";
  if (o.MaxGap < 0) return "the longest gap must be 0 or more";
  if (o.SkipLines < -1) return "the lines to skip must be 0 or more";
  if (const auto why = DateFormatFault(o.DateFormat); !why.empty()) return why;
  if (o.OudinPet) {
    // Which of its needs is not met, so the user need not guess.
    const char* lacking = !o.WantsTemperature()                                  ? "no temperature column"
                          : o.PetColumn.Chosen()                                 ? "an evaporation column"
                          : !(o.DateColumn.Chosen() || !o.DateColumns.empty())  ? "no dates"
                          : o.TimeUnit != TTableTimeUnit::Day                    ? "a record by hours"
                          : !(std::abs(o.Latitude) <= 90)                        ? "a latitude beyond -90 to 90"
                                                                                 : nullptr;
    if (lacking)
      return std::string("Oudin's evaporation needs a daily record by dates, a temperature column, "
                         "a latitude of -90 to 90 and no evaporation column; here ") + lacking;
  }
  // Written as !(AreaKm2 > 0), so a NaN area is refused as well as one of 0 or less.
  // DischargeToDepth divides by this area.
  if (o.RunoffUnit != TRunoffUnit::Mm && !(o.AreaKm2 > 0))
    return "a discharge needs the catchment's area (km2) above 0";
  return "";
}

}  // namespace

double CubicMetresPerSecondOf(TRunoffUnit unit) {
  switch (unit) {
    case TRunoffUnit::CubicMetresPerSecond: return 1;
    case TRunoffUnit::LitresPerSecond: return 0.001;
    case TRunoffUnit::CubicFeetPerSecond: return 0.3048 * 0.3048 * 0.3048;
    case TRunoffUnit::Mm: break;
  }
  return 1;
}

// For example, 1 m3/s over a day (86400 s) on 86.4 km2 gives 86400 / (86.4 × 1000) = 1 mm a day.
double DischargeToDepth(TRunoffUnit unit, double areaKm2, long long unitSeconds) {
  if (unit == TRunoffUnit::Mm) return 1;
  // m3/s x s / (km2 x 1e6 m2) is metres; x 1000 mm.
  return CubicMetresPerSecondOf(unit) * static_cast<double>(unitSeconds) / (areaKm2 * 1000);
}

TTableColumn TableColumnOf(std::string_view text) {
  TTableColumn column;
  const auto trimmed = TableTrim(text);
  // A whole number is a column number, any other trimmed text a header name. Empty text leaves the
  // column unchosen, since Number stays 0.
  if (const auto number = ParseInteger(trimmed))
    column.Number = *number == 0 ? -1 : *number;  // 0 chooses no column: refused as a number
  else
    column.Name = std::string(trimmed);
  return column;
}

std::vector<std::string> DefaultMissingCodes() { return {"NA", "NaN", "-999", "-9999"}; }

const char* DelimiterName(TTableDelimiter delimiter) {
  switch (delimiter) {
    case TTableDelimiter::Semicolon: return "semicolon";
    case TTableDelimiter::Tab: return "tab";
    case TTableDelimiter::Whitespace: return "whitespace";
    default: return "comma";
  }
}

std::string CheckPeriodBound(std::string_view text, bool dated) {
  if (dated) {
    if (ParseTableDate(text)) return "";
    return "\"" + std::string(text) +
           "\" is not a date (yyyy-mm-dd, yyyy/mm/dd or dd.mm.yyyy, with hh:mm if need be)";
  }
  // Time bounds are always read with a decimal point, whatever separator the table uses.
  if (StringToFloat(text, '.')) return "";
  return "\"" + std::string(text) + "\" is not a time value";
}

TTablePreview PreviewTable(std::string_view bytes, const TTableImportOptions& options,
                           int maxRows) {
  return PreviewTable(SplitTable(bytes), options, maxRows);
}

TTablePreview PreviewTable(const TTableLines& text, const TTableImportOptions& options,
                           int maxRows) {
  TTablePreview preview;
  TTable table(text, options);
  if (table.Error.empty()) table.FindHeader();
  preview.Error = table.Error;
  preview.Delimiter = table.Delimiter;
  preview.HeaderLine = table.HeaderLine;
  preview.Names = table.Names;
  preview.LineCount = static_cast<int>(table.Lines.size());
  // Starts at the latest of the first row asked, the line below the header and the line after
  // those skipped, as LineRange does. Lines count from 1, hence the index line - 1.
  const auto start = std::max({static_cast<std::size_t>(options.FirstRow),
                               static_cast<std::size_t>(table.HeaderLine + 1), table.Skipped + 1});
  std::vector<std::string> cells;
  for (std::size_t line = start; line <= table.Lines.size(); ++line) {
    // Only the rows shown count toward maxRows; all-empty lines are passed over.
    if (static_cast<int>(preview.Cells.size()) >= maxRows) break;
    SplitCells(table.Lines[line - 1], table.Sep, cells);
    if (AllEmpty(cells)) continue;
    preview.Lines.push_back(static_cast<int>(line));
    preview.Cells.push_back(cells);
  }
  return preview;
}

TTableImport ImportTable(std::string_view bytes, const TTableImportOptions& options) {
  return ImportTable(SplitTable(bytes), options);
}

TTableImport ImportTable(const TTableLines& text, const TTableImportOptions& options) {
  TTableImport result;
  if (auto error = OptionsError(options); !error.empty()) {
    result.Error = options.FileName + ": " + error;
    return result;
  }
  TTableImporter importer(text, options, result);
  importer.Run();
  return result;
}

TTableImporter::TTableImporter(const TTableLines& text, const TTableImportOptions& options,
                               TTableImport& result)
    : Options(options), Result(result), Table(text, options), File(options.FileName) {}

bool TTableImporter::Run() {
  // The table may refuse when it is built or when no header is settled. Either way its error
  // becomes the result's error.
  if (!Table.Error.empty() || !Table.FindHeader()) {
    Result.Error = Table.Error;
    return false;
  }
  Result.Delimiter = Table.Delimiter;
  Result.HeaderLine = Table.HeaderLine;
  Result.Names = Table.Names;
  // The order matters: Columns sets the flags and column numbers that later steps read, and Period
  // sets the unit and bounds. NoRows ensures a kept row exists for Points and Summary.
  if (!Columns() || !Period() || !LineRange() || !ReadRows() || !NoRows() || !Gaps()) return false;
  Points();
  // One Oudin value per kept row, in the same order as Points. OptionsError forbids an evaporation
  // column here, so Points left Pets empty.
  if (Options.OudinPet) {
    Result.Pets.reserve(Rows.size());
    for (const TTableRow& row : Rows)
      if (row.Kept)
        Result.Pets.push_back(
            OudinPet(row.Temp, Options.Latitude, DayOfYear(static_cast<long long>(row.When))));
  }
  Summary();
  return true;
}

bool TTableImporter::Columns() {
  ByDate = Options.DateColumn.Chosen() || !Options.DateColumns.empty();
  ByTimeColumn = Options.TimeColumn.Chosen();
  Analysis = Options.Determination;
  Temperature = Options.WantsTemperature();
  Result.Dated = ByDate;
  if (!Analysis && Options.RunoffColumn.Chosen())
    Result.Notes.push_back(File + ": a prediction takes no runoff; the runoff column is not read");
  // An unchosen column resolves to 0 without asking the table. Table.Error is checked once, after
  // every column has been resolved.
  const auto resolved = [&](const TTableColumn& c) { return c.Chosen() ? Table.Resolve(c) : 0; };
  TimeCol = ByTimeColumn ? Table.Resolve(Options.TimeColumn) : 0;
  DateCol = resolved(Options.DateColumn);
  for (const auto& c : Options.DateColumns) YmdCols.push_back(Table.Resolve(c));
  RainCol = Table.Resolve(Options.RainColumn);
  RunoffCol = Analysis ? Table.Resolve(Options.RunoffColumn) : 0;
  PetCol = resolved(Options.PetColumn);
  TempCol = resolved(Options.TemperatureColumn);
  TminCol = resolved(Options.TminColumn);
  TmaxCol = resolved(Options.TmaxColumn);
  if (!Table.Error.empty()) {
    Result.Error = Table.Error;
    return false;
  }
  Result.TimeColumn = TimeCol;
  Result.RainColumn = RainCol;
  Result.RunoffColumn = RunoffCol;
  Result.PetColumn = PetCol;
  Result.TemperatureColumn = TempCol;
  Result.TminColumn = TminCol;
  Result.TmaxColumn = TmaxCol;
  return true;
}

bool TTableImporter::Period() {
  Unit = Options.TimeUnit == TTableTimeUnit::Hour ? SecondsPerHour : SecondsPerDay;
  RunoffFactor = DischargeToDepth(Options.RunoffUnit, Options.AreaKm2, Unit);
  for (const auto& [text, bound, isTo] :
       {std::tuple{&Options.From, &From, false}, std::tuple{&Options.To, &To, true}}) {
    if (TableTrim(*text).empty()) continue;
    if (const auto why = CheckPeriodBound(TableTrim(*text), ByDate); !why.empty()) {
      Result.Error = File + ": " + why;
      return false;
    }
    if (ByDate) {
      const auto date = *ParseTableDate(TableTrim(*text));
      // A last day without a time of day is taken in whole.
      *bound = static_cast<double>(date.Seconds + (isTo && !date.HasTime ? SecondsPerDay - 1 : 0));
    } else {
      *bound = *StringToFloat(TableTrim(*text), '.');
    }
  }
  if (From && To && *To < *From) {
    Result.Error = File + ": the period ends (" + Options.To + ") before it starts (" +
                   Options.From + ")";
    return false;
  }
  return true;
}

bool TTableImporter::LineRange() {
  // From the first row asked for, never the header nor a line skipped.
  const int lineCount = static_cast<int>(Table.Lines.size());
  Start = std::max({Options.FirstRow, Table.HeaderLine + 1, static_cast<int>(Table.Skipped) + 1});
  Last = lineCount;
  if (Options.Rows > 0) {
    const long long wanted = static_cast<long long>(Start) + Options.Rows - 1;
    if (lineCount < wanted) {
      Result.Error = File + ": has " + std::to_string(lineCount) + " lines, fewer than rows " +
                     std::to_string(Start) + " to " + std::to_string(wanted);
      return false;
    }
    Last = static_cast<int>(wanted);
  }
  return true;
}

std::string TTableImporter::WhenText(const TTableRow& row) const {
  if (!ByDate) return FormatGeneral(row.When, '.');
  return FormatTableDate(static_cast<long long>(row.When),
                         row.HasTime || Options.TimeUnit == TTableTimeUnit::Hour);
}

std::string FirstSeriesFault(const TTableImport& read, const std::string& fileName) {
  auto column = [&](int number) {
    std::string text = "column " + std::to_string(number);
    const auto i = static_cast<std::size_t>(number);
    if (number >= 1 && i <= read.Names.size() && !read.Names[i - 1].empty())
      text += " (" + read.Names[i - 1] + ")";
    return text;
  };
  // Returns at the first fault, in point order. It checks for a time not strictly above the one
  // before (a NaN fails too), then a negative rain, then a negative runoff when a runoff column
  // was read. A runoff kept as NaN is not below 0 and passes.
  for (std::size_t k = 0; k < read.Times.size(); ++k) {
    const auto at = [&] { return fileName + ":" + std::to_string(read.Lines[k]) + ": "; };
    if (k > 0 && !(read.Times[k - 1] < read.Times[k]))
      return at() + (read.TimeColumn ? column(read.TimeColumn) + ": " : std::string()) + "the time " +
             FormatGeneral(read.Times[k], '.') + " does not follow " +
             FormatGeneral(read.Times[k - 1], '.') + " of line " + std::to_string(read.Lines[k - 1]);
    if (read.Rains[k] < 0)
      return at() + column(read.RainColumn) + ": the rain " + FormatGeneral(read.Rains[k], '.') +
             " is negative";
    if (read.RunoffColumn && read.Runoffs[k] < 0)
      return at() + column(read.RunoffColumn) + ": the runoff " +
             FormatGeneral(read.Runoffs[k], '.') + " is negative";
  }
  return "";
}

std::string ShortPeriodFault(const std::string& bytes, const TTableImport& read,
                             const TTableImportOptions& options) {
  if (!read.Dated) return "";
  // ISO dates compare as texts; a bound of another form is left to the reader.
  auto iso = [](const std::string& d) {
    // Compares only a yyyy-mm-dd beginning, by its first ten characters. Any other form gives ""
    // and skips that comparison.
    return d.size() >= 10 && d[4] == '-' && d[7] == '-' ? d.substr(0, 10) : std::string();
  };
  const std::string first = iso(read.FirstDate), last = iso(read.LastDate);
  const std::string from = iso(options.From), to = iso(options.To);
  std::string why;
  // For example, a first date of 1985-01-05 against --from 1985-01-01 compares greater as text, so
  // the record starts late. Only the first shortfall found is reported.
  if (!from.empty() && !first.empty() && first > from)
    why = "the record starts on " + read.FirstDate + ", after --from " + options.From;
  else if (!to.empty() && !last.empty() && last < to)
    why = "the record ends on " + read.LastDate + ", before --to " + options.To;
  if (why.empty()) return "";
  const auto mark = bytes.find('\x1A');
  // A Ctrl-Z byte is named only when something other than line ends or further Ctrl-Z bytes
  // follows it. Its line is 1 plus the newlines before it.
  if (mark != std::string::npos && bytes.find_first_not_of("\r\n\x1A", mark) != std::string::npos)
    why += " (a Ctrl-Z byte at line " +
           std::to_string(1 + std::count(bytes.begin(), bytes.begin() + static_cast<long>(mark), '\n')) +
           " ends the table there)";
  return options.FileName + ": " + why + ": the period asked is not all in the file";
}
