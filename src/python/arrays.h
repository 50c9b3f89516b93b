// Series between numpy and the engine: an argument taken as one-dimensional
// float64 without a copy when it is one already, checked and refused with a
// ValueError that names the argument; results handed back as numpy arrays.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "base/nan.h"

namespace py = pybind11;

using TArray = py::array_t<double, py::array::c_style | py::array::forcecast>;

// A ValueError "argument: why".
[[noreturn]] void Refuse(const std::string& argument, const std::string& why);
// A TypeError "argument: why": a value of the wrong kind.
[[noreturn]] void RefuseType(const std::string& argument, const std::string& why);

// A path given as a text, bytes or os.PathLike (pathlib.Path).
std::string PathArg(const py::handle& path, const char* name);
// The whole of a regular file; else the OSError Python's open() would
// raise (FileNotFoundError, IsADirectoryError, PermissionError).
std::string ReadFileArg(const std::string& path);

// A record the runs cannot take, refused by the argument the reason names:
// the warm-up, the runoff's or the time's variation, the time sequence, the
// rain (a record too short) or the model's storage.
[[noreturn]] void RefuseRecord(const std::string& why);

// value as a one-dimensional float64 array (the same object when it is
// one); refused when it is no sequence of numbers.
TArray SeriesArg(const py::handle& value, const char* name);
std::span<const double> SpanOf(const TArray& array);

// What the values of a series may be.
enum class TValues {
  NonNegative,  // numbers 0 or more (rain, evaporation, runoff)
  Finite,       // any number
  Measured,     // numbers 0 or more, nan where nothing was measured (a gap)
  AirTemperature,  // degrees C within the air ever measured, as a table's are read
};
// The first value that breaks the rule, named by its point (from 1).
void CheckValues(std::span<const double> values, TValues rule, const char* name);
// A series as long as the rain (length n).
void CheckLength(std::span<const double> values, std::size_t n, const char* name);
// Times that never go back (a step of 0 passes, as in a determination).
void CheckTimes(std::span<const double> times);

// The times 1, 2, ..., n of a record given without them.
std::vector<double> TimesByPoint(std::size_t n);

// A series of n values of the rule's kind.
TArray SeriesArg(const py::handle& value, const char* name, std::size_t n, TValues rule);
// The times of n points: given (checked), or 1, 2, ..., n when None.
std::vector<double> TimesArg(const py::handle& time, std::size_t n);

// A numpy array that owns the values (moved in, no copy).
py::array_t<double> ToArray(std::vector<double>&& values);
py::array_t<double> ToArray(std::span<const double> values);

// A number argument: any real number (numpy's among them), not a bool.
double RealArg(const py::handle& value, const char* name);

// A whole number argument within low..high (a TypeError for a float, a
// bool or a text).
int WholeArg(const py::handle& value, const char* name, int low, int high);
