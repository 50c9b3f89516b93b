#include "model/bayes.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/quickrun.h"
#include "model/routing.h"
#include "model/search.h"
#include "model/snow.h"
#include "model/workpool.h"

namespace {

double LogScale(double low, double high, double x) { return low * std::pow(high / low, x); }

// The measured runoff the run starts from: as the runs take it, a point
// without a value (its first one most of all, which starts the cascade)
// filled with the last value before it, or the first after.
std::vector<double> RunMeasured(const TRecordView& record) {
  std::vector<double> measured = MeasuredAsTaken(record);
  const auto first = std::find_if(measured.begin(), measured.end(), [](double q) { return std::isfinite(q); });
  double last = first == measured.end() ? MinRunoff : *first;
  for (double& q : measured) {
    if (std::isfinite(q))
      last = q;
    else
      q = last;
  }
  return measured;
}

// What the pre-reservoir takes: the rain, or what leaves the pack.
std::span<const double> InflowOf(const TExtensions& e, std::span<const double> rain,
                                 const TBayesSettings& settings, std::vector<double>& scratch) {
  if (!e.Snow) return rain;
  scratch.resize(rain.size());
  RouteSnow(e, settings.Temperature.first(std::min(rain.size(), settings.Temperature.size())), rain,
            scratch);
  return scratch;
}

}  // namespace

std::size_t PosteriorDims(const TBayesSettings& settings) {
  return (settings.SlowPath ? 9 : 7) - (settings.Autoregressive ? 0 : 1) + (settings.Snow ? 3 : 0);
}

TPosteriorSample PosteriorAt(std::span<const double> x, const TBayesSettings& settings) {
  TPosteriorSample s;
  std::size_t k = 0;
  s.Store.MaxSto = LogScale(settings.Bounds.MaxStoLow, settings.Bounds.MaxStoHigh, x[k++]);
  s.Store.IniSto = x[k++] * s.Store.MaxSto;
  s.Store.MaxEsc = x[k++] * s.Store.MaxSto / 10;
  if (settings.SlowPath) {
    s.BaseShare = x[k++];
    s.BaseAlpha = BaseAlphaAt(x[k++]);
  }
  if (settings.Snow) {
    TExtensions& e = s.SnowPack;
    e.Snow = true;
    e.SnowFactor = x[k++] * settings.SnowFactorTop;
    e.SnowWeight = x[k++] * SnowWeightHigh;
    e.SnowThreshold = SnowThresholdLow + x[k++] * (SnowThresholdHigh - SnowThresholdLow);
    e.SnowTransition = settings.SnowDefaults.SnowTransition;
    TakeSnowBands(settings.SnowDefaults, e);
    const std::size_t n = std::min(settings.SnowRain.size(), settings.SnowTemperature.size());
    MeasureSnowfall(e, settings.SnowTemperature.first(n), settings.SnowRain.first(n),
                    settings.PointsPerYear);
  }
  s.NrOfRes = std::clamp(1 + static_cast<int>(std::floor(x[k++] * MaxReservoirs)), 1, MaxReservoirs);
  s.Alpha = LogScale(PosteriorAlphaLow, PosteriorAlphaHigh, x[k++]);
  s.Error.Sigma = LogScale(SigmaLow, SigmaHigh, x[k++]);
  s.Error.Phi = settings.Autoregressive ? PhiLow + (PhiHigh - PhiLow) * x[k++] : 0;
  return s;
}

TExtensions ExtensionsOf(const TPosteriorSample& s, const TBayesSettings& settings,
                         std::size_t points) {
  TExtensions e = settings.Snow ? s.SnowPack : TExtensions{};
  e.SlowPath = settings.SlowPath;
  if (e.SlowPath) {
    e.BaseShare = s.BaseShare;
    e.BaseAlpha = s.BaseAlpha;
  }
  e.Evaporation = !settings.Pet.empty();
  if (e.Evaporation) e.PetMean = PetMeanFor(settings.PetMean, settings.Pet, points);
  return e;
}

