// The module tolvane: the engine of the program for numpy arrays.
#include <pybind11/pybind11.h>

#include "python/fitrecord.h"
#include "python/forcing.h"
#include "python/modelbind.h"
#include "python/tablebind.h"

PYBIND11_MODULE(tolvane, m) {
  m.doc() = R"(Tolvane: rainfall-runoff relations with a Nash cascade of linear reservoirs.

The engine of the program and tolvane-batch for numpy arrays, giving the
batch tool's numbers to the last bit:
  read_table(path, **options)   a spreadsheet's table as a dict of arrays
  Model                          a fitted model (a model file's keys)
  Model.simulate(rain, ...)      one run, every component, the end state
  calibrate(rain, runoff, ...)   the parameters of best fit
  criteria(simulated, measured)  every criterion of a fit
  uncertainty(rain, runoff, ...) the posterior (or GLUE) samples and bands
  Forcing, run(params, forcing)  the cheap run for calibration libraries
Bad arguments raise ValueError naming the argument.)";
  m.attr("__version__") = TOLVANE_VERSION;
  BindModel(m);
  BindForcing(m);
  BindFit(m);
  BindUncertainty(m);
  BindTable(m);
}
