// tolvane-batch regional: calibrate and validate every catchment of a
// manifest, in parallel, each into a folder of its own, and a summary row
// for each. A catchment's summary-row.csv is written last: it is what says
// that its results are complete, so a run killed half-way and started
// again goes on where it stopped.
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <sstream>
#include <thread>

#include "base/numformat.h"
#include "batch/calibraterun.h"
#include "batch/commands.h"
#include "batch/fitoptions.h"
#include "batch/regional.h"
#include "batch/snowbands.h"
#include "batch/signaturereport.h"
#include "batch/plots.h"
#include "batch/regionalplots.h"
#include "batch/tableargs.h"
#include "files/filepaths.h"
#include "model/bayes.h"
#include "model/feedback.h"
#include "model/routing.h"
#include "model/snow.h"
#include "model/validation.h"
#include "model/workpool.h"

namespace fs = std::filesystem;

namespace {

const char* const RowFile = "summary-row.csv";
const char* const SettingsFile = "settings.txt";

using TClock = std::chrono::steady_clock;

// "1 catchment", "2 catchments"
std::string Count(std::size_t n, const std::string& word) {
  return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

bool Write(const fs::path& path, const std::string& bytes, std::string& error) {
  std::string why;
  if (WriteFileAtomically(path.string(), bytes, &why)) return true;
  error = "the file \"" + path.string() + "\" could not be written: " + why;
  return false;
}

// The last line said, the one that tells why a catchment was not taken.
std::string LastLine(const std::string& text) {
  auto end = text.find_last_not_of("\r\n");
  if (end == std::string::npos) return "";
  const auto start = text.rfind('\n', end);
  return text.substr(start == std::string::npos ? 0 : start + 1,
                     end + 1 - (start == std::string::npos ? 0 : start + 1));
}

// The settings of a catchment's run, from its manifest row; a bad cell
// refuses that catchment alone.
struct TRunSettings {
  TArgs Args;  // the table options, --warm-up, --pet-column
  TObjective Objective = TObjective::RSquare;
  TCalibrationBounds Bounds;
  int WarmUp = 0;
  bool SlowPath = false;
  bool Snow = false;
  bool Uncertainty = false;  // the predictive band of the validation judged too
  TExtensions SnowDefaults;  // the snow pack's elevation bands
};

std::string GetSettings(const TCatchment& c, TRunSettings& s) {
  s.Args = c.Args;
  auto& options = s.Args.Options;
  if (auto it = options.find("slow_path"); it != options.end()) {
    if (it->second != "yes" && it->second != "no") return "slow_path must be yes or no";
    s.SlowPath = it->second == "yes";
    options.erase(it);
  }
  if (auto it = options.find("snow"); it != options.end()) {
    if (it->second != "yes" && it->second != "no") return "snow must be yes or no";
    s.Snow = it->second == "yes";
    options.erase(it);
    // calibrate leaves the pack out with a note; a summary row would keep
    // no trace of it.
    if (s.Snow && !options.count("--temperature-column") && !options.count("--tmin-column"))
      return "snow yes needs temperature_column, or tmin_column and tmax_column";
  }
  if (auto it = options.find("uncertainty"); it != options.end()) {
    if (it->second != "yes" && it->second != "no") return "uncertainty must be yes or no";
    s.Uncertainty = it->second == "yes";
    options.erase(it);
  }
  if (auto it = options.find("--objective"); it != options.end()) {
    const auto given = ParseObjective(it->second);
    if (!given) return "objective must be " + ObjectiveChoices();
    s.Objective = *given;
    options.erase(it);
  }
  if (auto it = options.find("--max-storage"); it != options.end()) {
    const auto given = ParseRange(it->second);
    if (!given) return "max_storage takes a range LO:HI in mm, such as 1:500";
    if (const std::string why = CheckCalibrationBounds(*given); !why.empty())
      return "max_storage " + it->second + ": " + why;
    s.Bounds = *given;
    options.erase(it);
  }
  std::string error;
  if (!GetWarmUp(s.Args, s.WarmUp, error) || !CheckDataOptions(s.Args, error))
    return InManifestWords(error);
  if (options.count("--elevation-bands") && !s.Snow) return "elevation_bands goes with snow yes";
  if (bool usage = true; !GetSnowBands(s.Args, s.SnowDefaults, error, usage))
    return InManifestWords(error);
  if (!HasTableOptions(s.Args)) return "rain_column and runoff_column are needed";
  const bool dated = options.count("--date-column") || options.count("--date-columns");
  const std::pair<const char*, const std::string*> bounds[] = {
      {"calibrate_from", &c.Calibration.From}, {"calibrate_to", &c.Calibration.To},
      {"validate_from", &c.Validation.From}, {"validate_to", &c.Validation.To}};
  for (const auto& [column, bound] : bounds)
    if (!bound->empty())
      if (const std::string why = CheckPeriodBound(*bound, dated); !why.empty())
        return std::string(column) + ": " + why;
  return "";
}

// The posterior of the calibration record (the default sampling of
// uncertainty --method bayes, on this catchment's thread alone) and its
// predictive band's figures on the validation; empty, or why not.
std::string JudgeBand(const TValidationData& data, const TValidationData& next,
                      const TRunSettings& s, TSummaryRow& row) {
  TBayesSettings settings;
  settings.Bounds = s.Bounds;
  settings.WarmUp = s.WarmUp;
  settings.SlowPath = s.SlowPath;
  settings.Pet = data.Pets;
  if (!data.Pets.empty()) settings.PetMean = PetMeanOf(data.Pets);
  // The pack sampled with the rest when the catchment was fitted with one.
  settings.Snow = s.Snow && !data.Temperatures.empty() && !next.Temperatures.empty();
  if (settings.Snow) {
    settings.Temperature = settings.SnowTemperature = data.Temperatures;
    settings.SnowRain = data.Rains;
    settings.SnowDefaults = s.SnowDefaults;
    if (data.TimeUnit() == "hour") settings.PointsPerYear *= 24;
    settings.SnowFactorTop = SnowFactorTopFor(settings.PointsPerYear);
  }
  TPosterior posterior;
  std::string error;
  if (!SamplePosterior(data.View(), settings, nullptr, posterior, error)) return error;
  settings.Pet = next.Pets;
  settings.Temperature = next.Temperatures;
  const TPredictiveBands b = PredictiveBands(next.View(), posterior, settings, nullptr);
  row.Band = JudgePredictive(next.Runoffs, b.Q05, b.Q25, b.Q75, b.Q95, b.Pit, b.Crps, s.WarmUp);
  row.Banded = true;
  return "";
}

// Calibrates and validates one catchment into folder; the row says how it went.
TSummaryRow RunCatchment(const TCatchment& c, const fs::path& folder, std::ostringstream& log) {
  const auto started = TClock::now();
  TSummaryRow row;
  row.Id = c.Id;
  row.Status = "refused";
  auto done = [&](const std::string& message) {
    row.Message = message;
    row.Seconds = std::chrono::duration<double>(TClock::now() - started).count();
    return row;
  };
  TRunSettings s;
  if (const std::string why = GetSettings(c, s); !why.empty()) return done(why);

  TValidationData data, next;
  if (ReadValidationData(s.Args, c.Data, data, c.Calibration, "regional", log) != ExitOk)
    return done(InManifestWords(LastLine(log.str())));
  if (data.InputFile)
    return done(c.Data + ": is an input file; regional takes tables, read with the table columns");
  const TStoreParameters own{s.Bounds.MaxStoHigh, s.Bounds.MaxStoHigh, 0};
  std::string why = TakesPet(s.Args) ? EvaporationFault(data) : "";
  if (why.empty()) why = RecordFault(data, own, s.WarmUp);
  if (!why.empty()) return done(InManifestWords(why));
  if (ReadValidationData(s.Args, c.Data, next, c.Validation, "regional", log) != ExitOk)
    return done(InManifestWords(LastLine(log.str())));
  if (const std::string bad = CheckValidationRecord({next.Times, next.Rains, next.Runoffs}, s.WarmUp);
      !bad.empty())
    return done(next.Path + ": " + bad);

  row.Status = "failed";
  TCalibrationSettings settings;
  settings.Objective = s.Objective;
  settings.Bounds = s.Bounds;
  settings.WarmUp = s.WarmUp;
  settings.SlowPath = s.SlowPath;
  settings.Pet = data.Pets;
  settings.SnowDefaults = s.SnowDefaults;
  SetSnow(s.Snow, data, settings, log);
  // The catchments share the cores: each search on its own thread.
  TCalibration calibration(data.View(), settings, nullptr);
  const TCalibrationPoint best = calibration.Search();
  if (!best.Valid)
    return done("No parameters within the bounds give a fit: every sum of squares overflows");
  row.Fitted = true;
  row.Best = best;
  row.CalPoints = MeasuredPoints(data.Runoffs);
  std::string error;
  TModelFile model = ModelFileOf(best, s.Objective, s.WarmUp, data);
  KeepEndState(model, data);
  KeepOnBound(model, best, settings);
  for (const std::string& key : model.OnBound) row.OnBound += (row.OnBound.empty() ? "" : "|") + key;
  if (!Write(folder / "model.json", FormatModelFile(model), error)) return done(error);
  TValidation v;
  if (const std::string bad =
          ValidateOn({best.Store, best.NrOfRes, best.Alpha, best.Extensions}, next, s.WarmUp, v);
      !bad.empty())
    return done(bad);
  // An ok row still says what the validation warns of (alpha on its edge).
  std::string warnings;
  for (const auto& warning : v.Warnings) {
    log << warning << "\n";
    warnings += (warnings.empty() ? "" : "; ") + warning;
  }
  if (!Write(folder / "validation.csv", ValidationTable(next, v), error)) return done(error);
  row.Validated = true;
  row.Validation = v.Fit;
  const TSignaturePair signatures = SignaturePairOf(next, v.Calculated, s.WarmUp, true);
  row.ValMeasured = signatures.Of;
  row.ValCalculated = signatures.Calculated;
  row.ValPoints = MeasuredPoints(next.Runoffs);
  if (s.Uncertainty)
    if (const std::string bad = JudgeBand(data, next, s, row); !bad.empty()) return done(bad);
  row.Status = "ok";
  return done(warnings);
}

// The manifest row's cells and the data file's size and time: results of
// other settings or of data changed since are made again.
std::string SettingsOf(const TCatchment& c) {
  std::error_code ec;
  const auto bytes = fs::file_size(c.Data, ec);
  const auto time = fs::last_write_time(c.Data, ec).time_since_epoch().count();
  return c.Settings + "data_bytes=" + std::to_string(ec ? 0 : bytes) +
         "\ndata_time=" + std::to_string(ec ? 0 : time) + "\n";
}

// The row of a catchment whose results are complete and were made with
// these settings; empty otherwise.
std::optional<std::string> CompleteRow(const TCatchment& c, const fs::path& folder) {
  std::error_code ec;
  if (fs::is_symlink(fs::symlink_status(folder, ec))) return std::nullopt;
  const auto settings = ReadWholeFile((folder / SettingsFile).string());
  const auto row = ReadWholeFile((folder / RowFile).string());
  if (!settings || *settings != SettingsOf(c) || !row) return std::nullopt;
  const auto lines = SplitAt(*row, '\n');
  if (lines.size() < 2 || lines[0] != SummaryHeader()) return std::nullopt;
  const auto cells = SplitCsvLine(lines[1]);
  if (cells.size() < 2 || cells[0] != c.Id || cells[1] != "ok") return std::nullopt;
  if (!FileExists((folder / "model.json").string()) ||
      !FileExists((folder / "validation.csv").string()))
    return std::nullopt;
  return lines[1];
}

// The temporary files of writes a kill broke off: "model.json.Ab12Cd".
void RemoveBrokenWrites(const fs::path& folder, const std::vector<std::string>& names) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    for (const auto& target : names)
      if (name.size() == target.size() + 7 && name.starts_with(target + "."))
        fs::remove(it->path(), ec);
  }
}

