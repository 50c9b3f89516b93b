// What a model keeps beside its parameters, between Python and the engine:
// the stores at the end of a run as the dict of a model file's "state"
// object, and the snow pack as the dict of its "snow" object.
#pragma once

#include <pybind11/pybind11.h>

#include "files/modelfile.h"
#include "files/modelstate.h"

namespace py = pybind11;

// The keys of a model file's "state": when, time, the stores, reservoirs.
py::dict StateDict(const TModelState& state);
// A dict of those keys (a model's state, or a state file read by json),
// checked as a state file is; refused naming the argument.
TModelState StateArg(const py::handle& value, const char* name);

// The snow pack's dict (factor, weight, threshold, transition,
// yearly_snowfall and the temperature columns fitted with), None when the
// model has none.
py::object SnowDict(const TModelFile& model);
// None takes the snow pack off; a dict puts it on (threshold and
// transition default as a calibration starts them).
void SetSnowPack(TModelFile& model, const py::handle& value);
