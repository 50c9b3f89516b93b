/*
 * Splits a table's bytes into lines and each line into cells, guesses the delimiter and the lines
 * to skip, and reads numbers and missing-value codes under the decimal separator in force.
 * SplitTable cuts the bytes into line views; the TTable constructor then settles the skipped
 * lines, the first candidate header line, the delimiter, the decimal separator and the missing
 * codes, in that order because each step uses the one before. FindHeader must come next to fill
 * Names, which Resolve and ColumnText read. TTable holds its options and lines by reference, and
 * the lines are views into the bytes, so all three must outlive it.
 */
#include "files/tablereader.h"

#include <algorithm>
#include <cstring>

#include "base/numparse.h"
#include "files/filepaths.h"
#include "files/tabledates.h"

std::string_view TableTrim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool Blank(char c) { return c == ' ' || c == '\t'; }

// The cells of a line put over those of the line before: their strings are
// used again, not made anew for every cell of a long record.
class TCellsPut {
public:
  explicit TCellsPut(std::vector<std::string>& cells) : Cells(cells) {}
  // Cuts cells to the count put: a line of 3 cells after one of 5 leaves 3, their strings reused.
  ~TCellsPut() { Cells.resize(Count); }
  void operator()(std::string_view text) {
    if (Count < Cells.size())
      Cells[Count].assign(text);
    else
      Cells.emplace_back(text);
    ++Count;
  }
  std::size_t Size() const { return Count; }

private:
  std::vector<std::string>& Cells;
  std::size_t Count = 0;
};

// A run of blanks and tabs between the fields: a data set's text files
// line their columns up so.
void SplitFields(std::string_view line, std::vector<std::string>& cells) {
  TCellsPut put(cells);
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && Blank(line[i])) ++i;
    if (i >= line.size()) break;
    std::size_t end = i;
    while (end < line.size() && !Blank(line[end])) ++end;
    put(line.substr(i, end - i));
    i = end;
  }
  // A line of blanks gives one empty cell, which AllEmpty sees as blank.
  if (put.Size() == 0) put({});
}

}  // namespace

// ASCII case is ignored: "rain" matches "RAIN", but "Rain " does not match "Rain".
bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

std::string Plural(long long n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  lines.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
  // The ends found by memchr: a long record is tens of megabytes. The next
  // line feed is looked for once, not again for every line of a file of
  // lone carriage returns.
  const auto at = [&text](const void* found, std::size_t none) {
    return found ? static_cast<std::size_t>(static_cast<const char*>(found) - text.data()) : none;
  };
  const std::size_t size = text.size();
  std::size_t start = 0, feed = std::string_view::npos;
  while (start < size) {
    // feed is the next line feed at or after start, or size when none is left; it is looked up
    // again only once start has passed it.
    if (feed == std::string_view::npos || feed < start)
      feed = at(std::memchr(text.data() + start, '\n', size - start), size);
    // A carriage return ends the line only before the next line feed; the search never goes past
    // feed.
    const void* cr = std::memchr(text.data() + start, '\r', feed - start);
    const std::size_t end = at(cr, feed);
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
    // CR LF is one end: "a\r\nb" gives "a" at the CR, skips the LF, then "b"; "a\rb\nc" gives
    // three lines.
    if (cr && start < size && text[start] == '\n') ++start;
  }
  return lines;
}

void SplitCells(std::string_view line, char delimiter, std::vector<std::string>& cells) {
  if (delimiter == ' ') return SplitFields(line, cells);
  TCellsPut put(cells);
  std::size_t i = 0;
  for (;;) {
    while (i < line.size() && Blank(line[i]) && line[i] != delimiter) ++i;
    if (i < line.size() && line[i] == '"') {
      std::string cell;
      ++i;
      for (; i < line.size(); ++i) {
        if (line[i] == '"') {
          if (i + 1 < line.size() && line[i + 1] == '"') {
            cell += '"';
            ++i;
            continue;
          }
          ++i;
          break;
        }
        cell += line[i];
      }
      // Text after the closing quote joins the quoted part: the line ("a,b" x,c) gives the cells
      // a,b x and c; a quote never closed runs to the end of the line.
      const auto end = std::min(line.find(delimiter, i), line.size());
      cell += line.substr(i, end - i);
      i = end;
      put(TableTrim(cell));
    } else {
      // Straight from the line: a long record has millions of cells.
      const auto end = std::min(line.find(delimiter, i), line.size());
      put(TableTrim(line.substr(i, end - i)));
      i = end;
    }
    if (i >= line.size()) break;
    // A delimiter at the end still yields an empty last cell: "a," gives "a" and "".
    ++i;  // the delimiter
  }
}

