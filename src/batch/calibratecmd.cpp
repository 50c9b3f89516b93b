// tolvane-batch calibrate: the pre-reservoir parameters of best fit.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <sstream>

#include "base/numformat.h"
#include "base/numparse.h"
#include "batch/batchargs.h"
#include "batch/calibraterun.h"
#include "batch/commands.h"
#include "batch/consoledialogs.h"
#include "batch/fitoptions.h"
#include "batch/snowbands.h"
#include "batch/tableargs.h"
#include "batch/validatecmd.h"
#include "dm/dmquorell.h"
#include "dm/fittedfile.h"
#include "files/filepaths.h"
#include "files/inputfile.h"
#include "files/inputlayout.h"
#include "files/modelfile.h"
#include "files/storelines.h"
#include "model/calibration.h"
#include "model/engine.h"
#include "model/feedback.h"
#include "model/onbound.h"
#include "model/runwarnings.h"
#include "model/routing.h"
#include "model/workpool.h"

namespace {

// One line for before or after. It gives the store's three parameters; for a valid point it goes
// on to the slow path and snow settings it holds, then the reservoirs, alpha and the objective's
// value.
std::string Describe(const TCalibrationPoint& p, TObjective objective, int warmUp) {
  std::string text = "maximum storage " + FormatParameter(p.Store.MaxSto, 0) +
                     ", initial storage " + FormatParameter(p.Store.IniSto, 0) + ", escape rate " +
                     FormatParameter(p.Store.MaxEsc, 0) + ": ";
  // An invalid point stops after the store, since it has no reservoirs or fit to show.
  if (!p.Valid) return text + "no fit";
  if (p.Extensions.SlowPath)
    text += "slow path share " + FormatFixed(p.Extensions.BaseShare, 0, 4) + ", alpha " +
            FormatGeneral(p.Extensions.BaseAlpha, '.') + ", ";
  if (p.Extensions.Snow)
    text += "snow factor " + FormatFixed(p.Extensions.SnowFactor, 0, 4) + ", weight " +
            FormatFixed(p.Extensions.SnowWeight, 0, 4) + ", threshold " +
            FormatFixed(p.Extensions.SnowThreshold, 0, 3) + ", " +
            (p.Extensions.SnowBands > 0
                 ? std::to_string(p.Extensions.SnowBands) + " elevation bands, "
                 : std::string());
  // The warm-up is shown as the first point counted, one-based: a warm-up of 10 prints "(from
  // point 11)".
  return text + "reservoirs " + std::to_string(p.NrOfRes) + ", alpha " +
         FormatFixed(p.Alpha, 0, 3) + ", " + ObjectiveName(objective) + " " +
         FullPrecision(ObjectiveOf(objective, p.Fit)) +
         (warmUp > 0 ? " (from point " + std::to_string(warmUp + 1) + ")" : "");
}

// One line on a terminal, rewritten at most ten times a second: the
// candidates judged, the best so far and the time left; nothing when
// standard error is no terminal.
class TProgressLine : public TFeedback {
public:
  // Shown is fixed once, from whether standard error is a terminal. When it is not, Progress
  // returns at once and the destructor writes nothing.
  explicit TProgressLine(TObjective objective)
      : Objective(objective), Shown(isatty(STDERR_FILENO) == 1),
        Started(std::chrono::steady_clock::now()) {}
  // Erases the progress line only if one was written, so the results printed next start on a clean
  // line.
  ~TProgressLine() override {
    if (Shown && Written) std::cerr << "\r\033[K" << std::flush;
  }
  void Progress(int done, int planned, std::string_view best) override {
    if (!Shown) return;
    const auto now = std::chrono::steady_clock::now();
    // The first call always writes because Written is still false. Later calls within 100 ms of
    // the last write are dropped.
    if (Written && now - Last < std::chrono::milliseconds(100)) return;
    Last = now;
    Written = true;
    const double spent = std::chrono::duration<double>(now - Started).count();
    // The time left scales the time spent by the candidates still to come: 2 s for 50 of 200 gives
    // 2 × 150 / 50 = 6 s. With none done it is 0. A count past the plan gives a negative figure,
    // which the max below shows as 0.
    const double left = done > 0 ? spent * (planned - done) / done : 0;
    std::cerr << "\r\033[Kcalibrating: " << done << " of about " << planned
              << " candidates, best " << ObjectiveName(Objective) << " "
              << (best.empty() ? std::string_view("none yet") : best) << ", about "
              << FormatFixed(std::max(left, 0.0), 0, 1) << " s left" << std::flush;
  }

private:
  TObjective Objective;
  bool Shown;
  bool Written = false;
  std::chrono::steady_clock::time_point Started, Last;
};

// Walks end and text from the back, lowering each character of end before comparing it. An end
// longer than text never matches.
bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() &&
         std::equal(end.rbegin(), end.rend(), text.rbegin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == b;
         });
}

