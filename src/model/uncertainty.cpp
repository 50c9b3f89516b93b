/*
 * Draws store settings, and where asked slow-path and snow-pack settings, from a seeded Latin
 * hypercube. Each sample is then judged by a full determination or a quick guess run, both built
 * from SampleExtensions and SampleInflow. SelectBehavioural keeps the samples at or above a
 * threshold, or a best share of them, and weights each by how far its objective rises above the
 * threshold. SelectConfirmed repeats that selection and determines, in place in the shared samples
 * vector, the guesses near the level. It stops once none of those is left undetermined.
 */
#include "model/uncertainty.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "base/numformat.h"
#include "model/quickrun.h"
#include "model/routing.h"
#include "model/snow.h"
#include "model/workpool.h"

namespace {

// Samples judged between two calls of the progress.
constexpr std::size_t Block = 256;

// A uniform number strictly inside (0, 1) from 53 random bits, the same on
// every library (std's distributions are not).
double Unit(std::mt19937_64& random) {
  // The top 53 bits give a whole number k in 0..2^53-1, and (k + 0.5) * 2^-53 lies strictly inside
  // (0, 1): k = 0 gives 2^-54, never 0, and the top k never reaches 1.
  return (static_cast<double>(random() >> 11) + 0.5) * 0x1.0p-53;
}

// The Latin hypercube: every dimension's N strata each taken once, in an
// order of its own; coordinates in (0, 1).
std::vector<std::vector<double>> LatinHypercube(std::size_t n, std::size_t dims,
                                                std::uint64_t seed) {
  std::mt19937_64 random(seed);
  std::vector<std::vector<double>> x(n, std::vector<double>(dims));
  std::vector<std::size_t> order(n);
  for (std::size_t d = 0; d < dims; ++d) {
    for (std::size_t i = 0; i < n; ++i) order[i] = i;
    // A Fisher–Yates shuffle of the strata for this dimension. One generator runs on through every
    // dimension, so the result depends on the seed, n and dims together.
    for (std::size_t i = n; i > 1; --i) std::swap(order[i - 1], order[random() % i]);
    for (std::size_t i = 0; i < n; ++i)
      x[i][d] = (static_cast<double>(order[i]) + Unit(random)) / static_cast<double>(n);
  }
  return x;
}

}  // namespace

TExtensions SampleExtensions(const TUncertaintySample& s, const TUncertaintySettings& settings,
                             std::size_t n) {
  // Without snow, the run takes default extensions and ignores any sampled pack.
  TExtensions e = settings.Snow ? s.SnowPack : TExtensions{};
  e.Snow = settings.Snow;
  e.SlowPath = settings.SlowPath;
  if (e.SlowPath) {
    e.BaseShare = s.BaseShare;
    e.BaseAlpha = s.BaseAlpha;
  }
  e.Evaporation = !settings.Pet.empty();
  if (e.Evaporation) e.PetMean = PetMeanFor(settings.PetMean, settings.Pet, n);
  return e;
}

std::span<const double> SampleInflow(const TExtensions& e, std::span<const double> rain,
                                     const TUncertaintySettings& settings,
                                     std::vector<double>& scratch) {
  // Without snow the rain is returned as it stands. Otherwise the span points into scratch, which
  // must outlive its use.
  if (!e.Snow) return rain;
  scratch.resize(rain.size());
  // The temperature is cut to at most the rain's length.
  RouteSnow(e, settings.Temperature.first(std::min(rain.size(), settings.Temperature.size())), rain,
            scratch);
  return scratch;
}