bool AllEmpty(const std::vector<std::string>& cells) {
  return std::all_of(cells.begin(), cells.end(), [](const std::string& c) { return c.empty(); });
}

TTableDelimiter DetectDelimiter(std::string_view line) {
  bool quoted = false, semicolon = false, comma = false;
  for (char c : line) {
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == '\t') return TTableDelimiter::Tab;
    if (c == ';') semicolon = true;
    if (c == ',') comma = true;
  }
  if (semicolon) return TTableDelimiter::Semicolon;
  // A lone field such as "Rain" falls through to Comma.
  if (!comma && TableTrim(line).find(' ') != std::string_view::npos)
    return TTableDelimiter::Whitespace;
  return TTableDelimiter::Comma;
}

// A tab among blanks may be a tab-separated header whose names hold blanks,
// or columns aligned by hand with both: the line below decides. Where the
// tabs give the two lines different counts of fields and the blanks the
// same, the blanks separate.
TTableDelimiter DetectDelimiter(std::string_view line, std::string_view below) {
  const auto delimiter = DetectDelimiter(line);
  if (delimiter != TTableDelimiter::Tab || TableTrim(below).empty()) return delimiter;
  std::vector<std::string> a, b;
  SplitCells(line, '\t', a);
  SplitCells(below, '\t', b);
  if (a.size() == b.size()) return delimiter;
  // SplitFields reuses a and b: "Date\tRain  Q" over "2001-01-01 1.2 3.4" has 2 and 1 tab fields
  // but 3 and 3 blank ones, so Whitespace.
  SplitFields(line, a);
  SplitFields(below, b);
  return a.size() == b.size() ? TTableDelimiter::Whitespace : delimiter;
}

char DelimiterChar(TTableDelimiter d) {
  switch (d) {
    case TTableDelimiter::Tab: return '\t';
    case TTableDelimiter::Semicolon: return ';';
    case TTableDelimiter::Whitespace: return ' ';
    default: return ',';
  }
}

// The largest of day, hour and minute that divides the step exactly, else seconds: 90 gives "90
// seconds".
std::string StepText(long long seconds) {
  if (seconds % SecondsPerDay == 0) return Plural(seconds / SecondsPerDay, "day", "days");
  if (seconds % SecondsPerHour == 0) return Plural(seconds / SecondsPerHour, "hour", "hours");
  if (seconds % 60 == 0) return Plural(seconds / 60, "minute", "minutes");
  return Plural(seconds, "second", "seconds");
}

std::size_t SkippedLines(const std::vector<std::string_view>& lines,
                         const TTableImportOptions& options) {
  if (options.SkipLines >= 0) return static_cast<std::size_t>(options.SkipLines);
  std::vector<std::string> cells, next;
  auto numbers = [](const std::vector<std::string>& row) {
    return std::count_if(row.begin(), row.end(), [](const std::string& c) {
      // A cell counts when ParseReal reads it, or when it is "-" or empty.
      return ParseReal(c).has_value() || c == "-" || c.empty();
    });
  };
  // Each line is judged with the one just after it, so fewer than two lines skip nothing.
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    if (TableTrim(lines[i]).empty()) continue;
    const auto delimiter = options.Delimiter != TTableDelimiter::Auto
                               ? options.Delimiter
                               : DetectDelimiter(lines[i], lines[i + 1]);
    SplitCells(lines[i], DelimiterChar(delimiter), cells);
    SplitCells(lines[i + 1], DelimiterChar(delimiter), next);
    if (cells.size() < 2 || cells.size() != next.size()) continue;
    // Numbers below, dates among them: at least half of the fields.
    if (2 * static_cast<std::size_t>(numbers(next)) >= next.size()) return i;
  }
  return 0;
}

