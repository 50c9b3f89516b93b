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

// Every draw's run and noisy run over the points [from, to), as floats,
// draw after draw; ran[k] when draw k could be run. Each draw is run over
// the whole record and its noise drawn from the start, so a span's values
// are those of the whole record's band.
void RunDraws(const TRecordView& record, const TPosterior& posterior, const TBayesSettings& settings,
              TWorkPool* pool, std::size_t from, std::size_t to, std::vector<float>& runs,
              std::vector<float>& noisy, std::vector<char>& ran) {
  const std::size_t n = record.Size(), m = posterior.Draws.size(), w = to - from;
  runs.assign(m * w, 0);
  noisy.assign(m * w, 0);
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
    for (std::size_t t = from; t < to; ++t) {
      runs[k * w + t - from] = static_cast<float>(run[t]);
      noisy[k * w + t - from] = static_cast<float>(bc.Flow(bc.Z(run[t]) + noise[t]));
    }
  });
}

// The band's figures at the points [from, to) from the draws that ran.
void TakeQuantiles(const TRecordView& record, const std::vector<float>& runs,
                   const std::vector<float>& noisy, const std::vector<std::size_t>& rows,
                   std::size_t from, std::size_t to, TWorkPool* pool, TPredictiveBands& bands) {
  const std::size_t w = to - from;
  ForEachOn(pool, (w + PointBlock - 1) / PointBlock, [&](std::size_t item) {
    std::vector<float> plain(rows.size()), noise(rows.size());
    for (std::size_t i = item * PointBlock; i < std::min(w, (item + 1) * PointBlock); ++i) {
      for (std::size_t j = 0; j < rows.size(); ++j) {
        plain[j] = runs[rows[j] * w + i];
        noise[j] = noisy[rows[j] * w + i];
      }
      std::sort(plain.begin(), plain.end());
      std::sort(noise.begin(), noise.end());
      const std::size_t t = from + i;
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
}

}  // namespace

std::size_t BandSpanPoints(std::size_t draws) {
  // Two floats a draw and a point: a year of hours with 1000 draws is 70 MB,
  // twenty years would be 1.4 GB held at once.
  constexpr std::size_t BandBytes = std::size_t{256} << 20;
  return std::max<std::size_t>(PointBlock, BandBytes / (2 * sizeof(float) * std::max<std::size_t>(draws, 1)));
}

TPredictiveBands PredictiveBands(const TRecordView& record, const TPosterior& posterior,
                                 const TBayesSettings& settings, TWorkPool* pool, std::size_t spanPoints) {
  TPredictiveBands bands;
  const std::size_t n = record.Size(), m = posterior.Draws.size();
  if (n == 0 || m == 0) return bands;
  if (!PosteriorRun(record, posterior.Best, settings, bands.Best)) bands.Best.assign(n, NaN);
  Resize(bands, n);
  if (spanPoints == 0) spanPoints = BandSpanPoints(m);
  // Spans of even length, so the last is not a sliver run for a few points.
  const std::size_t spans = (n + spanPoints - 1) / spanPoints, width = (n + spans - 1) / spans;
  std::vector<float> runs, noisy;
  std::vector<char> ran;
  std::vector<std::size_t> rows;  // the draws that run, the same in every span
  for (std::size_t from = 0; from < n; from += width) {
    const std::size_t to = std::min(n, from + width);
    RunDraws(record, posterior, settings, pool, from, to, runs, noisy, ran);
    if (from == 0)
      for (std::size_t k = 0; k < m; ++k)
        if (ran[k]) rows.push_back(k);
    if (rows.empty()) return bands;
    TakeQuantiles(record, runs, noisy, rows, from, to, pool, bands);
  }
  return bands;
}
