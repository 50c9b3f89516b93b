#include "files/camels.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include "base/numformat.h"
#include "base/numparse.h"
#include "files/oudin.h"
#include "files/tabledates.h"
#include "files/tableimport.h"
#include "files/tablereader.h"

namespace {

std::string At(const std::string& file, std::size_t index) {
  return file + ":" + std::to_string(index + 1) + ": ";
}

std::optional<long long> DayOf(const std::string& y, const std::string& m, const std::string& d) {
  const auto year = ParseInteger(y), month = ParseInteger(m), day = ParseInteger(d);
  if (!year || !month || !day) return std::nullopt;
  const auto date = TableDateOf(*year, *month, *day);
  if (!date) return std::nullopt;
  return date->Seconds / SecondsPerDay;
}

// The column of a header name, from 0; -1 when absent.
int ColumnNamed(const std::vector<std::string>& header, std::string_view name) {
  for (std::size_t i = 0; i < header.size(); ++i)
    if (SameText(header[i], name)) return static_cast<int>(i);
  return -1;
}

// Reads the numbers of columns at each data line after the header; false
// with error set.
struct TColumnsRead {
  std::vector<long long> Days;
  std::vector<std::vector<double>> Values;
};
bool ReadColumns(const std::vector<std::string_view>& lines, std::size_t headerIndex,
                 const std::vector<int>& dateColumns, const std::vector<int>& columns,
                 const std::vector<std::string>& header, const std::string& file,
                 TColumnsRead& read, std::string& error) {
  std::vector<std::string> cells;
  read.Values.assign(columns.size(), {});
  for (std::size_t i = headerIndex + 1; i < lines.size(); ++i) {
    SplitCells(lines[i], ' ', cells);
    if (AllEmpty(cells)) continue;
    const int widest = std::max(*std::max_element(columns.begin(), columns.end()),
                                *std::max_element(dateColumns.begin(), dateColumns.end()));
    if (static_cast<int>(cells.size()) <= widest) {
      error = At(file, i) + "has " + std::to_string(cells.size()) + " fields; the header has " +
              std::to_string(header.size());
      return false;
    }
    const auto& c = dateColumns;
    const auto day = DayOf(cells[static_cast<std::size_t>(c[0])], cells[static_cast<std::size_t>(c[1])],
                           cells[static_cast<std::size_t>(c[2])]);
    if (!day || (!read.Days.empty() && *day != read.Days.back() + 1)) {
      error = At(file, i) + "columns " + std::to_string(c[0] + 1) + " to " + std::to_string(c[2] + 1) +
              ": " + (day ? "the days must follow each other" : "no date");
      return false;
    }
    read.Days.push_back(*day);
    for (std::size_t k = 0; k < columns.size(); ++k) {
      const auto& cell = cells[static_cast<std::size_t>(columns[k])];
      const auto value = ParseReal(cell);
      if (!value) {
        error = At(file, i) + "column " + std::to_string(columns[k] + 1) + " (" +
                header[static_cast<std::size_t>(columns[k])] + "): \"" + cell + "\" is not a number";
        return false;
      }
      read.Values[k].push_back(*value);
    }
  }
  return true;
}

}  // namespace

double CfsToMmPerDay(double cfs, double areaM2) {
  return cfs * (0.3048 * 0.3048 * 0.3048) * 86400 * 1000 / areaM2;
}

TCamelsForcing ReadCamelsForcing(std::string_view bytes, const std::string& file) {
  TCamelsForcing f;
  const auto lines = SplitLines(bytes);
  if (lines.size() < 5) {
    f.Error = file + ": has " + std::to_string(lines.size()) +
              " lines; a forcing file has three of metadata, a header and the days";
    return f;
  }
  double* meta[] = {&f.Latitude, &f.Elevation, &f.AreaM2};
  const char* what[] = {"the latitude", "the elevation", "the area in m2"};
  for (std::size_t i = 0; i < 3; ++i) {
    const auto value = ParseReal(TableTrim(lines[i]));
    if (!value || (i == 2 && !(*value > 0)) || (i == 0 && !(std::abs(*value) <= 90))) {
      f.Error = At(file, i) + "column 1: \"" + std::string(TableTrim(lines[i])) + "\" is not " + what[i];
      return f;
    }
    *meta[i] = *value;
  }
  std::vector<std::string> header;
  SplitCells(lines[3], ' ', header);
  std::vector<int> dates, columns;
  for (const char* name : {"Year", "Mnth", "Day"}) dates.push_back(ColumnNamed(header, name));
  for (const char* name : {"prcp(mm/day)", "tmin(C)", "tmax(C)"}) columns.push_back(ColumnNamed(header, name));
  for (std::size_t k = 0; k < 3; ++k)
    if (dates[k] < 0 || columns[k] < 0) {
      f.Error = At(file, 3) + "the header has no column \"" +
                std::string(dates[k] < 0 ? (k == 0 ? "Year" : k == 1 ? "Mnth" : "Day")
                                         : (k == 0 ? "prcp(mm/day)" : k == 1 ? "tmin(C)" : "tmax(C)")) +
                "\"";
      return f;
    }
  TColumnsRead read;
  if (!ReadColumns(lines, 3, dates, columns, header, file, read, f.Error)) return f;
  f.Days = std::move(read.Days);
  f.Prcp = std::move(read.Values[0]);
  f.Tmin = std::move(read.Values[1]);
  f.Tmax = std::move(read.Values[2]);
  for (std::size_t i = 0; i < f.Prcp.size(); ++i)
    if (!(f.Prcp[i] >= 0)) {
      f.Error = file + ": column " + std::to_string(columns[0] + 1) + " (prcp(mm/day)): the rain of " +
                FormatTableDate(f.Days[i] * SecondsPerDay, false) + " is negative";
      return f;
    }
  // A missing-value code in a temperature would become the table's mean
  // and its evaporation: refused here, by the file it came from.
  for (std::size_t k : {1u, 2u})
    for (std::size_t i = 0; i < f.Days.size(); ++i)
      if (const double t = (k == 1 ? f.Tmin : f.Tmax)[i]; !(t >= ColdestAir && t <= HottestAir)) {
        f.Error = file + ": column " + std::to_string(columns[k] + 1) + " (" + header[columns[k]] +
                  "): the air temperature of " + FormatTableDate(f.Days[i] * SecondsPerDay, false) +
                  " is " + FormatGeneral(t, '.') + ", beyond " + FormatGeneral(ColdestAir, '.') + " to " +
                  FormatGeneral(HottestAir, '.') + " degrees C";
        return f;
      }
  if (f.Days.empty()) f.Error = file + ": holds no days";
  return f;
}