TTableLines SplitTable(std::string_view bytes) {
  TTableLines text;
  // Old DOS tools end a text with character 26, as the program's own
  // files may.
  const auto eof = bytes.find('\x1A');
  if (eof != std::string_view::npos) bytes = bytes.substr(0, eof);
  bytes = WithoutByteOrderMark(bytes);
  // UTF-16 is left unsplit, with no lines, for TTable to refuse.
  text.Utf16 = bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF");
  if (!text.Utf16) text.Lines = SplitLines(bytes);
  return text;
}

TTable::TTable(const TTableLines& split, const TTableImportOptions& options)
    : Options(options), Lines(split.Lines) {
  if (split.Utf16) {
    Error = Options.FileName + ": is UTF-16 text; save it as UTF-8 or plain text";
    return;
  }
  // Clamped, so a --skip-lines past the end leaves no line to read rather than an index past it.
  Skipped = std::min(SkippedLines(Lines, options), Lines.size());
  FirstLine = Skipped;
  while (FirstLine < Lines.size() && TableTrim(Lines[FirstLine]).empty()) ++FirstLine;
  auto below = FirstLine + 1;
  while (below < Lines.size() && TableTrim(Lines[below]).empty()) ++below;
  // From the first non-blank line after those skipped and the next non-blank below it, or that
  // line alone when it is the last; with no line left, Comma.
  Delimiter = Options.Delimiter != TTableDelimiter::Auto ? Options.Delimiter
              : FirstLine >= Lines.size()               ? TTableDelimiter::Comma
              : below < Lines.size() ? DetectDelimiter(Lines[FirstLine], Lines[below])
                                     : DetectDelimiter(Lines[FirstLine]);
  Sep = DelimiterChar(Delimiter);
  Decimal = Options.Decimal;
  // Tab and semicolon tables keep Auto, under which ReadPlain takes a decimal point or a decimal
  // comma.
  if (Decimal == TTableDecimal::Auto &&
      (Delimiter == TTableDelimiter::Comma || Delimiter == TTableDelimiter::Whitespace))
    Decimal = TTableDecimal::Point;
  for (const auto& code : Options.Missing) {
    const auto text = TableTrim(code);
    if (text.empty()) continue;
    // ReadPlain needs Decimal, set above. A code that reads as a number matches by value too, so
    // -999 catches -999.0; NA matches only as text, case ignored.
    if (const auto value = ReadPlain(text)) MissingValues.push_back(*value);
    MissingTexts.emplace_back(text);
  }
}

std::optional<double> TTable::ReadPlain(std::string_view text, bool* comma) const {
  const bool hasComma = text.find(',') != std::string_view::npos;
  const bool hasPoint = text.find('.') != std::string_view::npos;
  if (!hasComma) {
    // Under Decimal Comma a point refuses the text: 1.5 is no number there.
    if (Decimal == TTableDecimal::Comma && hasPoint) return std::nullopt;
    return ParseReal(text);
  }
  // A comma is refused under Decimal Point or beside a point, as in 1,234.5; otherwise each comma
  // becomes a point, 1,5 reading 1.5.
  if (Decimal == TTableDecimal::Point || hasPoint) return std::nullopt;
  std::string token(text);
  std::replace(token.begin(), token.end(), ',', '.');
  const auto value = ParseReal(token);
  if (value && comma) *comma = true;
  return value;
}

bool TTable::IsMissing(std::string_view cell) const {
  if (cell.empty()) return true;
  for (const auto& code : MissingTexts)
    if (SameText(cell, code)) return true;
  if (!MissingValues.empty()) {
    if (const auto value = ReadPlain(cell))
      for (double code : MissingValues)
        if (*value == code) return true;
  }
  return false;
}

TCellKind TTable::ReadNumber(std::string_view cell, double& value) {
  if (cell.empty()) return TCellKind::Missing;
  for (const auto& code : MissingTexts)
    if (SameText(cell, code)) return TCellKind::Missing;
  bool comma = false;
  const auto parsed = ReadPlain(cell, &comma);
  if (!parsed) return TCellKind::Bad;
  for (double code : MissingValues)
    if (*parsed == code) return TCellKind::Missing;
  // Only a number read, not a missing code, records a decimal comma; value is untouched unless
  // Number is returned.
  SawDecimalComma = SawDecimalComma || comma;
  value = *parsed;
  return TCellKind::Number;
}

std::string TTable::ColumnText(int column) const {
  std::string text = "column " + std::to_string(column);
  if (column >= 1 && static_cast<std::size_t>(column) <= Names.size() &&
      !Names[static_cast<std::size_t>(column) - 1].empty())
    text += " (" + Names[static_cast<std::size_t>(column) - 1] + ")";
  return text;
}

