// The calibration window's model files: the fit shown saved as the batch
// tool's calibrate writes one, a model file opened and fitted to this
// record, and the store applied to the sheet.
#include <QFileInfo>
#include <QStringList>

#include "base/numformat.h"
#include "files/filepaths.h"
#include "files/modelfile.h"
#include "files/tabledates.h"
#include "model/calibration.h"
#include "ui/baseform.h"
#include "ui/calibrationform.h"
#include "ui/criteriatext.h"
#include "ui/extensionsgroup.h"
#include "ui/prompts.h"
#include "ui/rainform.h"
#include "ui/snowgroup.h"

namespace {

const TFileDialogSpec ModelSaveDialog{"ModelSaveDialog", true, "json", "Model files (*.json)|*.json", ""};
const TFileDialogSpec ModelOpenDialog{"ModelOpenDialog", false, "json", "Model files (*.json)|*.json", ""};

QString Text(const std::string& text) { return QString::fromStdString(text); }

// "slow flow path", "slow flow path and snow pack", "evaporation, slow flow
// path and snow pack": what a model has beyond the store.
QString ExtensionsText(const TExtensions& e) {
  QStringList parts;
  if (e.SlowPath) parts << "slow flow path";
  if (e.Evaporation) parts << "evaporation";
  if (e.Snow) parts << "snow pack";
  const QString last = parts.takeLast();
  return parts.isEmpty() ? last : parts.join(", ") + " and " + last;
}

// What of a model file this window cannot show as the file has it: the
// forcing this record lacks, and parameters beyond the window's ranges.
QString LeftOutText(const TModelFile& m, bool evaporation, bool snow, const TStoreParameters& shown,
                    const TCalibrationBounds& bounds) {
  QString text;
  if (m.Extensions.Evaporation && !evaporation)
    text += "; its evaporation is left out: this record has none (import the table with its PET column)";
  else if (m.Extensions.Evaporation && m.OudinLatitude)
    text += "; its evaporation was made by Oudin's formula: the record's PET column drives the escape here";
  if (m.Extensions.Snow && !snow)
    text += "; its snow pack is left out: this record has no temperature (import the table with "
            "its temperature column)";
  // As the file has them, only rounded as an input file holds them.
  const TCalibrationBounds unbounded{0.001, 1e12};
  if (!(shown == StoredWithinBounds(m.Store, unbounded)))
    text += "; the file's " + StoreText(m.Store) + " lie beyond this window's ranges (maximum storage " +
            Text(FormatParameter(bounds.MaxStoLow, 0) + " to " + FormatParameter(bounds.MaxStoHigh, 0)) +
            " mm, the escape rate at most a tenth of it): the nearest are shown";
  return text;
}

}  // namespace

// The dialogs start where the last model file was, or beside the sheet's file.
QString TCalibrationForm::ChooseModelFile(TFileDialogSpec dialog) {
  dialog.InitialDir = !ModelFolder.isEmpty() ? ModelFolder
                      : Source.empty()       ? QString()
                                             : QFileInfo(Text(Source)).absolutePath();
  const QString path = ExecuteFileDialog(dialog);
  if (!path.isEmpty()) ModelFolder = QFileInfo(path).absolutePath();
  return path;
}

// The record's time unit as a model file names it; "" for a record without dates.
std::string TCalibrationForm::TimeUnit() const {
  const auto dates = RecordDatesOf(Record.Title2);
  if (!dates) return "";
  return dates->UnitSeconds == SecondsPerHour ? "hour" : "day";
}