// An input file of the record with the store found: the input file's own
// text with lines 7 to 10 replaced, or one made from a table.
std::optional<std::string> BestInputFile(const TValidationData& data, const std::string& path,
                                         const TStoreParameters& store) {
  // When data holds bytes (an input file read, or a table already written by RoundAsInputFile),
  // only its store lines are replaced. Otherwise a whole input file is built from the titles and
  // the points.
  if (!data.Bytes.empty()) return ReplaceStoreLines(data.Bytes, path, store);
  TInputFileWrite file;
  file.Title1 = data.Title1;
  file.Title2 = data.Title2;
  file.Path = path;
  file.Store = store;
  file.Times = data.Times;
  file.Rains = data.Rains;
  file.Runoffs = data.Runoffs;
  return FormatInputFile(file);
}

// What calibrate is asked for: its options read and checked.
struct TCalibrateRequest {
  std::string BestPath, DataPath;
  bool ModelFile = false, SlowPath = false, Evaporation = false, Validate = false;
  TObjective Objective = TObjective::RSquare;
  TCalibrationBounds Bounds;
  int WarmUp = 0;
  TExtensions SnowDefaults;  // the elevation bands asked for
};

// The options read into r; the text of a usage error when they do not go
// together.
std::string ReadRequest(const TArgs& args, TCalibrateRequest& r) {
  // The checks run in order and the first that fails gives the message. r may be partly filled
  // when one does.
  if (args.Positional.size() != 1) return "calibrate takes one record DATA: an input file or a table";
  if (!args.Options.count("-o")) return "calibrate needs -o BEST.inp or -o MODEL.json";
  r.BestPath = AbsolutePath(args.Options.at("-o"));
  // The ending of -o chooses what is written: .json a model file, .inp an input file. Any other
  // ending is refused.
  r.ModelFile = EndsWith(r.BestPath, ".json");
  if (!r.ModelFile && !EndsWith(r.BestPath, ".inp"))
    return "-o takes BEST.inp (an input file) or MODEL.json (a model file)";
  r.SlowPath = args.Has("--slow-path");
  r.Evaporation = TakesPet(args);
  // Slow path, evaporation and snow are only kept in a model file, so they are refused with -o
  // BEST.inp.
  if ((r.SlowPath || r.Evaporation) && !r.ModelFile)
    return "--slow-path and --pet-column go with -o MODEL.json: an input file holds neither";
  if (args.Has("--snow") && !r.ModelFile)
    return "--snow goes with -o MODEL.json: an input file holds no snow pack";
  std::string error;
  if (!GetFitOptions(args, r.Objective, r.Bounds, error)) return error;
  if (!GetWarmUp(args, r.WarmUp, error)) return error;
  // --validate-from and --validate-to only bound DATA2, so they are refused without --validate.
  r.Validate = args.Options.count("--validate") > 0;
  if (!r.Validate && (args.Options.count("--validate-from") || args.Options.count("--validate-to")))
    return "--validate-from and --validate-to go with --validate DATA2";
  r.DataPath = AbsolutePath(args.Positional[0]);
  const std::vector<std::string> inputs = FittingInputs(args);
  // Neither -o nor its .out may be one of the records read, and the folder of -o must exist.
  std::string why = OutputClash("-o", r.BestPath, inputs);
  // BEST.inp is run into BEST.out beside it.
  if (why.empty() && !r.ModelFile)
    why = OutputClash("-o", ChangeFileExt(r.BestPath, ".out"), inputs);
  if (why.empty()) why = MissingFolder("-o", r.BestPath);
  return why;
}