namespace {

void Determine(const TRecordView& record, TUncertaintySample& s,
               const TUncertaintySettings& settings) {
  TRunSettings run;
  run.WarmUp = settings.WarmUp;
  run.Extensions = SampleExtensions(s, settings, record.Size());
  run.Pet = settings.Pet;
  run.Temperature = settings.Temperature;
  run.PairOnly = true;
  const TRun result = DetermineRun(record, s.Store, run);
  s.Determined = true;
  // A failed determination marks the sample invalid, with an objective of minus infinity, so it is
  // never ranked or selected.
  s.Valid = result.Ok();
  s.NrOfRes = s.Valid ? result.NrOfRes : 0;
  s.Alpha = s.Valid ? result.Alpha : 0;
  s.Fit = s.Valid ? result.Fit : TFitCriteria{};
  s.Objective = s.Valid ? ObjectiveOf(settings.Objective, result.Fit)
                        : -std::numeric_limits<double>::infinity();
}

void Guess(const TRecordView& record, std::span<const double> measured, TUncertaintySample& s,
           const TUncertaintySettings& settings) {
  // The buffers are reused by every sample a worker thread judges. inflow must stay alive through
  // QuickRun, because the inflow span may point into it.
  thread_local std::vector<double> calculated, inflow;
  const std::size_t n = measured.size();
  const TExtensions e = SampleExtensions(s, settings, n);
  // Extensions that cannot be run leave the sample as it was.
  if (!ExtensionsFault(e, settings.Pet, n, settings.Temperature).empty()) return;
  const TQuickRun run =
      QuickRun(record.Time.first(n), SampleInflow(e, record.Rain.first(n), settings, inflow),
               measured, s.Store, e, settings.Pet, calculated);
  if (!run.Valid) return;
  s.Valid = true;
  s.NrOfRes = run.NrOfRes;
  s.Alpha = run.Alpha;
  // The warm-up is clamped to 0..n, so both subspans stay in range: a negative warm-up skips
  // nothing, and one longer than the record leaves empty series.
  const auto skip = std::min(static_cast<std::size_t>(std::max(settings.WarmUp, 0)), n);
  s.Fit = FitCriteria(measured.subspan(skip), std::span<const double>(calculated).subspan(skip));
  s.Objective = ObjectiveOf(settings.Objective, s.Fit);
}


}  // namespace

std::vector<TUncertaintySample> SampleUncertainty(
    const TRecordView& record, const TUncertaintySettings& settings, TWorkPool* pool,
    const std::function<void(const TUncertaintyProgress&)>& progress) {
  // A negative sample count gives no samples.
  const auto count = static_cast<std::size_t>(std::max(settings.Samples, 0));
  // The coordinates hold the three store settings at 0..2, the two slow-path settings at 3..4 when
  // that path is on, and then the three snow settings.
  const std::size_t slowAt = 3, snowAt = settings.SlowPath ? 5 : 3;
  const std::size_t dims = snowAt + (settings.Snow ? 3 : 0);
  const auto x = LatinHypercube(count, dims, settings.Seed);
  const double low = settings.Bounds.MaxStoLow, high = settings.Bounds.MaxStoHigh;
  std::vector<TUncertaintySample> samples(count);
  for (std::size_t i = 0; i < count; ++i) {
    TUncertaintySample& s = samples[i];
    // Log-uniform between the bounds: with low 10, high 1000 and x = 0.5, MaxSto = 10 * 100^0.5 =
    // 100.
    s.Store.MaxSto = low * std::pow(high / low, x[i][0]);
    s.Store.IniSto = x[i][1] * s.Store.MaxSto;
    // The escape is drawn up to a tenth of the store's maximum.
    s.Store.MaxEsc = x[i][2] * s.Store.MaxSto / 10;
    if (settings.SlowPath) {
      s.BaseShare = x[i][slowAt];
      s.BaseAlpha = BaseAlphaAt(x[i][slowAt + 1]);
    }
  }
  const std::vector<double> measured = MeasuredAsTaken(record);
  for (std::size_t first = 0; first < count; first += Block) {
    const std::size_t size = std::min(Block, count - first);
    // Each task writes only its own sample and only reads the shared coordinates.
    ForEachOn(pool, size, [&](std::size_t k) {
      TUncertaintySample& s = samples[first + k];
      // Each pack's yearly snowfall is a walk over the whole record: measured
      // with its block, so that a stop between blocks need not wait for all.
      if (settings.Snow)
        s.SnowPack = SampledSnowPack(x[first + k].data() + snowAt, settings.SnowFactorTop,
                                     settings.SnowDefaults, settings.Temperature, record.Rain,
                                     settings.PointsPerYear);
      if (settings.DetermineAll)
        Determine(record, s, settings);
      else
        Guess(record, measured, s, settings);
    });
    // Progress reports the number of samples judged so far out of the total, once per block.
    if (progress) progress({static_cast<int>(first + size), static_cast<int>(count)});
  }
  return samples;
}

