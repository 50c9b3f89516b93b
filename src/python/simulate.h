// Model.simulate: one run of a model over a record, every component of it
// returned; with the measured runoff, the same run and criteria as
// `tolvane-batch validate` of the model file on that record.
#pragma once

#include <pybind11/pybind11.h>

#include "files/modelfile.h"

namespace py = pybind11;

void BindSimulate(py::class_<TModelFile>& model);

// Refuses what this build's engine cannot take: temperature and states
// (snow and the engine's states are not there yet), and a snow routine.
void RefuseAbsent(const py::handle& temperature, const py::handle& state);
