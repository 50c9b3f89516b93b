// Where a simulation starts: a state file given, the state a model file
// kept when the period begins the step after it, or cold; and the state
// put into the time units of the record it starts.
#pragma once

#include <optional>
#include <string>

#include "batch/validatecmd.h"
#include "files/modelstate.h"
#include "model/validation.h"

struct TSimulationStart {
  std::optional<TModelState> State;  // in data's time units; none: cold
  std::string Said;                  // how it starts, for the report
};

// "": cold unless the model file's state goes on; a state file's path; or
// cold when cold. Empty when it can start, otherwise why not.
std::string StartOf(const TFittedFile& fitted, const std::string& modelPath,
                    const std::string& statePath, bool cold, const TValidationData& data,
                    TSimulationStart& start);

// The date (or time) of a point of data, as a state names it.
std::string WhenOf(const TValidationData& data, double time);
