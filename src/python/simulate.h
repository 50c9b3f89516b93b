// Model.simulate: one run of a model over a record, every component of it
// and the stores at its end returned; cold with the measured runoff the
// same run and criteria as `tolvane-batch validate` of the model file on
// that record, from a state those of `tolvane-batch simulate --state`.
#pragma once

#include <pybind11/pybind11.h>

#include "files/modelfile.h"
#include "python/arrays.h"

namespace py = pybind11;

void BindSimulate(py::class_<TModelFile>& model);

// The air temperature of n points for a model (or a search) with the snow
// pack, a number at every point; refused when given without one.
TArray TemperatureArg(const py::handle& temperature, std::size_t n, bool snow,
                      const char* without);

// The points of a year of a record in time units "day" or "hour".
double PointsPerYearArg(const py::handle& timeUnit);
