// tolvane.uncertainty: the batch tool's uncertainty command for arrays.
#include <pybind11/stl.h>

#include <cmath>
#include <limits>
#include <optional>

#include "model/snow.h"
#include "model/uncertainty.h"
#include "model/validation.h"
#include "model/workpool.h"
#include "python/fitrecord.h"
#include "python/modelbind.h"
#include "python/simulate.h"

namespace {

constexpr int MostSamples = 1000000;
// The model runs of the Bayesian method, as the command line bounds them.
constexpr int LeastRuns = 200, MostRuns = 10000000;

// --threshold or --best-share (0.1 when neither), checked as the command does.
TBehaviouralRule RuleOf(std::optional<double> threshold, std::optional<double> bestShare) {
  if (threshold && bestShare) Refuse("threshold", "give threshold or best_share, not both");
  TBehaviouralRule rule;
  rule.Threshold = threshold;
  rule.BestShare = threshold ? std::nullopt : std::optional<double>(bestShare.value_or(0.1));
  if (rule.Threshold && !(std::isfinite(*rule.Threshold) && *rule.Threshold <= 1))
    Refuse("threshold", "is out of range: the objectives are at most 1");
  if (rule.BestShare && !(*rule.BestShare > 0 && *rule.BestShare <= 1))
    Refuse("best_share", "must be above 0 and at most 1 (0.1: the best 10 %)");
  return rule;
}

// The pack's parameters of each sample, in the columns the command writes.
template <class TSample>
void AddSnowColumns(const std::vector<TSample>& samples, py::dict& d) {
  std::vector<double> factor, weight, threshold;
  for (const TSample& s : samples) {
    factor.push_back(s.SnowPack.SnowFactor);
    weight.push_back(s.SnowPack.SnowWeight);
    threshold.push_back(s.SnowPack.SnowThreshold);
  }
  d["snow_factor"] = ToArray(std::move(factor));
  d["snow_weight"] = ToArray(std::move(weight));
  d["snow_threshold"] = ToArray(std::move(threshold));
}

// The samples as columns, as the command's _samples.csv has them: a
// sample without a fit has reservoirs 0 and nan for alpha and criteria.
py::dict SampleColumns(const std::vector<TUncertaintySample>& samples, const TBehavioural& b,
                       bool slowPath, bool snow) {
  const std::size_t n = samples.size();
  std::vector<double> maxSto(n), iniSto(n), maxEsc(n), share(n), slowAlpha(n), alpha(n), objective(n);
  std::vector<int> reservoirs(n);
  std::vector<double> weight(n, 0);
  std::vector<bool> member(n, false), determined(n);
  std::vector<std::vector<double>> criteria(Criteria.size(), std::vector<double>(n));
  for (std::size_t k = 0; k < b.Members.size(); ++k) {
    member[b.Members[k]] = true;
    weight[b.Members[k]] = b.Weights[k];
  }
  for (std::size_t i = 0; i < n; ++i) {
    const TUncertaintySample& s = samples[i];
    maxSto[i] = s.Store.MaxSto, iniSto[i] = s.Store.IniSto, maxEsc[i] = s.Store.MaxEsc;
    share[i] = s.BaseShare, slowAlpha[i] = s.BaseAlpha;
    reservoirs[i] = s.Valid ? s.NrOfRes : 0;
    alpha[i] = s.Valid ? s.Alpha : NaN;
    objective[i] = s.Valid ? s.Objective : NaN;
    for (std::size_t c = 0; c < Criteria.size(); ++c) criteria[c][i] = s.Valid ? s.Fit.Values[c] : NaN;
    determined[i] = s.Determined;
  }
  py::dict d;
  d["max_storage"] = ToArray(std::move(maxSto));
  d["initial_storage"] = ToArray(std::move(iniSto));
  d["max_escape"] = ToArray(std::move(maxEsc));
  if (slowPath) {
    d["base_share"] = ToArray(std::move(share));
    d["base_alpha"] = ToArray(std::move(slowAlpha));
  }
  if (snow) AddSnowColumns(samples, d);
  d["reservoirs"] = py::array_t<int>(static_cast<py::ssize_t>(n), reservoirs.data());
  d["alpha"] = ToArray(std::move(alpha));
  for (std::size_t c = 0; c < Criteria.size(); ++c) d[Criteria[c].Key] = ToArray(std::move(criteria[c]));
  d["objective"] = ToArray(std::move(objective));
  d["behavioural"] = py::array(py::cast(member)).attr("astype")("bool");
  d["weight"] = ToArray(std::move(weight));
  d["determined"] = py::array(py::cast(determined)).attr("astype")("bool");
  return d;
}

// The options of method glue, refused with bayes.
struct TGlueArgs {
  std::optional<std::string> Objective;
  std::optional<double> Threshold, BestShare;
};

py::dict Glue(const TFitRecord& r, const TGlueArgs& g, TUncertaintySettings settings,
              int threads, const py::object& progress) {
  settings.Objective = ObjectiveArg(g.Objective.value_or("nse"));
  const TBehaviouralRule rule = RuleOf(g.Threshold, g.BestShare);
  settings.Pet = r.PetSpan();
  if (r.HasPet) settings.PetMean = PetMeanOf(r.PetSpan());
  const auto tell = ProgressOf(progress);
  std::vector<TUncertaintySample> samples;
  std::optional<TBehavioural> b;
  TBands bands;
  std::string error;
  {
    py::gil_scoped_release free;
    TWorkPool pool(static_cast<unsigned>(threads));
    samples = SampleUncertainty(r.View(), settings, &pool, [&tell](const TUncertaintyProgress& p) {
      tell(p.Done, p.Planned, NaN);
    });
    // The behavioural samples' whole determinations: most of the time on a
    // long record, so the caller may stop them too.
    const int count = static_cast<int>(samples.size());
    b = SelectConfirmed(r.View(), samples, rule, settings, &pool, error, nullptr,
                        [&tell, count] { tell(count, count, NaN); });
    if (b) bands = ComputeBands(r.View(), samples, *b, settings, &pool);
  }
  if (!b) Refuse(g.Threshold ? "threshold" : "best_share", error);
  std::size_t best = b->Members.front();
  for (std::size_t i : b->Members)
    if (samples[i].Objective > samples[best].Objective) best = i;
  const TBandFit fit = JudgeBands(SpanOf(r.Runoff), bands, settings.WarmUp);
  py::dict band;
  band["time"] = ToArray(r.Times);
  band["best"] = ToArray(std::move(bands.Best));
  band["q05"] = ToArray(std::move(bands.Q05));
  band["q50"] = ToArray(std::move(bands.Q50));
  band["q95"] = ToArray(std::move(bands.Q95));
  py::dict d;
  d["samples"] = SampleColumns(samples, *b, settings.SlowPath, settings.Snow);
  d["bands"] = band;
  d["threshold"] = b->Threshold;
  d["best"] = best;
  d["containing_ratio"] = fit.ContainingRatio;
  d["relative_width"] = fit.RelativeWidth;
  return d;
}

// --seed: any whole number 0 or more.
std::uint64_t SeedArg(const py::handle& value) {
  const auto index = py::isinstance<py::bool_>(value)
                         ? py::object()
                         : py::reinterpret_steal<py::object>(PyNumber_Index(value.ptr()));
  if (!index) {
    PyErr_Clear();
    RefuseType("seed", std::string("must be a whole number 0 or more, not ") +
                           Py_TYPE(value.ptr())->tp_name);
  }
  const unsigned long long seed = PyLong_AsUnsignedLongLong(index.ptr());
  if (PyErr_Occurred()) {
    PyErr_Clear();
    Refuse("seed", "must be a whole number 0 to 2**64 - 1");
  }
  return seed;
}

TBayesSettings BayesArgs(const TGlueArgs& g, const py::handle& samples, double lambda,
                         const std::string& errors) {
  for (const auto& [name, given] : {std::pair{"objective", g.Objective.has_value()},
                                    std::pair{"threshold", g.Threshold.has_value()},
                                    std::pair{"best_share", g.BestShare.has_value()}})
    if (given) Refuse(name, "goes with method=\"glue\"");
  TBayesSettings settings;
  settings.Sampler.MaxEvaluations =
      samples.is_none() ? 0 : WholeArg(samples, "samples", LeastRuns, MostRuns);
  if (!(lambda >= -1 && lambda <= 2)) Refuse("lambda_", "must be -1 to 2 (0: the log of the flows)");
  settings.Lambda = lambda;
  if (errors != "ar1" && errors != "joint" && errors != "independent")
    Refuse("errors", "must be ar1, joint or independent");
  settings.Errors = errors == "ar1"     ? TErrorInference::Staged
                    : errors == "joint" ? TErrorInference::Joint
                                        : TErrorInference::Independent;
  return settings;
}

py::dict Uncertainty(const py::handle& rain, const py::handle& runoff, const py::handle& pet,
                     const py::handle& temperature, const std::string& method,
                     const py::handle& samplesArg, std::optional<std::string> objective,
                     std::optional<double> threshold, std::optional<double> bestShare,
                     const py::handle& warmUpArg, const py::handle& seedArg, bool slowPath,
                     const py::handle& time, const py::handle& maxStorage,
                     const py::handle& threadsArg, double lambda, const std::string& errors,
                     bool snow, const py::handle& timeUnit, const py::object& progress,
                     const py::handle& bandCount, const py::handle& hypsometry,
                     const py::handle& elevationRange, const py::handle& station, double lapseRate,
                     double gradient) {
  if (method != "glue" && method != "bayes") Refuse("method", "must be bayes or glue");
  const TExtensions bands =
      SnowBandsArg(bandCount, hypsometry, elevationRange, station, lapseRate, gradient, snow);
  const TGlueArgs glue{objective, threshold, bestShare};
  const TCalibrationBounds bounds = BoundsArg(maxStorage);
  const int warmUp = WholeArg(warmUpArg, "warm_up", 0, std::numeric_limits<int>::max());
  const std::uint64_t seed = SeedArg(seedArg);
  const int threads = WholeArg(threadsArg, "threads", 0, 1024);
  if (method == "glue" && (lambda != 0.2 || errors != "ar1"))
    Refuse(lambda != 0.2 ? "lambda_" : "errors", "goes with method=\"bayes\"");
  TBayesSettings bayes;
  TUncertaintySettings settings;
  if (method == "bayes") bayes = BayesArgs(glue, samplesArg, lambda, errors);
  else settings.Samples = samplesArg.is_none() ? 10000 : WholeArg(samplesArg, "samples", 1, MostSamples);
  TFitRecord r = TakeFitRecord(rain, runoff, pet, time);
  r.HasTemperature = snow;
  r.Temperature = TemperatureArg(temperature, r.Times.size(), snow, "goes with snow=True");
  const double pointsPerYear = PointsPerYearArg(timeUnit);
  const double factorTop = SnowFactorTopFor(pointsPerYear);
  if (const std::string why = CheckValidationRecord({r.Times, SpanOf(r.Rain), SpanOf(r.Runoff)}, warmUp);
      !why.empty())
    RefuseRecord(why);
  if (method == "bayes") {
    bayes.Bounds = bounds, bayes.WarmUp = warmUp, bayes.SlowPath = slowPath;
    bayes.Sampler.Seed = seed;
    if (snow) {
      bayes.Snow = true;
      bayes.Temperature = bayes.SnowTemperature = r.TemperatureSpan();
      bayes.SnowRain = SpanOf(r.Rain);
      bayes.PointsPerYear = pointsPerYear, bayes.SnowFactorTop = factorTop;
      bayes.SnowDefaults = bands;
    }
    return BayesUncertainty(r, bayes, threads, progress);
  }
  settings.Bounds = bounds, settings.WarmUp = warmUp, settings.SlowPath = slowPath;
  settings.Seed = seed;
  if (snow) {
    settings.Snow = true;
    settings.Temperature = r.TemperatureSpan();
    settings.PointsPerYear = pointsPerYear, settings.SnowFactorTop = factorTop;
    settings.SnowDefaults = bands;
  }
  return Glue(r, glue, settings, threads, progress);
}

}  // namespace

