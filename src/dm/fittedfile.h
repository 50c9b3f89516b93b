// The model a determination found, read from one of the design's files or
// a model file: an input file is run (nothing written), an output file's
// head is read, a model file taken as it is.
#pragma once

#include <string>

#include "model/validation.h"

struct TAnalysisWorkspace;

// The fitted model of a determination run in ws.
TFittedModel FittedModelOf(const TAnalysisWorkspace& ws);

TFittedFile ReadFittedModel(const std::string& path);