// On a terminal one line rewritten: done, failed, the time left; plain
// lines a catchment otherwise.
class TRegionalProgress : public TFeedback {
public:
  TRegionalProgress(std::size_t total, std::size_t skipped)
      : Total(total), Done(skipped), Terminal(isatty(STDERR_FILENO) == 1),
        Started(TClock::now()) {}
  ~TRegionalProgress() override {
    if (Terminal && Done > 0) std::cerr << "\r\033[K" << std::flush;
  }
  // A catchment has its results, from any thread.
  void Finished(const TSummaryRow& row) {
    std::lock_guard<std::mutex> hold(Lock);
    ++Run;
    if (row.Status != "ok") ++Failed;
    Progress(static_cast<int>(++Done), static_cast<int>(Total),
             row.Id + ": " + row.Status + " in " + FormatFixed(row.Seconds, 0, 1) + " s" +
                 (row.Message.empty() ? "" : ": " + row.Message));
  }
  // Told with the lock held: done of planned, the catchment's line.
  void Progress(int done, int planned, std::string_view line) override {
    const double spent = std::chrono::duration<double>(TClock::now() - Started).count();
    const double left = spent / static_cast<double>(Run) * static_cast<double>(planned - done);
    std::string text = std::to_string(done) + "/" + std::to_string(planned) + " done, " +
                       std::to_string(Failed) + " not ok, about " + Duration(left) + " left";
    if (Terminal) {
      std::cerr << "\r\033[K" << text << std::flush;
      return;
    }
    std::cerr << line << " (" << text << ")\n";
  }

private:
  static std::string Duration(double seconds) {
    if (seconds < 90) return std::to_string(static_cast<int>(seconds + 0.5)) + " s";
    if (seconds < 5400) return std::to_string(static_cast<int>(seconds / 60 + 0.5)) + " min";
    return FormatFixed(seconds / 3600, 0, 1) + " h";
  }
  std::mutex Lock;
  std::size_t Total, Done, Run = 0, Failed = 0;
  bool Terminal;
  TClock::time_point Started;
};