void BindUncertainty(py::module_& module) {
  module.def("uncertainty", &Uncertainty, py::arg("rain"), py::arg("runoff"),
             py::arg("pet") = py::none(), py::arg("temperature") = py::none(),
             py::arg("method") = "bayes", py::arg("samples") = py::none(),
             py::arg("objective") = py::none(), py::arg("threshold") = py::none(),
             py::arg("best_share") = py::none(), py::arg("warm_up") = 365, py::arg("seed") = 1,
             py::arg("slow_path") = false, py::kw_only(), py::arg("time") = py::none(),
             py::arg("max_storage") = py::make_tuple(1.0, 500.0), py::arg("threads") = 0,
             py::arg("lambda_") = 0.2, py::arg("errors") = "ar1", py::arg("snow") = false,
             py::arg("time_unit") = "day", py::arg("progress") = py::none(),
             py::arg("elevation_bands") = 0, py::arg("hypsometry") = py::none(),
             py::arg("elevation_range") = py::none(), py::arg("station_elevation") = py::none(),
             py::arg("lapse_rate") = TExtensions{}.LapseRate,
             py::arg("precipitation_gradient") = TExtensions{}.PrecipitationGradient,
             R"(How sure the fit of a record is: `tolvane-batch uncertainty` for arrays.

rain, runoff, pet as in calibrate (the runoff nan where it is missing);
snow=True samples the snow pack's factor, weight and threshold too, driven
by temperature (degrees C, every point; time_unit "day" or "hour"), in
elevation bands as calibrate takes them;
max_storage the range of the maximum storage searched, warm_up the points
the judgement leaves out, seed the seed: the same seed gives the same
result on any number of threads. progress(done, planned, nan) as in
calibrate (with glue also as (samples, samples, nan) while the behavioural
samples are determined whole).

method "bayes" (the default): the store, reservoirs, alpha (and with
slow_path the slow reservoir) and the error model (Box-Cox transformed
flows of exponent lambda_, residuals of mean "mean", a lag-one correlation
phi and an innovation of standard deviation sigma) sampled from their
posterior by DREAM(ZS) in at most samples model runs a stage (20000 when
None, 40000 with snow). errors="ar1": in stages, the model first with independent
residuals, then mean, sigma and phi given its best run, then the model
again; "joint": all together; "independent": phi 0. Returns a dict:
"samples" (the draws as arrays: chain, step, the parameters, reservoirs,
alpha, mean, sigma, phi, log_density; with snow the pack's snow_factor,
snow_weight, snow_threshold), "best" (the sample of the highest density), "transform"
(lambda and the offset of the flows), "bands" (time, best, q05, q25, q50,
q75, q95 of the runoff with noise, p05 and p95 of the runoff alone, pit and
crps of each measured point), "statistics" ("all" and "top_tenth" of the
flows: points, inside_90, inside_50, relative_width, crps,
pit_reliability) and "posterior" (runs, chains, steps, acceptance, rhat,
converged).

method "glue": samples Latin hypercube samples of the store (10000 when
None; with slow_path the slow reservoir too) over max_storage, each fitted;
the behavioural ones (objective, "nse" when None, of threshold or more, or
else the best best_share, 0.1 when neither is given) weighted by how far
above the threshold they are; the weighted 5, 50 and 95 % of their runoff at
every point as a band. Returns a dict: "samples" (a dict of arrays: the
parameters, reservoirs (0 without a fit), alpha, every criterion,
objective, behavioural, weight, determined), "bands" (time, best, q05, q50,
q95), "threshold", "best" (the index of the best sample), "containing_ratio"
and "relative_width" of the band over the points after warm_up.)");
}
