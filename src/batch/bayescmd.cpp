// tolvane-batch uncertainty --method bayes: the posterior of the model's
// and the error model's parameters by DREAM(ZS), the predictive band of the
// calibration record and of a validation record, and how well the band
// holds the measured runoff; the draws, the bands and the figures as
// tables written as one set, a summary on standard output.
#include <charconv>
#include <cmath>
#include <filesystem>
#include <iostream>

#include "base/numformat.h"
#include "batch/bayescmd.h"
#include "batch/bayesplots.h"
#include "batch/fitoptions.h"
#include "batch/plots.h"
#include "batch/snowbands.h"
#include "batch/tableargs.h"
#include "batch/validatecmd.h"
#include "files/filepaths.h"
#include "model/bandstats.h"
#include "model/routing.h"
#include "model/snow.h"
#include "model/workpool.h"

namespace {

// The bounds of --samples, checked only when it is given.
constexpr int MostRuns = 10000000;
constexpr int LeastRuns = 200;

void Append(std::string& out, double value) {
  // A missing value leaves its CSV field empty; otherwise to_chars writes the shortest text that
  // reads back as the same double.
  if (std::isnan(value)) return;
  char number[32];
  out.append(number, std::to_chars(number, number + sizeof number, value).ptr);
}

// A band's value, held as a float: its shortest form as one.
void AppendFloat(std::string& out, double value) {
  if (std::isnan(value)) return;
  char number[32];
  // Rounded to float first, so band quantiles print with fewer digits than the full-precision
  // columns.
  out.append(number, std::to_chars(number, number + sizeof number, static_cast<float>(value)).ptr);
}

std::string DrawsText(const TPosterior& p, bool slowPath, bool snow) {
  // The header's optional columns follow the same two switches as each row's values, so columns
  // and values stay aligned.
  std::string out = "chain,step,max_storage,initial_storage,max_escape,";
  if (slowPath) out += "base_share,base_alpha,";
  if (snow) out += "snow_factor,snow_weight,snow_threshold,";
  out += "reservoirs,alpha,mean,sigma,phi,log_density\r\n";
  for (const TPosteriorSample& s : p.Draws) {
    // Chain and step are written counting from 1.
    out += std::to_string(s.Chain + 1) + "," + std::to_string(s.Step + 1);
    std::vector<double> values{s.Store.MaxSto, s.Store.IniSto, s.Store.MaxEsc};
    if (slowPath) values.insert(values.end(), {s.BaseShare, s.BaseAlpha});
    if (snow)
      values.insert(values.end(),
                    {s.SnowPack.SnowFactor, s.SnowPack.SnowWeight, s.SnowPack.SnowThreshold});
    // The reservoir count goes through the same writer; a whole double prints without a decimal
    // point, so 3 prints as "3".
    values.insert(values.end(), {static_cast<double>(s.NrOfRes), s.Alpha, s.Error.Mean,
                                 s.Error.Sigma, s.Error.Phi, s.LogDensity});
    for (double v : values) {
      out += ',';
      Append(out, v);
    }
    out += "\r\n";
  }
  return out;
}

std::string BandsText(const TValidationData& data, const TPredictiveBands& b) {
  std::string out = "date,time,rain,measured,best,q05,q25,q50,q75,q95,p05,p95,pit,crps\r\n";
  // Room for about 200 bytes per row, to avoid growing the string again and again.
  out.reserve(out.size() + data.Times.size() * 200);
  for (std::size_t t = 0; t < data.Times.size(); ++t) {
    // Without dates the first field stays empty but the row still starts with a comma, matching
    // the header.
    if (data.Dates) out += data.Dates->DateOf(data.Times[t]);
    for (double v : {data.Times[t], data.Rains[t], data.Runoffs[t], b.Best[t]}) {
      out += ',';
      Append(out, v);
    }
    for (double v : {b.Q05[t], b.Q25[t], b.Q50[t], b.Q75[t], b.Q95[t], b.P05[t], b.P95[t]}) {
      out += ',';
      AppendFloat(out, v);
    }
    for (double v : {b.Pit[t], b.Crps[t]}) {
      out += ',';
      Append(out, v);
    }
    out += "\r\n";
  }
  return out;
}

// One period's label paired with its figures for the summary table.
struct TJudged {
  const char* Period;
  TBandJudgement Judgement;
};

std::string SummaryText(const std::vector<TJudged>& judged) {
  std::string out =
      "period,flows,points,inside_90,inside_50,relative_width,crps,pit_reliability\r\n";
  // Two rows per period: one over all flows and one over the top tenth.
  for (const TJudged& j : judged)
    for (const auto& [flows, f] : {std::pair{"all", j.Judgement.All},
                                   std::pair{"top_tenth", j.Judgement.HighFlows}}) {
      out += std::string(j.Period) + "," + flows + "," + std::to_string(f.Points);
      for (double v : {f.Inside90, f.Inside50, f.RelativeWidth, f.Crps, f.Reliability}) {
        out += ',';
        Append(out, v);
      }
      out += "\r\n";
    }
  return out;
}

std::string FiguresLine(const char* what, const TBandFigures& f) {
  // Fractions are shown as percentages with one decimal: 0.9123 prints as 91.2.
  return std::string(what) + ": 90 % band holds " + FormatFixed(100 * f.Inside90, 0, 1) +
         " % (50 % band " + FormatFixed(100 * f.Inside50, 0, 1) + " %) of " +
         std::to_string(f.Points) + " points, mean width " + FormatFixed(f.RelativeWidth, 0, 3) +
         " of the mean measured runoff, mean CRPS " + FormatFixed(f.Crps, 0, 4) +
         ", PIT reliability " + FormatFixed(f.Reliability, 0, 3);
}

// Every table under a temporary name first, then each renamed over its
// own: a run that fails leaves no part of a new set beside an old one.
bool WriteSet(const std::vector<std::pair<std::string, std::string>>& files) {
  std::vector<std::string> written;
  std::error_code ec;
  for (const auto& [path, text] : files) {
    std::string error;
    if (!WriteFileAtomically(path + ".part", text, &error)) {
      std::cerr << "The file \"" << path << "\" could not be written: " << error << "\n";
      // Parts already written for this set are removed, so no new table is left beside the old
      // set.
      for (const std::string& w : written) std::filesystem::remove(w + ".part", ec);
      return false;
    }
    written.push_back(path);
  }
  // The renames begin only once every part has been written.
  for (const std::string& path : written) {
    std::filesystem::rename(path + ".part", path, ec);
    if (ec) {
      std::cerr << "The file \"" << path << "\" could not be written: " << ec.message() << "\n";
      return false;
    }
  }
  return true;
}

}  // namespace

