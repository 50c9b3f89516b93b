// The reading of a table's text shared by the steps of an import: lines,
// cells, the delimiter, numbers and missing values, the header and the
// columns it names. Inside the files layer only.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/tableimport.h"

std::string_view TableTrim(std::string_view s);
bool SameText(std::string_view a, std::string_view b);
std::string Plural(long long n, const char* one, const char* many);

// The lines of the text: a spreadsheet ends them with CR LF, LF or a lone
// CR. A last line without an end counts; nothing after the last end does.
std::vector<std::string_view> SplitLines(std::string_view text);

// Cells between delimiters, blanks around them trimmed. A cell that starts
// with a double quote runs to the closing one, delimiters included; a
// doubled quote inside stands for one. With the delimiter ' ' any run of
// blanks and tabs separates, and blanks at the ends of the line do not.
void SplitCells(std::string_view line, char delimiter, std::vector<std::string>& cells);
bool AllEmpty(const std::vector<std::string>& cells);

// A line with tabs is tab separated, else one with semicolons semicolon
// separated, else one with commas comma separated, else one of fields
// between blanks whitespace separated; quoted text does not count.
TTableDelimiter DetectDelimiter(std::string_view line);
TTableDelimiter DetectDelimiter(std::string_view line, std::string_view below);
char DelimiterChar(TTableDelimiter d);

std::string StepText(long long seconds);

// The lines before the header row: options.SkipLines, or with -1 those
// before the first line whose fields look like names over a line of as
// many numbers (or that is such a line of numbers itself).
std::size_t SkippedLines(const std::vector<std::string_view>& lines,
                         const TTableImportOptions& options);

enum class TCellKind { Number, Missing, Bad };

// What the table holds, split and sized up, before any row is read.
class TTable {
public:
  TTable(const TTableLines& text, const TTableImportOptions& options);

  // A number with the decimal separator in force; whether a comma was one.
  std::optional<double> ReadPlain(std::string_view text, bool* comma = nullptr) const;
  bool IsMissing(std::string_view cell) const;
  // IsMissing, and the number when it is none, from one reading of the
  // cell: a long record spends its time here.
  TCellKind ReadNumber(std::string_view cell, double& value);

  std::string At(int line) const { return Options.FileName + ":" + std::to_string(line); }
  std::string ColumnText(int column) const;

  // The columns the reading needs, each as chosen.
  std::vector<const TTableColumn*> Needed() const;
  bool IsDatePart(const TTableColumn* column) const;
  // Whether a cell holds what its column needs, for deciding on a header.
  bool LooksLikeValue(const TTableColumn* column, std::string_view cell) const;
  // Finds the header line and the column numbers; false with Error set.
  bool FindHeader();
  // The number of a chosen column; 0 with Error set when its name is not
  // in the header.
  int Resolve(const TTableColumn& column);

  const TTableImportOptions& Options;
  std::string Error;
  const std::vector<std::string_view>& Lines;
  std::size_t Skipped = 0;    // lines skipped before the header (metadata)
  std::size_t FirstLine = 0;  // index of the first line that may be the header
  TTableDelimiter Delimiter = TTableDelimiter::Comma;
  char Sep = ',';
  TTableDecimal Decimal = TTableDecimal::Auto;
  int HeaderLine = 0;
  std::vector<std::string> Names;
  std::vector<std::string> MissingTexts;
  std::vector<double> MissingValues;
  bool SawDecimalComma = false;
};