// DATA read into data and checked for what -o is to hold; ExitOk to go on.
int ReadRecord(const TArgs& args, const TCalibrateRequest& r, TValidationData& data) {
  // The checks run in this order. The file must be readable, and an input file must hold a
  // determination. Table options need a table or DATA2. Then the record is read and its
  // evaporation checked, and -o may not exist without --force. An input file as output must also
  // have every point measured and must fit its capacity.
  const std::string& dataPath = r.DataPath;
  if (const auto bytes = ReadWholeFile(dataPath); !bytes) {
    std::cerr << "The file \"" << dataPath << "\"could not be opened. It may be damaged or in use "
              << "by another program.\n";
    return ExitUsage;
  } else if (IsInputFile(*bytes) && !HoldsDetermination(*bytes)) {
    std::cerr << dataPath
              << ": is the input file of a prediction; calibrate takes the input file of a model "
                 "determination (measured runoff to fit)\n";
    return ExitFailed;
  } else if (IsInputFile(*bytes) && HasTableOptions(args) && !r.Validate) {
    return UsageError("the table options go with a table as DATA or with --validate DATA2");
  }
  std::string error;
  if (!CheckDataOptions(args, error)) return UsageError(error);
  if (const int status = ReadValidationData(args, dataPath, data, {}, "calibrate"); status != ExitOk)
    return status;
  if (const std::string why = r.Evaporation ? EvaporationFault(data) : ""; !why.empty()) {
    std::cerr << why << "\n";
    return ExitFailed;
  }
  std::error_code ec;
  if (std::filesystem::exists(r.BestPath, ec) && !args.Has("--force")) {
    std::cerr << r.BestPath << ": exists already; give --force to replace it\n";
    return ExitFailed;
  }
  // missing counts the points without measured runoff: 100 points with 97 measured gives 3. A
  // model file can hold such gaps; an input file cannot.
  if (const int missing = static_cast<int>(data.Runoffs.size()) - MeasuredPoints(data.Runoffs);
      !r.ModelFile && missing > 0) {
    std::cerr << dataPath << ": " << missing
              << " points without measured runoff; an input file needs one at every point: "
                 "write a model file (-o MODEL.json), or choose a period without long gaps\n";
    return ExitFailed;
  }
  // A table written as an input file may hold at most AnaCapacity - 1 points. An input file given
  // as DATA is not checked here.
  if (!r.ModelFile && !data.InputFile && static_cast<int>(data.Times.size()) > AnaCapacity - 1) {
    std::cerr << dataPath << ": " << data.Times.size()
              << " points; an input file holds at most " << AnaCapacity - 1
              << ": write a model file (-o MODEL.json) or choose a shorter period\n";
    return ExitFailed;
  }
  return ExitOk;
}

// A table that becomes an input file is fitted as the file will hold it:
// the input file's formats round its numbers, and its run must give the
// figure reported.
void RoundAsInputFile(TValidationData& data, const TCalibrateRequest& r) {
  // The table is written as input-file text, with the upper maximum-storage bound as both storages
  // and an escape of 0, and then read back. The points read back, in the file's rounding, replace
  // the table's. data.Bytes keeps that text, so WriteBest later replaces only its store lines.
  data.Bytes = *BestInputFile(data, r.BestPath, {r.Bounds.MaxStoHigh, r.Bounds.MaxStoHigh, 0});
  const TRunInput stored = ReadDeterminationInput(data.Bytes, AnaCapacity);
  data.Times.clear(), data.Rains.clear(), data.Runoffs.clear();
  for (const TInputPoint& point : stored.Points) {
    data.Times.push_back(point.Time);
    data.Rains.push_back(point.Rain);
    data.Runoffs.push_back(point.Runoff);
  }
}

// DATA2 read and checked before the search, so that a record that cannot
// be taken costs no waiting.
int ReadSecondRecord(const TArgs& args, int warmUp, TValidationData& next) {
  // A bound that is not given is passed as an empty string.
  const TPeriod period{OptionOr(args, "--validate-from", ""), OptionOr(args, "--validate-to", "")};
  const int status = ReadValidationData(args, args.Options.at("--validate"), next, period);
  if (status != ExitOk) return status;
  // The second record must leave points after the same warm-up as the first.
  if (const std::string why = CheckValidationRecord({next.Times, next.Rains, next.Runoffs}, warmUp);
      !why.empty()) {
    std::cerr << next.Path << ": " << why << "\n";
    return ExitFailed;
  }
  return ExitOk;
}

