// tolvane.uncertainty(method="bayes"): the posterior of the model's and the
// error model's parameters by DREAM(ZS) and the predictive band of the
// record, as `tolvane-batch uncertainty` (its default method) gives them.
#include <pybind11/stl.h>

#include <limits>

#include "model/bandstats.h"
#include "model/routing.h"
#include "model/workpool.h"
#include "python/fitrecord.h"

namespace {

// The draws as columns, as the command's _samples.csv has them.
py::dict DrawColumns(const TPosterior& p, bool slowPath, bool snow) {
  std::vector<std::vector<double>> columns((slowPath ? 11 : 9) + (snow ? 3 : 0));
  std::vector<int> chain, step, reservoirs;
  for (const TPosteriorSample& s : p.Draws) {
    // Chain and step are shifted to count from 1. All three integer columns are kept apart from
    // the double columns.
    chain.push_back(s.Chain + 1), step.push_back(s.Step + 1), reservoirs.push_back(s.NrOfRes);
    // The order of these values must match the order of names below: column k is published under
    // names[k].
    std::vector<double> values{s.Store.MaxSto, s.Store.IniSto, s.Store.MaxEsc};
    if (slowPath) values.insert(values.end(), {s.BaseShare, s.BaseAlpha});
    if (snow)
      values.insert(values.end(),
                    {s.SnowPack.SnowFactor, s.SnowPack.SnowWeight, s.SnowPack.SnowThreshold});
    values.insert(values.end(), {s.Alpha, s.Error.Mean, s.Error.Sigma, s.Error.Phi, s.LogDensity});
    for (std::size_t k = 0; k < values.size(); ++k) columns[k].push_back(values[k]);
  }
  std::vector<const char*> names{"max_storage", "initial_storage", "max_escape"};
  if (slowPath) names.insert(names.end(), {"base_share", "base_alpha"});
  if (snow) names.insert(names.end(), {"snow_factor", "snow_weight", "snow_threshold"});
  names.insert(names.end(), {"alpha", "mean", "sigma", "phi", "log_density"});
  py::dict d;
  // An array_t built from a pointer without a base copies the data, so the local vectors may be
  // freed afterwards.
  d["chain"] = py::array_t<int>(static_cast<py::ssize_t>(chain.size()), chain.data());
  d["step"] = py::array_t<int>(static_cast<py::ssize_t>(step.size()), step.data());
  for (std::size_t k = 0; k < names.size(); ++k) {
    // reservoirs is inserted just ahead of alpha, so the dict's insertion order puts it between
    // the store's parameters and alpha.
    if (std::string(names[k]) == "alpha")
      d["reservoirs"] = py::array_t<int>(static_cast<py::ssize_t>(reservoirs.size()), reservoirs.data());
    // Each double column is moved into numpy without a copy. This leaves the column empty, so each
    // column is used only once.
    d[names[k]] = ToArray(std::move(columns[k]));
  }
  return d;
}

// The sample of the highest density met, by the model file's keys.
py::dict BestDict(const TPosteriorSample& s, bool slowPath, bool snow) {
  py::dict d;
  d["max_storage"] = s.Store.MaxSto;
  d["initial_storage"] = s.Store.IniSto;
  d["max_escape"] = s.Store.MaxEsc;
  if (slowPath) d["base_share"] = s.BaseShare, d["base_alpha"] = s.BaseAlpha;
  // The pack's too, named as the samples' columns: without them the best
  // run could not be made again.
  if (snow)
    d["snow_factor"] = s.SnowPack.SnowFactor, d["snow_weight"] = s.SnowPack.SnowWeight,
    d["snow_threshold"] = s.SnowPack.SnowThreshold;
  d["reservoirs"] = s.NrOfRes;
  d["alpha"] = s.Alpha;
  d["mean"] = s.Error.Mean;
  d["sigma"] = s.Error.Sigma;
  d["phi"] = s.Error.Phi;
  d["log_density"] = s.LogDensity;
  return d;
}

py::dict BandDict(const std::vector<double>& times, TPredictiveBands&& b) {
  py::dict d;
  // r.Times is a const vector, so the span overload is chosen and the values are copied, leaving
  // the record's times intact.
  d["time"] = ToArray(times);
  d["best"] = ToArray(std::move(b.Best));
  // Each pair points into b, so every series is moved into its array rather than copied. After
  // this call, b holds only emptied series.
  for (auto& [key, series] : {std::pair{"q05", &b.Q05}, std::pair{"q25", &b.Q25},
                              std::pair{"q50", &b.Q50}, std::pair{"q75", &b.Q75},
                              std::pair{"q95", &b.Q95}, std::pair{"p05", &b.P05},
                              std::pair{"p95", &b.P95}, std::pair{"pit", &b.Pit},
                              std::pair{"crps", &b.Crps}})
    d[key] = ToArray(std::move(*series));
  return d;
}

py::dict FiguresDict(const TBandFigures& f) {
  py::dict d;
  d["points"] = f.Points;
  d["inside_90"] = f.Inside90;
  d["inside_50"] = f.Inside50;
  d["relative_width"] = f.RelativeWidth;
  d["crps"] = f.Crps;
  d["pit_reliability"] = f.Reliability;
  return d;
}

py::dict ChainsDict(const TDreamChains& c) {
  py::dict d;
  d["runs"] = c.Evaluations;
  // There is one state per chain, so the size of States is the number of chains.
  d["chains"] = c.States.size();
  d["steps"] = c.Steps;
  d["acceptance"] = c.AcceptanceRate();
  d["rhat"] = ToArray(c.Rhat);
  d["converged"] = c.Converged;
  return d;
}

}  // namespace

