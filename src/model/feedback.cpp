#include "model/feedback.h"

#include <cmath>
#include <string>

#include "base/numformat.h"

void CheckIn(TFeedback& feedback, int done, int planned, std::string_view note) {
  feedback.Progress(done, planned, note);
  if (feedback.Cancelled()) throw TWorkCancelled();
}

TCalibration::TProgress CalibrationFeedback(TFeedback& feedback) {
  return [&feedback](const TCalibrationProgress& p) {
    const bool shown = p.Best.Valid && std::isfinite(p.Best.Objective);
    const std::string best = shown ? FormatFixed(p.Best.Objective, 0, 4) : std::string();
    CheckIn(feedback, p.Evaluations, p.Planned, best);
  };
}

std::function<void(const TUncertaintyProgress&)> UncertaintyFeedback(TFeedback& feedback) {
  return [&feedback](const TUncertaintyProgress& p) { CheckIn(feedback, p.Done, p.Planned); };
}

std::function<void(const TDreamProgress&)> DreamFeedback(TFeedback& feedback) {
  return [&feedback](const TDreamProgress& p) { CheckIn(feedback, p.Evaluations, p.Planned); };
}
