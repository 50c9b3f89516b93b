#include "model/bayes.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/nan.h"
#include "model/bandstats.h"
#include "model/errorstage.h"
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

// The slow path no quicker than the cascade (its mean residence time,
// 1 / its alpha, at least the cascade's, reservoirs / alpha): with one
// reservoir the two paths are otherwise the same kind of store, and the
// posterior would hold every set twice, the paths' roles swapped.
bool SlowerThanCascade(const TPosteriorSample& s, const TBayesSettings& settings) {
  return !settings.SlowPath || s.BaseAlpha * s.NrOfRes <= s.Alpha;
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
  return (settings.SlowPath ? 9 : 7) - (settings.Errors == TErrorInference::Joint ? 0 : 1) +
         (settings.Snow ? 3 : 0);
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
    s.SnowPack = SampledSnowPack(x.data() + k, settings.SnowFactorTop, settings.SnowDefaults,
                                 settings.SnowTemperature, settings.SnowRain,
                                 settings.PointsPerYear);
    k += 3;
  }
  s.NrOfRes = std::clamp(1 + static_cast<int>(std::floor(x[k++] * MaxReservoirs)), 1, MaxReservoirs);
  s.Alpha = LogScale(PosteriorAlphaLow, PosteriorAlphaHigh, x[k++]);
  s.Error.Sigma = LogScale(SigmaLow, SigmaHigh, x[k++]);
  s.Error.Phi = settings.Errors == TErrorInference::Joint ? PhiLow + (PhiHigh - PhiLow) * x[k++] : 0;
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

namespace {

// The draws evenly over the chains' second halves (the chains taken in
// turn), each mapped by at(state); the state of highest density met.
template <class TAt>
void DrawsOf(const TDreamChains& c, std::size_t wanted, TAt at,
             std::vector<TPosteriorSample>& draws, TPosteriorSample& best) {
  draws.clear();
  const std::size_t chains = c.States.size(), steps = static_cast<std::size_t>(c.Steps);
  const std::size_t from = steps - steps / 2, kept = (steps - from) * chains;
  const std::size_t count = std::min(kept, std::max<std::size_t>(wanted, 1));
  for (std::size_t k = 0; k < count && kept > 0; ++k) {
    const std::size_t index = k * kept / count;
    const std::size_t chain = index % chains, step = from + index / chains;
    TPosteriorSample s = at(c.State(chain, step));
    s.LogDensity = c.LogDensity[chain][step];
    s.Chain = static_cast<int>(chain);
    s.Step = static_cast<int>(step);
    draws.push_back(s);
  }
  double top = -std::numeric_limits<double>::infinity();
  for (std::size_t chain = 0; chain < chains; ++chain)
    for (std::size_t step = 0; step < steps; ++step)
      if (c.LogDensity[chain][step] > top) {
        top = c.LogDensity[chain][step];
        best = at(c.State(chain, step));
        best.LogDensity = top;
        best.Chain = static_cast<int>(chain);
        best.Step = static_cast<int>(step);
      }
}

// Given the first stage's best run, the error parameters' chains; the
// error parameters of the draws (in turn) and of the best (the best met).
bool ErrorStage(const TRecordView& record, const TErrorModel& model, const TBayesSettings& settings,
                TWorkPool* pool, TPosterior& posterior, std::vector<TPosteriorSample>& errors) {
  std::vector<double> calculated;
  if (!PosteriorRun(record, posterior.Best, settings, calculated)) return false;
  posterior.ErrorChains = SampleErrorParameters(model, calculated, settings.Sampler, pool);
  TPosteriorSample best;
  const auto at = [](std::span<const double> x) {
    TPosteriorSample s;
    s.Error = ErrorParametersAt(x);
    return s;
  };
  DrawsOf(posterior.ErrorChains, static_cast<std::size_t>(std::max(settings.Draws, 1)), at, errors, best);
  posterior.Best.Error = best.Error;
  return !errors.empty();
}

using TProgress = std::function<void(const TDreamProgress&)>;

// The progress of one stage as a share of all: its runs after those made.
TProgress StageProgress(const TProgress& progress, int before, int planned) {
  if (!progress) return {};
  return [=](const TDreamProgress& p) { progress({before + p.Evaluations, planned}); };
}

// The fewest runs a stage of the model's parameters is given: its first
// archive and two blocks of steps, so that it has draws however small
// the number of runs asked for.
int LeastStageRuns(const TDreamSettings& s, std::size_t dims) {
  const int archive = s.InitialArchive > 0 ? s.InitialArchive : 10 * static_cast<int>(dims);
  return archive + 2 * std::max(s.ArchiveEvery, 1) * std::max(s.Chains, 3);
}

}  // namespace

double EffectiveShare(double phi) { return std::fabs(phi) < 1 ? (1 - phi) / (1 + phi) : 0; }

namespace {

// Why the settings cannot be sampled on n points; empty when they can.
std::string SettingsFault(const TBayesSettings& settings, std::size_t n) {
  if (!(settings.Lambda >= -1 && settings.Lambda <= 2))
    return "lambda must be -1 to 2 (0: the log of the flows)";
  const TPosteriorSample probe = PosteriorAt(std::vector<double>(PosteriorDims(settings), 0.5), settings);
  return ExtensionsFault(ExtensionsOf(probe, settings, n), settings.Pet, n, settings.Temperature);
}

}  // namespace

