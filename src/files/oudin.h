// Potential evaporation from the mean air temperature and the sun's
// radiation at the top of the atmosphere (Oudin et al. 2005), for the many
// data sets that give temperature but no evaporation.
#pragma once

#include <span>
#include <vector>

// The radiation at the top of the atmosphere in MJ per m2 and day at a
// latitude (degrees, north above 0) on a day of the year (1..366), by the
// sun's declination, the relative distance to it and the angle of sunset.
double ExtraterrestrialRadiation(double latitudeDegrees, int dayOfYear);

// Oudin's PE in mm per day: Re / (lambda rho) x (T + 5) / 100 where
// T + 5 > 0, else 0; lambda 2.45 MJ/kg, rho 1000 kg/m3.
double OudinPet(double temperature, double latitudeDegrees, int dayOfYear);

// The PE of a daily record: temperature and day of the year per point.
std::vector<double> OudinPets(std::span<const double> temperatures,
                              std::span<const int> daysOfYear, double latitudeDegrees);