std::optional<TBehavioural> SelectBehavioural(std::span<const TUncertaintySample> samples,
                                              const TBehaviouralRule& rule, std::string& error) {
  // Exactly one of the two rules must be given.
  if (rule.Threshold.has_value() == rule.BestShare.has_value()) {
    error = "give either a threshold or a best share";
    return std::nullopt;
  }
  std::vector<std::size_t> valid;
  // Only valid samples with a finite objective can be members or set the best.
  for (std::size_t i = 0; i < samples.size(); ++i)
    if (samples[i].Valid && std::isfinite(samples[i].Objective)) valid.push_back(i);
  double best = -std::numeric_limits<double>::infinity();
  for (std::size_t i : valid) best = std::max(best, samples[i].Objective);
  TBehavioural b;
  if (rule.Threshold) {
    const double t = *rule.Threshold;
    // A threshold that is not finite, or above 1, can never be reached.
    if (!std::isfinite(t) || t > 1) {
      error = "the threshold " + FormatGeneral(t, '.') +
              " is out of range: the objectives are at most 1";
      return std::nullopt;
    }
    b.Threshold = t;
    for (std::size_t i : valid)
      if (samples[i].Objective >= t) b.Members.push_back(i);
    if (b.Members.empty()) {
      error = "no sample is behavioural: none reaches the threshold " + FormatGeneral(t, '.') +
              (valid.empty() ? std::string(" (no sample gives a fit)")
                             : "; the best reaches " + FormatGeneral(best, '.') +
                                   ": give a lower threshold");
      return std::nullopt;
    }
  } else {
    const double p = *rule.BestShare;
    if (!(p > 0 && p <= 1)) {
      error = "the best share " + FormatGeneral(p, '.') + " is out of range: it must be above 0 "
              "and at most 1";
      return std::nullopt;
    }
    if (valid.empty()) {
      error = "no sample is behavioural: no sample gives a fit";
      return std::nullopt;
    }
    // Best first, ties in sample order.
    std::stable_sort(valid.begin(), valid.end(), [&](std::size_t a, std::size_t c) {
      return samples[a].Objective > samples[c].Objective;
    });
    // The share is taken of all samples, not of the valid ones, and then clamped to 1..valid. The
    // 1e-9 keeps a product a hair above a whole number from rounding up: p = 0.1 of 30 samples
    // keeps 3, not 4.
    const auto keep = std::clamp<std::size_t>(
        static_cast<std::size_t>(std::ceil(p * static_cast<double>(samples.size()) - 1e-9)), 1,
        valid.size());
    b.Members.assign(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(keep));
    // The threshold is the objective of the first sample left out. When every valid sample is
    // kept, it is the last member's objective, so that member weighs 0.
    b.Threshold = keep < valid.size() ? samples[valid[keep]].Objective
                                      : samples[valid[keep - 1]].Objective;
    // The members go back into sample order.
    std::sort(b.Members.begin(), b.Members.end());
  }
  double sum = 0;
  for (std::size_t i : b.Members) {
    // A weight is the objective's rise above the threshold; the weights are then scaled to sum to
    // 1.
    b.Weights.push_back(samples[i].Objective - b.Threshold);
    sum += b.Weights.back();
  }
  // All on the threshold itself: each weighs the same.
  for (double& w : b.Weights) w = sum > 0 ? w / sum : 1.0 / static_cast<double>(b.Members.size());
  return b;
}

std::optional<TBehavioural> SelectConfirmed(const TRecordView& record,
                                            std::vector<TUncertaintySample>& samples,
                                            const TBehaviouralRule& rule,
                                            const TUncertaintySettings& settings, TWorkPool* pool,
                                            std::string& error, int* determined,
                                            const std::function<void()>& between) {
  // total counts the determinations made over every round, for the caller.
  int total = 0;
  for (;;) {
    std::string why;
    const auto chosen = SelectBehavioural(samples, rule, why);
    // The level below which no guess is looked at again.
    double level = 0;
    if (chosen) {
      level = chosen->Threshold;
    } else if (rule.Threshold && std::isfinite(*rule.Threshold) && *rule.Threshold <= 1) {
      level = *rule.Threshold;
    } else {
      error = why;
      return std::nullopt;
    }
    // Guesses within ConfirmMargin below the level are determined, along with every member not yet
    // determined. Each round marks them Determined, so the loop ends.
    std::vector<std::size_t> open;
    for (std::size_t i = 0; i < samples.size(); ++i)
      if (!samples[i].Determined && samples[i].Valid && samples[i].Objective >= level - ConfirmMargin)
        open.push_back(i);
    if (chosen)
      for (std::size_t i : chosen->Members)
        if (!samples[i].Determined && std::find(open.begin(), open.end(), i) == open.end())
          open.push_back(i);
    // Nothing left open: the last selection is returned as it stands.
    if (open.empty()) {
      if (determined) *determined = total;
      if (!chosen) error = why;
      return chosen;
    }
    // In blocks of a few determinations a thread, so that between can end
    // the work within a second or so; the samples are the same either way.
    const std::size_t block = between ? 4 * (pool ? pool->Threads() : 1) : open.size();
    for (std::size_t first = 0; first < open.size(); first += block) {
      // between runs before every block but the first.
      if (between && first > 0) between();
      ForEachOn(pool, std::min(block, open.size() - first),
                [&](std::size_t k) { Determine(record, samples[open[first + k]], settings); });
    }
    total += static_cast<int>(open.size());
  }
}
