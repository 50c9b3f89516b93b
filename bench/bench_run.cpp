// Speed of one run of the whole model (pre-reservoir, slow path, five
// reservoirs, evaporation) over 1866 and 7305 days, against two bounds:
// the same arithmetic written as one plain loop over plain series, and a
// loop that only streams the same series (the memory bandwidth).
//
//   build/bench/tolvane_bench_run
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "made_record.h"
#include "model/engine.h"
#include "model/modelrun.h"
#include "model/routing.h"

namespace {

struct TInputs {
  const TRecord& Record;
  std::vector<double> Pet;
  double PetMean;
};

TInputs Inputs(int n) {
  const TRecord& record = MadeDailyRecord(n);
  std::vector<double> pet;
  for (int t = 0; t < n; ++t) pet.push_back(2 + 1.5 * std::sin(2 * 3.141592653589793 * t / 365));
  const double mean = PetMeanOf(pet);
  return {record, pet, mean};
}

const TModelSetup Setup{{60, 30, 2.5}, {true, 0.3, 0.05, true, 0}, 5, 0.35};

// The engine's run, as the searches and samplers call it.
void Run(benchmark::State& state) {
  const TInputs in = Inputs(static_cast<int>(state.range(0)));
  const TRunRecord record(in.Record.View(), in.Pet, in.PetMean);
  std::vector<double> calculated(record.Size());
  for (auto _ : state) {
    RunModel(record, Setup, calculated);
    benchmark::DoNotOptimize(calculated.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The same arithmetic by hand: one loop over the plain series.
void PlainLoop(benchmark::State& state) {
  const TInputs in = Inputs(static_cast<int>(state.range(0)));
  const auto& t = in.Record.Time;
  const auto& p = in.Record.Rain;
  const auto& q = in.Record.Runoff;
  const std::size_t n = t.size();
  std::vector<double> out(n);
  const TStoreParameters& s = Setup.Store;
  const double delta = t[n - 1] - t[n - 2];
  const double c = std::exp(-Setup.Alpha * delta), cs = std::exp(-0.05 * delta);
  for (auto _ : state) {
    double sto = s.IniSto, def = s.MaxSto - s.IniSto, slow = 0.3 * q[0];
    double r[5] = {0.7 * q[0]};
    for (int k = 1; k < 5; ++k) r[k] = c * r[k - 1];
    for (std::size_t i = 1; i < n; ++i) {
      const double esc = s.MaxEsc * (t[i] - t[i - 1]) * (sto / s.MaxSto) * (in.Pet[i] / in.PetMean);
      double rech = p[i] - (def + esc);
      if (rech < 0) {
        def = def + esc - p[i];
        sto = sto - esc + p[i];
        rech = 0;
      } else {
        def = 0;
        sto = s.MaxSto;
      }
      slow = cs * slow + (1 - cs) * 0.3 * rech;
      double inflow = 0.7 * rech;
      for (double& v : r) {
        v = c * v + (1 - c) * inflow;
        inflow = v;
      }
      out[i] = r[4] + slow;
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Only the streams: read the four series, write one.
void Streams(benchmark::State& state) {
  const TInputs in = Inputs(static_cast<int>(state.range(0)));
  const auto& r = in.Record;
  const std::size_t n = r.Time.size();
  std::vector<double> out(n);
  for (auto _ : state) {
    for (std::size_t i = 0; i < n; ++i) out[i] = r.Time[i] + r.Rain[i] + r.Runoff[i] + in.Pet[i];
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(Run)->Arg(1866)->Arg(7305)->ArgName("days")->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainLoop)->Arg(1866)->Arg(7305)->ArgName("days")->Unit(benchmark::kMicrosecond);
BENCHMARK(Streams)->Arg(1866)->Arg(7305)->ArgName("days")->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
