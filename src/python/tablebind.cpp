// tolvane.read_table: a spreadsheet's table read as the batch tool reads
// it, its options those of the command line with underscores.
#include <pybind11/stl.h>

#include <cerrno>
#include <cmath>
#include <functional>
#include <map>

#include "files/filepaths.h"
#include "files/tabledates.h"
#include "files/tableimport.h"
#include "model/validation.h"
#include "python/arrays.h"
#include "python/tablebind.h"

namespace {

std::string TextArg(const py::handle& value, const std::string& name) {
  if (py::isinstance<py::str>(value)) return value.cast<std::string>();
  if (py::isinstance<py::bool_>(value)) Refuse(name, "must be a text or a number");
  if (py::isinstance<py::int_>(value) || py::isinstance<py::float_>(value))
    return py::str(value).cast<std::string>();
  Refuse(name, "must be a text or a number");
}

// A column by number (from 1) or by a name of the header.
TTableColumn ColumnArg(const py::handle& value, const std::string& name) {
  if (py::isinstance<py::int_>(value) && !py::isinstance<py::bool_>(value)) {
    if (value.cast<long long>() < 1 || value.cast<long long>() > 1000000)
      Refuse(name, "counts from 1");
    return {value.cast<int>(), ""};
  }
  const TTableColumn column = TableColumnOf(TextArg(value, name));
  if (!column.Chosen() || column.Number < 0) Refuse(name, "counts from 1");
  return column;
}

// Texts given as "a,b,c" or as a sequence.
std::vector<std::string> ListArg(const py::handle& value, const std::string& name) {
  std::vector<std::string> items;
  if (py::isinstance<py::str>(value)) {
    const std::string text = value.cast<std::string>();
    std::size_t start = 0;
    for (std::size_t comma; (comma = text.find(',', start)) != std::string::npos; start = comma + 1)
      items.push_back(text.substr(start, comma - start));
    items.push_back(text.substr(start));
  } else if (py::isinstance<py::sequence>(value)) {
    for (const auto& item : value.cast<py::sequence>()) items.push_back(TextArg(item, name));
  } else {
    Refuse(name, "takes a text \"a,b,c\" or a sequence");
  }
  return items;
}

template <typename TValue>
TValue ChoiceArg(const py::handle& value, const std::string& name,
                 const std::vector<std::pair<const char*, TValue>>& words) {
  const std::string given = TextArg(value, name);
  std::string list;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (given == words[i].first) return words[i].second;
    list += (i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") + std::string(words[i].first);
  }
  Refuse(name, "must be " + list);
}

using TSetter = std::function<void(TTableImportOptions&, const py::handle&, const std::string&)>;

// The table options, each as its command-line option with underscores
// ("--from" and "--to" are start and end).
const std::map<std::string, TSetter>& Setters() {
  static const std::map<std::string, TSetter> setters = {
      {"time_column", [](auto& o, auto& v, auto& n) { o.TimeColumn = ColumnArg(v, n); }},
      {"rain_column", [](auto& o, auto& v, auto& n) { o.RainColumn = ColumnArg(v, n); }},
      {"runoff_column", [](auto& o, auto& v, auto& n) { o.RunoffColumn = ColumnArg(v, n); }},
      {"pet_column", [](auto& o, auto& v, auto& n) { o.PetColumn = ColumnArg(v, n); }},
      {"date_column", [](auto& o, auto& v, auto& n) { o.DateColumn = ColumnArg(v, n); }},
      {"date_columns",
       [](auto& o, auto& v, auto& n) {
         for (const auto& part : ListArg(v, n)) o.DateColumns.push_back(TableColumnOf(part));
         bool good = o.DateColumns.size() == 3;
         for (const auto& c : o.DateColumns) good = good && c.Chosen() && c.Number >= 0;
         if (!good) Refuse(n, "takes three columns Y,M,D (numbers from 1 or header names)");
       }},
      {"time_unit",
       [](auto& o, auto& v, auto& n) {
         o.TimeUnit = ChoiceArg<TTableTimeUnit>(
             v, n, {{"day", TTableTimeUnit::Day}, {"hour", TTableTimeUnit::Hour}});
       }},
      {"delimiter",
       [](auto& o, auto& v, auto& n) {
         o.Delimiter = ChoiceArg<TTableDelimiter>(v, n,
                                                  {{"auto", TTableDelimiter::Auto},
                                                   {"comma", TTableDelimiter::Comma},
                                                   {"semicolon", TTableDelimiter::Semicolon},
                                                   {"tab", TTableDelimiter::Tab}});
       }},
      {"decimal",
       [](auto& o, auto& v, auto& n) {
         o.Decimal = ChoiceArg<TTableDecimal>(
             v, n, {{"auto", TTableDecimal::Auto}, {"point", TTableDecimal::Point},
                    {"comma", TTableDecimal::Comma}});
       }},
      {"header",
       [](auto& o, auto& v, auto& n) {
         if (py::isinstance<py::bool_>(v)) {
           o.Header = v.template cast<bool>() ? TTableHeader::Yes : TTableHeader::No;
           return;
         }
         o.Header = ChoiceArg<TTableHeader>(
             v, n, {{"auto", TTableHeader::Auto}, {"yes", TTableHeader::Yes}, {"no", TTableHeader::No}});
       }},
      {"first_row", [](auto& o, auto& v, auto& n) { o.FirstRow = WholeArg(v, n.c_str(), 1, 1 << 30); }},
      {"rows", [](auto& o, auto& v, auto& n) { o.Rows = WholeArg(v, n.c_str(), 1, 1 << 30); }},
      {"max_gap", [](auto& o, auto& v, auto& n) { o.MaxGap = WholeArg(v, n.c_str(), 0, 1 << 30); }},
      {"start", [](auto& o, auto& v, auto& n) { o.From = TextArg(v, n); }},
      {"end", [](auto& o, auto& v, auto& n) { o.To = TextArg(v, n); }},
      {"missing",
       [](auto& o, auto& v, auto& n) {
         o.Missing.clear();
         for (const auto& code : ListArg(v, n))
           if (!code.empty()) o.Missing.push_back(code);
       }},
  };
  return setters;
}

std::string OptionList() {
  std::string list;
  for (const auto& [name, setter] : Setters()) list += (list.empty() ? "" : ", ") + name;
  return list;
}

// The checks between options, as the command line makes them.
void CheckTogether(const TTableImportOptions& o, const py::kwargs& given) {
  if (!o.RainColumn.Chosen()) Refuse("rain_column", "is needed (columns count from 1)");
  const int sources = (o.TimeColumn.Chosen() ? 1 : 0) + (o.DateColumn.Chosen() ? 1 : 0) +
                      (o.DateColumns.empty() ? 0 : 1);
  if (sources > 1) Refuse("time_column", "give one of time_column, date_column and date_columns");
  const bool dated = o.DateColumn.Chosen() || !o.DateColumns.empty();
  if (given.contains("time_unit") && !dated)
    Refuse("time_unit", "goes with date_column or date_columns");
  if (given.contains("max_gap") && o.TimeColumn.Chosen())
    Refuse("max_gap", "does not go with time_column (there a row with a missing value is left out)");
  for (const auto& [name, bound] : {std::pair{"start", o.From}, std::pair{"end", o.To}}) {
    if (!given.contains(name)) continue;
    if (const std::string why = CheckPeriodBound(bound, dated); !why.empty()) Refuse(name, why);
  }
}

TTableImportOptions OptionsOf(const std::string& path, const py::kwargs& given) {
  TTableImportOptions o;
  o.FileName = path;
  for (const auto& [key, value] : given) {
    const std::string name = key.cast<std::string>();
    const auto it = Setters().find(name);
    if (it == Setters().end())
      throw py::type_error("read_table() takes no option " + name + "; it takes " + OptionList());
    it->second(o, value, name);
  }
  o.Determination = o.RunoffColumn.Chosen();
  CheckTogether(o, given);
  return o;
}

// The dates of the points: seconds from 1970, as datetime64 of days for a
// daily record and of seconds otherwise.
py::object DatesOf(const TTableImport& read) {
  const auto dates = RecordDatesOf(read.Title2);
  if (!dates) return py::none();
  std::vector<long long> seconds(read.Times.size());
  for (std::size_t i = 0; i < seconds.size(); ++i)
    seconds[i] = dates->FirstSeconds +
                 std::llround((read.Times[i] - 1) * static_cast<double>(dates->UnitSeconds));
  py::array_t<long long> raw(static_cast<py::ssize_t>(seconds.size()), seconds.data());
  py::object values = raw.attr("view")("datetime64[s]");
  const bool daily = dates->UnitSeconds == SecondsPerDay && !dates->WithTime;
  return daily ? values.attr("astype")("datetime64[D]") : values;
}

void Warn(const std::string& text) {
  // A warning the caller turned into an error is raised.
  if (PyErr_WarnEx(PyExc_UserWarning, text.c_str(), 1) != 0) throw py::error_already_set();
}

void WarnInterpolated(const std::string& path, const std::vector<TTableInterpolation>& values,
                      const char* what) {
  if (values.empty()) return;
  Warn(path + ": " + std::to_string(values.size()) + " " + what + " values interpolated, the " +
       "first at line " + std::to_string(values.front().Line) + " (" + values.front().When + ")");
}

py::dict ReadTable(const std::string& path, const py::kwargs& given) {
  const TTableImportOptions o = OptionsOf(path, given);
  const auto bytes = ReadWholeFile(path);
  if (!bytes) {
    errno = ENOENT;
    PyErr_SetFromErrnoWithFilename(PyExc_OSError, path.c_str());
    throw py::error_already_set();
  }
  TTableImport read = ImportTable(*bytes, o);
  for (const auto& note : read.Notes) Warn(note);
  if (!read.Ok()) throw py::value_error(read.Error);
  if (read.Selected > ValidationCapacity)
    throw py::value_error(path + ": " + std::to_string(read.Selected) + " rows selected; at most " +
                          std::to_string(ValidationCapacity) +
                          " are taken (choose them with first_row and rows, or start and end)");
  if (const std::string fault = FirstSeriesFault(read, path); !fault.empty())
    throw py::value_error(fault);
  WarnInterpolated(path, read.Interpolated, "runoff");
  WarnInterpolated(path, read.PetInterpolated, "potential evaporation");
  py::dict d;
  d["time"] = ToArray(read.Times);
  if (py::object dates = DatesOf(read); !dates.is_none()) d["date"] = dates;
  d["rain"] = ToArray(std::move(read.Rains));
  if (o.Determination) d["runoff"] = ToArray(std::move(read.Runoffs));
  if (o.PetColumn.Chosen()) d["pet"] = ToArray(std::move(read.Pets));
  return d;
}

}  // namespace

void BindTable(py::module_& module) {
  module.def("read_table", &ReadTable, py::arg("path"),
             R"(A spreadsheet's table (CSV or text export) as a dict of numpy arrays.

The reader and checks of `tolvane-batch import`; the options are the command
line's with underscores: rain_column (needed), runoff_column, pet_column,
time_column, date_column, date_columns ("1,2,3": year, month, day),
time_unit, delimiter, decimal, header, first_row, rows, missing, max_gap,
and the period as start and end (dates, or time values). Columns count from
1 or are named by the header.
The result holds "time" (1, 2, ... for a dated record), "date"
(numpy.datetime64, for a dated record), "rain", and "runoff" and "pet" when
their columns are given. Notes and interpolated values come as warnings.)");
}
