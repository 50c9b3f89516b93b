// The predictive band of a posterior: every draw's runoff, and the same
// with one realisation of the error model's noise added in transformed
// flows; the quantiles of both at every point, and how the measured value
// sits among the noisy ones.
#include <algorithm>
#include <cmath>
#include <limits>

#include "model/bandstats.h"
#include "base/nan.h"
#include "model/bayes.h"
#include "model/workpool.h"

namespace {

constexpr std::size_t PointBlock = 64;

// The noise of draw k: a stream of its own, whatever thread makes it.
std::uint64_t NoiseSeed(std::uint64_t seed, std::size_t draw) {
  return (seed + 1) * 0x9e3779b97f4a7c15ULL ^ (static_cast<std::uint64_t>(draw) + 0x632be59bd9b4e019ULL);
}

void Resize(TPredictiveBands& b, std::size_t n) {
  for (auto* series : {&b.Q05, &b.Q25, &b.Q50, &b.Q75, &b.Q95, &b.P05, &b.P95, &b.Pit, &b.Crps})
    series->assign(n, NaN);
}

// Every draw's run and noisy run, as floats, draw after draw; ran[k] when
// draw k could be run.
void RunDraws(const TRecordView& record, const TPosterior& posterior, const TBayesSettings& settings,
              TWorkPool* pool, std::vector<float>& runs, std::vector<float>& noisy,
              std::vector<char>& ran) {
  const std::size_t n = record.Size(), m = posterior.Draws.size();
  runs.assign(m * n, 0);
  noisy.assign(m * n, 0);
  ran.assign(m, 0);
  const TBoxCox& bc = posterior.Transform;
  ForEachOn(pool, m, [&](std::size_t k) {
    thread_local std::vector<double> run, noise;
    const TPosteriorSample& s = posterior.Draws[k];
    if (!PosteriorRun(record, s, settings, run)) return;
    ran[k] = 1;
    noise.resize(n);
    std::mt19937_64 random(NoiseSeed(settings.Sampler.Seed, k));
    SimulateResiduals(s.Error, random, noise);
    for (std::size_t t = 0; t < n; ++t) {
      runs[k * n + t] = static_cast<float>(run[t]);
      noisy[k * n + t] = static_cast<float>(bc.Flow(bc.Z(run[t]) + noise[t]));
    }
  });
}

}  // namespace

TPredictiveBands PredictiveBands(const TRecordView& record, const TPosterior& posterior,
                                 const TBayesSettings& settings, TWorkPool* pool) {
  TPredictiveBands bands;
  const std::size_t n = record.Size(), m = posterior.Draws.size();
  if (n == 0 || m == 0) return bands;
  if (!PosteriorRun(record, posterior.Best, settings, bands.Best)) bands.Best.assign(n, NaN);
  Resize(bands, n);
  std::vector<float> runs, noisy;
  std::vector<char> ran;
  RunDraws(record, posterior, settings, pool, runs, noisy, ran);
  std::vector<std::size_t> rows;
  for (std::size_t k = 0; k < m; ++k)
    if (ran[k]) rows.push_back(k);
  if (rows.empty()) return bands;
  ForEachOn(pool, (n + PointBlock - 1) / PointBlock, [&](std::size_t item) {
    std::vector<float> plain(rows.size()), noise(rows.size());
    for (std::size_t t = item * PointBlock; t < std::min(n, (item + 1) * PointBlock); ++t) {
      for (std::size_t j = 0; j < rows.size(); ++j) {
        plain[j] = runs[rows[j] * n + t];
        noise[j] = noisy[rows[j] * n + t];
      }
      std::sort(plain.begin(), plain.end());
      std::sort(noise.begin(), noise.end());
      bands.P05[t] = EnsembleQuantile(plain, 0.05);
      bands.P95[t] = EnsembleQuantile(plain, 0.95);
      bands.Q05[t] = EnsembleQuantile(noise, 0.05);
      bands.Q25[t] = EnsembleQuantile(noise, 0.25);
      bands.Q50[t] = EnsembleQuantile(noise, 0.5);
      bands.Q75[t] = EnsembleQuantile(noise, 0.75);
      bands.Q95[t] = EnsembleQuantile(noise, 0.95);
      const double y = record.Runoff[t];
      bands.Pit[t] = EnsemblePit(noise, y);
      bands.Crps[t] = EnsembleCrps(noise, y);
    }
  });
  return bands;
}