// OUTDIR made when missing and checked to be a folder one may write in;
// ExitOk when it is.
int MakeOutFolder(const fs::path& out) {
  std::error_code ec;
  fs::create_directories(out, ec);
  if (!fs::is_directory(out)) {
    std::cerr << out.string() << ": is no folder and cannot be made one"
              << (ec ? ": " + ec.message() : std::string()) << "\n";
    return ExitFailed;
  }
  if (access(out.c_str(), W_OK) != 0) {
    std::cerr << out.string() << ": cannot be written in: " << std::strerror(errno) << "\n";
    return ExitFailed;
  }
  return ExitOk;
}

// One catchment run into its folder, its row and log kept there; row is
// what it came to, the summary's line is returned.
std::string RunIntoFolder(const TCatchment& c, const fs::path& folder, TSummaryRow& row) {
  std::ostringstream log;
  row.Id = c.Id;
  std::error_code made;
  fs::create_directories(folder, made);
  std::string why;
  if (fs::is_symlink(fs::symlink_status(folder, made))) {
    // Never followed: what it points at is no folder of this study.
    row.Message = folder.string() + ": is a symbolic link; the results go into a folder of its own";
  } else if (!fs::is_directory(folder, made)) {
    row.Message = folder.string() + ": is no folder and cannot be made one";
  } else {
    RemoveBrokenWrites(folder, {RowFile, SettingsFile, "model.json", "validation.csv", "log.txt"});
    // Results of other settings go before any of these are made.
    for (const char* stale : {RowFile, "model.json", "validation.csv", "log.txt"})
      fs::remove(folder / stale, made);
    try {
      if (!Write(folder / SettingsFile, SettingsOf(c), why)) row.Message = why;
      else row = RunCatchment(c, folder, log);
    } catch (const std::exception& e) {
      row.Status = "failed";
      row.Message = e.what();
    }
  }
  const std::string line = FormatSummaryRow(row);
  // A folder of its own only: a link's target is never written.
  const bool own = fs::is_directory(fs::symlink_status(folder, made));
  if (own && !log.str().empty() && !Write(folder / "log.txt", log.str(), why)) log << why;
  if (own) Write(folder / RowFile, SummaryHeader() + "\n" + line + "\n", why);
  return line;
}