namespace {

std::string BayesOptionFault(const TArgs& args) {
  // These options belong to the other uncertainty method and are refused here.
  for (const char* glue : {"--threshold", "--best-share", "--objective"})
    if (args.Options.count(glue)) return std::string(glue) + " goes with --method glue";
  return "";
}

}  // namespace

bool GetBayesOptions(const TArgs& args, TBayesSettings& settings, std::string& error, bool& usage) {
  // Only GetSnowBands, which receives usage, can turn it false for a fault that is not a usage
  // error.
  usage = true;
  // The objective read by GetFitOptions is not used by this method.
  TObjective unused{};
  if (!GetFitOptions(args, unused, settings.Bounds, error) ||
      !GetWarmUp(args, settings.WarmUp, error))
    return false;
  // Without --samples, 0: the default of the model sampled, once the record
  // says whether the pack is.
  if (!GetInt(args, "--samples", settings.Sampler.MaxEvaluations, error)) return false;
  if (args.Options.count("--samples") &&
      (settings.Sampler.MaxEvaluations < LeastRuns || settings.Sampler.MaxEvaluations > MostRuns)) {
    error = "--samples must be " + std::to_string(LeastRuns) + " to " + std::to_string(MostRuns) +
            " with --method bayes (the most model runs)";
    return false;
  }
  std::optional<double> lambda;
  if (!GetReal(args, "--lambda", lambda, error)) return false;
  // Without --lambda the transform's exponent is 0.2.
  settings.Lambda = lambda.value_or(0.2);
  // Written as a negated range so that a NaN value is also refused.
  if (!(settings.Lambda >= -1 && settings.Lambda <= 2)) {
    error = "--lambda must be -1 to 2 (0: the log of the flows)";
    return false;
  }
  if (args.Options.count("--seed")) {
    const std::string& text = args.Options.at("--seed");
    std::uint64_t& seed = settings.Sampler.Seed;
    // from_chars into an unsigned value accepts no sign, and the whole text must be used: "-1" and
    // "12x" are both refused.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seed);
    if (ec != std::errc() || end != text.data() + text.size()) {
      error = "--seed must be a whole number 0 or more";
      return false;
    }
  }
  settings.SlowPath = args.Has("--slow-path");
  const std::string errors = OptionOr(args, "--errors", "ar1");
  if (errors != "ar1" && errors != "joint" && errors != "independent") {
    error = "--errors must be ar1, joint or independent";
    return false;
  }
  // ar1 maps to the staged inference, whose two extra stages PrintPosterior reports.
  settings.Errors = errors == "ar1"     ? TErrorInference::Staged
                    : errors == "joint" ? TErrorInference::Joint
                                        : TErrorInference::Independent;
  settings.Snow = args.Has("--snow");
  return GetSnowBands(args, settings.SnowDefaults, error, usage);
}

