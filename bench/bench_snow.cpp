// Speed of a calibration with the snow pack, the slow path and the
// evaporation at 5500 days (15 years), beside the same calibration without
// the pack in the same run: their ratio is what the pack costs.
//
//   build/bench/tolvane_bench_snow
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "made_record.h"
#include "model/calibration.h"
#include "model/workpool.h"

namespace {

constexpr int Days = 5500;

// A seasonal PET and temperature: winters below 0 for a third of the year.
struct TWeather {
  std::vector<double> Pet, Temperature;
  TWeather() {
    for (int t = 0; t < Days; ++t) {
      const double season = std::sin(2 * std::numbers::pi * t / 365.25);
      Pet.push_back(2 + 1.5 * season);
      Temperature.push_back(4 + 10 * season + 3 * std::sin(t * 1.3));
    }
  }
};

void Calibrate(benchmark::State& state) {
  static const TWeather weather;
  const TRecord& record = MadeDailyRecord(Days);
  TWorkPool pool;
  TCalibrationSettings settings;
  settings.Objective = TObjective::Nse;
  settings.SlowPath = true;
  settings.Pet = weather.Pet;
  settings.Snow = state.range(0) == 1;
  settings.Temperature = weather.Temperature;
  int evaluations = 0;
  for (auto _ : state) {
    TCalibration calibration(record.View(), settings, &pool);
    benchmark::DoNotOptimize(calibration.Search().Objective);
    evaluations = calibration.Evaluations();
  }
  state.counters["candidates"] = evaluations;
  state.SetLabel(settings.Snow ? "slow path, PET and snow" : "slow path and PET");
}

}  // namespace

BENCHMARK(Calibrate)->Arg(0)->Arg(1)->ArgName("snow")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

BENCHMARK_MAIN();
