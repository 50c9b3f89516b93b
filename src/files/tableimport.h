// A table of a spreadsheet (CSV or text export) read into the series of an
// input sheet: the delimiter and decimal separator found or given, a header
// row, the times by row, from a column of numbers or from dates, a period,
// and the holes of a record. Pure: bytes in, series and messages out; the
// batch tool's import and the window's import dialog both read through it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Whitespace: any run of blanks and tabs between fields.
enum class TTableDelimiter { Auto, Comma, Semicolon, Tab, Whitespace };
enum class TTableDecimal { Auto, Point, Comma };
enum class TTableHeader { Auto, Yes, No };
enum class TTableTimeUnit { Day, Hour };
// The unit of the runoff column: a depth already, or a discharge made a
// depth over the catchment's area.
enum class TRunoffUnit { Mm, CubicMetresPerSecond, LitresPerSecond, CubicFeetPerSecond };

// Cubic metres a second of one unit of discharge (exact: a foot is
// 0.3048 m).
double CubicMetresPerSecondOf(TRunoffUnit unit);
// The factor from a discharge in unit to mm per time unit over areaKm2.
double DischargeToDepth(TRunoffUnit unit, double areaKm2, long long unitSeconds);

// A column by number (from 1) or by a name of the header (any case).
struct TTableColumn {
  int Number = 0;
  std::string Name;
  bool Chosen() const { return Number != 0 || !Name.empty(); }
};
// "4" is column 4, any other text a header name; "" chooses none.
TTableColumn TableColumnOf(std::string_view text);

// The codes of a missing value beside the empty cell, which is always one:
// NA, NaN, -999, -9999.
std::vector<std::string> DefaultMissingCodes();

struct TTableImportOptions {
  std::string FileName = "table";  // names the file in messages
  bool Determination = true;       // false: a prediction, no runoff read

  TTableDelimiter Delimiter = TTableDelimiter::Auto;
  TTableDecimal Decimal = TTableDecimal::Auto;
  TTableHeader Header = TTableHeader::Auto;
  // Lines before the header row (a data set's metadata); -1: the first
  // line whose fields look like names above rows of numbers.
  int SkipLines = 0;
  // How the dates are written: "" the ISO forms and dd.mm.yyyy, or a form
  // as ParseDateAs takes it ("%d/%m/%Y").
  std::string DateFormat;
  // A discharge column made mm per time unit over the area (km2).
  TRunoffUnit RunoffUnit = TRunoffUnit::Mm;
  double AreaKm2 = 0;
  // A run of missing runoff longer than MaxGap, or at either end, left
  // missing (a NaN in Runoffs, out of every criterion) instead of refused:
  // for everything but an input file, whose format needs every value.
  bool KeepRunoffGaps = false;
  // Potential evaporation by Oudin's formula from the temperature and the
  // latitude (degrees), for a daily record by dates, in place of a column.
  bool OudinPet = false;
  double Latitude = 0;

  // The times: at most one of a column of numbers, a column of dates and
  // three columns year, month, day; with none of them 1, 2, 3 ... by row.
  TTableColumn TimeColumn;
  TTableColumn DateColumn;
  std::vector<TTableColumn> DateColumns;  // empty, or year, month, day
  TTableTimeUnit TimeUnit = TTableTimeUnit::Day;
  TTableColumn RainColumn;
  TTableColumn RunoffColumn;  // needed for a determination
  // Potential evaporation, for a model whose escape follows it; none: not read.
  TTableColumn PetColumn;
  // Daily mean air temperature in degrees Celsius: one column, or the mean
  // of a minimum and a maximum column; none: not read.
  TTableColumn TemperatureColumn;
  TTableColumn TminColumn, TmaxColumn;
  bool WantsTemperature() const {
    return TemperatureColumn.Chosen() || TminColumn.Chosen() || TmaxColumn.Chosen();
  }

  // Lines of the file (from 1); a header line is never a row.
  int FirstRow = 1;
  int Rows = -1;  // -1: to the end
  // The period, inclusive, as typed: dates when there are dates (a last
  // date without a time of day takes in the whole day), time values
  // otherwise. Empty: open.
  std::string From, To;

  std::vector<std::string> Missing = DefaultMissingCodes();
  int MaxGap = 3;  // longest run of missing runoff (or evaporation) that is interpolated
};

// A runoff value put in linearly between its neighbours.
struct TTableInterpolation {
  int Line = 0;      // of the file
  std::string When;  // the date, or the time value
  double Runoff = 0;
};

