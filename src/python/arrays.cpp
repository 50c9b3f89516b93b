/*
 * Turns Python arguments into checked engine inputs, and engine results back into numpy arrays.
 * Every refusal goes through Refuse or RefuseType, which throw pybind11 exceptions that reach
 * Python as a ValueError or TypeError reading "argument: why". A series argument first passes
 * SeriesArg, which checks its kind and shape. It is then checked against the rain's count by
 * CheckLength and against a TValues rule by CheckValues. TimesArg adds CheckTimes, or makes 1..n
 * when no times are given. Single numbers go through RealArg and WholeArg, paths through PathArg
 * and ReadFileArg, and an engine's reason text is turned into an argument name by RefuseRecord.
 */
#include "python/arrays.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <memory>

#include "base/numformat.h"
#include "files/filepaths.h"
#include "files/tableimport.h"

void Refuse(const std::string& argument, const std::string& why) {
  throw py::value_error(argument + ": " + why);
}

void RefuseType(const std::string& argument, const std::string& why) {
  throw py::type_error(argument + ": " + why);
}

std::string PathArg(const py::handle& path, const char* name) {
  py::object text;
  try {
    // os.fspath takes a str, bytes or os.PathLike and raises TypeError for anything else; that
    // error is replaced by a refusal that names the argument.
    text = py::module_::import("os").attr("fspath")(path);
  } catch (const py::error_already_set&) {
    RefuseType(name, "must be a path (a text or a pathlib.Path)");
  }
  return text.cast<std::string>();  // a text or bytes
}

std::string ReadFileArg(const std::string& path) {
  // ReadWholeFile gives nothing on failure, so the reason is found again below by stat.
  if (auto bytes = ReadWholeFile(path)) return std::move(*bytes);
  // Why it could not be read, as open() would say it.
  struct stat s {};
  int error = EIO;
  // A failed stat keeps its own errno, such as ENOENT for a missing file, which becomes
  // FileNotFoundError.
  if (stat(path.c_str(), &s) != 0) error = errno;
  else if (S_ISDIR(s.st_mode)) error = EISDIR;
  else if (!S_ISREG(s.st_mode)) error = EINVAL;  // a device or a pipe: never read whole
  else error = EACCES;
  errno = error;
  // PyErr_SetFromErrnoWithFilename reads errno and picks the OSError subclass from it, so EISDIR
  // gives IsADirectoryError and EACCES gives PermissionError.
  PyErr_SetFromErrnoWithFilename(PyExc_OSError, path.c_str());
  // The error is already pending in Python, so pybind11 passes it on unchanged instead of
  // translating a C++ exception.
  throw py::error_already_set();
}

void RefuseRecord(const std::string& why) {
  const auto has = [&](const char* words) { return why.find(words) != std::string::npos; };
  // The words are tried in order, and the first match wins: a reason mentioning both the warm-up
  // and the time goes to warm_up. A reason with none of the words falls to rain; for example,
  // "Incorrect time sequence ..." goes to time.
  const char* argument = has("warm-up")             ? "warm_up"
                         : has("runoff values") || has("measured runoff") ? "runoff"
                         : has("time")              ? "time"
                         : has("Maximum Storage")   ? "max_storage"
                         : has("evaporation")       ? "pet"
                                                    : "rain";
  Refuse(argument, why);
}

TArray SeriesArg(const py::handle& value, const char* name) {
  if (value.is_none()) Refuse(name, "is None; a sequence of numbers is needed");
  if (py::isinstance<py::str>(value) || py::isinstance<py::bytes>(value))
    Refuse(name, "is a text; a sequence of numbers is needed");
  // Dates and durations would pass as their count of seconds or days.
  if (py::isinstance<py::array>(value)) {
    // numpy's kind 'M' is datetime64 and 'm' is timedelta64.
    const char kind = py::reinterpret_borrow<py::array>(value).dtype().kind();
    if (kind == 'M' || kind == 'm')
      Refuse(name, "holds dates or durations; numbers are needed (for the times of a record, "
                   "read_table's \"time\": 1, 2, ... in the record's time unit)");
  }
  // ensure() converts what numpy can cast to float64 and clears the error
  // of what it cannot.
  TArray array = TArray::ensure(value);
  // On failure, ensure() leaves a null array.
  if (!array) Refuse(name, "is not a sequence of numbers");
  // A plain number becomes a 0-dimensional array, so 5.0 is refused as "has 0 dimensions".
  if (array.ndim() != 1)
    Refuse(name, "has " + std::to_string(array.ndim()) + " dimensions; one series is needed");
  return array;
}

std::span<const double> SpanOf(const TArray& array) {
  // The span views the array's buffer, which is contiguous because TArray is c_style. The span
  // must not outlive the array.
  return {array.data(), static_cast<std::size_t>(array.shape(0))};
}

