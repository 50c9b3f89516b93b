#include "batch/simulatestart.h"

#include <cmath>

#include "base/numformat.h"
#include "files/filepaths.h"
#include "files/tabledates.h"
#include "model/simulation.h"

namespace {

// The time of the state in data's time units: by date when both have
// dates, its own time value otherwise.
std::optional<double> TimeInData(const TModelState& state, const TValidationData& data) {
  if (!data.Dates) return state.Time;
  const auto date = ParseTableDate(state.When);
  if (!date) return std::nullopt;
  const auto unit = static_cast<double>(data.Dates->UnitSeconds);
  return 1 + static_cast<double>(date->Seconds - data.Dates->FirstSeconds) / unit;
}

// The step of data's record: the one between its first two points, 1 for
// a single point.
double FirstStep(const TValidationData& data) {
  return data.Times.size() > 1 ? data.Times[1] - data.Times[0] : 1;
}

std::string ColdText(const TFittedFile& fitted, const TValidationData& data, const std::string& why) {
  const bool measured = !data.Runoffs.empty();
  double iniSto = fitted.Model.Store.IniSto;
  if (iniSto == 0) iniSto = 0.1 * fitted.Model.Store.MaxSto;
  return "starts cold" + why + ": initial storage " + FormatGeneral(iniSto, '.') + " mm, first runoff " +
         (measured ? "the first measured one" : std::string("0")) +
         "; the first points depend on it: leave a warm-up out (--warm-up N, a year of points is "
         "usual) or start from a state (--state)";
}

}  // namespace

std::string WhenOf(const TValidationData& data, double time) {
  return data.Dates ? data.Dates->DateOf(time) : FormatGeneral(time, '.');
}

std::string StartOf(const TFittedFile& fitted, const std::string& modelPath,
                    const std::string& statePath, bool cold, const TValidationData& data,
                    TSimulationStart& start) {
  const std::string first = WhenOf(data, data.Times.front());
  if (cold) {
    start.Said = ColdText(fitted, data, " (--cold)");
    return "";
  }
  TModelState state;
  std::string from;
  if (!statePath.empty()) {
    const auto bytes = ReadWholeFile(statePath);
    if (!bytes) return statePath + ": cannot be opened";
    TStateRead read = ReadStateFile(*bytes);
    if (!read.Error.empty()) return statePath + ": " + read.Error;
    state = std::move(read.State);
    from = "the state of " + statePath;
  } else if (fitted.State) {
    state = *fitted.State;
    const auto time = TimeInData(state, data);
    if (!time || data.Times.front() - *time != FirstStep(data)) {
      start.Said = ColdText(fitted, data, " (the model file's state is of " + state.When +
                                              ", the period begins " + first + ")");
      return "";
    }
    from = "the state " + modelPath + " ended its calibration with";
  } else {
    start.Said = ColdText(fitted, data, " (the model file keeps no state)");
    return "";
  }
  if (const std::string why = StateFault(fitted.Model, state); !why.empty())
    return (statePath.empty() ? modelPath : statePath) + ": " + why;
  const auto time = TimeInData(state, data);
  if (!time) return statePath + ": the state's date \"" + state.When + "\" is no date";
  if (!(*time < data.Times.front()))
    return (statePath.empty() ? modelPath : statePath) + ": the state is of " + state.When +
           ", not before the period's first point " + first;
  start.Said = "starts from " + from + " (" + state.When + ")";
  if (data.Times.front() - *time != FirstStep(data))
    start.Said += "; the period begins " + first + ", not the step after it";
  state.Time = *time;
  start.State = std::move(state);
  return "";
}
