// The state as a JSON object, for the state file and the model file that
// holds one. Only the files layer's own sources include this.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "files/modelstate.h"

nlohmann::ordered_json StateJson(const TModelState& state);
// The state of a JSON object; throws std::runtime_error naming the key
// (where is put before it: "state.").
TModelState StateOfJson(const nlohmann::ordered_json& j, const std::string& where);
