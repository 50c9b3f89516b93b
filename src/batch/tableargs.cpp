#include "batch/tableargs.h"

#include <cmath>

#include "batch/commands.h"
#include "files/tabledates.h"

std::string OptionOr(const TArgs& args, const std::string& name, const std::string& otherwise) {
  const auto it = args.Options.find(name);
  if (it != args.Options.end()) return it->second;
  const TOption* declared = CurrentOption(name);
  return declared && declared->Default ? declared->Default : otherwise;
}

namespace {

// One of the words of an option; false with error set for any other.
template <typename TValue>
bool GetChoice(const TArgs& args, const std::string& name,
               const std::vector<std::pair<const char*, TValue>>& words, TValue& value,
               std::string& error) {
  const auto it = args.Options.find(name);
  if (it == args.Options.end()) return true;
  std::string list;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (it->second == words[i].first) {
      value = words[i].second;
      return true;
    }
    list += i == 0 ? "" : i + 1 == words.size() ? " or " : ", ";
    list += words[i].first;
  }
  error = name + " must be " + list;
  return false;
}

}  // namespace

const std::vector<std::string>& TableOptionNames() {
  static const std::vector<std::string> names = {
      "--time-column", "--rain-column", "--runoff-column", "--date-column", "--date-columns",
      "--time-unit",   "--delimiter",   "--decimal",       "--header",      "--from",
      "--to",          "--missing",     "--max-gap",       "--first-row",   "--rows",
      "--pet-column",  "--temperature-column", "--tmin-column", "--tmax-column", "--skip-lines",
      "--date-format", "--runoff-unit", "--area", "--pet", "--latitude"};
  return names;
}

bool TakesPet(const TArgs& args) {
  return args.Options.count("--pet-column") > 0 || args.Options.count("--pet") > 0;
}

bool HasTableOptions(const TArgs& args) {
  for (const auto& name : TableOptionNames())
    if (args.Options.count(name)) return true;
  return false;
}

