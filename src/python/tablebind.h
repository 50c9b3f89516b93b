// tolvane.read_table.
#pragma once

#include <pybind11/pybind11.h>

namespace py = pybind11;

void BindTable(py::module_& m);
