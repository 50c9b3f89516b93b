// One model run of 1500 days in C++: the run tolvane.run makes from Python
// (bench/python_run.py compares the two), on 1500 days of the MOPEX record
// mopex_25 from 1980-01-01, with and without the potential evaporation.
//
//   build/bench/tolvane_bench_pyrun [TOLVANE_SHARED_DATA=folder]
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "files/filepaths.h"
#include "files/tableimport.h"
#include "model/engine.h"
#include "model/quickrun.h"
#include "model/routing.h"

namespace {

constexpr std::size_t Days = 1500;

struct TForcing {
  std::string Error;
  std::vector<double> Times, Rains, Measured, Pets;
};

TForcing Read() {
  const char* shared = std::getenv("TOLVANE_SHARED_DATA");
  const std::string path =
      std::string(shared ? shared : TOLVANE_SHARED_DATA) + "/catchments/mopex_25.csv";
  const auto bytes = ReadWholeFile(path);
  if (!bytes) return {path + ": cannot be read", {}, {}, {}, {}};
  TTableImportOptions o;
  o.DateColumns = {TableColumnOf("1"), TableColumnOf("2"), TableColumnOf("3")};
  o.RainColumn = TableColumnOf("4");
  o.RunoffColumn = TableColumnOf("6");
  o.PetColumn = TableColumnOf("5");
  o.From = "1980-01-01";
  TTableImport read = ImportTable(*bytes, o);
  if (!read.Ok() || read.Times.size() < Days) return {read.Error + " (fewer days?)", {}, {}, {}, {}};
  for (auto* series : {&read.Times, &read.Rains, &read.Runoffs, &read.Pets}) series->resize(Days);
  TForcing f{"", read.Times, read.Rains, {}, read.Pets};
  f.Measured = MeasuredAsTaken({f.Times, f.Rains, read.Runoffs});
  return f;
}

// The parameters bench/python_run.py gives tolvane.run.
void BM_Run1500(benchmark::State& state) {
  static const TForcing f = Read();
  if (!f.Error.empty()) {
    state.SkipWithError(f.Error.c_str());
    return;
  }
  TExtensions e;
  if (state.range(0) == 1) e.Evaporation = true, e.PetMean = PetMeanOf(f.Pets);
  std::vector<double> calculated;
  for (auto _ : state) {
    GivenRun(f.Times, f.Rains, f.Measured, {120, 60, 2.5}, 3, 0.25, e, f.Pets, calculated);
    benchmark::DoNotOptimize(calculated.data());
  }
}
BENCHMARK(BM_Run1500)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