namespace {

TBandJudgement Judge(const TValidationData& data, const TPredictiveBands& b, int warmUp) {
  // Uses the 5, 25, 75 and 95 % quantiles with PIT and CRPS, and passes the warm-up through to
  // JudgePredictive.
  return JudgePredictive(data.Runoffs, b.Q05, b.Q25, b.Q75, b.Q95, b.Pit, b.Crps, warmUp);
}

TPredictivePicture PictureOf(const char* name, const TValidationData& data,
                             const TPredictiveBands& bands, int warmUp) {
  // The picture keeps the bands by address, so they must outlive it until the charts are drawn.
  return {name, data.First() + " to " + data.Last(), data.Times, data.Runoffs, data.Dates, &bands,
          warmUp};
}

void PrintChains(const char* what, const char* runs, const TDreamChains& c, bool advise = true) {
  // With advise false, unsettled chains are reported without the advice to give more samples.
  std::cout << what << c.Evaluations << runs << c.States.size() << " chains of " << c.Steps
            << " steps, acceptance " << FormatFixed(100 * c.AcceptanceRate(), 0, 1)
            << " %, largest R-hat " << c.WorstRhatText()
            << (c.Converged ? " (all below 1.2)"
                            : advise ? " (not all below 1.2: give more --samples)" : "")
            << "\n";
}

void PrintPosterior(const TPosterior& posterior, const TBayesSettings& settings, bool hourly) {
  // Only the staged inference has first-stage and error-model chains to report.
  if (settings.Errors == TErrorInference::Staged) {
    // Only its best run is used: it need not have settled.
    PrintChains("first stage, independent residuals: ", " model runs, ", posterior.FirstChains, false);
    PrintChains("error model given its best run: ", " evaluations, ", posterior.ErrorChains);
    // The share of independent points that the autocorrelation phi leaves effective.
    const double share = EffectiveShare(posterior.Best.Error.Phi);
    std::cout << (hourly ? "the hours" : "the days") << " count as "
              << FormatFixed(100 * share, 0, 2) << " % of independent ones\n";
  }
  PrintChains("posterior: ", " model runs, ", posterior.Chains);
  const TPosteriorSample& b = posterior.Best;
  std::cout << "best: maximum storage " << FullPrecision(b.Store.MaxSto) << " mm, initial storage "
            << FullPrecision(b.Store.IniSto) << " mm, escape rate "
            << FullPrecision(b.Store.MaxEsc) << " mm per time unit";
  if (settings.SlowPath)
    std::cout << ", slow path share " << FullPrecision(b.BaseShare) << ", alpha "
              << FullPrecision(b.BaseAlpha);
  if (settings.Snow)
    std::cout << ", snow factor " << FullPrecision(b.SnowPack.SnowFactor) << ", weight "
              << FullPrecision(b.SnowPack.SnowWeight) << ", threshold "
              << FullPrecision(b.SnowPack.SnowThreshold);
  std::cout << ", reservoirs " << b.NrOfRes << ", alpha " << FullPrecision(b.Alpha)
            << ", mean " << FullPrecision(b.Error.Mean) << ", sigma " << FullPrecision(b.Error.Sigma) << ", phi "
            << FullPrecision(b.Error.Phi) << " (lambda " << FullPrecision(settings.Lambda)
            << ", offset " << FullPrecision(posterior.Transform.Offset) << ")\n";
}

// --snow: the pack driven by DATA's temperature (DATA2's for its band);
// left out, with a note, when DATA has none; false (said) when DATA2 has
// none.
bool TakeSnow(const TBayesRun& run, TBayesSettings& settings) {
  if (!settings.Snow) return true;
  if (run.Data.Temperatures.empty()) {
    std::cerr << run.Data.Path << ": no temperature column read (--temperature-column, or "
                                  "--tmin-column and --tmax-column): the snow pack is left out\n";
    // Turned off in the run's settings, so the draws table and the printed best values then leave
    // the snow parameters out.
    settings.Snow = false;
    return true;
  }
  if (run.Next && run.Next->Temperatures.empty()) {
    std::cerr << run.Next->Path << ": --snow needs DATA2 as a table with the temperature column\n";
    return false;
  }
  // DATA's temperature drives both the model's input and the snow pack.
  settings.Temperature = settings.SnowTemperature = run.Data.Temperatures;
  settings.SnowRain = run.Data.Rains;
  // The degree-day factor is per time unit of the record.
  const bool hourly = run.Data.TimeUnit() == "hour";
  // Hourly records give 24 times as many points per year as daily ones, and the top of the snow
  // factor follows from that.
  settings.PointsPerYear = hourly ? DaysPerYear * 24 : DaysPerYear;
  settings.SnowFactorTop = SnowFactorTopFor(settings.PointsPerYear);
  return true;
}

}  // namespace