bool SamplePosterior(const TRecordView& record, const TBayesSettings& settings, TWorkPool* pool,
                     TPosterior& posterior, std::string& error, const TProgress& progress) {
  const std::size_t n = record.Size();
  error = SettingsFault(settings, n);
  if (!error.empty()) return false;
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
  double weight = 1;
  const TLogDensity density = [&](std::span<const double> x) {
    thread_local std::vector<double> calculated, inflow;
    const TPosteriorSample s = PosteriorAt(x, settings);
    if (!SlowerThanCascade(s, settings)) return -std::numeric_limits<double>::infinity();
    const TExtensions e = ExtensionsOf(s, settings, n);
    if (!GivenRun(times, InflowOf(e, rains, settings, inflow), runMeasured, s.Store, s.NrOfRes,
                  s.Alpha, e, settings.Pet, calculated))
      return -std::numeric_limits<double>::infinity();
    return weight * model.LogLikelihood(calculated, s.Error);
  };
  const bool staged = settings.Errors == TErrorInference::Staged;
  TDreamSettings first = settings.Sampler;
  if (first.MaxEvaluations <= 0) first.MaxEvaluations = DefaultBayesRuns(settings.Snow);
  const int least = LeastStageRuns(settings.Sampler, PosteriorDims(settings));
  if (staged) first.MaxEvaluations = std::max(first.MaxEvaluations, least);
  const int planned = first.MaxEvaluations * (staged ? 2 : 1);
  posterior.Chains = SampleDreamZs(PosteriorDims(settings), density, first, pool,
                                   StageProgress(progress, 0, planned));
  posterior.FirstChains = {};
  posterior.ErrorChains = {};
  const auto at = [&](std::span<const double> x) { return PosteriorAt(x, settings); };
  const auto wanted = static_cast<std::size_t>(std::max(settings.Draws, 1));
  DrawsOf(posterior.Chains, wanted, at, posterior.Draws, posterior.Best);
  if (posterior.Draws.empty()) {
    error = "too few model runs for a posterior: give more";
    return false;
  }
  if (!staged) return true;
  std::vector<TPosteriorSample> errors;
  if (!ErrorStage(record, model, settings, pool, posterior, errors)) {
    error = "the best run of the model could not be made again";
    return false;
  }
  // The model's parameters again, their likelihood tempered to the
  // independent days the correlated residuals are worth.
  weight = EffectiveShare(posterior.Best.Error.Phi);
  TDreamSettings last = settings.Sampler;
  last.Seed = ~settings.Sampler.Seed;
  last.MaxEvaluations = first.MaxEvaluations;
  posterior.FirstChains = std::move(posterior.Chains);
  posterior.Chains = SampleDreamZs(PosteriorDims(settings), density, last, pool,
                                   StageProgress(progress, posterior.FirstChains.Evaluations, planned));
  TPosteriorSample unused;
  DrawsOf(posterior.Chains, wanted, at, posterior.Draws, unused);
  if (posterior.Draws.empty()) {
    error = "too few model runs for a posterior: give more";
    return false;
  }
  for (std::size_t k = 0; k < posterior.Draws.size(); ++k)
    posterior.Draws[k].Error = errors[k * errors.size() / posterior.Draws.size()].Error;
  return true;
}

namespace {

// The scale's coordinate of a value and back.
double OnScale(double v, TMarginalScale scale) { return scale == TMarginalScale::Log ? std::log(v) : v; }
double OffScale(double x, TMarginalScale scale) { return scale == TMarginalScale::Log ? std::exp(x) : x; }

}  // namespace

TMarginal PosteriorMarginal(std::span<const double> values, TMarginalScale scale, int bins) {
  TMarginal m;
  std::vector<double> kept;
  for (double v : values)
    if (std::isfinite(v) && (scale != TMarginalScale::Log || v > 0))
      kept.push_back(scale == TMarginalScale::Whole ? std::round(v) : v);
  m.Draws = kept.size();
  if (kept.empty()) {
    m.Q05 = m.Q50 = m.Q95 = NaN;
    return m;
  }
  std::sort(kept.begin(), kept.end());
  // As the band's quantiles are taken: the smallest draw whose share reaches p.
  m.Q05 = EnsembleQuantile(std::span<const double>(kept), 0.05);
  m.Q50 = EnsembleQuantile(std::span<const double>(kept), 0.5);
  m.Q95 = EnsembleQuantile(std::span<const double>(kept), 0.95);
  double low = OnScale(kept.front(), scale), high = OnScale(kept.back(), scale);
  std::size_t count = static_cast<std::size_t>(std::max(bins, 1));
  if (scale == TMarginalScale::Whole) {
    low -= 0.5;
    high += 0.5;
    count = static_cast<std::size_t>(high - low);
  } else if (!(high > low)) {
    // All draws alike: one bin around them.
    const double half = low != 0 && scale == TMarginalScale::Linear ? std::fabs(low) / 20 : 0.05;
    low -= half;
    high += half;
    count = 1;
  }
  const double step = (high - low) / static_cast<double>(count);
  for (std::size_t b = 0; b <= count; ++b)
    m.Edges.push_back(OffScale(low + step * static_cast<double>(b), scale));
  m.Shares.assign(count, 0);
  for (double v : kept) {
    const double at = std::floor((OnScale(v, scale) - low) / step);
    m.Shares[std::min(count - 1, static_cast<std::size_t>(std::max(at, 0.0)))] += 1;
  }
  for (double& share : m.Shares) share /= static_cast<double>(kept.size());
  return m;
}