std::string SummaryName(std::pair<int, int> shard) {
  return shard.second > 1
             ? "summary-" + std::to_string(shard.first) + "-of-" + std::to_string(shard.second) + ".csv"
             : std::string("summary.csv");
}

// The summary or the ids written over the manifest or a catchment's data
// (a manifest called summary.csv in the folder of the results).
std::string SummaryClash(const fs::path& out, std::pair<int, int> shard, const TManifest& manifest,
                         const std::string& manifestPath) {
  std::vector<std::string> inputs{manifestPath};
  for (const TCatchment& c : manifest.Catchments) {
    inputs.push_back(c.Data);
    if (const auto it = c.Args.Options.find("--hypsometry"); it != c.Args.Options.end())
      inputs.push_back(it->second);
  }
  for (const std::string& name : {SummaryName(shard), std::string("ids.txt")})
    if (std::string why = OutputClash("-o", (out / name).string(), inputs); !why.empty()) return why;
  return "";
}

// The summary of this shard from every catchment's row, and the ids of the
// manifest beside it; how many were not ok, -1 when they were not written.
int WriteSummary(const fs::path& out, std::pair<int, int> shard, const TManifest& manifest,
                 const std::vector<const TCatchment*>& mine, const std::vector<std::string>& rows,
                 std::string& summary) {
  summary = SummaryHeader() + "\n";
  std::string ids;
  int notOk = 0;
  for (std::size_t i = 0; i < mine.size(); ++i) {
    summary += rows[i] + "\n";
    const auto cells = SplitCsvLine(rows[i]);
    if (cells.size() > 2 && cells[1] != "ok") {
      ++notOk;
      std::cerr << mine[i]->Id << ": " << cells[1] << ": " << cells[2] << "\n";
    }
  }
  for (const auto& c : manifest.Catchments) ids += c.Id + "\n";
  const std::string name = SummaryName(shard);
  RemoveBrokenWrites(out, {name, "ids.txt"});
  std::string error;
  if (!Write(out / "ids.txt", ids, error) || !Write(out / name, summary, error)) {
    std::cerr << error << "\n";
    return -1;
  }
  std::cout << (out / name).string() << ": " << Count(mine.size(), "catchment") << ", "
            << mine.size() - static_cast<std::size_t>(notOk) << " ok, " << notOk
            << " refused or failed\n";
  return notOk;
}

}  // namespace