// Beyond the coldest and the hottest air ever measured (degrees C): kelvin,
// degrees Fahrenheit or a missing-value code not named, never a temperature.
inline constexpr double ColdestAir = -90, HottestAir = 60;

struct TTableImport {
  std::string Error;  // empty when the table was read; then all below holds
  bool Ok() const { return Error.empty(); }
  // The error is a gap of the measured runoff longer than MaxGap, which a
  // reader that keeps gaps would have left out.
  bool RunoffGapTooLong = false;

  // What was found.
  TTableDelimiter Delimiter = TTableDelimiter::Comma;
  char Decimal = '.';  // ',' when a decimal comma was read (or given)
  int HeaderLine = 0;  // 0: none
  std::vector<std::string> Names;  // of the header, column 1 first
  // The columns read, by number (0: none).
  int TimeColumn = 0, RainColumn = 0, RunoffColumn = 0, PetColumn = 0;
  int TemperatureColumn = 0, TminColumn = 0, TmaxColumn = 0;
  bool Dated = false;
  std::string FirstDate, LastDate;  // when Dated
  // One line: the file, what was detected, the period and its step.
  std::string Summary;

  // The points in order, as the input file takes them (runoff 0 under the
  // prediction), and the line of the file each came from.
  std::vector<double> Times, Rains, Runoffs;
  std::vector<int> Lines;
  // The potential evaporation of the points, with a PET column; empty without.
  std::vector<double> Pets;
  // The mean air temperature of the points (degrees Celsius), with a
  // temperature column or a minimum and a maximum; empty without.
  std::vector<double> Temperatures;
  // Rows in the period, rows left out among them (with a column of times,
  // a row with a missing value is left out; its time stays out too).
  int Selected = 0;
  int LeftOut = 0;

  // With dates, a second title that keeps them: "time 1 = 1985-01-01, time
  // unit 1 day".
  std::string Title2;
  std::vector<TTableInterpolation> Interpolated;
  // The evaporation values put in likewise (Runoff holds the value).
  std::vector<TTableInterpolation> PetInterpolated;
  std::vector<TTableInterpolation> TemperatureInterpolated;
  // Points whose runoff stays missing (NaN), with KeepRunoffGaps.
  int RunoffMissing = 0;
  // Discharges below 0, taken as missing.
  int NegativeRunoff = 0;
  // Remarks that refuse nothing (a runoff column given to a prediction).
  std::vector<std::string> Notes;
};

TTableImport ImportTable(std::string_view bytes, const TTableImportOptions& options);

// A table's text split into its lines once, to be read again with other
// options without splitting it again (the import dialog reads it at every
// choice). The lines point into the bytes, which must outlive them.
struct TTableLines {
  bool Utf16 = false;  // UTF-16 text, which the reader does not take: no lines
  std::vector<std::string_view> Lines;
};
TTableLines SplitTable(std::string_view bytes);
TTableImport ImportTable(const TTableLines& text, const TTableImportOptions& options);

// The first point the input sheet refuses (a negative rain or runoff, a
// time not after the one before), named by line, column and value; empty
// when there is none.
std::string FirstSeriesFault(const TTableImport& read, const std::string& fileName);

// The first rows of a table as the reader splits them, for a preview:
// the delimiter and the header as found with the options given (the
// columns chosen decide an automatic header as they do in ImportTable).
struct TTablePreview {
  std::string Error;  // the bytes are no table that can be read
  TTableDelimiter Delimiter = TTableDelimiter::Comma;
  int HeaderLine = 0;
  std::vector<std::string> Names;
  std::vector<int> Lines;  // of each row below
  std::vector<std::vector<std::string>> Cells;
  int LineCount = 0;  // of the whole file
};

TTablePreview PreviewTable(std::string_view bytes, const TTableImportOptions& options,
                           int maxRows);
TTablePreview PreviewTable(const TTableLines& text, const TTableImportOptions& options,
                           int maxRows);

// Checks a period bound as ImportTable reads it: a date when dated, a
// number otherwise. Empty when good, else the reason.
std::string CheckPeriodBound(std::string_view text, bool dated);

const char* DelimiterName(TTableDelimiter delimiter);

// Why a dated table read falls short of the period asked (--from, --to):
// a file that ends early, a Ctrl-Z byte, a last day missing; empty when
// it covers it.
std::string ShortPeriodFault(const std::string& bytes, const TTableImport& read,
                             const TTableImportOptions& options);
