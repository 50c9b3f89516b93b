#include "model/validation.h"

#include "files/parameterranges.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <tuple>

#include "base/errors.h"
#include "base/numformat.h"
#include "base/numparse.h"
#include "files/filepaths.h"
#include "files/inputfile.h"
#include "files/inputlayout.h"
#include "files/modelfile.h"
#include "files/outputlayout.h"
#include "files/outputreader.h"
#include "files/textreader.h"
#include "model/engine.h"
#include "model/routing.h"
#include "model/runresults.h"
#include "model/runwarnings.h"
#include "model/search.h"

std::string CheckWarmUp(int warmUp, int points) {
  if (warmUp < 0) return "The warm-up must be 0 points or more";
  if (points < 2)
    return "The record holds " + std::to_string(points) + (points == 1 ? " point" : " points") +
           "; the criteria need at least 2";
  const int left = warmUp >= points ? 0 : points - warmUp;
  if (left >= 2) return "";
  return "The warm-up of " + std::to_string(warmUp) + " points leaves " + std::to_string(left) +
         " of the " + std::to_string(points) +
         " points to judge the fit by; the criteria need at least 2";
}

std::string CheckValidationRecord(const TValidationRecord& record, int warmUp) {
  const std::size_t n = std::min({record.Times.size(), record.Rains.size(), record.Runoffs.size()});
  if (std::string why = CheckWarmUp(warmUp, static_cast<int>(std::min<std::size_t>(n, INT_MAX)));
      !why.empty())
    return why;
  if (std::string why = CriteriaPointsFault(
          record.Runoffs.first(n).subspan(std::min(n, static_cast<std::size_t>(warmUp))));
      !why.empty())
    return why;
  const auto times = record.Times.first(n);
  // Of the runoff as the run takes it, below MinRunoff raised.
  double low = HUGE_VAL, high = -HUGE_VAL;
  for (double q : record.Runoffs.first(n)) {
    low = std::min(low, std::max(q, MinRunoff));
    high = std::max(high, std::max(q, MinRunoff));
  }
  if (high - low < MinVariation)
    return "There is no variation in runoff values. The validation cannot be made";
  const auto [first, last] = std::minmax_element(times.begin(), times.end());
  if (*last - *first < MinVariation)
    return "There is no variation in time. The validation cannot be made";
  // The determination allows a step of 0, not one back.
  for (std::size_t i = 1; i < n; ++i)
    if (times[i] - times[i - 1] < 0)
      return "Incorrect time sequence encountered: the time " + FormatGeneral(times[i], '.') +
             " of point " + std::to_string(i + 1) + " comes before " +
             FormatGeneral(times[i - 1], '.') + ". Please correct the input data";
  return "";
}

TValidation Validate(const TFittedModel& model, const TValidationRecord& record, int warmUp) {
  TValidation v;
  if (model.NrOfRes < 1 || model.NrOfRes > MaxReservoirs) {
    v.Error = "The number of reservoirs is " + std::to_string(model.NrOfRes) + "; it must be 1 to 5";
    return v;
  }
  if (!(model.Alpha > 0 && std::isfinite(model.Alpha))) {
    v.Error = "The reaction factor alpha is " + FormatGeneral(model.Alpha, '.') +
              "; it must be a number above 0";
    return v;
  }
  // Every parameter within its physical range before anything runs; no
  // storage at all keeps the run's own words.
  if (model.Store.MaxSto <= 0) {
    v.Error = "The Maximum Storage must be > 0";
    return v;
  }
  v.Error = ModelParametersFault(model.Store, model.NrOfRes, model.Alpha, model.Extensions);
  if (!v.Ok()) {
    v.Error = "The model's " + v.Error;
    return v;
  }
  v.Error = CheckValidationRecord(record, warmUp);
  if (!v.Ok()) return v;
  v.WarmUp = warmUp;
  const std::size_t n = std::min({record.Times.size(), record.Rains.size(), record.Runoffs.size()});
  v.Error = ExtensionsFault(model.Extensions, record.Pets, n, record.Temperatures);
  if (!v.Ok()) return v;

  // The determination's run, less its search.
  TRunSettings settings;
  settings.WarmUp = warmUp;
  settings.Extensions = model.Extensions;
  settings.Pet = record.Pets;
  settings.Temperature = record.Temperatures;
  TRun run = ReconstructRun({record.Times, record.Rains, record.Runoffs}, model.Store,
                            model.NrOfRes, model.Alpha, settings);
  if (run.Stop == TRunStop::NoStorage) {
    v.Error = "The Maximum Storage must be > 0";
    return v;
  }
  v.Store = run.Store;
  v.Delta = run.Delta;
  MoveRunSeries(run, v);
  v.Measured = std::move(run.Measured);
  v.Snow = std::move(run.Snow);
  v.Melt = std::move(run.Melt);
  return v;
}

double DeterminationAlpha(double printed) {
  const std::string text = FormatFixed(printed, 0, 3);
  if (ParseReal(text) != printed) return printed;  // more decimals than a head prints
  const auto& candidates = AlphaCandidateTable();
  const double k = std::round(printed / candidates[1]);
  if (!(k >= 1 && k <= AlphaCandidates)) return printed;
  const double candidate = candidates[static_cast<int>(k)];
  return FormatFixed(candidate, 0, 3) == text ? candidate : printed;
}

namespace {

std::string SecondLineTag(const std::string& bytes) {
  const auto end = bytes.find('\n');
  return end == std::string::npos ? "" : bytes.substr(end + 1, 4);
}

}  // namespace

bool IsOutputFile(const std::string& bytes) {
  return bytes.starts_with(OutputLayout::FirstLine);
}

bool IsInputFile(const std::string& bytes) {
  const std::string tag = SecondLineTag(bytes);
  return tag == " Ana" || tag == " Pre";
}

TRecordFile ReadRecordFile(const std::string& path) {
  TRecordFile file;
  auto bytes = ReadWholeFile(path);
  if (!bytes) {
    file.CannotOpen = true;
    file.Error = path + ": cannot be opened: " + NotAFileReason(path);
    return file;
  }
  if (IsOutputFile(*bytes) || !IsInputFile(*bytes)) {
    file.Error = path + ": is no input file of Tolvane; give a determination's input file, or a "
                        "table with --rain-column and --runoff-column as import reads it";
    return file;
  }
  if (!HoldsDetermination(*bytes)) {
    file.Error = path + ": is the input file of a prediction; it holds no measured runoff to "
                        "judge the fit by";
    return file;
  }
  TRunInput run;
  try {
    run = ReadDeterminationInput(std::move(*bytes), ValidationCapacity);
  } catch (const TInOutError& e) {
    file.Error = path + ": " + e.what();
    return file;
  }
  if (run.Stop == TRunInput::TStop::TooMany) {
    file.Error = path + ": holds more than " + std::to_string(ValidationCapacity) +
                 " data lines; validate takes at most " + std::to_string(ValidationCapacity) +
                 " points";
    return file;
  }
  if (run.Stop == TRunInput::TStop::Corrupt) {
    file.Error = "Real numbers in the inputfile \"" + path + "\" are corrupt";
    return file;
  }
  file.Title1 = run.Title1;
  file.Title2 = run.Title2;
  for (const TInputPoint& point : run.Points) {
    file.Times.push_back(point.Time);
    file.Rains.push_back(point.Rain);
    file.Runoffs.push_back(point.Runoff);
  }
  return file;
}