int RegionalCommand(int argc, char** argv) {
  std::string error;
  auto parsed = ParseArgs(argc, argv, CommandNamed("regional"), error);
  if (!parsed) return UsageError(error);
  const TArgs& args = *parsed;
  if (args.Positional.size() != 1) return UsageError("regional takes one MANIFEST.csv");
  int jobs = 0;
  if (!GetInt(args, "--jobs", jobs, error)) return UsageError(error);
  if (args.Options.count("--jobs") && jobs < 1) return UsageError("--jobs must be 1 or more");
  if (const std::string why = PlotFormatFault(args); !why.empty()) return UsageError(why);
  std::pair<int, int> shard{1, 1};
  if (args.Options.count("--shard")) {
    const auto given = ParseShard(args.Options.at("--shard"));
    if (!given) return UsageError("--shard takes I/N, 1 <= I <= N, such as 2/8");
    shard = *given;
  }
  const TManifest manifest = ReadManifest(AbsolutePath(args.Positional[0]));
  if (!manifest.Error.empty()) {
    std::cerr << manifest.Error << "\n";
    return ExitUsage;
  }
  const fs::path out = AbsolutePath(args.Options.at("-o"));
  if (const std::string why = SummaryClash(out, shard, manifest, AbsolutePath(args.Positional[0]));
      !why.empty())
    return UsageError(why);
  if (const int status = MakeOutFolder(out); status != ExitOk) return status;

  // This shard's catchments, in the manifest's order.
  std::vector<const TCatchment*> mine;
  for (std::size_t i = static_cast<std::size_t>(shard.first - 1); i < manifest.Catchments.size();
       i += static_cast<std::size_t>(shard.second))
    mine.push_back(&manifest.Catchments[i]);
  std::vector<std::string> rows(mine.size());
  std::vector<std::size_t> todo;
  for (std::size_t i = 0; i < mine.size(); ++i) {
    const auto row = args.Has("--force") ? std::nullopt : CompleteRow(*mine[i], out / mine[i]->Id);
    if (row) rows[i] = *row;
    else todo.push_back(i);
  }
  const unsigned threads = static_cast<unsigned>(std::min<std::size_t>(
      jobs > 0 ? static_cast<unsigned>(jobs) : std::max(1u, std::thread::hardware_concurrency()),
      std::max<std::size_t>(todo.size(), 1)));
  std::cout << Count(mine.size(), "catchment")
            << (shard.second > 1 ? " of shard " + args.Options.at("--shard") : "") << ": "
            << mine.size() - todo.size() << " done before, " << todo.size() << " to run on "
            << Count(threads, "job") << "\n"
            << std::flush;

  // A test hook: TOLVANE_REGIONAL_KILL_AFTER=K kills the process as a user's
  // kill -9 would, once K catchments have their results.
  const char* killAfter = std::getenv("TOLVANE_REGIONAL_KILL_AFTER");
  const int killAt = killAfter ? std::atoi(killAfter) : 0;
  std::atomic<int> finished{0};
  {
    TRegionalProgress progress(mine.size(), mine.size() - todo.size());
    TWorkPool pool(threads);
    pool.ForEach(todo.size(), [&](std::size_t k) {
      const std::size_t i = todo[k];
      TSummaryRow row;
      rows[i] = RunIntoFolder(*mine[i], out / mine[i]->Id, row);
      progress.Finished(row);
      if (killAt > 0 && ++finished >= killAt) std::raise(SIGKILL);
    });
  }

  std::string summary;
  const int notOk = WriteSummary(out, shard, manifest, mine, rows, summary);
  if (notOk < 0) return ExitFailed;
  if (!PlotsOfArgs(args, summary, error)) {
    std::cerr << error << "\n";
    return ExitFailed;
  }
  return notOk == 0 ? ExitOk : ExitFailed;
}
