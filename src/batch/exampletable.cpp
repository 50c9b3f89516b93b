#include "batch/exampletable.h"

#include <cmath>
#include <cstdint>
#include <iostream>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "base/numformat.h"
#include "files/filepaths.h"
#include "files/tabledates.h"
#include "model/engine.h"

namespace {

constexpr int FirstYear = 1990;
constexpr int Years = 12;

// A uniform number in [0, 1) from the generator's raw output, the same with
// every standard library.
double Uniform(std::mt19937& gen) { return static_cast<double>(gen()) / 4294967296.0; }

// A value as the table holds it: three decimals.
double Rounded(double value) { return std::round(value * 1000) / 1000; }

struct TSeries {
  std::vector<long long> Days;  // seconds of each day
  std::vector<double> Rain, Pet;
};

// Rain from storms that come more often in winter, and an evaporation that
// peaks in July.
TSeries Forcing() {
  TSeries s;
  std::mt19937 gen(11);
  const long long first = TableDateOf(FirstYear, 1, 1)->Seconds;
  const long long end = TableDateOf(FirstYear + Years, 1, 1)->Seconds;
  for (long long t = first; t < end; t += SecondsPerDay) {
    const auto day = static_cast<double>((t - first) / SecondsPerDay % 365);
    const double season = std::cos(2 * std::numbers::pi * day / 365.0);
    double rain = 0;
    if (Uniform(gen) < 0.3 + 0.1 * season) rain = 7 * -std::log(1 - Uniform(gen));
    s.Days.push_back(t);
    s.Rain.push_back(rain < 0.05 ? 0 : Rounded(rain));
    s.Pet.push_back(Rounded(std::max(0.2, 2.4 - 2.1 * season + 0.3 * (Uniform(gen) - 0.5))));
  }
  return s;
}

}  // namespace

bool MakeExampleTable(const char* name) {
  const TSeries s = Forcing();
  const std::size_t n = s.Rain.size();
  // The run takes its first runoff from the measured series; the rest of
  // it only has to vary for the run's checks.
  std::vector<double> times(n), start(n, 0.8);
  for (std::size_t i = 0; i < n; ++i) times[i] = static_cast<double>(i + 1);
  start[1] = 1;
  double petMean = 0;
  for (double pet : s.Pet) petMean += pet;
  petMean /= static_cast<double>(n);

  // The gauge misses part of the catchment's rain: the runoff is made from
  // rain that differs from the table's by up to 80 % a day, as a real
  // record's would.
  std::mt19937 gauge(13);
  std::vector<double> catchmentRain(n);
  for (std::size_t i = 0; i < n; ++i) catchmentRain[i] = s.Rain[i] * (0.2 + 1.6 * Uniform(gauge));

  TRunSettings settings;
  settings.Extensions = {true, 0.4, 0.015, true, petMean};
  settings.Pet = s.Pet;
  const TRun run = ReconstructRun({times, catchmentRain, start}, {150, 60, 2.2}, 2, 0.15, settings);
  if (!run.Ok()) {
    std::cerr << name << ": the model could not run\n";
    return false;
  }
  std::mt19937 gen(12);
  std::string csv = "date,rain,pet,runoff\r\n";
  for (std::size_t i = 0; i < n; ++i) {
    const double noise = 1 + 0.12 * (2 * Uniform(gen) - 1);
    csv += FormatTableDate(s.Days[i], false) + "," + FormatGeneral(s.Rain[i], '.') + "," +
           FormatGeneral(s.Pet[i], '.') + "," + FormatGeneral(Rounded(run.Calculated[i] * noise), '.') + "\r\n";
  }
  std::string error;
  if (!WriteFileAtomically(name, csv, &error)) {
    std::cerr << error << "\n";
    return false;
  }
  return true;
}
