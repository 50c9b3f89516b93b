// tolvane-batch uncertainty: how sure the fit of a record is, by Monte Carlo
// samples of the store judged the GLUE way; the samples and the bands as
// tables, a summary on standard output.
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <iostream>

#include "base/numformat.h"
#include "batch/batchargs.h"
#include "batch/bayescmd.h"
#include "batch/snowbands.h"
#include "batch/commands.h"
#include "batch/fitoptions.h"
#include "batch/plots.h"
#include "batch/tableargs.h"
#include "batch/uncertaintyplots.h"
#include "batch/validatecmd.h"
#include "files/filepaths.h"
#include "model/feedback.h"
#include "model/routing.h"
#include "model/uncertainty.h"
#include "model/workpool.h"

namespace {

// Every GLUE sample is kept with its figures: a million is the most.
constexpr int GlueMostSamples = 1000000;

// A NaN is written as nothing, so its cell stays empty between the commas the caller adds. Any
// other value is written by std::to_chars in its shortest form that reads back to the same double.
void Append(std::string& out, double value) {
  if (std::isnan(value)) return;
  char number[32];
  out.append(number, std::to_chars(number, number + sizeof number, value).ptr);
}

// Builds one CSV row per sample. The header grows with the slow path and snow options, and each
// row pushes its values in the same order so that the columns match. The behavioural flag and the
// weight come from b, and Determined closes each row.
std::string SamplesText(std::span<const TUncertaintySample> samples, const TBehavioural& b,
                        bool slowPath, bool snow) {
  std::string head = "max_storage,initial_storage,max_escape,";
  if (slowPath) head += "base_share,base_alpha,";
  if (snow) head += "snow_factor,snow_weight,snow_threshold,";
  head += "reservoirs,alpha,";
  for (const auto& info : Criteria) head += std::string(info.Key) + ",";
  std::string out;
  AppendLine(out, head + "behavioural,weight,determined");
  // b.Members holds indices into samples, and b.Weights holds the weight at the same position.
  // They are spread into per-sample arrays so that each row looks up its flag and weight directly,
  // and samples not kept read 0 and 0.
  std::vector<double> weight(samples.size(), 0);
  std::vector<char> member(samples.size(), 0);
  for (std::size_t k = 0; k < b.Members.size(); ++k) {
    member[b.Members[k]] = 1;
    weight[b.Members[k]] = b.Weights[k];
  }
  // About 240 bytes per row is only a size hint, so that a million rows do not reallocate again
  // and again.
  out.reserve(out.size() + samples.size() * 240);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const TUncertaintySample& s = samples[i];
    // These three, then the slow path pair, then the snow triple: the same order as the header
    // built above.
    std::vector<double> values{s.Store.MaxSto, s.Store.IniSto, s.Store.MaxEsc};
    if (slowPath) values.insert(values.end(), {s.BaseShare, s.BaseAlpha});
    if (snow)
      values.insert(values.end(),
                    {s.SnowPack.SnowFactor, s.SnowPack.SnowWeight, s.SnowPack.SnowThreshold});
    for (double v : values) {
      Append(out, v);
      out += ',';
    }
    // An invalid sample has no reservoirs, alpha or criteria. Its cells are left empty by writing
    // 2 + Criteria.size() commas, so with 3 criteria it gets 5 commas and the later columns stay
    // aligned.
    if (s.Valid) {
      out += std::to_string(s.NrOfRes) + ",";
      Append(out, s.Alpha);
      out += ',';
      for (const auto& info : Criteria) {
        Append(out, s.Fit[info.Id]);
        out += ',';
      }
    } else {
      out += std::string(2 + Criteria.size(), ',');
    }
    out += member[i] ? "1," : "0,";
    Append(out, weight[i]);
    // Rows end in CR LF. The last value carries no trailing comma.
    out += s.Determined ? ",1\r\n" : ",0\r\n";
  }
  return out;
}

