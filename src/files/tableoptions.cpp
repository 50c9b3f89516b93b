/*
 * Turns the table options of the command line, a map from option name to the value as typed, into
 * a TTableImportOptions, and refuses any value or combination the import cannot use with a message
 * naming the option. TableOptionsOf runs three readers in a fixed order: GetChoices fills the word
 * and number options, GetColumns the columns, and GetSourceOptions the layout, area and
 * evaporation, which looks back at the columns and the runoff unit already set. The checks across
 * groups follow. Each reader stops at its first fault, so the error names one option, and a number
 * or word option left out keeps the value o already held.
 */
#include "files/tableoptions.h"

#include <cmath>

#include "base/numparse.h"
#include "files/tabledates.h"

namespace {

// The value as typed, an empty one included, or otherwise only when name is absent from args.
std::string OptionOr(const TTableOptionValues& args, const std::string& name,
                     const std::string& otherwise) {
  const auto it = args.find(name);
  return it != args.end() ? it->second : otherwise;
}

// A number option's value when given; false with error set when it is no
// number of the kind.
template <typename TValue, typename TParse>
bool GetNumber(const TTableOptionValues& args, const std::string& name, TValue& value,
               std::string& error, TParse parse, const char* what) {
  const auto it = args.find(name);
  // An absent option leaves value as it was, so the caller's default stands.
  if (it == args.end()) return true;
  const auto parsed = parse(it->second);
  if (!parsed) {
    // ShownCell shows control bytes as \xNN and cuts a long value at 80 characters.
    error = name + " takes " + what + ", not \"" + ShownCell(it->second) + "\"";
    return false;
  }
  value = *parsed;
  return true;
}

bool GetInt(const TTableOptionValues& args, const std::string& name, int& value, std::string& error) {
  return GetNumber(args, name, value, error, ParseInteger, "a whole number");
}

// value is an optional that stays empty when the option is absent, which GetSourceOptions tests to
// tell an option left out from one given.
bool GetReal(const TTableOptionValues& args, const std::string& name, std::optional<double>& value,
             std::string& error) {
  return GetNumber(args, name, value, error, ParseReal, "a number");
}

// Every separator cuts, so there is one part more than separators: "1,,3" gives "1", "" and "3",
// and empty text one empty part. Parts are not trimmed.
std::vector<std::string> SplitAt(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + 1)
    parts.push_back(text.substr(start, at - start));
  parts.push_back(text.substr(start));
  return parts;
}

}  // namespace

std::string ShownCell(std::string_view text) {
  static const char* const hex = "0123456789abcdef";
  constexpr std::size_t most = 80;
  std::string out;
  // Only the first 80 bytes are shown. A byte below 0x20, or 0x7f, becomes four characters, a tab
  // (9) giving \x09 from hex[0] and hex[9]; bytes from 0x80 up pass unchanged, so UTF-8 text stays
  // readable.
  for (const char c : text.substr(0, most)) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u != 0x7f) out += c;
    else out += std::string("\\x") + hex[u >> 4] + hex[u & 15];
  }
  // The length is the byte count of the whole text: a value of 100 bytes shows its first 80, then
  // "... (100 characters)".
  if (text.size() > most) out += "... (" + std::to_string(text.size()) + " characters)";
  return out;
}

namespace {

// One of the words of an option; false with error set for any other.
template <typename TValue>
bool GetChoice(const TTableOptionValues& args, const std::string& name,
               const std::vector<std::pair<const char*, TValue>>& words, TValue& value,
               std::string& error) {
  const auto it = args.find(name);
  if (it == args.end()) return true;
  std::string list;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (it->second == words[i].first) {
      value = words[i].second;
      return true;
    }
    // The list for the error is built during the search, which is exact and case-sensitive:
    // nothing before the first word, " or " before the last, ", " between, so three words read
    // "auto, point or comma".
    list += i == 0 ? "" : i + 1 == words.size() ? " or " : ", ";
    list += words[i].first;
  }
  error = name + " must be " + list;
  return false;
}

}  // namespace