TCamelsSeries ReadCamelsStreamflow(std::string_view bytes, const std::string& file) {
  TCamelsSeries s;
  const auto lines = SplitLines(bytes);
  std::vector<std::string> cells;
  std::map<long long, std::size_t> lineOf;  // of each day, measured or not
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SplitCells(lines[i], ' ', cells);
    if (AllEmpty(cells)) continue;
    if (cells.size() < 5) {
      s.Error = At(file, i) + "has " + std::to_string(cells.size()) +
                " fields; a streamflow line has the gauge, year, month, day, discharge and a flag";
      return s;
    }
    const auto day = DayOf(cells[1], cells[2], cells[3]);
    if (!day) {
      s.Error = At(file, i) + "columns 2 to 4: \"" + cells[1] + " " + cells[2] + " " + cells[3] +
                "\" make no date";
      return s;
    }
    // Two discharges for one day: either would be taken without a word.
    if (const auto [at, added] = lineOf.emplace(*day, i); !added) {
      s.Error = At(file, i) + "columns 2 to 4: " + FormatTableDate(*day * SecondsPerDay, false) +
                " is given twice (also on line " + std::to_string(at->second + 1) + ")";
      return s;
    }
    const auto value = ParseReal(cells[4]);
    if (!value) {
      s.Error = At(file, i) + "column 5: \"" + cells[4] + "\" is not a number";
      return s;
    }
    const bool missing = *value < 0 || (cells.size() > 5 && cells[5].starts_with("M"));
    if (missing) ++s.Missing;
    else s.ByDay[*day] = *value;
  }
  return s;
}

TCamelsSeries ReadCamelsModelOutput(std::string_view bytes, const std::string& file) {
  TCamelsSeries s;
  const auto lines = SplitLines(bytes);
  if (lines.empty()) {
    s.Error = file + ": is empty";
    return s;
  }
  std::vector<std::string> header;
  SplitCells(lines[0], ' ', header);
  const std::vector<int> dates{ColumnNamed(header, "YR"), ColumnNamed(header, "MNTH"),
                               ColumnNamed(header, "DY")};
  const int pet = ColumnNamed(header, "PET");
  if (pet < 0 || dates[0] < 0 || dates[1] < 0 || dates[2] < 0) {
    s.Error = At(file, 0) + "the header has no YR, MNTH, DY and PET";
    return s;
  }
  TColumnsRead read;
  if (!ReadColumns(lines, 0, dates, {pet}, header, file, read, s.Error)) return s;
  for (std::size_t i = 0; i < read.Days.size(); ++i) {
    // A missing-value code leaves the day to Oudin's formula, as a day the
    // file lacks; any other negative value is refused here, by the file it
    // came from, as the forcing's rain is.
    const double value = read.Values[0][i];
    if (value == -999 || value == -9999) continue;
    if (!(value >= 0)) {
      s.Error = file + ": column " + std::to_string(pet + 1) + " (PET): the potential evaporation of " +
                FormatTableDate(read.Days[i] * SecondsPerDay, false) + " is negative";
      s.ByDay.clear();
      return s;
    }
    s.ByDay[read.Days[i]] = read.Values[0][i];
  }
  return s;
}

TCamelsTable CamelsTable(const TCamelsForcing& f, const TCamelsSeries& flow,
                         const TCamelsSeries& pet) {
  TCamelsTable t;
  t.Text = "date,P,T,Tmin,Tmax,PET,Q\r\n";
  t.Text.reserve(f.Days.size() * 80);
  for (std::size_t i = 0; i < f.Days.size(); ++i) {
    const long long seconds = f.Days[i] * SecondsPerDay;
    const double mean = (f.Tmin[i] + f.Tmax[i]) / 2;
    const auto fromOutput = pet.ByDay.find(f.Days[i]);
    const double pe = fromOutput != pet.ByDay.end()
                          ? fromOutput->second
                          : OudinPet(mean, f.Latitude, DayOfYear(seconds));
    if (fromOutput != pet.ByDay.end()) ++t.PetFromOutput;
    const auto q = flow.ByDay.find(f.Days[i]);
    t.Text += FormatTableDate(seconds, false);
    for (double v : {f.Prcp[i], mean, f.Tmin[i], f.Tmax[i], pe}) t.Text += "," + FullPrecision(v);
    t.Text += ",";
    if (q != flow.ByDay.end()) {
      t.Text += FullPrecision(CfsToMmPerDay(q->second, f.AreaM2));
      ++t.Measured;
    }
    t.Text += "\r\n";
  }
  t.Points = static_cast<int>(f.Days.size());
  if (!f.Days.empty()) {
    t.First = FormatTableDate(f.Days.front() * SecondsPerDay, false);
    t.Last = FormatTableDate(f.Days.back() * SecondsPerDay, false);
  }
  return t;
}