// One row per time point: the rain, the measured runoff, the best run and the 5, 50 and 95 %
// bands. The bands must hold at least as many values as data.Times.
std::string BandsText(const TValidationData& data, const TBands& bands) {
  std::string out;
  AppendLine(out, "date,time,rain,measured,best,q05,q50,q95");
  out.reserve(out.size() + data.Times.size() * 120);
  for (std::size_t t = 0; t < data.Times.size(); ++t) {
    // Without dates nothing is written here, so the row starts with the comma below and the date
    // column stays empty under the eight-column header.
    if (data.Dates) out += data.Dates->DateOf(data.Times[t]);
    for (double v : {data.Times[t], data.Rains[t], data.Runoffs[t], bands.Best[t], bands.Q05[t],
                     bands.Q50[t], bands.Q95[t]}) {
      out += ',';
      Append(out, v);
    }
    out += "\r\n";
  }
  return out;
}

// "12.3 to 45.6" of the members' weighted 5 and 95 % of a value.
std::string Range(std::span<const TUncertaintySample> samples, const TBehavioural& b,
                  double (*of)(const TUncertaintySample&), int decimals) {
  // The values are collected in the order of b.Members, so they pair by position with b.Weights in
  // WeightedQuantile. The captureless lambdas that callers pass convert to this plain function
  // pointer.
  std::vector<double> values;
  for (std::size_t i : b.Members) values.push_back(of(samples[i]));
  return FormatFixed(WeightedQuantile(values, b.Weights, 0.05), 0, decimals) + " to " +
         FormatFixed(WeightedQuantile(values, b.Weights, 0.95), 0, decimals);
}

// The containing ratio is shown as a percentage with one decimal, so 0.873 becomes "87.3 %". The
// width is shown with three decimals.
std::string BandLine(const char* what, const TBandFit& fit) {
  return std::string(what) + ": containing ratio " + FormatFixed(100 * fit.ContainingRatio, 0, 1) +
         " %, mean band width " + FormatFixed(fit.RelativeWidth, 0, 3) +
         " of the mean measured runoff";
}

// One line on a terminal: the samples judged and the time left.
class TProgressLine : public TFeedback {
public:
  // Only shown when standard error is a terminal, so output redirected to a file gets no escape
  // codes. The clock starts at construction, and the time estimate counts from there.
  TProgressLine() : Shown(isatty(STDERR_FILENO) == 1), Started(std::chrono::steady_clock::now()) {}
  ~TProgressLine() override {
    // A carriage return and an erase to the end of the line remove the progress line once sampling
    // is over.
    if (Shown) std::cerr << "\r\033[K" << std::flush;
  }
  void Progress(int done, int planned, std::string_view) override {
    // done == 0 is skipped because the estimate below divides by done.
    if (!Shown || done == 0) return;
    // A linear estimate. With 20 s spent on 250 of 1000 samples, it shows 20 * 750 / 250 = 60 s
    // left.
    const double spent =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - Started).count();
    std::cerr << "\r\033[Ksampling: " << done << " of " << planned << ", about "
              << FormatFixed(spent * (planned - done) / done, 0, 1) << " s left" << std::flush;
  }

private:
  bool Shown;
  std::chrono::steady_clock::time_point Started;
};