std::vector<const TTableColumn*> TTable::Needed() const {
  // Pointers into Options, not copies: IsDatePart and LooksLikeValue tell columns apart by
  // address.
  std::vector<const TTableColumn*> needed;
  for (const TTableColumn* c : {&Options.TimeColumn, &Options.DateColumn})
    if (c->Chosen()) needed.push_back(c);
  for (const auto& c : Options.DateColumns) needed.push_back(&c);
  needed.push_back(&Options.RainColumn);
  if (Options.Determination && Options.RunoffColumn.Chosen())
    needed.push_back(&Options.RunoffColumn);
  for (const TTableColumn* c :
       {&Options.PetColumn, &Options.TemperatureColumn, &Options.TminColumn, &Options.TmaxColumn})
    if (c->Chosen()) needed.push_back(c);
  return needed;
}

bool TTable::IsDatePart(const TTableColumn* column) const {
  for (const auto& c : Options.DateColumns)
    if (column == &c) return true;
  return false;
}

bool TTable::LooksLikeValue(const TTableColumn* column, std::string_view cell) const {
  // A missing cell fits any column, so a gap in the first line does not make it a header.
  if (IsMissing(cell)) return true;
  if (column == &Options.DateColumn) return ParseDateAs(cell, Options.DateFormat).has_value();
  if (IsDatePart(column)) return ParseInteger(cell).has_value();
  return ReadPlain(cell).has_value();
}

bool TTable::FindHeader() {
  if (FirstLine >= Lines.size()) return true;
  const auto needed = Needed();
  bool header = Options.Header == TTableHeader::Yes;
  const bool byName = std::any_of(needed.begin(), needed.end(),
                                  [](const TTableColumn* c) { return c->Number == 0; });
  std::vector<std::string> cells;
  SplitCells(Lines[FirstLine], Sep, cells);
  if (Options.Header == TTableHeader::Auto) {
    header = byName;
    // A line that starts with a date is data, whatever the rest holds:
    // a slip in its rain is then reported, not taken for a name.
    const bool dated = Options.DateColumn.Chosen() || !Options.DateColumns.empty();
    for (const TTableColumn* c : needed) {
      if (dated && c != &Options.DateColumn && !IsDatePart(c)) continue;
      if (c->Number < 1 || static_cast<std::size_t>(c->Number) > cells.size()) continue;
      if (!LooksLikeValue(c, cells[static_cast<std::size_t>(c->Number) - 1])) header = true;
    }
  }
  if (header) {
    HeaderLine = static_cast<int>(FirstLine) + 1;
    Names = cells;
  }
  // Reachable only under --header no: auto and yes both take a header when a column is asked by
  // name.
  if (byName && !header) {
    // Name them: a model file may have asked for one the user never typed.
    std::string names;
    for (const TTableColumn* c : needed)
      if (c->Number == 0) names += (names.empty() ? "\"" : ", \"") + c->Name + "\"";
    Error = Options.FileName + ": a column by name needs a header line (asked by name: " + names +
            "; give its number instead)";
    return false;
  }
  return true;
}

int TTable::Resolve(const TTableColumn& column) {
  // Once Error is set, Number comes back unchanged, 0 for a column asked by name, so the first
  // error stands.
  if (column.Number != 0 || !Error.empty()) return column.Number;
  int found = 0;
  for (std::size_t i = 0; i < Names.size(); ++i) {
    if (!SameText(Names[i], TableTrim(column.Name))) continue;
    // A name found twice is refused, not guessed: the error names both columns.
    if (found != 0) {
      Error = At(HeaderLine) + ": the header has \"" + column.Name + "\" twice (columns " +
              std::to_string(found) + " and " + std::to_string(i + 1) + ")";
      return 0;
    }
    found = static_cast<int>(i) + 1;
  }
  // Not found: 0 is returned, and the error lists every name of the header.
  if (found == 0) {
    std::string list;
    for (const auto& name : Names) list += (list.empty() ? "" : ", ") + name;
    Error = At(HeaderLine) + ": no column \"" + column.Name + "\" in the header (" + list + ")";
  }
  // Counts from 1: the third name gives 3.
  return found;
}
