/*
 * Reads and checks the manifest of a regional study and writes the summary's CSV lines.
 * SplitCsvLine and CsvCell are the CSV reading and quoting that both sides use. ManifestColumns
 * lists the study's own columns followed by the table options renamed from "--a-b" to "a_b".
 * ParseManifest checks a header against that list and maps each cell back to an option, a period
 * bound or a path. SummaryHeader and FormatSummaryRow must list the same cells in the same order,
 * and ParseShard reads an "I/N" shard.
 */
#include "batch/regional.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <set>

#include "base/numformat.h"
#include "base/numparse.h"
#include "batch/tableargs.h"
#include "files/filepaths.h"

// Starts with one empty cell, so an empty line gives one empty cell and "a,,b" gives three. A
// quote anywhere opens quoting, not only at a cell's start, and CR is dropped only outside quotes.
// Example: "x""y",z gives x"y and z.
std::vector<std::string> SplitCsvLine(const std::string& line) {
  std::vector<std::string> cells(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c != '"') cells.back() += c;
      else if (i + 1 < line.size() && line[i + 1] == '"') cells.back() += '"', ++i;
      else quoted = false;
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      cells.emplace_back();
    } else if (c != '\r') {
      cells.back() += c;
    }
  }
  return cells;
}

std::string CsvCell(const std::string& text) {
  // Quoted only when it holds a comma, a quote or a line break. Line breaks become spaces so the
  // row stays on one line, and a quote is doubled: a"b gives "a""b".
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string cell = "\"";
  for (char c : text) {
    if (c == '\r' || c == '\n') c = ' ';
    cell += c == '"' ? std::string("\"\"") : std::string(1, c);
  }
  return cell + "\"";
}

namespace {

// The columns that are not table options of import.
const char* const OwnColumns[] = {"id",          "data",     "calibrate_from", "calibrate_to",
                                  "validate_from", "validate_to", "warm_up", "objective",
                                  "slow_path",   "max_storage", "snow", "uncertainty",
                                  "elevation_bands", "hypsometry", "elevation_range",
                                  "station_elevation", "lapse_rate", "precipitation_gradient"};

std::string ColumnOf(const std::string& option) {
  // Drops the leading "--": "--rain-column" becomes "rain_column", and OptionOf turns it back.
  std::string column = option.substr(2);
  std::replace(column.begin(), column.end(), '-', '_');
  return column;
}

std::string OptionOf(const std::string& column) {
  std::string option = "--" + column;
  std::replace(option.begin(), option.end(), '_', '-');
  return option;
}

// Why an id cannot name a folder of its own; empty when it can.
std::string IdFault(const std::string& id) {
  if (id.empty()) return "the id is empty";
  if (id == "." || id == "..") return "the id \"" + id + "\" names no folder of its own";
  // Each id becomes a folder name under the output folder, so slashes, bytes below a space and
  // names that would collide with the study's own files are refused.
  for (char c : id)
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < ' ')
      return "the id \"" + ShortText(id) +
             "\" holds a character a folder name cannot (a slash or a control)";
  // The names the study writes beside the catchments' folders.
  for (const char* own : {"summary.", "summary-", "ids.txt"})
    if (id.starts_with(own))
      return "the id \"" + ShortText(id) +
             "\" is a name the study writes for itself (summary.csv, summary-I-of-N.csv, ids.txt)";
  return "";
}

}  // namespace

const std::vector<std::string>& ManifestColumns() {
  // Built once, on the first call, from OwnColumns and then the table options, so id and data lead
  // the list.
  static const std::vector<std::string> columns = [] {
    std::vector<std::string> all(std::begin(OwnColumns), std::end(OwnColumns));
    // --from and --to are the periods' own columns.
    for (const auto& option : TableOptionNames())
      if (option != "--from" && option != "--to") all.push_back(ColumnOf(option));
    return all;
  }();
  return columns;
}

std::string InManifestWords(std::string message) {
  for (const auto& column : ManifestColumns()) {
    const std::string option = OptionOf(column);
    // The search goes on from past each replacement or skipped match, so a column is never matched
    // inside text that was just written.
    for (auto at = message.find(option); at != std::string::npos; at = message.find(option, at)) {
      // Not a longer option's start: "--date-column" in "--date-columns".
      const auto end = at + option.size();
      if (end < message.size() && (std::isalnum(static_cast<unsigned char>(message[end])) ||
                                   message[end] == '-')) {
        at = end;
        continue;
      }
      message.replace(at, option.size(), column);
      at += column.size();
    }
  }
  return message;
}

