/*
 * Estimates daily potential evaporation from mean air temperature alone. ExtraterrestrialRadiation
 * gives the radiation at the top of the atmosphere for a latitude and a day of the year. OudinPet
 * scales it by (T + 5) / 100 and turns the energy into a depth of water, and OudinPets does that
 * point by point for a record.
 */
#include "files/oudin.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double SolarConstant = 0.0820;  // MJ per m2 and minute
constexpr double LatentHeat = 2.45;       // MJ per kg
constexpr double WaterDensity = 1000;     // kg per m3

}  // namespace

double ExtraterrestrialRadiation(double latitudeDegrees, int dayOfYear) {
  const double pi = std::numbers::pi;
  const double phi = latitudeDegrees * pi / 180;
  const double j = dayOfYear;
  const double dr = 1 + 0.033 * std::cos(2 * pi / 365 * j);
  const double delta = 0.409 * std::sin(2 * pi / 365 * j - 1.39);
  // Beyond the polar circles the sun does not set (or rise) on some days.
  const double cosWs = std::clamp(-std::tan(phi) * std::tan(delta), -1.0, 1.0);
  const double ws = std::acos(cosWs);
  const double re = 24 * 60 / pi * SolarConstant * dr *
                    (ws * std::sin(phi) * std::sin(delta) + std::cos(phi) * std::cos(delta) * std::sin(ws));
  return std::max(re, 0.0);
}

double OudinPet(double temperature, double latitudeDegrees, int dayOfYear) {
  // Written as a negation so that a NaN temperature also gives 0.
  if (!(temperature + 5 > 0)) return 0;
  // MJ per m2 divided by MJ per kg and by kg per m3 leaves metres. For Re = 30 and T = 15: 30 /
  // 2450 x 20 / 100 = 0.00245 m, which is 2.45 mm.
  const double metres = ExtraterrestrialRadiation(latitudeDegrees, dayOfYear) /
                        (LatentHeat * WaterDensity) * (temperature + 5) / 100;
  return metres * 1000;
}

std::vector<double> OudinPets(std::span<const double> temperatures,
                              std::span<const int> daysOfYear, double latitudeDegrees) {
  // Points beyond the shorter span are dropped, so the result has the length of the shorter input.
  const std::size_t n = std::min(temperatures.size(), daysOfYear.size());
  std::vector<double> pets(n);
  for (std::size_t i = 0; i < n; ++i)
    pets[i] = OudinPet(temperatures[i], latitudeDegrees, daysOfYear[i]);
  return pets;
}
