// tolvane.uncertainty: the batch tool's uncertainty command for arrays.
#include <pybind11/stl.h>

#include <cmath>
#include <limits>
#include <optional>

#include "model/uncertainty.h"
#include "model/validation.h"
#include "model/workpool.h"
#include "python/fitrecord.h"
#include "python/modelbind.h"
#include "python/simulate.h"

namespace {

constexpr int MostSamples = 1000000;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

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

// The samples as columns, as the command's _samples.csv has them: a
// sample without a fit has reservoirs 0 and nan for alpha and criteria.
py::dict SampleColumns(const std::vector<TUncertaintySample>& samples, const TBehavioural& b,
                       bool slowPath) {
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
  d["reservoirs"] = py::array_t<int>(static_cast<py::ssize_t>(n), reservoirs.data());
  d["alpha"] = ToArray(std::move(alpha));
  for (std::size_t c = 0; c < Criteria.size(); ++c) d[Criteria[c].Key] = ToArray(std::move(criteria[c]));
  d["objective"] = ToArray(std::move(objective));
  d["behavioural"] = py::array(py::cast(member)).attr("astype")("bool");
  d["weight"] = ToArray(std::move(weight));
  d["determined"] = py::array(py::cast(determined)).attr("astype")("bool");
  return d;
}

py::dict Uncertainty(const py::handle& rain, const py::handle& runoff, const py::handle& pet,
                     const py::handle& temperature, const std::string& method,
                     const py::handle& samplesArg, const std::string& objectiveKey,
                     std::optional<double> threshold, std::optional<double> bestShare,
                     const py::handle& warmUpArg, const py::handle& seedArg, bool slowPath,
                     const py::handle& time, const py::handle& maxStorage,
                     const py::handle& threadsArg, const py::object& progress) {
  RefuseAbsent(temperature, py::none());
  if (method != "glue") Refuse("method", "must be glue (the methods of this build)");
  TUncertaintySettings settings;
  settings.Samples = WholeArg(samplesArg, "samples", 1, MostSamples);
  settings.Objective = ObjectiveArg(objectiveKey);
  settings.Bounds = BoundsArg(maxStorage);
  settings.WarmUp = WholeArg(warmUpArg, "warm_up", 0, std::numeric_limits<int>::max());
  settings.Seed = static_cast<std::uint64_t>(WholeArg(seedArg, "seed", 0, std::numeric_limits<int>::max()));
  settings.SlowPath = slowPath;
  const TBehaviouralRule rule = RuleOf(threshold, bestShare);
  const int threads = WholeArg(threadsArg, "threads", 0, 1024);
  const TFitRecord r = TakeFitRecord(rain, runoff, pet, time);
  if (const std::string why = CheckValidationRecord({r.Times, SpanOf(r.Rain), SpanOf(r.Runoff)},
                                                    settings.WarmUp);
      !why.empty())
    RefuseRecord(why);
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
    b = SelectConfirmed(r.View(), samples, rule, settings, &pool, error);
    if (b) bands = ComputeBands(r.View(), samples, *b, settings, &pool);
  }
  if (!b) Refuse(threshold ? "threshold" : "best_share", error);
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
  d["samples"] = SampleColumns(samples, *b, slowPath);
  d["bands"] = band;
  d["threshold"] = b->Threshold;
  d["best"] = best;
  d["containing_ratio"] = fit.ContainingRatio;
  d["relative_width"] = fit.RelativeWidth;
  return d;
}

}  // namespace

void BindUncertainty(py::module_& module) {
  module.def("uncertainty", &Uncertainty, py::arg("rain"), py::arg("runoff"),
             py::arg("pet") = py::none(), py::arg("temperature") = py::none(),
             py::arg("method") = "glue", py::arg("samples") = 10000, py::arg("objective") = "nse",
             py::arg("threshold") = py::none(), py::arg("best_share") = py::none(),
             py::arg("warm_up") = 365, py::arg("seed") = 1, py::arg("slow_path") = false,
             py::kw_only(), py::arg("time") = py::none(),
             py::arg("max_storage") = py::make_tuple(1.0, 500.0), py::arg("threads") = 0,
             py::arg("progress") = py::none(),
             R"(How sure the fit of a record is: `tolvane-batch uncertainty` for arrays.

method "glue": Latin hypercube samples of the store (and with slow_path the
slow reservoir) over max_storage, each fitted; the behavioural ones (an
objective of threshold or more, or else the best best_share, 0.1 when
neither is given) weighted by how far above the threshold they are; the
weighted 5, 50 and 95 % of their runoff at every point as a band.
Returns a dict: "samples" (a dict of arrays: the parameters, reservoirs (0
without a fit), alpha, every criterion, objective, behavioural, weight,
determined), "bands" (time, best, q05, q50, q95), "threshold", "best" (the
index of the best sample), "containing_ratio" and "relative_width" of the
band over the points after warm_up. The same seed gives the same samples on
any number of threads; progress(done, planned, nan) as in calibrate.)");
}