void CheckValues(std::span<const double> values, TValues rule, const char* name) {
  for (std::size_t i = 0; i < values.size(); ++i) {
    const double v = values[i];
    // Measured lets nan through as a gap, but still refuses infinities and negatives. For example,
    // [1, nan, -2] is refused at point 3 with "must be 0 or more".
    if (rule == TValues::Measured && std::isnan(v)) continue;
    if (!std::isfinite(v))
      Refuse(name, "the value of point " + std::to_string(i + 1) + " is " +
                       FormatGeneral(v, '.') + "; it must be a number");
    // nan and infinities were already refused above, so only a finite value outside
    // ColdestAir..HottestAir reaches this message.
    if (rule == TValues::AirTemperature && !(v >= ColdestAir && v <= HottestAir))
      Refuse(name, "the value of point " + std::to_string(i + 1) + " is " + FormatGeneral(v, '.') +
                       "; it must be " + FormatGeneral(ColdestAir, '.') + " to " +
                       FormatGeneral(HottestAir, '.') + " degrees C (kelvin or Fahrenheit?)");
    if ((rule == TValues::NonNegative || rule == TValues::Measured) && v < 0)
      Refuse(name, "the value of point " + std::to_string(i + 1) + " is " +
                       FormatGeneral(v, '.') + "; it must be 0 or more");
  }
}

void CheckLength(std::span<const double> values, std::size_t n, const char* name) {
  if (values.size() != n)
    Refuse(name, "has " + std::to_string(values.size()) + " values for the " + std::to_string(n) +
                     " points of rain");
}

void CheckTimes(std::span<const double> times) {
  CheckValues(times, TValues::Finite, "time");
  // Equal neighbours pass. For [1, 2, 2, 1], point 4 is refused: "the time 1 of point 4 comes
  // before 2".
  for (std::size_t i = 1; i < times.size(); ++i)
    if (times[i] < times[i - 1])
      Refuse("time", "Incorrect time sequence encountered: the time " +
                         FormatGeneral(times[i], '.') + " of point " + std::to_string(i + 1) +
                         " comes before " + FormatGeneral(times[i - 1], '.'));
}

std::vector<double> TimesByPoint(std::size_t n) {
  std::vector<double> times(n);
  for (std::size_t i = 0; i < n; ++i) times[i] = static_cast<double>(i + 1);
  return times;
}

TArray SeriesArg(const py::handle& value, const char* name, std::size_t n, TValues rule) {
  // The kind and shape are checked first, then the length, then the values, so a series of the
  // wrong length is reported before any bad value in it.
  TArray array = SeriesArg(value, name);
  CheckLength(SpanOf(array), n, name);
  CheckValues(SpanOf(array), rule, name);
  return array;
}

std::vector<double> TimesArg(const py::handle& time, std::size_t n) {
  if (time.is_none()) return TimesByPoint(n);
  const TArray t = SeriesArg(time, "time", n, TValues::Finite);
  // Exactly n values are copied; CheckLength inside SeriesArg has already made sure there are n.
  std::vector<double> times(t.data(), t.data() + n);
  CheckTimes(times);
  return times;
}

py::array_t<double> ToArray(std::vector<double>&& values) {
  // The vector is moved onto the heap. The capsule deletes it when numpy frees the array, and the
  // array points straight at the vector's buffer.
  auto* held = new std::vector<double>(std::move(values));
  py::capsule owner(held, [](void* p) { delete static_cast<std::vector<double>*>(p); });
  return py::array_t<double>(static_cast<py::ssize_t>(held->size()), held->data(), owner);
}

py::array_t<double> ToArray(std::span<const double> values) {
  // Copies the viewed values once, then hands the copy over as above.
  return ToArray(std::vector<double>(values.begin(), values.end()));
}

double RealArg(const py::handle& value, const char* name) {
  // bool is checked first because it is a subclass of int, and PyFloat_AsDouble would otherwise
  // read True as 1.0.
  const double v = py::isinstance<py::bool_>(value) ? 0 : PyFloat_AsDouble(value.ptr());
  // PyFloat_AsDouble signals failure with -1.0 and a pending error. A real -1.0 has no error set
  // and passes.
  if (py::isinstance<py::bool_>(value) || (v == -1.0 && PyErr_Occurred())) {
    // The pending conversion error is cleared so that only the TypeError below is raised.
    PyErr_Clear();
    RefuseType(name, std::string("must be a number, not ") + Py_TYPE(value.ptr())->tp_name);
  }
  return v;
}

int WholeArg(const py::handle& value, const char* name, int low, int high) {
  // Python's int and numpy's integers alike, not a bool or a float.
  const std::string range = std::to_string(low) + " to " + std::to_string(high);
  if (py::isinstance<py::bool_>(value)) RefuseType(name, "must be a whole number, not a bool");
  // PyNumber_Index accepts objects with __index__, such as int and numpy integers, and refuses
  // floats and texts. reinterpret_steal takes ownership of the new reference, which may be null.
  const auto index = py::reinterpret_steal<py::object>(PyNumber_Index(value.ptr()));
  if (!index) {
    PyErr_Clear();
    RefuseType(name, "must be a whole number within " + range + ", not " +
                         Py_TYPE(value.ptr())->tp_name);
  }
  int overflow = 0;
  // overflow is set for values beyond the long long range, such as 10**30.
  const long long v = PyLong_AsLongLongAndOverflow(index.ptr(), &overflow);
  if (overflow != 0) Refuse(name, "must be a whole number within " + range);
  // For example, WholeArg(-1, "threads", 0, 1024) is refused as "is -1; it must be 0 to 1024".
  if (v < low || v > high)
    Refuse(name, "is " + std::to_string(v) + "; it must be " + std::to_string(low) + " to " +
                     std::to_string(high));
  return static_cast<int>(v);
}