// BEST.inp or MODEL.json written with what the search found.
int WriteBest(const TCalibrateRequest& r, const TValidationData& data,
              const TCalibrationSettings& settings, const TCalibrationPoint& best) {
  std::string text;
  // A model file is built from the fit, then given the end state of a run over the whole record,
  // then the keys of the parameters on a bound.
  if (r.ModelFile) {
    TModelFile model = ModelFileOf(best, r.Objective, r.WarmUp, data);
    KeepEndState(model, data);
    KeepOnBound(model, best, settings);
    text = FormatModelFile(model);
  } else {
    const auto file = BestInputFile(data, r.BestPath, best.Store);
    // BestInputFile gives nothing when data's bytes lack the ten head lines of an input file.
    if (!file) {
      std::cerr << r.DataPath << ": has fewer than the ten head lines of an input file\n";
      return ExitFailed;
    }
    text = *file;
  }
  std::string error;
  // A failed write exits before PrintSearch, so the file is never reported as written.
  if (!WriteFileAtomically(r.BestPath, text, &error, true)) {
    std::cerr << "The file \"" << r.BestPath << "\" could not be written: " << error << "\n";
    return ExitFailed;
  }
  return ExitOk;
}

// BEST.inp's own run, in a data module of its own: its output file, and
// the proof that it gives the figure reported; fitted is what it found.
int RunBestInputFile(const TCalibrateRequest& r, const TCalibrationPoint& best, TWorkPool& pool,
                     TFittedModel& fitted) {
  // The written BEST.inp is run through a data module with console dialogs and the shared work
  // pool. A run that throws TInOutError or returns false fails the command.
  TConsoleDialogs dialogs;
  TDMQuorell run;
  run.SetDialogs(&dialogs);
  run.SetWorkPool(&pool);
  run.FileName = r.BestPath;
  try {
    if (!run.RunModel(true)) return ExitFailed;
  } catch (const TInOutError& e) {
    std::cerr << e.what() << "\n";
    return ExitFailed;
  }
  PrintRunSummary(run, true);
  const auto& runWs = run.Analysis();
  // The fit covers the points after the warm-up: the measured and computed series start warmUp
  // entries in and count warmUp fewer. With 500 points and a warm-up of 30 it covers points 31 to
  // 500, 470 in all.
  const TFitCriteria fit = FitCriteria(runWs.RunMeas + r.WarmUp, runWs.RunCalc + r.WarmUp,
                                       runWs.AnaNrOfData - r.WarmUp);
  // The objective is compared exactly with the search's, which is why RoundAsInputFile fits the
  // rounded points. A mismatch in the objective, the reservoirs or alpha fails the command.
  if (ObjectiveOf(r.Objective, fit) != best.Objective || runWs.NrOfRes != best.NrOfRes ||
      runWs.Alpha != best.Alpha) {
    std::cerr << "A program error occurred. The run of " << r.BestPath
              << " does not give the fit the search found\n";
    return ExitFailed;
  }
  // Validation then uses the fit as the input file's run gives it.
  fitted = FittedModelOf(runWs);
  return ExitOk;
}

// The search's figures: before (an input file's own parameters) and after.
void PrintSearch(const TCalibrateRequest& r, const TCalibrationSettings& settings,
                 const TCalibrationPoint* before, const TCalibrationPoint& best, int evaluations,
                 double seconds) {
  std::ostringstream searched;
  // Seconds are printed with two decimals in a stream of their own, so std::cout keeps its format.
  searched.precision(2);
  searched << std::fixed << seconds;
  if (before) std::cout << "before: " << Describe(*before, r.Objective, r.WarmUp) << "\n";
  std::cout << "after:  " << Describe(best, r.Objective, r.WarmUp) << "\n"
            << "searched " << evaluations << " candidates in " << searched.str() << " s; "
            << r.BestPath << " written\n";
  // Each parameter left on a bound gives a warning on standard error.
  for (const TOnBound& on : ParametersOnBound(best, settings))
    std::cerr << "on a bound: " << on.Text << "; the best fit may lie beyond it\n";
  if (r.ModelFile) {
    std::cout << "criteria" << (r.WarmUp > 0 ? " from point " + std::to_string(r.WarmUp + 1) : "")
              << ": " << CriteriaLine(best.Fit) << "\n";
    // Printed only when some points in the criteria's range lack measured runoff.
    if (best.Fit.Sums.Points < best.Fit.Sums.Total)
      std::cout << CriteriaPointsText(best.Fit.Sums) << "\n";
  }
}

}  // namespace

