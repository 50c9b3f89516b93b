// tolvane.Model: a model file's parameters and extensions as attributes
// named by its keys, read and written as its JSON text; what every run of
// the module takes as the model.
#pragma once

#include <pybind11/pybind11.h>

#include "files/modelfile.h"
#include "model/criteria.h"
#include "model/validation.h"

namespace py = pybind11;

void BindModel(py::module_& m);

// Refuses parameters no run can take (ValueError naming the key): a
// number of reservoirs outside 1..5, an alpha or a maximum storage not
// above 0, an initial storage or escape rate below 0 or no number, an
// extension out of its range.
void CheckModel(const TFittedModel& model);

TFittedModel FittedOf(const TModelFile& model);

// Every criterion of the table by its key; one that does not exist for
// the series is nan.
py::dict CriteriaDict(const TFitCriteria& fit);