// The options of the GLUE way read into settings and rule; the text of a
// usage error when they do not go together.
std::string ReadGlueOptions(const TArgs& args, TUncertaintySettings& settings,
                            TBehaviouralRule& rule) {
  // The Bayes-only options are refused first. An empty return means every GLUE option was read and
  // fits together.
  for (const char* bayes : {"--lambda", "--errors"})
    if (args.Options.count(bayes)) return std::string(bayes) + " goes with --method bayes";
  std::string error;
  if (!GetFitOptions(args, settings.Objective, settings.Bounds, error)) return error;
  if (!GetWarmUp(args, settings.WarmUp, error) || !GetInt(args, "--samples", settings.Samples, error))
    return error;
  if (settings.Samples > GlueMostSamples)
    return "--samples of --method glue must be 1 to " + std::to_string(GlueMostSamples);
  if (args.Options.count("--seed")) {
    const std::string& text = args.Options.at("--seed");
    // The whole text must be consumed. An empty text, trailing letters or a value out of the range
    // of Seed's type gives an error code or a short end, and is refused.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), settings.Seed);
    if (ec != std::errc() || end != text.data() + text.size())
      return "--seed must be a whole number 0 or more";
  }
  std::optional<double> threshold, share;
  if (!GetReal(args, "--threshold", threshold, error) || !GetReal(args, "--best-share", share, error))
    return error;
  // Exactly one rule is set: Threshold when given, otherwise BestShare, which defaults to 0.1 (the
  // best 10 %).
  if (threshold && share) return "give --threshold or --best-share, not both";
  rule.Threshold = threshold;
  rule.BestShare = threshold ? std::nullopt : std::optional<double>(share.value_or(0.1));
  // std::isfinite refuses NaN and infinities. Only the upper limit of 1 applies, since a threshold
  // may be any finite value up to 1.
  if (rule.Threshold && !(std::isfinite(*rule.Threshold) && *rule.Threshold <= 1))
    return "--threshold " + args.Options.at("--threshold") +
           " is out of range: the objectives are at most 1";
  // Written as a negated conjunction so that a NaN share fails too.
  if (rule.BestShare && !(*rule.BestShare > 0 && *rule.BestShare <= 1))
    return "--best-share must be above 0 and at most 1 (0.1: the best 10 %)";
  settings.SlowPath = args.Has("--slow-path");
  if (!args.Options.count("--validate") &&
      (args.Options.count("--validate-from") || args.Options.count("--validate-to")))
    return "--validate-from and --validate-to go with --validate DATA2";
  // Table options are checked here before any file is read, so that a bad column option is a usage
  // error.
  if (!CheckDataOptions(args, error)) return error;
  return "";
}

// What the GLUE way writes: the tables, and the pictures in a folder.
struct TGlueOutputs {
  // The order matters: samples, bands, then validation bands when present. WriteGlueResults reads
  // them by index.
  std::vector<std::string> Tables, Pictures;
  bool Plots = false;
  std::string PlotDir, Format;
};

// The files to write, each checked against the records read and against
// one there already; ExitOk to go on.
int PlanOutputs(const TArgs& args, bool slowPath, TGlueOutputs& out) {
  const bool validate = args.Options.count("--validate") > 0;
  // "-o" is present: UncertaintyCommand refuses the command without it before this call.
  const std::string prefix = AbsolutePath(args.Options.at("-o"));
  out.Tables = {prefix + "_samples.csv", prefix + "_bands.csv"};
  if (validate) out.Tables.push_back(prefix + "_validation_bands.csv");
  out.Plots = args.Options.count("--plots") > 0;
  out.PlotDir = out.Plots ? AbsolutePath(args.Options.at("--plots")) : "";
  out.Format = PlotFormat(args);
  if (const std::string why = PlotFormatFault(args); !why.empty()) return UsageError(why);
  if (!out.Plots && args.Options.count("--plot-format"))
    return UsageError("--plot-format goes with --plots DIR");
  // The picture paths are known ahead, so they are checked for clashes and existing files together
  // with the tables before any sampling starts.
  if (out.Plots) out.Pictures = UncertaintyChartPaths(slowPath, validate, out.PlotDir, "." + out.Format);
  std::vector<std::string> written = out.Tables;
  written.insert(written.end(), out.Pictures.begin(), out.Pictures.end());
  const std::vector<std::string> inputs = FittingInputs(args);
  // Every output is compared with every input file, so that no output path is one of the inputs.
  for (const std::string& path : written)
    if (const std::string why = OutputClash("-o", path, inputs); !why.empty()) return UsageError(why);
  // --plots DIR is made when missing; PREFIX's folder is not.
  if (const std::string why = MissingFolder("-o", out.Tables.front()); !why.empty())
    return UsageError(why);
  // Errors of std::filesystem::exists go to ec, and exists then returns false, so a path that
  // cannot be checked is treated as free.
  std::error_code ec;
  for (const std::string& path : written)
    if (std::filesystem::exists(path, ec) && !args.Has("--force")) {
      std::cerr << path << ": exists already; give --force to replace it\n";
      return ExitFailed;
    }
  return ExitOk;
}

