// tolvane-batch simulate: fitted models run on a record of rain (and
// potential evaporation), with or without measured runoff, from the state
// their calibration ended with, a state file or cold.
#include <charconv>
#include <filesystem>
#include <iostream>

#include "base/numformat.h"
#include "batch/batchargs.h"
#include "batch/commands.h"
#include "batch/plots.h"
#include "batch/signaturereport.h"
#include "batch/simulatestart.h"
#include "batch/tableargs.h"
#include "batch/validatecmd.h"
#include "dm/fittedfile.h"
#include "files/filepaths.h"
#include "model/engine.h"
#include "model/simulation.h"

namespace {

// One per model file. SimulateCommand fills Path, Name and Fitted; RunModel fills Start and Sim;
// Report sets WarmUp; WriteOutputs reads them all.
struct TModelRun {
  std::string Path, Name;  // the model file, and its name without folder and extension
  TFittedFile Fitted;
  TSimulationStart Start;
  TSimulation Sim;
  int WarmUp = 0;
};

// Stops that simulation can cause get their own text here. Any other stop falls to
// DeterminationStopText.
std::string StopText(TRunStop stop) {
  switch (stop) {
    case TRunStop::TimeSequence: return "Incorrect time sequence encountered. Please correct the input data";
    case TRunStop::NoStorage: return "The Maximum Storage must be > 0";
    case TRunStop::BadReservoirs: return "the number of reservoirs is not 1 to 5, or not the state's";
    case TRunStop::BadAlpha: return "the reaction factor alpha is no number above 0";
    default: return DeterminationStopText(stop);
  }
}

// to_chars without a format writes the shortest text that reads back as the same double. Every
// number is followed by a comma, and SimulationTable overwrites the row's last comma.
void AppendNumber(std::string& out, double value) {
  char number[32];
  const auto end = std::to_chars(number, number + sizeof number, value).ptr;
  out.append(number, end);
  out += ',';
}

// date, time, rain, measured when known, then of each model its recharge,
// runoff and the runoff's parts; one model's columns go by their plain
// names, several models' by "NAME:" before them.
std::string SimulationTable(const TValidationData& data, const std::vector<TModelRun>& runs) {
  // The measured column appears only when the record kept runoff. SimulateCommand clears it in
  // some cases.
  const bool measured = !data.Runoffs.empty(), several = runs.size() > 1;
  std::string head = std::string(data.Dates ? "date," : "") + "time,rain" + (measured ? ",measured" : "");
  for (const TModelRun& r : runs) {
    const std::string pre = several ? r.Name + ":" : "";
    head += "," + pre + "recharge," + pre + "runoff";
    // The header and each row apply the same emptiness tests, so the columns line up. Two models a
    // and b give "a:recharge,a:runoff,b:recharge,b:runoff" and more.
    if (!r.Sim.Slow.empty()) head += "," + pre + "quick," + pre + "slow";
    if (!r.Sim.Swe.empty()) head += "," + pre + "snow," + pre + "melt," + pre + "swe";
  }
  std::string out = head + "\r\n";
  // This is only a size estimate to limit reallocation; it does not change the text.
  out.reserve(out.size() + data.Times.size() * (40 + 60 * runs.size()));
  for (std::size_t i = 0; i < data.Times.size(); ++i) {
    if (data.Dates) out += data.Dates->DateOf(data.Times[i]) + ",";
    AppendNumber(out, data.Times[i]);
    AppendNumber(out, data.Rains[i]);
    if (measured) AppendNumber(out, data.Runoffs[i]);
    for (const TModelRun& r : runs) {
      AppendNumber(out, r.Sim.Recharge[i]);
      AppendNumber(out, r.Sim.Calculated[i]);
      // The comma operator appends both values, quick then slow.
      if (!r.Sim.Slow.empty()) AppendNumber(out, r.Sim.Quick[i]), AppendNumber(out, r.Sim.Slow[i]);
      if (!r.Sim.Swe.empty())
        for (double v : {r.Sim.Snow[i], r.Sim.Melt[i], r.Sim.Swe[i]}) AppendNumber(out, v);
    }
    // Every row has at least its time, so the last character is a comma. Turning it into '\r' and
    // adding '\n' ends the row with CRLF, as the header does.
    out.back() = '\r';
    out += '\n';
  }
  return out;
}

TChart SimulationChart(const TValidationData& data, const std::vector<TModelRun>& runs) {
  TChart chart;
  chart.Title = "Simulation of " + std::filesystem::path(data.Path).filename().string() + ", " +
                data.First() + " to " + data.Last();
  chart.XIsDays = data.Dates.has_value();
  chart.XTitle = chart.XIsDays ? "date" : "time";
  chart.YTitle = "runoff (mm per time unit)";
  chart.YMin = 0;
  std::vector<double> x;
  // The x values are computed once and shared by every series.
  for (double t : data.Times) x.push_back(ChartX(data.Dates, t));
  if (!data.Runoffs.empty())
    chart.Series.push_back({"measured", TChartMark::Dots, {0, 0, 0}, x, data.Runoffs, {}, 1});
  // Models take these colours in turn, and a fifth model reuses the first. The measured dots stay
  // black.
  const TRgb colours[] = {{200, 30, 30}, {30, 90, 200}, {230, 140, 20}, {40, 150, 60}};
  for (std::size_t k = 0; k < runs.size(); ++k)
    chart.Series.push_back({runs.size() > 1 ? runs[k].Name : "calculated", TChartMark::Line,
                            colours[k % std::size(colours)], x, runs[k].Sim.Calculated, {}, 1});
  return chart;
}

// Runs one model on data from where it starts; false with the reason said.
bool RunModel(const TArgs& args, const TValidationData& data, TModelRun& run) {
  // StartOf chooses between --state, --cold and whatever else it allows, and fills run.Start. A
  // non-empty reason means no run.
  const std::string why =
      StartOf(run.Fitted, run.Path, OptionOr(args, "--state", ""), args.Has("--cold"), data, run.Start);
  if (!why.empty()) {
    std::cerr << why << "\n";
    return false;
  }
  const bool measured = !data.Runoffs.empty();
  // A record without runoff passes an empty span for the measured series.
  TSimulationInput input{data.Times, data.Rains, data.Pets,
                         measured ? std::span<const double>(data.Runoffs) : std::span<const double>(),
                         data.Temperatures};
  // A null pointer is passed when StartOf left no state.
  run.Sim = Simulate(run.Fitted.Model, input, run.Start.State ? &*run.Start.State : nullptr);
  if (!run.Sim.Ok()) {
    std::cerr << run.Path << ": " << StopText(run.Sim.Stop) << "\n";
    return false;
  }
  // The end state is stamped with the record's last time, which --save-state then reports.
  run.Sim.End.When = WhenOf(data, data.Times.back());
  return true;
}

// --warm-up when given, else the model file's from a cold start and none
// from a state; said on the line of each model.
bool WarmUpOf(const TArgs& args, TModelRun& run, std::string& said, std::string& error) {
  // Precedence: --warm-up first, then a start from a state (no warm-up), then the model file's
  // value.
  if (args.Options.count("--warm-up")) {
    if (!GetWarmUp(args, run.WarmUp, error)) return false;
    said = "warm-up " + std::to_string(run.WarmUp) + " (--warm-up)";
  } else if (run.Start.State) {
    run.WarmUp = 0;
    said = "no warm-up (the stores start from a state)";
  } else {
    // A negative value in the file counts as none. For example, −1 gives WarmUp 0 and "(none
    // given)".
    run.WarmUp = std::max(run.Fitted.WarmUp, 0);
    said = "warm-up " + std::to_string(run.WarmUp) +
           (run.Fitted.WarmUp >= 0 ? " (the model file's)" : " (none given)");
  }
  return true;
}

// Criteria and signatures over the points after the warm-up.
bool Report(const TArgs& args, const TValidationData& data, TModelRun& run) {
  std::string warm, error;
  if (!WarmUpOf(args, run, warm, error)) {
    std::cerr << error << "\n";
    return false;
  }
  std::cout << run.Name << ": " << run.Start.Said << "; " << warm << "\n";
  // skip is capped at n, so n − skip cannot wrap. With 100 points and a warm-up of 365, skip is
  // 100, 0 points are left and no criteria are given.
  const std::size_t n = data.Times.size(), skip = std::min<std::size_t>(run.WarmUp, n);
  if (!data.Runoffs.empty() && n - skip < 2)
    std::cout << "  criteria: none: the warm-up of " << run.WarmUp << " leaves " << n - skip
              << " of the " << n << " points (--warm-up N for a shorter one)\n";
  if (!data.Runoffs.empty() && n - skip >= 2) {
    // Measured and calculated are cut by the same skip, so the criteria compare the same points.
    const std::vector<double> measured = MeasuredAsTaken({data.Times, data.Rains, data.Runoffs});
    const TFitCriteria fit = FitCriteria(std::span<const double>(measured).subspan(skip),
                                         std::span<const double>(run.Sim.Calculated).subspan(skip));
    std::cout << "  criteria: " << CriteriaLine(fit) << "\n";
  }
  // Without measured runoff, signatures cover every point from the warm-up on.
  if (args.Has("--signatures"))
    std::cout << SignatureReport(SignaturePairOf(data, run.Sim.Calculated, run.WarmUp, !data.Runoffs.empty()));
  return true;
}

bool WriteOutputs(const TArgs& args, const TValidationData& data, const std::vector<TModelRun>& runs) {
  std::string error;
  const std::string out = AbsolutePath(args.Options.at("-o"));
  // All outputs are collected first, so RefuseExisting judges them together before any file is
  // written.
  std::vector<std::string> written{out};
  for (const char* option : {"--save-state", "--plot", "--plot-fdc"})
    if (args.Options.count(option)) written.push_back(AbsolutePath(args.Options.at(option)));
  if (RefuseExisting(args, written)) return false;
  if (!WriteFileAtomically(out, SimulationTable(data, runs), &error)) {
    std::cerr << "The file \"" << out << "\" could not be written: " << error << "\n";
    return false;
  }
  std::cout << "table: " << out << ", " << data.Times.size() << " rows\n";
  if (args.Options.count("--save-state")) {
    const std::string path = AbsolutePath(args.Options.at("--save-state"));
    // The state comes from the first model. UsageFault allows --save-state only with a single
    // model file.
    if (!WriteFileAtomically(path, FormatStateFile(runs.front().Sim.End), &error, true)) {
      std::cerr << "The file \"" << path << "\" could not be written: " << error << "\n";
      return false;
    }
    std::cout << "state at " << runs.front().Sim.End.When << ": " << path << "\n";
  }
  TChartFiles charts;
  if (args.Options.count("--plot"))
    charts.emplace_back(SimulationChart(data, runs), AbsolutePath(args.Options.at("--plot")));
  if (args.Options.count("--plot-fdc")) {
    std::vector<TNamedSeries> series;
    const bool measured = !data.Runoffs.empty();
    // The first model's warm-up cuts every curve, so all curves cover the same points.
    const int warmUp = runs.front().WarmUp;
    if (measured) series.push_back({"measured", JudgedValues(data, data.Runoffs, warmUp, true)});
    for (const TModelRun& r : runs)
      series.push_back({runs.size() > 1 ? r.Name : "calculated",
                        JudgedValues(data, r.Sim.Calculated, warmUp, measured)});
    charts.emplace_back(DurationCurveChart("Flow duration curves, " + data.First() + " to " + data.Last(), series),
                        AbsolutePath(args.Options.at("--plot-fdc")));
  }
  if (charts.empty()) return true;
  if (!SaveCharts(charts, error)) {
    std::cerr << error << "\n";
    return false;
  }
  for (const auto& [chart, path] : charts) std::cout << "picture: " << path << "\n";
  return true;
}

// An output over a model file, DATA or another output: --force would
// replace the record itself. --save-state over --state is kept, so that a
// forecast can roll its state on in one file.
std::string OutputsFault(const TArgs& args) {
  // Each output is checked against DATA, the model files, --state and every other output.
  // --save-state is the one output not checked against --state. Example: -o naming DATA is
  // refused.
  std::vector<std::pair<std::string, std::string>> outputs;
  for (const char* option : {"-o", "--save-state", "--plot", "--plot-fdc"})
    if (args.Options.count(option)) outputs.emplace_back(option, AbsolutePath(args.Options.at(option)));
  for (std::size_t k = 0; k < outputs.size(); ++k) {
    std::vector<std::string> others;
    for (const std::string& input : args.Positional) others.push_back(AbsolutePath(input));
    if (args.Options.count("--state") && outputs[k].first != "--save-state")
      others.push_back(AbsolutePath(args.Options.at("--state")));
    for (std::size_t j = 0; j < outputs.size(); ++j)
      if (j != k) others.push_back(outputs[j].second);
    if (std::string why = OutputClash(outputs[k].first, outputs[k].second, others); !why.empty())
      return why;
    if (std::string why = MissingFolder(outputs[k].first, outputs[k].second); !why.empty()) return why;
  }
  return "";
}

// The checks of the command line that need no file.
std::string UsageFault(const TArgs& args) {
  // At least one model file comes before DATA, so there are two or more positionals.
  if (args.Positional.size() < 2)
    return "simulate takes one or more model files MODEL.json and the record DATA";
  if (!args.Options.count("-o")) return "simulate needs -o OUT.csv";
  if (args.Has("--cold") && args.Options.count("--state")) return "give --state FILE or --cold, not both";
  // More than two positionals means several model files.
  if (args.Positional.size() > 2 && (args.Options.count("--state") || args.Options.count("--save-state")))
    return "--state and --save-state go with one model file";
  for (const char* plot : {"--plot", "--plot-fdc"})
    if (args.Options.count(plot) && !IsChartPath(args.Options.at(plot)))
      return std::string("the picture of ") + plot + " must end in .png or .svg";
  return OutputsFault(args);
}

}  // namespace

