// tolvane.Forcing and tolvane.run: the cheap run for calibration libraries
// that call the model many thousand times. The forcing is checked and held
// once (the caller's float64 arrays are not copied); each run takes the
// parameters as a Model or a plain sequence, releases the interpreter while
// it routes, and gives the calculated runoff, to the last bit that of
// Model.simulate and of the determination's reconstruction.
#pragma once

#include <pybind11/pybind11.h>

namespace py = pybind11;

void BindForcing(py::module_& m);
