// tolvane-batch validate: a fitted model judged on a record it was not
// fitted to, by the determination's reconstruction without its search.
#include "batch/validatecmd.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <iostream>
#include <tuple>

#include "base/numformat.h"
#include "batch/commands.h"
#include "batch/plots.h"
#include "batch/signaturereport.h"
#include "batch/tableargs.h"
#include "batch/validateplot.h"
#include "dm/fittedfile.h"
#include "files/filepaths.h"
#include "files/tableimport.h"

namespace {

// Passed to GetTableOptions as the text for a missing runoff column, wherever the runoff must be
// read.
const char* const RunoffNeeded =
    "--runoff-column N is needed: validate compares the measured runoff of DATA with the "
    "calculated";

// Points(1) gives "1 point". Points(3, "row", "rows") gives "3 rows".
std::string Points(std::size_t n, const char* one = "point", const char* many = "points") {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Shows v.Store, the store as the run used it. When its initial storage differs from the file's,
// the line adds the note about the tenth of the maximum. The extensions add their parts in a fixed
// order.
std::string ModelLine(const TFittedModel& model, const TValidation& v, const std::string& source) {
  std::string line = "model: reservoirs " + std::to_string(model.NrOfRes) + ", alpha " +
                     FormatFixed(model.Alpha, 0, 3) + ", maximum storage " +
                     FormatGeneral(v.Store.MaxSto, '.') + " mm, initial storage " +
                     FormatGeneral(v.Store.IniSto, '.') + " mm";
  if (model.Store.IniSto != v.Store.IniSto) line += " (0 in the file: a tenth of the maximum)";
  line += ", escape rate " + FormatGeneral(v.Store.MaxEsc, '.') + " mm per time unit";
  const TExtensions& e = model.Extensions;
  if (e.Evaporation)
    line += " at the mean potential evaporation " + FormatGeneral(e.PetMean, '.') +
            " mm per time unit";
  if (e.SlowPath)
    line += ", slow path: share " + FormatGeneral(e.BaseShare, '.') + ", alpha " +
            FormatGeneral(e.BaseAlpha, '.');
  if (e.Snow)
    line += ", snow: degree-day factor " + FormatGeneral(e.SnowFactor, '.') +
            " mm per degree C per time unit, memory weight " + FormatGeneral(e.SnowWeight, '.') +
            ", threshold " + FormatGeneral(e.SnowThreshold, '.') + " degrees C across a transition of " +
            FormatGeneral(e.SnowTransition, '.') + " degrees C, whole cover at " +
            FormatGeneral(e.SnowCover, '.') + " times the yearly snowfall";
  // The first and last entries of BandElevation give the span, which needs SnowBands > 0, as
  // checked.
  if (e.Snow && e.SnowBands > 0)
    line += ", in " + std::to_string(e.SnowBands) + " elevation bands from " +
            FormatGeneral(e.BandElevation[0], '.') + " to " +
            FormatGeneral(e.BandElevation[static_cast<std::size_t>(e.SnowBands - 1)], '.') +
            " m (the temperature's at " + FormatGeneral(e.StationElevation, '.') + " m)";
  return line + ", from " + source;
}

// "1986-01-01 to 1987-12-31", or "times 1 to 730", of points first..last (0-based).
std::string Span(const TValidationData& data, std::size_t first, std::size_t last) {
  // first and last are 0-based indices below Times.size().
  if (data.Dates)
    return data.Dates->DateOf(data.Times[first]) + " to " + data.Dates->DateOf(data.Times[last]);
  return "times " + FormatGeneral(data.Times[first], '.') + " to " +
         FormatGeneral(data.Times[last], '.');
}

std::string DataLine(const TValidationData& data, int warmUp, const TFitSums& sums) {
  // A record with gaps says how many of the points judged have a measured value.
  if (sums.Points < sums.Total) {
    const std::string line = DataLine(data, warmUp, {});
    if (warmUp == 0) return line.substr(0, line.rfind("criteria over all")) + CriteriaPointsText(sums);
    return line + "; " + CriteriaPointsText(sums);
  }
  // n must be at least 1: for an empty record, n - 1 wraps around.
  const std::size_t n = data.Times.size();
  std::string line = "data: " + Points(n) + " of " + data.Path;
  if (data.LeftOut > 0)
    line += " (" + Points(static_cast<std::size_t>(data.LeftOut), "row", "rows") +
            " with a missing value left out)";
  line += ", " + Span(data, 0, n - 1) + "; ";
  if (warmUp == 0) return line + "no warm-up, criteria over all " + Points(n);
  // The warm-up counts points, and the criteria start at the next one, counted from 1. With 730
  // points and a warm-up of 365, the line reads "warm-up 365 points, criteria over points 366 to
  // 730".
  const auto first = static_cast<std::size_t>(warmUp);
  return line + "warm-up " + Points(first) + ", criteria over points " +
         std::to_string(first + 1) + " to " + std::to_string(n) + " (" + Span(data, first, n - 1) +
         ")";
}

}  // namespace

// The slow and snow columns appear only when those series are non-empty. The date column appears
// only for a dated record.
std::string ValidationTable(const TValidationData& data, const TValidation& v) {
  std::string out;
  const bool slow = !v.Slow.empty(), snow = !v.Swe.empty();
  AppendLine(out, std::string(data.Dates ? "date," : "") +
                      "time,rain,recharge,measured,calculated" + (slow ? ",quick,slow" : "") +
                      (snow ? ",snow,melt,swe" : ""));
  // Straight into one text: 100 000 rows are half a million numbers.
  out.reserve(out.size() + data.Times.size() * 96);
  // One buffer is reused for every number of every row.
  char number[32];
  for (std::size_t i = 0; i < data.Times.size(); ++i) {
    if (data.Dates) out += data.Dates->DateOf(data.Times[i]) + ",";
    // The IsMeasured test applies to all five values, so any of them that is missing also becomes
    // an empty cell.
    for (double value : {data.Times[i], data.Rains[i], v.Recharge[i], v.Measured[i],
                         v.Calculated[i]}) {
      // A missing measured value is an empty cell.
      if (IsMeasured(value)) out.append(number, std::to_chars(number, number + sizeof number, value).ptr);
      out += ',';
    }
    if (slow)
      for (double value : {v.Quick[i], v.Slow[i]}) {
        const auto end = std::to_chars(number, number + sizeof number, value).ptr;
        out.append(number, end);
        out += ',';
      }
    if (snow)
      for (double value : {v.Snow[i], v.Melt[i], v.Swe[i]}) {
        const auto end = std::to_chars(number, number + sizeof number, value).ptr;
        out.append(number, end);
        out += ',';
      }
    // Every value was followed by a comma. The last one becomes '\r', so the row ends in CR LF
    // with no trailing comma.
    out.back() = '\r';
    out += '\n';
  }
  return out;
}

// Table options are parsed into a throwaway set, with the runoff required, so that their errors
// show before any file is read. Without table options there is nothing to check.
bool CheckDataOptions(const TArgs& args, std::string& error) {
  if (!HasTableOptions(args)) return true;
  TTableImportOptions options;
  return GetTableOptions(args, true, RunoffNeeded, options, error);
}

// The warm-up starts at 0, and a negative value is refused with its own message.
bool GetWarmUp(const TArgs& args, int& warmUp, std::string& error) {
  warmUp = 0;
  if (!GetInt(args, "--warm-up", warmUp, error)) return false;
  if (warmUp >= 0) return true;
  error = "--warm-up must be 0 or more";
  return false;
}

// An empty record gives an empty text, both here and in Last.
std::string TValidationData::First() const {
  if (Times.empty()) return "";
  return Dates ? Dates->DateOf(Times.front()) : FormatGeneral(Times.front(), '.');
}

std::string TValidationData::Last() const {
  if (Times.empty()) return "";
  return Dates ? Dates->DateOf(Times.back()) : FormatGeneral(Times.back(), '.');
}

// Copies the column choices of the model file into data, where ChooseModelColumns treats them as
// defaults below the command's options.
void TakeModelColumns(const TFittedFile& fitted, TValidationData& data) {
  data.PetColumn = fitted.PetColumn;
  data.OudinLatitude = fitted.OudinLatitude;
  data.TemperatureColumn = fitted.TemperatureColumn;
  data.TMinColumn = fitted.TMinColumn;
  data.TMaxColumn = fitted.TMaxColumn;
}

// An empty text means the record carries every forcing the model's extensions need: evaporation
// first, then temperature.
std::string ForcingFault(const TExtensions& model, const TValidationData& data) {
  if (model.Evaporation && data.Pets.empty())
    return "the model's escape follows the potential evaporation: give DATA as a table with "
           "--pet-column N|NAME (or --pet oudin --latitude DEG)";
  if (model.Snow && data.Temperatures.empty())
    return "the model has a snow pack: give DATA as a table with --temperature-column N|NAME "
           "(or --tmin-column and --tmax-column)";
  return "";
}

std::string TimeUnitClash(const std::string& modelPath, const TFittedFile& fitted,
                          const TValidationData& data) {
  const std::string& modelUnit = fitted.TimeUnit;
  const std::string unit = data.TimeUnit();
  // A clash needs both units known and different. An undated record, or a model file without a
  // unit, always passes.
  if (modelUnit.empty() || unit.empty() || unit == modelUnit) return "";
  return modelPath + ": the model was fitted per " + modelUnit + " and " + data.Path +
         " is read per " + unit + " (--time-unit " + unit + "); its " + PerTimeUnitNames(fitted.Model.Extensions) +
         " are per time unit, so it cannot run on it";
}

std::string TValidationData::TimeUnit() const {
  if (!Dates) return "";
  // Undated records have no unit. A dated one is "hour" only at SecondsPerHour, and "day" for
  // every other unit length.
  return Dates->UnitSeconds == SecondsPerHour ? "hour" : "day";
}

namespace {

// DATA given as an input file: a determination's, read as validate reads it.
int TakeInputFile(TValidationData& data, std::string bytes, std::ostream& err) {
  // The file is read again by its path for its series. The bytes already read are kept in
  // data.Bytes. A file that cannot be opened is a usage error.
  TRecordFile file = ReadRecordFile(data.Path);
  if (!file.Error.empty()) {
    err << file.Error << "\n";
    return file.CannotOpen ? ExitUsage : ExitFailed;
  }
  data.InputFile = true;
  data.Bytes = std::move(bytes);
  data.Title1 = file.Title1;
  data.Title2 = file.Title2;
  data.Times = std::move(file.Times);
  data.Rains = std::move(file.Rains);
  data.Runoffs = std::move(file.Runoffs);
  data.Dates = RecordDatesOf(file.Title2);
  return ExitOk;
}

// The columns a model file names (its evaporation and temperatures), unless
// the options name others; those of the options are kept in data.
void ChooseModelColumns(const TArgs& args, TValidationData& data, TTableImportOptions& options) {
  // The evaporation the options give (a column, or --pet oudin), else the
  // model's: its column, or Oudin's formula made again.
  if (!options.PetColumn.Chosen() && !options.OudinPet) {
    // The model's column or its Oudin latitude is used only when the options name neither a column
    // nor --pet oudin.
    if (!data.PetColumn.empty())
      options.PetColumn = TableColumnOf(data.PetColumn);
    else if (data.OudinLatitude)
      options.OudinPet = true, options.Latitude = *data.OudinLatitude;
  }
  // data then records the evaporation actually used: the Oudin latitude when Oudin applies,
  // otherwise no latitude.
  if (options.OudinPet) data.PetColumn.clear();
  data.OudinLatitude = options.OudinPet ? std::optional<double>(options.Latitude) : std::nullopt;
  // Temperature columns given in the options override the model's, and are recorded in data from
  // the command's own arguments.
  if (!options.WantsTemperature()) {
    if (!data.TemperatureColumn.empty()) options.TemperatureColumn = TableColumnOf(data.TemperatureColumn);
    if (!data.TMinColumn.empty()) options.TminColumn = TableColumnOf(data.TMinColumn);
    if (!data.TMaxColumn.empty()) options.TmaxColumn = TableColumnOf(data.TMaxColumn);
  } else {
    data.TemperatureColumn = OptionOr(args, "--temperature-column", "");
    data.TMinColumn = OptionOr(args, "--tmin-column", "");
    data.TMaxColumn = OptionOr(args, "--tmax-column", "");
  }
}

// Every value filled in between its neighbours, a line each.
void TellInterpolated(const TTableImport& read, const std::string& path, std::ostream& err) {
  // value.Runoff holds the interpolated value for all three kinds, not only the runoff.
  for (const auto& value : read.Interpolated)
    err << path << ":" << value.Line << ": " << value.When
        << ": runoff interpolated: " << FormatGeneral(value.Runoff, '.') << "\n";
  for (const auto& value : read.PetInterpolated)
    err << path << ":" << value.Line << ": " << value.When
        << ": potential evaporation interpolated: " << FormatGeneral(value.Runoff, '.') << "\n";
  for (const auto& value : read.TemperatureInterpolated)
    err << path << ":" << value.Line << ": " << value.When
        << ": air temperature interpolated: " << FormatGeneral(value.Runoff, '.') << "\n";
}

}  // namespace

// Reads DATA as an input file when its bytes look like one or when no table options are given.
// Otherwise it is imported as a table, with the model's columns as defaults, the period applied
// and every check run before data is filled.
int ReadValidationData(const TArgs& args, const std::string& path, TValidationData& data,
                       const TPeriod& period, const char* command, std::ostream& err,
                       bool runoffOptional) {
  data.Path = AbsolutePath(path);
  auto bytes = ReadWholeFile(data.Path);
  if (!bytes) {
    err << data.Path << ": cannot be opened: " << NotAFileReason(data.Path) << "\n";
    return ExitUsage;
  }
  if (IsInputFile(*bytes) || !HasTableOptions(args)) return TakeInputFile(data, std::move(*bytes), err);
  TTableImportOptions options;
  std::string error;
  // With runoffOptional, a table without a runoff column is accepted unless --runoff-column is
  // given.
  const bool runoff = !runoffOptional || args.Options.count("--runoff-column") > 0;
  if (!GetTableOptions(args, runoff, runoffOptional ? "" : RunoffNeeded, options, error))
    return UsageError(error);
  ChooseModelColumns(args, data, options);
  if (!period.From.empty()) options.From = period.From;
  if (!period.To.empty()) options.To = period.To;
  options.FileName = path;
  // Nothing here writes an input file: a long gap in the runoff is left
  // out of the criteria, not refused.
  options.KeepRunoffGaps = true;
  TTableImport read = ImportTable(*bytes, options);
  // The notes are printed before the result is judged, so they show on failure too.
  for (const auto& note : read.Notes) err << note << "\n";
  if (!read.Ok()) {
    err << read.Error << "\n";
    return ExitFailed;
  }
  // The row limit applies only where runoff is required, as in the validation commands.
  if (!runoffOptional && read.Selected > ValidationCapacity) {
    err << path << ": " << read.Selected << " rows selected";
    if (read.Dated) err << " (" << read.FirstDate << " to " << read.LastDate << ")";
    err << "; " << command << " takes at most " << ValidationCapacity
        << " (choose them with --first-row and --rows, or --from and --to)\n";
    return ExitFailed;
  }
  if (const std::string fault = ShortPeriodFault(*bytes, read, options); !fault.empty()) {
    err << fault << "\n";
    return ExitFailed;
  }
  if (const std::string fault = FirstSeriesFault(read, path); !fault.empty()) {
    err << fault << "\n";
    return ExitFailed;
  }
  TellInterpolated(read, path, err);
  data.Temperatures = std::move(read.Temperatures);
  if (const std::string why = CriteriaPointsFault(read.Runoffs); !why.empty()) {
    err << path << ": " << why << "\n";
    return ExitFailed;
  }
  data.Pets = std::move(read.Pets);
  // The text of --pet-column is recorded only when it chose the column. Otherwise data keeps the
  // model's column name.
  if (options.PetColumn.Chosen())
    data.PetColumn = OptionOr(args, "--pet-column", data.PetColumn);
  data.Times = std::move(read.Times);
  data.Rains = std::move(read.Rains);
  data.Runoffs = std::move(read.Runoffs);
  // Imported tables have no titles of their own: the file name stands as the first.
  data.Title1 = std::filesystem::path(path).filename().string();
  data.Title2 = read.Title2;
  if (read.Dated) data.Dates = RecordDatesOf(read.Title2);
  data.LeftOut = read.LeftOut;
  return ExitOk;
}

std::string ValidateOn(const TFittedModel& model, const TValidationData& data, int warmUp,
                       TValidation& v) {
  // Missing forcings are reported here with how to give them, before Validate runs.
  if (const std::string why = ForcingFault(model.Extensions, data); !why.empty())
    return data.Path + ": " + why;
  v = Validate(model, {data.Times, data.Rains, data.Runoffs, data.Pets, data.Temperatures}, warmUp);
  return v.Ok() ? "" : v.Error;
}

// Prints the model, data and criteria lines, then the signatures when asked. It then writes the
// table, then the pictures. The first failure ends it with ExitFailed.
int ReportValidation(const TFittedModel& model, const std::string& source,
                     const TValidationData& data, int warmUp, const std::string& tablePath,
                     const std::string& plotPath, const TValidationExtras& extras) {
  TValidation v;
  if (const std::string why = ValidateOn(model, data, warmUp, v); !why.empty()) {
    // A warm-up the user did not type is named with how to change it.
    const bool ofWarmUp = !extras.WarmUpSaid.empty() && why.find("warm-up") != std::string::npos;
    std::cerr << why << (ofWarmUp ? " (warm-up: " + extras.WarmUpSaid + ")" : "") << "\n";
    return ExitFailed;
  }
  for (const auto& warning : v.Warnings) std::cerr << warning << "\n";
  std::cout << ModelLine(model, v, source) << "\n"
            << DataLine(data, warmUp, v.Fit.Sums)
            << (extras.WarmUpSaid.empty() ? "" : " (warm-up: " + extras.WarmUpSaid + ")") << "\n"
            << RoundedCriteriaLine(v.Fit) << "\n"
            << CriteriaLine(v.Fit) << "\n";
  if (extras.Signatures)
    std::cout << SignatureReport(SignaturePairOf(data, v.Calculated, warmUp, true));
  std::string error;
  if (!tablePath.empty()) {
    // The table is written atomically, so a failed write does not leave a half-written table under
    // its name.
    if (!WriteFileAtomically(tablePath, ValidationTable(data, v), &error)) {
      std::cerr << "The file \"" << tablePath << "\" could not be written: " << error << "\n";
      return ExitFailed;
    }
    std::cout << "table: " << tablePath << ", " << Points(data.Times.size(), "row", "rows") << "\n";
  }
  TChartFiles charts;
  // Both charts are collected and saved in one call. Their paths are printed only when all were
  // saved.
  if (!plotPath.empty()) charts.emplace_back(ValidationChart(data, v), plotPath);
  if (!extras.FdcPath.empty())
    charts.emplace_back(
        DurationCurveChart("Flow duration curves, " + data.First() + " to " + data.Last(),
                           {{"measured", JudgedValues(data, data.Runoffs, warmUp, true)},
                            {"calculated", JudgedValues(data, v.Calculated, warmUp, true)}}),
        extras.FdcPath);
  if (!charts.empty()) {
    if (!SaveCharts(charts, error)) {
      std::cerr << error << "\n";
      return ExitFailed;
    }
    for (const auto& [chart, path] : charts) std::cout << "picture: " << path << "\n";
  }
  return ExitOk;
}

int ValidateCommand(int argc, char** argv) {
  std::string error;
  auto parsed = ParseArgs(argc, argv, CommandNamed("validate"), error);
  if (!parsed) return UsageError(error);
  const TArgs& args = *parsed;
  // FITTED comes first, then DATA.
  if (args.Positional.size() != 2)
    return UsageError("validate takes a fitted model FITTED (a determination's .inp or .out) and "
                      "the record DATA to judge it on");
  int warmUp = 0;
  if (!GetWarmUp(args, warmUp, error) || !CheckDataOptions(args, error)) return UsageError(error);
  // The picture extensions are checked before any file is read.
  for (const char* plot : {"--plot", "--plot-fdc"})
    if (args.Options.count(plot) && !IsChartPath(args.Options.at(plot)))
      return UsageError("the picture \"" + args.Options.at(plot) + "\" must end in .png or .svg");

  const std::string fittedPath = AbsolutePath(args.Positional[0]);
  const TFittedFile fitted = ReadFittedModel(fittedPath);
  if (!fitted.Error.empty()) {
    std::cerr << fitted.Error << "\n";
    return fitted.CannotOpen ? ExitUsage : ExitFailed;
  }
  for (const auto& note : fitted.Notes) std::cerr << note << "\n";
  // This is a warning only: the command goes on.
  if (args.Options.count("--pet-column") && !fitted.Model.Extensions.Evaporation)
    std::cerr << fittedPath
              << ": the model's escape does not follow the evaporation; --pet-column is not "
                 "used\n";
  const std::string dataPath = AbsolutePath(args.Positional[1]);
  const std::string tableOut = OptionOr(args, "--table", ""), plotOut = OptionOr(args, "--plot", ""),
                    fdcOut = OptionOr(args, "--plot-fdc", "");
  // Keeps an unset output empty, so it takes part in the clash checks as an empty path.
  const auto full = [](const std::string& path) { return path.empty() ? path : AbsolutePath(path); };
  // Each given output is checked against both inputs and the other two outputs, so --table and
  // --plot on one path are refused. Its folder must exist.
  for (const auto& [option, out, other, third] :
       {std::tuple{"--table", tableOut, plotOut, fdcOut}, std::tuple{"--plot", plotOut, tableOut, fdcOut},
        std::tuple{"--plot-fdc", fdcOut, tableOut, plotOut}})
    if (!out.empty())
      for (const std::string& why : {OutputClash(option, AbsolutePath(out), {fittedPath, dataPath, full(other), full(third)}),
                                     MissingFolder(option, AbsolutePath(out))})
        if (!why.empty()) return UsageError(why);
  TValidationData data;
  TakeModelColumns(fitted, data);
  if (const int status = ReadValidationData(args, args.Positional[1], data, {}, "validate");
      status != ExitOk)
    return status;
  if (const std::string why = TimeUnitClash(fittedPath, fitted, data); !why.empty()) {
    std::cerr << why << "\n";
    return ExitFailed;
  }
  const std::string source =
      (fitted.OutputFile ? "the head of " : "the determination of ") + fittedPath;
  const std::string table = args.Options.count("--table") ? AbsolutePath(args.Options.at("--table"))
                                                          : "";
  const std::string plot = args.Options.count("--plot") ? AbsolutePath(args.Options.at("--plot")) : "";
  TValidationExtras extras;
  extras.Signatures = args.Has("--signatures");
  if (args.Options.count("--plot-fdc")) extras.FdcPath = AbsolutePath(args.Options.at("--plot-fdc"));
  // Any existing output stops the command here, before the data is run.
  if (RefuseExisting(args, {table, plot, extras.FdcPath})) return ExitFailed;
  // The model file's warm-up unless one is given: a model fitted with a
  // year of it is judged as it was fitted.
  if (!args.Options.count("--warm-up") && fitted.WarmUp >= 0) {
    warmUp = fitted.WarmUp;
    extras.WarmUpSaid = "the model file's; --warm-up N for another";
  }
  return ReportValidation(fitted.Model, source, data, warmUp, table, plot, extras);
}