// Order of work: command-line checks, then every model file, then the record, then each model
// checked, run and reported in turn, then the outputs. Any failure returns before the outputs are
// written.
int SimulateCommand(int argc, char** argv) {
  std::string error;
  auto parsed = ParseArgs(argc, argv, CommandNamed("simulate"), error);
  if (!parsed) return UsageError(error);
  const TArgs& args = *parsed;
  if (const std::string why = UsageFault(args); !why.empty()) return UsageError(why);
  // Every positional but the last is a model file.
  std::vector<TModelRun> runs(args.Positional.size() - 1);
  for (std::size_t k = 0; k < runs.size(); ++k) {
    runs[k].Path = AbsolutePath(args.Positional[k]);
    runs[k].Name = std::filesystem::path(runs[k].Path).stem().string();
    runs[k].Fitted = ReadFittedModel(runs[k].Path);
    if (!runs[k].Fitted.Error.empty()) {
      std::cerr << runs[k].Fitted.Error << "\n";
      // A model file that cannot be opened exits with the usage status; any other error in it
      // exits as failed.
      return runs[k].Fitted.CannotOpen ? ExitUsage : ExitFailed;
    }
  }
  TValidationData data;
  // The columns the (first) model was fitted with, unless the options name
  // others.
  TakeModelColumns(runs.front().Fitted, data);
  if (const int status =
          ReadValidationData(args, args.Positional.back(), data, {}, "simulate", std::cerr, true);
      status != ExitOk)
    return status;
  // A record that is not an input file keeps its runoff only when --runoff-column names it.
  // Otherwise it runs without criteria or a measured column.
  if (!data.InputFile && !args.Options.count("--runoff-column")) data.Runoffs.clear();
  if (data.Times.empty()) {
    std::cerr << data.Path << ": holds no points in the period\n";
    return ExitFailed;
  }
  std::cout << "data: " << data.Times.size() << " points of " << data.Path << ", " << data.First()
            << " to " << data.Last() << (data.Runoffs.empty() ? ", no measured runoff" : "") << "\n";
  for (TModelRun& run : runs) {
    // Each model is checked against the record before its own run, so a later model's clash still
    // comes after earlier models have printed their reports.
    if (const std::string why = TimeUnitClash(run.Path, run.Fitted, data); !why.empty()) {
      std::cerr << why << "\n";
      return ExitFailed;
    }
    if (const std::string why = ForcingFault(run.Fitted.Model.Extensions, data); !why.empty()) {
      std::cerr << run.Path << ": " << why << "\n";
      return ExitFailed;
    }
    // One model failing ends the command, and no table, state or picture is written.
    if (!RunModel(args, data, run) || !Report(args, data, run)) return ExitFailed;
  }
  return WriteOutputs(args, data, runs) ? ExitOk : ExitFailed;
}