TManifest ReadManifest(const std::string& path) {
  const auto bytes = ReadWholeFile(path);
  if (!bytes) {
    TManifest manifest;
    manifest.Error = path + ": cannot be opened: " + NotAFileReason(path);
    return manifest;
  }
  return ParseManifest(*bytes, path);
}

TManifest ParseManifest(std::string bytes, const std::string& path) {
  TManifest manifest;
  // A byte-order mark as spreadsheets write it, and lines ended by CR
  // alone as old ones do, read as the tables do.
  bytes = std::string(WithoutByteOrderMark(bytes));
  // CRs are taken as line ends only when the text has no LF at all. With CRLF the CR stays, and
  // SplitCsvLine drops it.
  if (bytes.find('\n') == std::string::npos) std::replace(bytes.begin(), bytes.end(), '\r', '\n');
  const auto lines = SplitAt(bytes, '\n');
  if (lines.empty() || lines[0].empty()) {
    manifest.Error = path + ": no header row (id,data,...)";
    return manifest;
  }
  const auto header = SplitCsvLine(lines[0]);
  const auto& known = ManifestColumns();
  std::set<std::string> seen;
  for (const auto& name : header) {
    if (std::find(known.begin(), known.end(), name) == known.end()) {
      manifest.Error = path + ":1: unknown column \"" + ShortText(name) + "\"";
      return manifest;
    }
    if (!seen.insert(name).second) {
      manifest.Error = path + ":1: the column \"" + ShortText(name) + "\" is given twice";
      return manifest;
    }
  }
  for (const char* needed : {"id", "data"})
    if (!seen.count(needed)) {
      manifest.Error = path + ":1: no column \"" + needed + "\"";
      return manifest;
    }
  // Made absolute first, so a relative manifest path still gives the real folder for resolving
  // data and hypsometry.
  const auto folder = std::filesystem::path(AbsolutePath(path)).parent_path();
  std::set<std::string> ids;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    // Blank lines are skipped but still counted, so where keeps the file's own line numbers.
    if (lines[i].find_first_not_of(" \r\t") == std::string::npos) continue;
    const std::string where = path + ":" + std::to_string(i + 1) + ": ";
    const auto cells = SplitCsvLine(lines[i]);
    // Fewer cells than the header are accepted and leave the remaining columns blank; more cells
    // are refused.
    if (cells.size() > header.size()) {
      manifest.Error = where + std::to_string(cells.size()) + " cells, the header names " +
                       std::to_string(header.size());
      return manifest;
    }
    TCatchment c;
    c.Line = static_cast<int>(i + 1);
    for (std::size_t k = 0; k < cells.size(); ++k) {
      const std::string& column = header[k];
      const std::string& cell = cells[k];
      // The id is taken even when empty, so IdFault can report it. It is never added to Settings.
      if (column == "id") c.Id = cell;
      if (cell.empty() || column == "id") continue;
      // Settings keeps the raw cell, so it records the data path as written, not as resolved.
      c.Settings += column + "=" + cell + "\n";
      // An absolute cell replaces folder under std::filesystem's operator/, so only relative paths
      // start at the manifest's folder.
      if (column == "data") c.Data = (folder / cell).lexically_normal().string();
      else if (column == "calibrate_from") c.Calibration.From = cell;
      else if (column == "calibrate_to") c.Calibration.To = cell;
      else if (column == "validate_from") c.Validation.From = cell;
      else if (column == "validate_to") c.Validation.To = cell;
      else if (column == "slow_path") c.Args.Options[column] = cell;  // yes or no, checked by the run
      else if (column == "snow") c.Args.Options[column] = cell;       // likewise
      else if (column == "uncertainty") c.Args.Options[column] = cell;  // the same
      else if (column == "hypsometry")  // beside the manifest, as data is
        c.Args.Options["--hypsometry"] = (folder / cell).lexically_normal().string();
      else c.Args.Options[OptionOf(column)] = cell;
    }
    // The first faulty row ends the parse with Error set, while the rows before it stay in
    // Catchments.
    if (const std::string why = IdFault(c.Id); !why.empty()) {
      manifest.Error = where + why;
      return manifest;
    }
    if (!ids.insert(c.Id).second) {
      manifest.Error = where + "the id \"" + ShortText(c.Id) + "\" is given twice";
      return manifest;
    }
    if (c.Data.empty()) {
      manifest.Error = where + "no data file for \"" + ShortText(c.Id) + "\"";
      return manifest;
    }
    manifest.Catchments.push_back(std::move(c));
  }
  if (manifest.Catchments.empty()) manifest.Error = path + ": no catchments, only a header";
  return manifest;
}

