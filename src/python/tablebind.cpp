// tolvane.read_table: a spreadsheet's table read as the batch tool reads
// it, its options those of the command line with underscores.
#include <pybind11/stl.h>

#include <cmath>
#include <algorithm>
#include <cctype>

#include "files/filepaths.h"
#include "files/tabledates.h"
#include "files/tableimport.h"
#include "files/tableoptions.h"
#include "model/validation.h"
#include "python/arrays.h"
#include "python/tablebind.h"

namespace {

std::string TextArg(const py::handle& value, const std::string& name) {
  if (py::isinstance<py::str>(value)) return value.cast<std::string>();
  if (py::isinstance<py::bool_>(value)) RefuseType(name, "must be a text or a number, not a bool");
  if (py::isinstance<py::int_>(value) || py::isinstance<py::float_>(value))
    return py::str(value).cast<std::string>();
  // numpy's numbers, and a date as Python or numpy writes it (ISO 8601,
  // which the dates of the period are read in).
  if (PyIndex_Check(value.ptr())) {
    const auto whole = py::reinterpret_steal<py::object>(PyNumber_Index(value.ptr()));
    if (whole) return py::str(whole).cast<std::string>();
    PyErr_Clear();
  }
  if (py::isinstance(value, py::module_::import("datetime").attr("date")) ||
      py::isinstance(value, py::module_::import("numpy").attr("datetime64")))
    return py::str(value).cast<std::string>();
  if (py::hasattr(value, "__float__"))
    return py::str(py::float_(py::reinterpret_borrow<py::object>(value))).cast<std::string>();
  RefuseType(name, std::string("must be a text, a number or a date, not ") +
                       Py_TYPE(value.ptr())->tp_name);
}

// The value as the command line would have it typed: a sequence joined by
// commas ("1,2,3"), header's True and False as yes and no.
std::string TypedValue(const py::handle& value, const std::string& name) {
  if (name == "header" && py::isinstance<py::bool_>(value))
    return value.cast<bool>() ? "yes" : "no";
  if (!py::isinstance<py::str>(value) && py::isinstance<py::sequence>(value)) {
    std::string text;
    for (const auto& item : value.cast<py::sequence>())
      text += (text.empty() ? "" : ",") + TextArg(item, name);
    return text;
  }
  return TextArg(value, name);
}

// The option's name on the command line, and back: underscores for its
// hyphens, the period's bounds as start and end.
std::string CommandLineName(const std::string& name) {
  if (name == "start") return "--from";
  if (name == "end") return "--to";
  std::string option = "--" + name;
  std::replace(option.begin(), option.end(), '_', '-');
  return option;
}

std::string PythonName(const std::string& option) {
  if (option == "--from") return "start";
  if (option == "--to") return "end";
  std::string name = option.substr(2);
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
}

// The command line's refusal in the module's words, by the first option it
// names: "rows: rows must be 1 or more".
[[noreturn]] void RefuseOption(const std::string& error) {
  std::string text, first;
  for (std::size_t i = 0; i < error.size();) {
    if (error.compare(i, 2, "--") == 0) {
      std::size_t end = i + 2;
      while (end < error.size() && (std::isalnum(static_cast<unsigned char>(error[end])) || error[end] == '-'))
        ++end;
      const std::string name = PythonName(error.substr(i, end - i));
      if (first.empty()) first = name;
      text += name;
      i = end;
    } else {
      text += error[i++];
    }
  }
  if (text.compare(0, first.size() + 2, first + ": ") == 0) text.erase(0, first.size() + 2);
  Refuse(first.empty() ? "options" : first, text);
}

std::string OptionList() {
  std::string list;
  for (const std::string& option : TableOptionNames())
    list += (list.empty() ? "" : ", ") + PythonName(option);
  return list;
}

TTableImportOptions OptionsOf(const std::string& path, const py::kwargs& given) {
  TTableOptionValues typed;
  for (const auto& [key, value] : given) {
    const std::string name = key.cast<std::string>(), option = CommandLineName(name);
    const auto& names = TableOptionNames();
    if (std::find(names.begin(), names.end(), option) == names.end())
      throw py::type_error("read_table() takes no option " + name + "; it takes " + OptionList());
    typed[option] = TypedValue(value, name);
  }
  TTableImportOptions o;
  std::string error;
  if (!TableOptionsOf(typed, typed.count("--runoff-column") > 0, "", o, error)) RefuseOption(error);
  o.FileName = path;
  // As the commands that write no input file read it: a long gap in the
  // runoff is left missing (nan), out of every criterion.
  o.KeepRunoffGaps = true;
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

py::dict ReadTable(const py::handle& pathArg, const py::kwargs& given) {
  const std::string path = PathArg(pathArg, "path");
  const TTableImportOptions o = OptionsOf(path, given);
  const std::string bytes = ReadFileArg(path);
  TTableImport read = ImportTable(bytes, o);
  for (const auto& note : read.Notes) Warn(note);
  if (!read.Ok()) throw py::value_error(read.Error);
  if (const std::string fault = ShortPeriodFault(bytes, read, o); !fault.empty())
    throw py::value_error(fault);
  if (read.Selected > ValidationCapacity)
    throw py::value_error(path + ": " + std::to_string(read.Selected) + " rows selected; at most " +
                          std::to_string(ValidationCapacity) +
                          " are taken (choose them with first_row and rows, or start and end)");
  if (const std::string fault = FirstSeriesFault(read, path); !fault.empty())
    throw py::value_error(fault);
  WarnInterpolated(path, read.Interpolated, "runoff");
  WarnInterpolated(path, read.PetInterpolated, "potential evaporation");
  WarnInterpolated(path, read.TemperatureInterpolated, "air temperature");
  py::dict d;
  d["time"] = ToArray(read.Times);
  if (py::object dates = DatesOf(read); !dates.is_none()) d["date"] = dates;
  d["rain"] = ToArray(std::move(read.Rains));
  if (o.Determination) d["runoff"] = ToArray(std::move(read.Runoffs));
  if (o.PetColumn.Chosen() || o.OudinPet) d["pet"] = ToArray(std::move(read.Pets));
  if (o.WantsTemperature()) d["temperature"] = ToArray(std::move(read.Temperatures));
  return d;
}

}  // namespace

void BindTable(py::module_& module) {
  module.def("read_table", &ReadTable, py::arg("path"),
             R"(A spreadsheet's table (CSV or text export) as a dict of numpy arrays.

The reader and checks of the batch tool's commands; the options are the
command line's table options with underscores:
rain_column (needed), runoff_column, pet_column, temperature_column,
tmin_column and tmax_column (their mean), time_column, date_column,
date_columns ("1,2,3" or (1, 2, 3): year, month, day), time_unit,
delimiter, decimal, header (also True or False), skip_lines, date_format,
first_row, rows, missing, max_gap, runoff_unit with area, pet="oudin" with
latitude, and the period as start and end (dates, or time values). Columns
count from 1 or are named by the header.
The result holds "time" (1, 2, ... for a dated record), "date"
(numpy.datetime64, for a dated record), "rain", and "runoff" (nan where a
gap longer than max_gap is left missing), "pet" and "temperature" when
their columns are given. Notes and interpolated values come as warnings.)");
}