// Built on the first call and kept; the 25 valued option names of a table.
const std::vector<std::string>& TableOptionNames() {
  static const std::vector<std::string> names = {
      "--time-column", "--rain-column", "--runoff-column", "--date-column", "--date-columns",
      "--time-unit",   "--delimiter",   "--decimal",       "--header",      "--from",
      "--to",          "--missing",     "--max-gap",       "--first-row",   "--rows",
      "--pet-column",  "--temperature-column", "--tmin-column", "--tmax-column", "--skip-lines",
      "--date-format", "--runoff-unit", "--area", "--pet", "--latitude"};
  return names;
}

namespace {

// How the file is laid out and what its runoff measures: --skip-lines,
// --date-format, --area.
bool GetSourceOptions(const TTableOptionValues& args, TTableImportOptions& o, std::string& error) {
  const std::string skip = OptionOr(args, "--skip-lines", "");
  // "auto" is read as text before GetInt, which would refuse it; -1 makes SkippedLines look for
  // the header itself.
  if (skip == "auto") {
    o.SkipLines = -1;
  } else if (!GetInt(args, "--skip-lines", o.SkipLines, error)) {
    return false;
  } else if (o.SkipLines < 0) {
    error = "--skip-lines must be 0 or more, or auto";
    return false;
  }
  o.DateFormat = OptionOr(args, "--date-format", "");
  // A non-empty reason from DateFormatFault refuses the format.
  if (const std::string why = DateFormatFault(o.DateFormat); !why.empty()) {
    error = "--date-format: " + why;
    return false;
  }
  std::optional<double> area;
  if (!GetReal(args, "--area", area, error)) return false;
  // !(x > 0) refuses 0, negatives and NaN alike; AreaKm2 is 0 when no area is given.
  if (area && !(*area > 0)) {
    error = "--area must be above 0 (km2)";
    return false;
  }
  o.AreaKm2 = area.value_or(0);
  const std::string pet = OptionOr(args, "--pet", "");
  std::optional<double> latitude;
  if (!GetReal(args, "--latitude", latitude, error)) return false;
  // Only oudin is known; an empty --pet counts as none.
  if (!pet.empty() && pet != "oudin") {
    error = "--pet must be oudin (or give --pet-column)";
    return false;
  }
  o.OudinPet = pet == "oudin";
  // --pet oudin and --latitude come only together, and a latitude beyond ±90 or NaN fails:
  // --latitude 45 alone is refused, as is --pet oudin --latitude 95.
  if (o.OudinPet != latitude.has_value() || (latitude && !(std::abs(*latitude) <= 90))) {
    error = "--pet oudin goes with --latitude DEG (-90 to 90)";
    return false;
  }
  o.Latitude = latitude.value_or(0);
  // Reads the columns, so GetColumns must have run: a --pet-column alongside, or
  // o.WantsTemperature() false, refuses Oudin.
  if (o.OudinPet && (o.PetColumn.Chosen() || !o.WantsTemperature())) {
    error = "--pet oudin takes the temperature of --temperature-column (or --tmin-column and "
            "--tmax-column) in place of --pet-column";
    return false;
  }
  // RunoffUnit was set by GetChoices, which runs first; any unit but mm needs the area.
  if (o.RunoffUnit != TRunoffUnit::Mm && !area) {
    error = "--runoff-unit " + OptionOr(args, "--runoff-unit", "") +
            " needs --area KM2, the catchment's area";
    return false;
  }
  // An area without a unit would be ignored silently, the discharge read
  // as millimetres: most likely the unit was forgotten.
  if (area && !args.count("--runoff-unit")) {
    error = "--area goes with --runoff-unit m3/s, l/s or cfs (without it the runoff is read in mm; "
            "--runoff-unit mm keeps that)";
    return false;
  }
  return true;
}

// The options that choose among words, and the numbers of lines.
bool GetChoices(const TTableOptionValues& args, TTableImportOptions& o, std::string& error) {
  // Stops at the first bad option, so error names only that one; the order decides which fault is
  // told when several are.
  return !(!GetChoice<TTableDelimiter>(args, "--delimiter",
                                  {{"auto", TTableDelimiter::Auto},
                                   {"comma", TTableDelimiter::Comma},
                                   {"semicolon", TTableDelimiter::Semicolon},
                                   {"tab", TTableDelimiter::Tab},
                                   {"whitespace", TTableDelimiter::Whitespace}},
                                  o.Delimiter, error) ||
      !GetChoice<TTableDecimal>(args, "--decimal",
                                {{"auto", TTableDecimal::Auto},
                                 {"point", TTableDecimal::Point},
                                 {"comma", TTableDecimal::Comma}},
                                o.Decimal, error) ||
      !GetChoice<TTableHeader>(args, "--header",
                               {{"auto", TTableHeader::Auto},
                                {"yes", TTableHeader::Yes},
                                {"no", TTableHeader::No}},
                               o.Header, error) ||
      !GetChoice<TTableTimeUnit>(args, "--time-unit",
                                 {{"day", TTableTimeUnit::Day}, {"hour", TTableTimeUnit::Hour}},
                                 o.TimeUnit, error) ||
      !GetInt(args, "--first-row", o.FirstRow, error) || !GetInt(args, "--rows", o.Rows, error) ||
      !GetInt(args, "--max-gap", o.MaxGap, error) ||
      !GetChoice<TRunoffUnit>(args, "--runoff-unit",
                              {{"mm", TRunoffUnit::Mm},
                               {"m3/s", TRunoffUnit::CubicMetresPerSecond},
                               {"l/s", TRunoffUnit::LitresPerSecond},
                               {"cfs", TRunoffUnit::CubicFeetPerSecond}},
                              o.RunoffUnit, error));
}


// The columns, each checked, and those that go together.
bool GetColumns(const TTableOptionValues& args, const std::string& runoffNeeded,
                TTableImportOptions& o, std::string& error) {
  o.TimeColumn = TableColumnOf(OptionOr(args, "--time-column", ""));
  o.DateColumn = TableColumnOf(OptionOr(args, "--date-column", ""));
  o.RainColumn = TableColumnOf(OptionOr(args, "--rain-column", ""));
  o.RunoffColumn = TableColumnOf(OptionOr(args, "--runoff-column", ""));
  o.PetColumn = TableColumnOf(OptionOr(args, "--pet-column", ""));
  // A negative Number is refused, and so is an option typed whose value chose no column;
  // args.count tells typed from absent.
  if (o.PetColumn.Number < 0 || (args.count("--pet-column") && !o.PetColumn.Chosen())) {
    error = "--pet-column counts from 1";
    return false;
  }
  for (const auto& [name, column] :
       {std::pair{"--temperature-column", &o.TemperatureColumn},
        std::pair{"--tmin-column", &o.TminColumn}, std::pair{"--tmax-column", &o.TmaxColumn}}) {
    *column = TableColumnOf(OptionOr(args, name, ""));
    if (column->Number < 0 || (args.count(name) && !column->Chosen())) {
      error = std::string(name) + " counts from 1";
      return false;
    }
  }
  // Both or neither: the temperature is their mean.
  if (o.TminColumn.Chosen() != o.TmaxColumn.Chosen()) {
    error = "--tmin-column and --tmax-column go together (their mean is the temperature)";
    return false;
  }
  if (o.TemperatureColumn.Chosen() && o.TminColumn.Chosen()) {
    error = "give --temperature-column or --tmin-column and --tmax-column, not both";
    return false;
  }
  // Exactly three parts, each chosen and not negative, appended to o.DateColumns: "1,2,3" passes,
  // "1,2" and "1,2,3,4" fail.
  if (args.count("--date-columns")) {
    for (const auto& part : SplitAt(args.at("--date-columns"), ','))
      o.DateColumns.push_back(TableColumnOf(part));
    bool good = o.DateColumns.size() == 3;
    for (const auto& c : o.DateColumns) good = good && c.Chosen() && c.Number >= 0;
    if (!good) {
      error = "--date-columns takes three columns Y,M,D (numbers from 1 or header names)";
      return false;
    }
  }
  if (o.RainColumn.Number < 0 || !o.RainColumn.Chosen()) {
    error = "--rain-column N is needed (columns count from 1)";
    return false;
  }
  if (o.TimeColumn.Number < 0 || (args.count("--time-column") && !o.TimeColumn.Chosen())) {
    error = "--time-column counts from 1";
    return false;
  }
  if (o.DateColumn.Number < 0 || (args.count("--date-column") && !o.DateColumn.Chosen())) {
    error = "--date-column counts from 1";
    return false;
  }
  // The caller's own message is the error; an empty runoffNeeded asks for no runoff column.
  if (!runoffNeeded.empty() && (o.RunoffColumn.Number < 0 || !o.RunoffColumn.Chosen())) {
    error = runoffNeeded;
    return false;
  }
  return true;
}

}  // namespace

