#include "dm/fittedfile.h"

#include <tuple>
#include <vector>

#include "base/errors.h"
#include "base/numformat.h"
#include "base/userdialogs.h"
#include "dm/dmquorell.h"
#include "files/filepaths.h"
#include "files/inputfile.h"
#include "files/inputlayout.h"
#include "files/modelfile.h"
#include "files/outputlayout.h"
#include "files/outputreader.h"
#include "files/textreader.h"

TFittedModel FittedModelOf(const TAnalysisWorkspace& ws) {
  return {ws.Store(), ws.NrOfRes, ws.Alpha};
}

namespace {

// The messages of a determination run for its fit alone.
class TCollectedMessages : public TUserDialogs {
public:
  void ShowMessage(const std::string& text) override { Add(text); }
  bool AskYesNo(const std::string& text) override {
    Add(text);
    return false;
  }
  void ShowProgramError(const std::string& text) override { Add(text); }
  std::string Text;

private:
  void Add(const std::string& text) { Text += (Text.empty() ? "" : "; ") + text; }
};

// The head prints the store with two decimals, the input file holds three
// below 1: when the input file the head names is still there and differs
// only by that rounding, the user is told.
void NoteRoundedParameters(const std::string& path, const std::string& bytes,
                           const TStoreParameters& head, std::vector<std::string>& notes) {
  TTextReader reader(bytes);
  for (int line = 1; line < OutputLayout::TitleLine1 + 2; ++line) reader.SkipLine();
  const std::string named = reader.ReadLine();
  const std::string label = OutputLayout::InputNameLabel;
  if (!named.starts_with(label)) return;
  const std::string inputPath = named.substr(label.size());
  const auto input = ReadWholeFile(inputPath);
  if (!input || !IsInputFile(*input) || !HoldsDetermination(*input)) return;
  TStoreParameters held;
  try {
    held = ReadDeterminationInput(*input, 0).Store;
  } catch (const TInOutError&) {
    return;
  }
  if (held.IniSto == 0) held.IniSto = 0.1 * held.MaxSto;
  const std::tuple<double, double, const char*> values[] = {
      {head.MaxSto, held.MaxSto, "maximum storage"},
      {head.IniSto, held.IniSto, "initial storage"},
      {head.MaxEsc, held.MaxEsc, "escape rate"}};
  for (const auto& [shown, exact, name] : values)
    if (shown != exact && FormatFixed(shown, 0, 2) == FormatFixed(exact, 0, 2))
      notes.push_back(path + ": the head holds the " + name + " " + FormatFixed(shown, 0, 2) +
                      " with two decimals; its input file " + inputPath + " holds " +
                      FormatGeneral(exact, '.') + " (give that file for the model as fitted)");
}

void FittedFromOutputFile(const std::string& path, const std::string& bytes,
                          TFittedFile& fitted) {
  if (ReadResultsHeadText(bytes).Tag !=
      OutputLayout::SectionTag(OutputLayout::ReconstructionSection)) {
    fitted.Error = path + ": is the output file of a prediction; validate takes a model "
                          "determination (its input file or its output file)";
    return;
  }
  TResultsParameters head;
  try {
    head = ReadResultsParameters(bytes);
  } catch (const TInOutError& e) {
    fitted.Error = path + ": " + e.what() + " in the parameters of its head";
    return;
  }
  fitted.OutputFile = true;
  fitted.Model = {head.Store, head.NrOfRes, DeterminationAlpha(head.Alpha)};
  NoteRoundedParameters(path, bytes, head.Store, fitted.Notes);
}

void FittedFromInputFile(const std::string& path, TFittedFile& fitted) {
  TCollectedMessages messages;
  TDMQuorell dm;
  dm.SetDialogs(&messages);
  dm.FileName = path;
  bool fitFound = false;
  TStoreParameters store;
  try {
    if (dm.PrepareDetermination()) {
      // As the file holds it, before the run raises an initial storage of 0.
      store = dm.Analysis().Store();
      fitFound = dm.FitCascade();
    }
  } catch (const TInOutError& e) {
    messages.ShowMessage(e.what());
  }
  if (!fitFound) {
    fitted.Error = path + ": its model determination cannot be made: " + messages.Text;
    return;
  }
  fitted.Model = FittedModelOf(dm.Analysis());
  fitted.Model.Store = store;
}

}  // namespace

TFittedFile ReadFittedModel(const std::string& path) {
  TFittedFile fitted;
  auto bytes = ReadWholeFile(path);
  if (!bytes) {
    fitted.CannotOpen = true;
    fitted.Error = path + ": cannot be opened: " + NotAFileReason(path);
  } else if (IsOutputFile(*bytes)) {
    FittedFromOutputFile(path, *bytes, fitted);
  } else if (LooksLikeModelFile(*bytes)) {
    const TModelFileRead read = ReadModelFile(*bytes);
    if (!read.Error.empty()) {
      fitted.Error = path + ": " + read.Error;
    } else {
      fitted.ModelFile = true;
      fitted.Model = {read.Model.Store, read.Model.Reservoirs, read.Model.Alpha,
                      read.Model.Extensions};
      fitted.PetColumn = read.Model.Pet;
      fitted.OudinLatitude = read.Model.OudinLatitude;
      fitted.TemperatureColumn = read.Model.Temperature;
      fitted.TMinColumn = read.Model.TMin;
      fitted.TMaxColumn = read.Model.TMax;
      fitted.WarmUp = read.Model.WarmUp;
      fitted.TimeUnit = read.Model.TimeUnit;
      fitted.State = read.Model.State;
    }
  } else if (!IsInputFile(*bytes)) {
    fitted.Error = path + ": is neither an input file, an output file nor a model file of Tolvane";
  } else if (!HoldsDetermination(*bytes)) {
    fitted.Error = path + ": is the input file of a prediction; validate takes a model "
                          "determination (its input file or its output file)";
  } else {
    FittedFromInputFile(path, fitted);
  }
  return fitted;
}