std::string SummaryHeader() {
  // The cell order must match FormatSummaryRow exactly: seven parameters, the calibration criteria
  // then the validation criteria, the counts, every measured signature before every calculated
  // one, the band figures and seconds. A resumed run only accepts a row file whose header equals
  // this text.
  std::string header = "id,status,message,max_storage,initial_storage,max_escape,base_share,"
                       "base_alpha,reservoirs,alpha";
  for (const char* period : {"cal_", "val_"})
    for (const auto& info : Criteria) header += std::string(",") + period + info.Key;
  header += ",cal_points,val_points,on_bound";
  for (const char* source : {"_measured", "_calculated"})
    for (const auto& info : Signatures) header += std::string(",val_") + info.Key + source;
  return header + ",val_inside_90,val_relative_width,val_crps,val_pit_reliability,"
                  "val_top_inside_90,seconds";
}

std::string FormatSummaryRow(const TSummaryRow& row) {
  // Status goes in unquoted, while id and message go through CsvCell because they may hold commas.
  std::string line = CsvCell(row.Id) + "," + row.Status + "," + CsvCell(row.Message);
  const TCalibrationPoint& b = row.Best;
  // Every cell is preceded by a comma, so the cell count stays fixed whether or not a value is
  // written. A non-finite value such as NaN gives an empty cell.
  auto add = [&line](bool given, double value) {
    line += ",";
    // A criterion that does not exist for the record (a flat series) is empty.
    if (given && std::isfinite(value)) line += FullPrecision(value);
  };
  add(row.Fitted, b.Store.MaxSto);
  add(row.Fitted, b.Store.IniSto);
  add(row.Fitted, b.Store.MaxEsc);
  // The slow path's two cells stay empty when the fit had no slow path.
  add(row.Fitted && b.Extensions.SlowPath, b.Extensions.BaseShare);
  add(row.Fitted && b.Extensions.SlowPath, b.Extensions.BaseAlpha);
  line += "," + (row.Fitted ? std::to_string(b.NrOfRes) : std::string());
  add(row.Fitted, b.Alpha);
  for (const auto& info : Criteria) add(row.Fitted, b.Fit[info.Id]);
  for (const auto& info : Criteria) add(row.Validated, row.Validation[info.Id]);
  line += "," + (row.Fitted ? std::to_string(row.CalPoints) : std::string());
  line += "," + (row.Validated ? std::to_string(row.ValPoints) : std::string());
  line += "," + CsvCell(row.OnBound);
  for (const auto* values : {&row.ValMeasured, &row.ValCalculated})
    for (double value : *values) add(row.Validated, value);
  const TBandFigures& band = row.Band.All;
  for (double value : {band.Inside90, band.RelativeWidth, band.Crps, band.Reliability,
                       row.Band.HighFlows.Inside90})
    add(row.Banded, value);
  line += "," + FormatFixed(row.Seconds, 0, 2);
  return line;
}

std::optional<std::pair<int, int>> ParseShard(const std::string& text) {
  const auto slash = text.find('/');
  // Examples: "2/8" gives (2, 8), while "0/8", "9/8", "3/0" and "2" give nothing.
  if (slash == std::string::npos) return std::nullopt;
  const auto i = ParseInteger(std::string_view(text).substr(0, slash));
  const auto n = ParseInteger(std::string_view(text).substr(slash + 1));
  if (!i || !n || *n < 1 || *i < 1 || *i > *n) return std::nullopt;
  return std::pair<int, int>(static_cast<int>(*i), static_cast<int>(*n));
}