// DATA, and DATA2 with --validate, read and checked; ExitOk to go on.
int ReadGlueRecords(const TArgs& args, TUncertaintySettings& settings, TValidationData& data,
                    TValidationData& next) {
  std::string error;
  // DATA is read whole, with an empty period. --validate-from and --validate-to apply only to
  // DATA2.
  if (const int status = ReadValidationData(args, args.Positional[0], data, {}, "uncertainty");
      status != ExitOk)
    return status;
  // usage starts true and is passed for SetUncertaintySnow to set. It tells a usage error, which
  // exits through UsageError, from a failure of the data itself.
  if (bool usage = true; !SetUncertaintySnow(args, data, settings, std::cerr, error, usage)) {
    if (usage) return UsageError(error);
    std::cerr << error << "\n";
    return ExitFailed;
  }
  const bool evaporation = TakesPet(args);
  // !(mean > 0) also refuses a NaN mean, not only a mean of 0.
  if (evaporation && !(PetMeanOf(data.Pets) > 0)) {
    std::cerr << data.Path << ": --pet-column needs DATA as a table whose potential evaporation "
                 "is not 0 throughout\n";
    return ExitFailed;
  }
  // The record must fit the warm-up before any sampling is spent on it.
  if (const std::string why = CheckValidationRecord({data.Times, data.Rains, data.Runoffs}, settings.WarmUp);
      !why.empty()) {
    std::cerr << data.Path << ": " << why << "\n";
    return ExitFailed;
  }
  if (!args.Options.count("--validate")) return ExitOk;
  const TPeriod period{OptionOr(args, "--validate-from", ""), OptionOr(args, "--validate-to", "")};
  if (const int status = ReadValidationData(args, args.Options.at("--validate"), next, period, "uncertainty");
      status != ExitOk)
    return status;
  if (const std::string why = CheckValidationRecord({next.Times, next.Rains, next.Runoffs}, settings.WarmUp);
      !why.empty()) {
    std::cerr << next.Path << ": " << why << "\n";
    return ExitFailed;
  }
  // DATA2 must carry the same forcings the sampled models use on DATA, or its bands could not be
  // computed.
  if (evaporation && next.Pets.empty()) {
    std::cerr << next.Path << ": --pet-column needs DATA2 as a table\n";
    return ExitFailed;
  }
  if (settings.Snow && next.Temperatures.empty()) {
    std::cerr << next.Path << ": --snow needs DATA2 as a table with the temperature column\n";
    return ExitFailed;
  }
  return ExitOk;
}

// The samples judged: those kept, their bands on each record.
struct TGlueResult {
  // Determined counts the samples fitted by the whole determination. NextBands and NextFit are
  // filled only with --validate.
  std::vector<TUncertaintySample> Samples;
  TBehavioural Behavioural;
  int Determined = 0;
  TBands Bands, NextBands;
  std::optional<TBandFit> NextFit;
};