namespace {

// How the file is laid out and what its runoff measures: --skip-lines,
// --date-format, --area.
bool GetSourceOptions(const TArgs& args, TTableImportOptions& o, std::string& error) {
  const std::string skip = OptionOr(args, "--skip-lines", "");
  if (skip == "auto") {
    o.SkipLines = -1;
  } else if (!GetInt(args, "--skip-lines", o.SkipLines, error)) {
    return false;
  } else if (o.SkipLines < 0) {
    error = "--skip-lines must be 0 or more, or auto";
    return false;
  }
  o.DateFormat = OptionOr(args, "--date-format", "");
  if (const std::string why = DateFormatFault(o.DateFormat); !why.empty()) {
    error = "--date-format: " + why;
    return false;
  }
  std::optional<double> area;
  if (!GetReal(args, "--area", area, error)) return false;
  if (area && !(*area > 0)) {
    error = "--area must be above 0 (km2)";
    return false;
  }
  o.AreaKm2 = area.value_or(0);
  const std::string pet = OptionOr(args, "--pet", "");
  std::optional<double> latitude;
  if (!GetReal(args, "--latitude", latitude, error)) return false;
  if (!pet.empty() && pet != "oudin") {
    error = "--pet must be oudin (or give --pet-column)";
    return false;
  }
  o.OudinPet = pet == "oudin";
  if (o.OudinPet != latitude.has_value() || (latitude && !(std::abs(*latitude) <= 90))) {
    error = "--pet oudin goes with --latitude DEG (-90 to 90)";
    return false;
  }
  o.Latitude = latitude.value_or(0);
  if (o.OudinPet && (o.PetColumn.Chosen() || !o.WantsTemperature())) {
    error = "--pet oudin takes the temperature of --temperature-column (or --tmin-column and "
            "--tmax-column) in place of --pet-column";
    return false;
  }
  if (o.RunoffUnit != TRunoffUnit::Mm && !area) {
    error = "--runoff-unit " + OptionOr(args, "--runoff-unit", "") +
            " needs --area KM2, the catchment's area";
    return false;
  }
  return true;
}

// The columns named and checked: rain always, runoff when runoffNeeded
// says so, one source of time. The text of the first fault; empty when
// none.
std::string ReadColumns(const TArgs& args, const std::string& runoffNeeded,
                        TTableImportOptions& o) {
  o.TimeColumn = TableColumnOf(OptionOr(args, "--time-column", ""));
  o.DateColumn = TableColumnOf(OptionOr(args, "--date-column", ""));
  o.RainColumn = TableColumnOf(OptionOr(args, "--rain-column", ""));
  o.RunoffColumn = TableColumnOf(OptionOr(args, "--runoff-column", ""));
  o.PetColumn = TableColumnOf(OptionOr(args, "--pet-column", ""));
  if (o.PetColumn.Number < 0 || (args.Options.count("--pet-column") && !o.PetColumn.Chosen()))
    return "--pet-column counts from 1";
  for (const auto& [name, column] :
       {std::pair{"--temperature-column", &o.TemperatureColumn},
        std::pair{"--tmin-column", &o.TminColumn}, std::pair{"--tmax-column", &o.TmaxColumn}}) {
    *column = TableColumnOf(OptionOr(args, name, ""));
    if (column->Number < 0 || (args.Options.count(name) && !column->Chosen()))
      return std::string(name) + " counts from 1";
  }
  if (o.TminColumn.Chosen() != o.TmaxColumn.Chosen())
    return "--tmin-column and --tmax-column go together (their mean is the temperature)";
  if (o.TemperatureColumn.Chosen() && o.TminColumn.Chosen())
    return "give --temperature-column or --tmin-column and --tmax-column, not both";
  if (args.Options.count("--date-columns")) {
    for (const auto& part : SplitAt(args.Options.at("--date-columns"), ','))
      o.DateColumns.push_back(TableColumnOf(part));
    bool good = o.DateColumns.size() == 3;
    for (const auto& c : o.DateColumns) good = good && c.Chosen() && c.Number >= 0;
    if (!good)
      return "--date-columns takes three columns Y,M,D (numbers from 1 or header names)";
  }
  if (o.RainColumn.Number < 0 || !o.RainColumn.Chosen())
    return "--rain-column N is needed (columns count from 1)";
  if (o.TimeColumn.Number < 0 || (args.Options.count("--time-column") && !o.TimeColumn.Chosen()))
    return "--time-column counts from 1";
  if (o.DateColumn.Number < 0 || (args.Options.count("--date-column") && !o.DateColumn.Chosen()))
    return "--date-column counts from 1";
  if (!runoffNeeded.empty() && (o.RunoffColumn.Number < 0 || !o.RunoffColumn.Chosen()))
    return runoffNeeded;
  const int sources = (o.TimeColumn.Chosen() ? 1 : 0) + (o.DateColumn.Chosen() ? 1 : 0) +
                      (o.DateColumns.empty() ? 0 : 1);
  if (sources > 1)
    return "give one of --time-column, --date-column and --date-columns";
  return "";
}

// The rows taken: the time unit, the first row, how many, the gaps
// filled, the period, the missing-value codes. The text of the first fault.
std::string ReadRowOptions(const TArgs& args, TTableImportOptions& o) {
  const bool dated = o.DateColumn.Chosen() || !o.DateColumns.empty();
  if (args.Options.count("--time-unit") && !dated)
    return "--time-unit goes with --date-column or --date-columns";
  if (o.FirstRow < 1)
    return "--first-row counts from 1";
  if (args.Options.count("--rows") && o.Rows < 1)
    return "--rows must be 1 or more";
  if (o.MaxGap < 0)
    return "--max-gap must be 0 or more";
  if (args.Options.count("--max-gap") && o.TimeColumn.Chosen()) {
    return "--max-gap does not go with --time-column (there a row with a missing value is left "
           "out)";
  }
  o.From = OptionOr(args, "--from", "");
  o.To = OptionOr(args, "--to", "");
  for (const char* name : {"--from", "--to"}) {
    if (!args.Options.count(name)) continue;
    const std::string why = CheckPeriodBound(args.Options.at(name), dated);
    if (!why.empty())
      return std::string(name) + ": " + why;
  }
  if (args.Options.count("--missing")) {
    o.Missing.clear();
    for (const auto& code : SplitAt(args.Options.at("--missing"), ','))
      if (!code.empty()) o.Missing.push_back(code);
  }
  return "";
}

}  // namespace

bool GetTableOptions(const TArgs& args, bool analysis, const std::string& runoffNeeded,
                     TTableImportOptions& o, std::string& error) {
  o.Determination = analysis;
  if (!GetChoice<TTableDelimiter>(args, "--delimiter",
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
                              o.RunoffUnit, error) ||
      !GetSourceOptions(args, o, error))
    return false;

  error = ReadColumns(args, runoffNeeded, o);
  if (error.empty()) error = ReadRowOptions(args, o);
  return error.empty();
}