py::dict BayesUncertainty(const TFitRecord& r, TBayesSettings settings, int threads,
                          const py::object& progress) {
  // settings is a copy, so the caller's settings are left alone. PetMean is set only when pet was
  // given; otherwise the empty pet span goes in alone.
  settings.Pet = r.PetSpan();
  if (r.HasPet) settings.PetMean = PetMeanOf(r.PetSpan());
  const auto tell = ProgressOf(progress);
  TPosterior posterior;
  TPredictiveBands bands;
  std::string error;
  bool sampled = false;
  {
    // The interpreter's lock is released for the sampling so the pool's threads can run. The
    // progress function takes the lock back each time it is called, and no Python object is
    // touched inside this block.
    py::gil_scoped_release free;
    TWorkPool pool(static_cast<unsigned>(threads));
    sampled = SamplePosterior(r.View(), settings, &pool, posterior, error,
                              [&tell](const TDreamProgress& p) { tell(p.Evaluations, p.Planned, NaN); });
    // Bands are computed only from a posterior that was actually sampled.
    if (sampled) bands = PredictiveBands(r.View(), posterior, settings, &pool);
  }
  // Raised outside the block, so the lock is held again when the refusal is thrown.
  if (!sampled) RefuseRecord(error);
  // The bands are judged against the measured runoff, from the warm-up on, both over all points
  // and over the top tenth of flows.
  const TBandJudgement judged = JudgePredictive(SpanOf(r.Runoff), bands.Q05, bands.Q25, bands.Q75,
                                                bands.Q95, bands.Pit, bands.Crps, settings.WarmUp);
  py::dict statistics;
  statistics["all"] = FiguresDict(judged.All);
  statistics["top_tenth"] = FiguresDict(judged.HighFlows);
  py::dict transform;
  transform["lambda"] = posterior.Transform.Lambda;
  transform["offset"] = posterior.Transform.Offset;
  py::dict d;
  d["samples"] = DrawColumns(posterior, settings.SlowPath, settings.Snow);
  d["best"] = BestDict(posterior.Best, settings.SlowPath, settings.Snow);
  d["transform"] = transform;
  // bands is moved in, so it must not be read after this line.
  d["bands"] = BandDict(r.Times, std::move(bands));
  d["statistics"] = statistics;
  d["posterior"] = ChainsDict(posterior.Chains);
  return d;
}