// The tables (all replaced or none: the samples and their bands belong
// together), then the pictures; ExitOk when all were written.
int WriteGlueResults(const TGlueOutputs& out, const TUncertaintySettings& settings,
                     const TValidationData& data, const TValidationData* next,
                     const TGlueResult& g) {
  std::string error;
  std::vector<std::pair<std::string, std::string>> set{
      {out.Tables[0], SamplesText(g.Samples, g.Behavioural, settings.SlowPath, settings.Snow)},
      {out.Tables[1], BandsText(data, g.Bands)}};
  // next is non-null only with --validate, and PlanOutputs then added Tables[2].
  if (next) set.emplace_back(out.Tables[2], BandsText(*next, g.NextBands));
  if (!WriteFilesTogether(set, &error)) {
    std::cerr << "The tables were not written: " << error << "\n";
    return ExitFailed;
  }
  if (!out.Plots) return ExitOk;
  std::error_code ec;
  // Errors of create_directories go to ec and are not checked here.
  std::filesystem::create_directories(out.PlotDir, ec);
  // Each picture holds a pointer to bands inside g, so g must outlive the SaveCharts call below.
  std::vector<TBandPicture> pictured{{"calibration: " + data.First() + " to " + data.Last(),
                                      data.Times, data.Runoffs, data.Dates, &g.Bands}};
  if (next)
    pictured.push_back({"validation: " + next->First() + " to " + next->Last(), next->Times,
                        next->Runoffs, next->Dates, &g.NextBands});
  if (!SaveCharts(UncertaintyCharts(g.Samples, g.Behavioural, settings, pictured, out.PlotDir,
                                    "." + out.Format),
                  error)) {
    std::cerr << "The pictures could not be drawn: " << error << "\n";
    return ExitFailed;
  }
  return ExitOk;
}

// The summary on standard output: the samples, the best, the behavioural
// ranges, how much the bands hold, the files written.
void PrintGlueSummary(const TGlueOutputs& out, const TUncertaintySettings& settings,
                      const TValidationData& data, const TGlueResult& g) {
  const auto& samples = g.Samples;
  const TBehavioural& b = g.Behavioural;
  // At least one behavioural member is needed, because of front(). The best is the member with the
  // highest Objective, and on a tie the first in Members is kept.
  std::size_t best = b.Members.front();
  for (std::size_t i : b.Members)
    if (samples[i].Objective > samples[best].Objective) best = i;
  const TUncertaintySample& s = samples[best];
  const char* name = ObjectiveName(settings.Objective);
  // b.Threshold is printed as the objective limit the rule came to, also when the rule was a best
  // share.
  std::cout << "samples: " << samples.size() << " run, " << b.Members.size() << " behavioural ("
            << name << " " << FullPrecision(b.Threshold) << " or more); " << g.Determined
            << " fitted by the whole determination (the behavioural and those near), the others "
               "by a quick search of reservoirs and alpha\n"
            << "best: maximum storage " << FullPrecision(s.Store.MaxSto) << " mm, initial storage "
            << FullPrecision(s.Store.IniSto) << " mm, escape rate " << FullPrecision(s.Store.MaxEsc) << " mm per time unit";
  if (settings.SlowPath)
    std::cout << ", slow path share " << FullPrecision(s.BaseShare) << ", alpha "
              << FullPrecision(s.BaseAlpha);
  if (settings.Snow)
    std::cout << ", snow factor " << FullPrecision(s.SnowPack.SnowFactor) << ", weight "
              << FullPrecision(s.SnowPack.SnowWeight) << ", threshold "
              << FullPrecision(s.SnowPack.SnowThreshold);
  std::cout << ", reservoirs " << s.NrOfRes << ", alpha " << FormatFixed(s.Alpha, 0, 3) << ", "
            << name << " " << FullPrecision(s.Objective) << "\n"
            << "behavioural 5-95 %: maximum storage "
            << Range(samples, b, [](const TUncertaintySample& x) { return x.Store.MaxSto; }, 2)
            << " mm, initial storage "
            << Range(samples, b, [](const TUncertaintySample& x) { return x.Store.IniSto; }, 2)
            << " mm, escape rate "
            << Range(samples, b, [](const TUncertaintySample& x) { return x.Store.MaxEsc; }, 3);
  if (settings.SlowPath)
    std::cout << ", slow path share "
              << Range(samples, b, [](const TUncertaintySample& x) { return x.BaseShare; }, 3)
              << ", slow alpha "
              << Range(samples, b, [](const TUncertaintySample& x) { return x.BaseAlpha; }, 4);
  if (settings.Snow)
    std::cout << ", snow factor "
              << Range(samples, b, [](const TUncertaintySample& x) { return x.SnowPack.SnowFactor; }, 3)
              << ", weight "
              << Range(samples, b, [](const TUncertaintySample& x) { return x.SnowPack.SnowWeight; }, 3)
              << ", threshold "
              << Range(samples, b, [](const TUncertaintySample& x) { return x.SnowPack.SnowThreshold; }, 3);
  // NrOfRes is cast to double to fit Range's function pointer, and shown with 0 decimals.
  std::cout << ", reservoirs "
            << Range(samples, b, [](const TUncertaintySample& x) { return static_cast<double>(x.NrOfRes); }, 0)
            << ", alpha "
            << Range(samples, b, [](const TUncertaintySample& x) { return x.Alpha; }, 3) << "\n"
            << BandLine("calibration", JudgeBands(data.Runoffs, g.Bands, settings.WarmUp)) << "\n";
  if (g.NextFit) std::cout << BandLine("validation", *g.NextFit) << "\n";
  for (const std::string& path : out.Tables) std::cout << path << " written\n";
  if (out.Plots) std::cout << out.Pictures.size() << " pictures written in " << out.PlotDir << "\n";
}

}  // namespace

