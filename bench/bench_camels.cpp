// Speed of camels on one basin: a made 30-year forcing file and streamflow
// file as CAMELS-US writes them, read and made into the basin's table. The
// counter is the basin-years read a second; 671 basins of 35 years are then
// bounded by reading the files from the disk.
//
//   build/bench/tolvane_bench_camels
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>

#include "files/camels.h"
#include "files/tabledates.h"

namespace {

constexpr int Years = 30;

struct TMadeBasin {
  std::string Forcing, Flow;
};

TMadeBasin MadeBasin() {
  std::mt19937 gen(39);
  TMadeBasin b;
  b.Forcing = "  44.82\n 133.00\n 587675987\nYear Mnth Day Hr dayl(s) prcp(mm/day) srad(W/m2) "
              "swe(mm) tmax(C) tmin(C) vp(Pa)\n";
  const long long first = ParseTableDate("1980-01-01")->Seconds;
  for (int i = 0; i < Years * 365; ++i) {
    const std::string date = FormatTableDate(first + i * SecondsPerDay, false);
    const std::string y = date.substr(0, 4), m = date.substr(5, 2), d = date.substr(8, 2);
    const double rain = gen() % 3 == 0 ? static_cast<double>(gen() % 3000) / 100 : 0;
    const double t = static_cast<double>(gen() % 4000) / 100 - 15;
    char line[160];
    std::snprintf(line, sizeof line, "%s %s %s 12\t%.2f\t%.2f\t%.2f\t%.2f\t%.2f\t%.2f\t%.2f\n",
                  y.c_str(), m.c_str(), d.c_str(), 31185.97, rain, 189.56, 0.0, t + 6, t - 6, 500.0);
    b.Forcing += line;
    std::snprintf(line, sizeof line, "01022500 %s %s %s %8.2f %s\n", y.c_str(), m.c_str(), d.c_str(),
                  i % 400 == 0 ? -999.0 : static_cast<double>(gen() % 100000) / 100,
                  i % 400 == 0 ? "M" : "A");
    b.Flow += line;
  }
  return b;
}

void BM_CamelsBasin(benchmark::State& state) {
  const TMadeBasin basin = MadeBasin();
  for (auto _ : state) {
    const TCamelsForcing forcing = ReadCamelsForcing(basin.Forcing, "forcing.txt");
    const TCamelsSeries flow = ReadCamelsStreamflow(basin.Flow, "flow.txt");
    const TCamelsTable table = CamelsTable(forcing, flow, {});
    benchmark::DoNotOptimize(table.Text.data());
  }
  // Its inverse is the time per basin-year (under 2 ms wanted: above 500).
  state.counters["basin_years_per_s"] =
      benchmark::Counter(Years, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_CamelsBasin)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