bool TableOptionsOf(const TTableOptionValues& args, bool analysis, const std::string& runoffNeeded,
                    TTableImportOptions& o, std::string& error) {
  o.Determination = analysis;
  // The source options after the columns: --pet oudin looks at them.
  if (!GetChoices(args, o, error) || !GetColumns(args, runoffNeeded, o, error) ||
      !GetSourceOptions(args, o, error))
    return false;
  const int sources = (o.TimeColumn.Chosen() ? 1 : 0) + (o.DateColumn.Chosen() ? 1 : 0) +
                      (o.DateColumns.empty() ? 0 : 1);
  if (sources > 1) {
    error = "give one of --time-column, --date-column and --date-columns";
    return false;
  }
  const bool dated = o.DateColumn.Chosen() || !o.DateColumns.empty();
  if (args.count("--time-unit") && !dated) {
    error = "--time-unit goes with --date-column or --date-columns";
    return false;
  }
  // Dates in three columns are numbers: a format for them would be ignored.
  if (args.count("--date-format") && !o.DateColumn.Chosen()) {
    error = "--date-format goes with --date-column (the dates in one column)";
    return false;
  }
  // Checked even when --first-row is absent, so o's prior value is held to it; --rows is checked
  // only when given.
  if (o.FirstRow < 1) {
    error = "--first-row counts from 1";
    return false;
  }
  if (args.count("--rows") && o.Rows < 1) {
    error = "--rows must be 1 or more";
    return false;
  }
  if (o.MaxGap < 0) {
    error = "--max-gap must be 0 or more";
    return false;
  }
  if (args.count("--max-gap") && o.TimeColumn.Chosen()) {
    error = "--max-gap does not go with --time-column (there a row with a missing value is left "
            "out)";
    return false;
  }
  // Kept as typed; each given bound is then checked by CheckPeriodBound, told whether the time
  // comes from dates, and an empty reason means it passes.
  o.From = OptionOr(args, "--from", "");
  o.To = OptionOr(args, "--to", "");
  for (const char* name : {"--from", "--to"}) {
    if (!args.count(name)) continue;
    const std::string why = CheckPeriodBound(args.at(name), dated);
    if (!why.empty()) {
      error = std::string(name) + ": " + why;
      return false;
    }
  }
  // A given --missing replaces every code o held; empty parts are dropped, so "-999,NA," gives
  // -999 and NA, and an empty value leaves no codes. TTable trims them later.
  if (args.count("--missing")) {
    o.Missing.clear();
    for (const auto& code : SplitAt(args.at("--missing"), ','))
      if (!code.empty()) o.Missing.push_back(code);
  }
  return true;
}