bool PosteriorRun(const TRecordView& record, const TPosteriorSample& s,
                  const TBayesSettings& settings, std::vector<double>& calculated) {
  const std::vector<double> measured = RunMeasured(record);
  const std::size_t n = measured.size();
  const TExtensions e = ExtensionsOf(s, settings, n);
  if (!ExtensionsFault(e, settings.Pet, n, settings.Temperature).empty()) return false;
  thread_local std::vector<double> inflow;
  return GivenRun(record.Time.first(n), InflowOf(e, record.Rain.first(n), settings, inflow),
                  measured, s.Store, s.NrOfRes, s.Alpha, e, settings.Pet, calculated);
}

bool SamplePosterior(const TRecordView& record, const TBayesSettings& settings, TWorkPool* pool,
                     TPosterior& posterior, std::string& error,
                     const std::function<void(const TDreamProgress&)>& progress) {
  if (!(settings.Lambda >= -1 && settings.Lambda <= 2)) {
    error = "lambda must be -1 to 2 (0: the log of the flows)";
    return false;
  }
  const std::size_t n = record.Size();
  const std::vector<double> runMeasured = RunMeasured(record);
  posterior.Transform = TBoxCox{settings.Lambda, BoxCoxOffset(record.Runoff.first(n))};
  if (!(posterior.Transform.Offset > 0)) {
    error = "the record has no measured runoff above 0";
    return false;
  }
  const TErrorModel model(record.Runoff.first(n), posterior.Transform, settings.WarmUp);
  if (model.Counted() == 0) {
    error = "the record has no measured runoff after the warm-up";
    return false;
  }
  const std::span<const double> times = record.Time.first(n), rains = record.Rain.first(n);
  const TLogDensity density = [&](std::span<const double> x) {
    thread_local std::vector<double> calculated, inflow;
    const TPosteriorSample s = PosteriorAt(x, settings);
    const TExtensions e = ExtensionsOf(s, settings, n);
    if (!GivenRun(times, InflowOf(e, rains, settings, inflow), runMeasured, s.Store, s.NrOfRes,
                  s.Alpha, e, settings.Pet, calculated))
      return -std::numeric_limits<double>::infinity();
    return model.LogLikelihood(calculated, s.Error);
  };
  {
    const TPosteriorSample probe = PosteriorAt(std::vector<double>(PosteriorDims(settings), 0.5), settings);
    if (const std::string why =
            ExtensionsFault(ExtensionsOf(probe, settings, n), settings.Pet, n, settings.Temperature);
        !why.empty()) {
      error = why;
      return false;
    }
  }
  posterior.Chains = SampleDreamZs(PosteriorDims(settings), density, settings.Sampler, pool, progress);
  const TDreamChains& c = posterior.Chains;
  posterior.Draws.clear();
  const std::size_t chains = c.States.size(), steps = static_cast<std::size_t>(c.Steps);
  const std::size_t from = steps - steps / 2, kept = (steps - from) * chains;
  const std::size_t draws = std::min<std::size_t>(kept, static_cast<std::size_t>(std::max(settings.Draws, 1)));
  for (std::size_t k = 0; k < draws && kept > 0; ++k) {
    // Evenly over the kept states, the chains taken in turn.
    const std::size_t index = k * kept / draws;
    const std::size_t chain = index % chains, step = from + index / chains;
    TPosteriorSample s = PosteriorAt(c.State(chain, step), settings);
    s.LogDensity = c.LogDensity[chain][step];
    s.Chain = static_cast<int>(chain);
    s.Step = static_cast<int>(step);
    posterior.Draws.push_back(s);
  }
  if (posterior.Draws.empty()) {
    error = "too few model runs for a posterior: give more";
    return false;
  }
  double best = -std::numeric_limits<double>::infinity();
  for (std::size_t chain = 0; chain < chains; ++chain)
    for (std::size_t step = 0; step < steps; ++step)
      if (c.LogDensity[chain][step] > best) {
        best = c.LogDensity[chain][step];
        posterior.Best = PosteriorAt(c.State(chain, step), settings);
        posterior.Best.LogDensity = best;
        posterior.Best.Chain = static_cast<int>(chain);
        posterior.Best.Step = static_cast<int>(step);
      }
  return true;
}