int ReportBayes(const TBayesRun& run) {
  TWorkPool pool;
  TBayesSettings settings = run.Settings;
  // The settings are a copy, so filling in DATA's evaporation and snow inputs leaves the run
  // unchanged.
  settings.Pet = run.Data.Pets;
  if (!run.Data.Pets.empty()) settings.PetMean = PetMeanOf(run.Data.Pets);
  if (!TakeSnow(run, settings)) return ExitFailed;
  TPosterior posterior;
  std::string error;
  if (!SamplePosterior(run.Data.View(), settings, &pool, posterior, error)) {
    std::cerr << run.Data.Path << ": " << error << "\n";
    return ExitFailed;
  }
  const int warmUp = settings.WarmUp;
  // The calibration band is drawn from the same posterior draws that are written to the samples
  // table.
  const TPredictiveBands bands = PredictiveBands(run.Data.View(), posterior, settings, &pool);
  std::vector<TJudged> judged{{"calibration", Judge(run.Data, bands, warmUp)}};
  std::vector<std::pair<std::string, std::string>> files{
      {run.Prefix + "_samples.csv", DrawsText(posterior, settings.SlowPath, settings.Snow)},
      {run.Prefix + "_bands.csv", BandsText(run.Data, bands)}};
  std::vector<TPredictivePicture> pictures{PictureOf("calibration", run.Data, bands, warmUp)};
  // Declared outside the branch so that the validation bands stay alive until the pictures are
  // drawn.
  TPredictiveBands next;
  if (run.Next) {
    // A copy with DATA2's evaporation and temperature, so its band runs on its own record.
    TBayesSettings other = settings;
    other.Pet = run.Next->Pets;
    other.Temperature = run.Next->Temperatures;
    next = PredictiveBands(run.Next->View(), posterior, other, &pool);
    judged.push_back({"validation", Judge(*run.Next, next, warmUp)});
    files.emplace_back(run.Prefix + "_validation_bands.csv", BandsText(*run.Next, next));
    pictures.push_back(PictureOf("validation", *run.Next, next, warmUp));
  }
  // Added last, once every period has been judged.
  files.emplace_back(run.Prefix + "_summary.csv", SummaryText(judged));
  // Nothing is printed until the whole set of tables is in place.
  if (!WriteSet(files)) return ExitFailed;
  if (!run.PlotDir.empty()) {
    std::error_code ec;
    // Errors here are left to the drawing, which reports them.
    std::filesystem::create_directories(run.PlotDir, ec);
    if (!SaveCharts(PredictiveCharts(pictures, run.PlotDir, run.PlotExtension), error)) {
      std::cerr << "The pictures could not be drawn: " << error << "\n";
      return ExitFailed;
    }
  }
  PrintPosterior(posterior, settings, run.Data.TimeUnit() == "hour");
  for (const TJudged& j : judged) {
    std::cout << FiguresLine(j.Period, j.Judgement.All) << "\n";
    const std::string high = std::string(j.Period) + ", top tenth of flows";
    std::cout << FiguresLine(high.c_str(), j.Judgement.HighFlows) << "\n";
    // An infinite relative width warns that the band has no upper bound and asks for a --lambda of
    // 0 or more.
    if (std::isinf(j.Judgement.All.RelativeWidth))
      std::cerr << j.Period << ": the band reaches flows without bound (with --lambda below 0 the "
                   "noise passes the transform's ceiling), so its width and CRPS are infinite; "
                   "take a --lambda of 0 or above\n";
  }
  for (const auto& f : files) std::cout << f.first << " written\n";
  if (!run.PlotDir.empty())
    std::cout << pictures.size() * 2 << " pictures written in " << run.PlotDir << "\n";
  return ExitOk;
}