int CalibrateCommand(int argc, char** argv) {
  std::string error;
  auto parsed = ParseArgs(argc, argv, CommandNamed("calibrate"), error);
  if (!parsed) return UsageError(error);
  const TArgs& args = *parsed;
  TCalibrateRequest r;
  if (const std::string why = ReadRequest(args, r); !why.empty()) return UsageError(why);
  // usage starts true, so a failure is a usage error unless GetSnowBands turns it false.
  if (bool usage = true; !GetSnowBands(args, r.SnowDefaults, error, usage)) {
    if (usage) return UsageError(error);
    std::cerr << error << "\n";  // a hypsometry file that cannot be read
    return ExitFailed;
  }
  TValidationData data;
  if (const int status = ReadRecord(args, r, data); status != ExitOk) return status;
  // A table bound for an input file is rounded before the checks and the search, so both see the
  // points the file will hold.
  if (!r.ModelFile && !data.InputFile) RoundAsInputFile(data, r);
  // As validate and simulate say it; an input file's run says it itself.
  if (const std::string gap = StartGapWarning(data.Runoffs); r.ModelFile && !gap.empty())
    std::cerr << data.Path << ": " << gap << "\n";
  // The record's own parameters, as a run of its input file takes them;
  // a table has none, and is checked with the least store of the bounds.
  const TStoreParameters own =
      data.InputFile ? ReadDeterminationInput(data.Bytes, 0).Store
                     : TStoreParameters{r.Bounds.MaxStoHigh, r.Bounds.MaxStoHigh, 0};
  if (const std::string why = RecordFault(data, own, r.WarmUp); !why.empty()) {
    std::cerr << why << "\n";
    return ExitFailed;
  }
  TValidationData next;
  if (r.Validate)
    if (const int status = ReadSecondRecord(args, r.WarmUp, next); status != ExitOk) return status;

  TWorkPool pool;
  TCalibrationSettings settings;
  settings.Objective = r.Objective;
  settings.Bounds = r.Bounds;
  settings.WarmUp = r.WarmUp;
  settings.SlowPath = r.SlowPath;
  settings.Pet = data.Pets;
  settings.SnowDefaults = r.SnowDefaults;
  // SetSnow runs after the settings are filled. It may add the snow pack and the temperatures from
  // data; a record without temperatures only gets a note.
  SetSnow(args.Has("--snow"), data, settings, std::cerr);
  TCalibration calibration(data.View(), settings, &pool);
  // before is only evaluated for an input file, whose own parameters it judges; a table has none
  // to show.
  const TCalibrationPoint before =
      data.InputFile ? calibration.Evaluate(own, 0, BaseAlphaHigh) : TCalibrationPoint();
  const auto started = std::chrono::steady_clock::now();
  TCalibrationPoint best;
  {
    TProgressLine progress(r.Objective);
    best = calibration.Search(CalibrationFeedback(progress));
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  // An invalid best means no candidate gave a fit, and nothing is written.
  if (!best.Valid) {
    std::cerr << "No parameters within the bounds give a fit: every sum of squares overflows\n";
    return ExitFailed;
  }
  if (const int status = WriteBest(r, data, settings, best); status != ExitOk) return status;
  PrintSearch(r, settings, data.InputFile ? &before : nullptr, best, calibration.Evaluations(), seconds);
  // For a model file the search's point is what gets validated. For an input file,
  // RunBestInputFile overwrites it with what the file's run gives.
  TFittedModel fitted{best.Store, best.NrOfRes, best.Alpha, best.Extensions};
  if (!r.ModelFile)
    if (const int status = RunBestInputFile(r, best, pool, fitted); status != ExitOk) return status;
  // Without --validate the command ends after writing and printing. Otherwise DATA2, read before
  // the search, is validated with fitted.
  if (!r.Validate) return ExitOk;
  return ReportValidation(fitted,
                          (r.ModelFile ? "the model file " : "the determination of ") + r.BestPath,
                          next, r.WarmUp, "");
}