// The fit shown, as the batch tool's calibrate writes a model file. A file
// of that name is replaced only when the user says so: it may hold a long
// search's outcome.
void TCalibrationForm::SaveModelButtonClick() {
  const TLiveFit& f = FLastFit;
  if (!f.Valid) {
    Prompts().ShowMessage("The parameters shown give no fit: there is no model to save");
    return;
  }
  const QString path = ChooseModelFile(ModelSaveDialog);
  if (path.isEmpty()) return;
  if (FileExists(path.toStdString()) && !Prompts().AskYesNo("The file already exists, overwrite?")) return;
  TModelFile m;
  m.Store = f.Store;
  m.Extensions = f.Extensions;
  if (f.Extensions.Evaporation) m.Pet = Pet.Column;
  if (f.Extensions.Snow) {
    m.Temperature = Pet.TemperatureColumns[0];
    m.TMin = Pet.TemperatureColumns[1];
    m.TMax = Pet.TemperatureColumns[2];
  }
  m.Reservoirs = f.NrOfRes;
  m.Alpha = f.Alpha;
  m.Objective = InfoOf(static_cast<TCriterion>(ObjectiveBox->currentData().toInt())).Key;
  const auto dates = RecordDatesOf(Record.Title2);
  m.TimeUnit = TimeUnit();
  if (!f.Time.empty()) {
    m.First = dates ? dates->DateOf(f.Time.front()) : FormatGeneral(f.Time.front(), '.');
    m.Last = dates ? dates->DateOf(f.Time.back()) : FormatGeneral(f.Time.back(), '.');
  }
  m.Points = static_cast<int>(f.Time.size());
  m.Source = Source;
  for (const auto& info : Criteria) m.Criteria.emplace_back(info.Key, f.Fit[info.Id]);
  std::string error;
  if (!WriteFileAtomically(path.toStdString(), FormatModelFile(m), &error, true)) {
    Prompts().ShowMessage("The file \"" + path + "\" could not be written: " + Text(error));
    return;
  }
  ShowFigure(ComparisonLabel, "Model saved in " + path);
}

// A model file's store shown and fitted to this record; its reservoirs and
// alpha are this record's own again. One fitted per another time unit is
// refused: alpha, the escape rate and the degree-day factor are per time unit.
void TCalibrationForm::OpenModelButtonClick() {
  const QString path = ChooseModelFile(ModelOpenDialog);
  if (path.isEmpty()) return;
  const auto bytes = ReadOrSay(path);
  if (!bytes) return;
  const TModelFileRead read = ReadModelFile(*bytes);
  if (!read.Error.empty()) {
    Prompts().ShowMessage(path + ": " + Text(read.Error));
    return;
  }
  const std::string unit = TimeUnit();
  if (!read.Model.TimeUnit.empty() && !unit.empty() && read.Model.TimeUnit != unit) {
    Prompts().ShowMessage(path + ": the model was fitted per " + Text(read.Model.TimeUnit) +
                          " and this record is read per " + Text(unit) +
                          "; its " + Text(PerTimeUnitNames(read.Model.Extensions)) +
                          " are per time unit, so it cannot be fitted to it");
    return;
  }
  if (const int index = ObjectiveBox->findText(
          InfoOf(CriterionByKey(read.Model.Objective).value_or(TCriterion::RSquare)).Name);
      index >= 0)
    ObjectiveBox->setCurrentIndex(index);
  const TExtensions& e = read.Model.Extensions;
  ShowModel(e, read.Model.Store);
  // The escape follows this record's evaporation, scaled by its own mean.
  ShowFigure(ComparisonLabel, "Model opened from " + path + ": " + StoreText(FShown) + SlowPathText(e) +
                                  SnowText(FShownExtensions, false) +
                                  LeftOutText(read.Model, ExtensionsGroup->EvaporationAvailable(),
                                              SnowGroup->Available(), FShown, Bounds));
}

void TCalibrationForm::ApplyButtonClick() {
  if (!RainForm) return;
  if (RainForm->SheetRecord() != SheetRecord) {
    Prompts().ShowMessage("The sheet holds another record since this window was opened: nothing is "
                          "applied. Save the model, or open the calibration window again from the sheet");
    return;
  }
  RainForm->ApplyStoreParameters(FShown);
  // The input file holds the store only.
  if (FShownExtensions.Any())
    ShowFigure(ComparisonLabel, "The store is applied to the sheet; the input file has no place for the " +
                                    ExtensionsText(FShownExtensions) +
                                    ": they live in the model file that \"Save model ...\" writes");
}
