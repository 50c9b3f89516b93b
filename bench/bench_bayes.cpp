// Speed of the Bayesian uncertainty: a posterior of a daily-like record of
// 1500 and 11000 days on both cores, at least 20 000 model runs (the
// sampler not allowed to stop sooner), and the predictive band of its
// draws.
#include <benchmark/benchmark.h>

#include <random>

#include "model/bayes.h"
#include "model/workpool.h"

namespace {

TRecord DailyRecord(int n) {
  std::mt19937 gen(7);
  auto uniform = [&] { return static_cast<double>(gen()) / 4294967296.0; };
  TRecord r;
  double q = 1;
  for (int t = 1; t <= n; ++t) {
    const double rain = uniform() < 0.25 ? 25 * uniform() : 0;
    q = 0.92 * q + 0.05 * rain;
    r.Time.push_back(t);
    r.Rain.push_back(rain);
    r.Runoff.push_back(q * (0.95 + 0.1 * uniform()));
  }
  return r;
}

void Posterior(benchmark::State& state) {
  const TRecord record = DailyRecord(static_cast<int>(state.range(0)));
  TBayesSettings settings;
  settings.WarmUp = 365;
  settings.Sampler.MaxEvaluations = 10000;  // a stage: 20 000 runs in all
  settings.Sampler.MinSteps = 1000000;  // all 20 000 runs
  TWorkPool pool(2);
  for (auto _ : state) {
    TPosterior posterior;
    std::string error;
    SamplePosterior(record.View(), settings, &pool, posterior, error);
    const TPredictiveBands bands = PredictiveBands(record.View(), posterior, settings, &pool);
    benchmark::DoNotOptimize(bands.Q95.data());
    state.counters["runs"] = posterior.FirstChains.Evaluations + posterior.Chains.Evaluations;
  }
}

}  // namespace

BENCHMARK(Posterior)->Arg(1500)->Arg(11000)->ArgName("points")->Unit(benchmark::kSecond)->Iterations(1);

BENCHMARK_MAIN();
