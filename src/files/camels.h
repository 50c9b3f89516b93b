// The files of a CAMELS-US basin as the data set publishes them: the
// basin-mean forcing (three lines of metadata, then a header and columns
// between blanks and tabs), the gauge's daily discharge in cubic feet per
// second, and the model output with its PET; and the table a basin becomes.
// Pure: bytes in, series and messages out.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

struct TCamelsForcing {
  std::string Error;  // naming file, line and column; empty when read
  double Latitude = 0, Elevation = 0, AreaM2 = 0;
  std::vector<long long> Days;  // days since 1970-01-01
  std::vector<double> Prcp, Tmin, Tmax;
};
TCamelsForcing ReadCamelsForcing(std::string_view bytes, const std::string& fileName);

// Discharge (cfs) by day; a day of -999 or flag M is missing (absent).
struct TCamelsSeries {
  std::string Error;
  std::map<long long, double> ByDay;
  int Missing = 0;  // days the file marks missing
};
TCamelsSeries ReadCamelsStreamflow(std::string_view bytes, const std::string& fileName);
// The PET column (mm/day) of a model output file, by day.
TCamelsSeries ReadCamelsModelOutput(std::string_view bytes, const std::string& fileName);

// mm per day of a discharge in cfs over an area in m2.
double CfsToMmPerDay(double cfs, double areaM2);

// The basin's table: date,P,T,Tmin,Tmax,PET,Q with T the mean of Tmin and
// Tmax, PET from pet by day where it has the day, else by Oudin's formula
// at the forcing's latitude, and Q in mm/day by the forcing's area (an
// empty cell where the gauge has none). Lines end in CR LF.
struct TCamelsTable {
  std::string Text;
  std::string First, Last;  // dates
  int Points = 0, Measured = 0, PetFromOutput = 0;
};
TCamelsTable CamelsTable(const TCamelsForcing& forcing, const TCamelsSeries& flow,
                         const TCamelsSeries& pet);