namespace {

std::vector<std::string> BayesOutputs(const std::string& prefix, bool validate) {
  // The same names, in the same order, as the files ReportBayes writes; the first is the one whose
  // folder is checked.
  std::vector<std::string> out{prefix + "_samples.csv", prefix + "_bands.csv"};
  if (validate) out.push_back(prefix + "_validation_bands.csv");
  out.push_back(prefix + "_summary.csv");
  return out;
}

// DATA and DATA2 read and checked as the GLUE method reads them.
int ReadRecords(const TArgs& args, TValidationData& data, std::optional<TValidationData>& next,
                int warmUp) {
  if (const int status = ReadValidationData(args, args.Positional[0], data, {}, "uncertainty");
      status != ExitOk)
    return status;
  // Written as a negated test so that a NaN mean is refused along with 0.
  if (args.Options.count("--pet-column") && !(PetMeanOf(data.Pets) > 0)) {
    std::cerr << data.Path << ": --pet-column needs DATA as a table whose potential evaporation "
                 "is not 0 throughout\n";
    return ExitFailed;
  }
  if (const std::string why = CheckValidationRecord({data.Times, data.Rains, data.Runoffs}, warmUp);
      !why.empty()) {
    std::cerr << data.Path << ": " << why << "\n";
    return ExitFailed;
  }
  if (!args.Options.count("--validate")) return ExitOk;
  // DATA2 is read only when --validate is given; otherwise next stays empty.
  next.emplace();
  // An empty text stands for no bound on that side of the validation period.
  const TPeriod period{OptionOr(args, "--validate-from", ""), OptionOr(args, "--validate-to", "")};
  if (const int status =
          ReadValidationData(args, args.Options.at("--validate"), *next, period, "uncertainty");
      status != ExitOk)
    return status;
  if (const std::string why =
          CheckValidationRecord({next->Times, next->Rains, next->Runoffs}, warmUp);
      !why.empty()) {
    std::cerr << next->Path << ": " << why << "\n";
    return ExitFailed;
  }
  if (args.Options.count("--pet-column") && next->Pets.empty()) {
    std::cerr << next->Path << ": --pet-column needs DATA2 as a table\n";
    return ExitFailed;
  }
  return ExitOk;
}

}  // namespace

int BayesUncertainty(const TArgs& args) {
  std::string error;
  TBayesRun run;
  // Every usage check comes first, then the file checks, then the reading, and only then the
  // sampling, so no file is written before a mistake is found.
  if (const std::string why = BayesOptionFault(args); !why.empty()) return UsageError(why);
  // A fault that GetSnowBands marks as not a usage error is reported on its own, with exit status
  // 1 instead of 2.
  if (bool usage = true; !GetBayesOptions(args, run.Settings, error, usage)) {
    if (usage) return UsageError(error);
    std::cerr << error << "\n";  // a hypsometry file that cannot be read, as calibrate says
    return ExitFailed;
  }
  const bool validate = args.Options.count("--validate") > 0;
  if (!validate && (args.Options.count("--validate-from") || args.Options.count("--validate-to")))
    return UsageError("--validate-from and --validate-to go with --validate DATA2");
  if (!CheckDataOptions(args, error)) return UsageError(error);
  if (const std::string why = PlotFormatFault(args); !why.empty()) return UsageError(why);
  const bool plots = args.Options.count("--plots") > 0;
  if (!plots && args.Options.count("--plot-format"))
    return UsageError("--plot-format goes with --plots DIR");
  run.Prefix = AbsolutePath(args.Options.at("-o"));
  std::vector<std::string> written = BayesOutputs(run.Prefix, validate);
  if (plots) {
    run.PlotDir = AbsolutePath(args.Options.at("--plots"));
    run.PlotExtension = "." + PlotFormat(args);
    // The picture names join the outputs so that they are checked against the inputs and against
    // existing files too.
    for (const std::string& path : PredictiveChartPaths(validate, run.PlotDir, run.PlotExtension))
      written.push_back(path);
  }
  const std::vector<std::string> inputs = FittingInputs(args);
  for (const std::string& path : written)
    if (const std::string why = OutputClash("-o", path, inputs); !why.empty()) return UsageError(why);
  // --plots DIR is made when missing; PREFIX's folder is not.
  if (const std::string why = MissingFolder("-o", written.front()); !why.empty()) return UsageError(why);
  std::error_code ec;
  for (const std::string& path : written)
    if (std::filesystem::exists(path, ec) && !args.Has("--force")) {
      std::cerr << path << ": exists already; give --force to replace it\n";
      return ExitFailed;
    }
  const int status = ReadRecords(args, run.Data, run.Next, run.Settings.WarmUp);
  if (status != ExitOk) return status;
  return ReportBayes(run);
}