// Reads the arguments, hands Bayes off, then for GLUE: reads and checks the options, plans and
// checks the outputs, reads the records, samples, selects the behavioural samples, computes the
// bands, writes the files and prints the summary last.
int UncertaintyCommand(int argc, char** argv) {
  std::string error;
  auto parsed = ParseArgs(argc, argv, CommandNamed("uncertainty"), error);
  if (!parsed) return UsageError(error);
  const TArgs& args = *parsed;
  if (args.Positional.size() != 1)
    return UsageError("uncertainty takes one record DATA: an input file or a table");
  if (!args.Options.count("-o")) return UsageError("uncertainty needs -o PREFIX");
  // Without --method, the Bayes way runs.
  const std::string method = OptionOr(args, "--method", "bayes");
  if (method == "bayes") return BayesUncertainty(args);
  if (method != "glue") return UsageError("--method must be bayes or glue");
  TUncertaintySettings settings;
  TBehaviouralRule rule;
  if (const std::string why = ReadGlueOptions(args, settings, rule); !why.empty())
    return UsageError(why);
  TGlueOutputs out;
  if (const int status = PlanOutputs(args, settings.SlowPath, out); status != ExitOk) return status;
  TValidationData data, next;
  if (const int status = ReadGlueRecords(args, settings, data, next); status != ExitOk) return status;
  const bool validate = args.Options.count("--validate") > 0;

  // One work pool is shared by sampling, selection and both band computations.
  TWorkPool pool;
  settings.Pet = data.Pets;
  if (TakesPet(args)) settings.PetMean = PetMeanOf(data.Pets);
  TGlueResult g;
  {
    TProgressLine progress;
    g.Samples = SampleUncertainty(data.View(), settings, &pool, UncertaintyFeedback(progress));
  }
  // SelectConfirmed may fail with a message in error. It also counts into g.Determined through the
  // pointer.
  const auto behavioural =
      SelectConfirmed(data.View(), g.Samples, rule, settings, &pool, error, &g.Determined);
  if (!behavioural) {
    std::cerr << data.Path << ": " << error << "\n";
    return ExitFailed;
  }
  g.Behavioural = *behavioural;
  g.Bands = ComputeBands(data.View(), g.Samples, g.Behavioural, settings, &pool);
  if (validate) {
    // The same samples and settings run on DATA2, with only its evaporation and temperature
    // swapped in. It is judged with the same warm-up.
    TUncertaintySettings other = settings;
    other.Pet = next.Pets;
    other.Temperature = next.Temperatures;
    g.NextBands = ComputeBands(next.View(), g.Samples, g.Behavioural, other, &pool);
    g.NextFit = JudgeBands(next.Runoffs, g.NextBands, settings.WarmUp);
  }
  // The summary is printed only after every file was written, so its "written" lines hold.
  if (const int status = WriteGlueResults(out, settings, data, validate ? &next : nullptr, g);
      status != ExitOk)
    return status;
  PrintGlueSummary(out, settings, data, g);
  return ExitOk;
}
