// The calibration window: the pre-reservoir parameters of a determination
// changed by hand, each change refitted in memory and drawn at once, and
// the automatic search of `tolvane-batch calibrate` on a thread of its own.
// It works on a copy of the sheet's record in a data module of its own;
// the sheet changes only through "Apply to sheet".
#pragma once

#include <QChartView>
#include <QStackedWidget>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "files/inputfile.h"
#include "model/calibration.h"
#include "model/livefit.h"
#include "model/uncertainty.h"
#include "ui/backgroundjob.h"
#include "ui/durationchart.h"
#include "ui/calibrationchart.h"
#include "ui/prompts.h"

class TExtensionsGroup;
class TSnowGroup;
class TUncertaintyPanel;
class QGridLayout;
class QHBoxLayout;
class QTabWidget;
class TWorkPool;

// The potential evaporation of the sheet's points, when the sheet was
// imported from a table with a PET column; empty otherwise.
struct TSheetPet {
  std::vector<double> Values;
  std::string Column;  // as the import chose it, for a model file
  // The air temperature of the same points, when imported; empty otherwise.
  std::vector<double> Temperatures;
  std::array<std::string, 3> TemperatureColumns;  // mean, least, greatest
};

class TCalibrationForm : public QWidget {
  Q_OBJECT
public:
  // The window for the record, shown; nullptr when its determination
  // cannot be made (the user has been told why, as a run would tell). A
  // window of its own that goes with owner.
  static TCalibrationForm* Open(const TRunInput& record, const std::string& fileName,
                                QWidget* owner, const TSheetPet& pet = {});
  ~TCalibrationForm() override;

  // The parameters the controls show, and the fit drawn for them.
  TStoreParameters Shown() const { return FShown; }
  TExtensions ShownExtensions() const { return FShownExtensions; }
  const TLiveFit& LastFit() const { return FLastFit; }
  bool Calibrating() const { return Search.Running(); }
  TUncertaintyPanel* UncertaintyPart() const { return Uncertainty; }
  int Refits() const { return FRefits; }

  // For tests: called on the search's thread after each round of
  // candidates, with the number judged so far, before a cancel is looked
  // at; it may hold the search there. Taken when a search starts.
  using TSearchHook = std::function<void(int evaluations)>;
  void SetSearchHook(TSearchHook hook) { SearchHook = std::move(hook); }

signals:
  // The search has ended, with a result or cancelled.
  void CalibrationEnded();

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  TCalibrationForm(const TRunInput& record, const TSheetPet& pet, TWorkPool* pool, QWidget* owner);

  struct TParameterControl {
    QLabel* Caption;
    QDoubleSpinBox* Spin;
    QSlider* Slider;
  };
  TParameterControl MakeParameter(const char* name, const char* caption, int decimals);
  // The controls made and laid out, row by row (calibrationform_layout.cpp).
  QGridLayout* MakeParameterGrid();
  QHBoxLayout* MakeFigureRow(QGridLayout* parameters);
  QHBoxLayout* MakeSearchRow();
  QHBoxLayout* MakeButtonRow();
  // The Fit page in a frame that scrolls when the screen is too low for
  // the window, and the window's first size: all it asks for, within the
  // screen.
  static QWidget* Scrolling(QWidget* page);
  void FitScreen();
  void ParameterChange();
  void ExtensionsChange();
  // A model's extensions and store shown (a search's, a model file's) and
  // fitted at once; the Uncertainty tab told of the model it samples now.
  void ShowModel(const TExtensions& e, const TStoreParameters& store);
  // What the slow path's and the snow's groups show, the pack measured
  // against this record's snowfall.
  TExtensions ChosenExtensions() const;
  // The controls set to store (rounded and bounded), a refit asked for.
  void SetShown(const TStoreParameters& store);
  void RequestRefit();
  void Refit();
  void ShowCriteria();
  void FdcButtonToggled(bool on);
  void CalibrateButtonClick();
  void CancelButtonClick();
  void ApplyButtonClick();
  void SaveModelButtonClick();
  void OpenModelButtonClick();
  QString ChooseModelFile(TFileDialogSpec dialog);
  std::string TimeUnit() const;
  void ProgressReport(int evaluations, int planned, const std::string& best);
  void CalibrationFinished();
  void SetCalibrating(bool on);
  void SetSampling(bool on);
  TUncertaintySettings SamplingSettings() const;

  const TRunInput Record;
  // The sheet's file, named as the source of a model saved.
  std::string Source;
  // The sheet's record this window was opened for (TRainForm::SheetRecord).
  int SheetRecord = 0;
  QString ModelFolder;
  // The determination's record of it, and the threads that fit it.
  const TRecord Data;
  TWorkPool* Pool;
  const TCalibrationBounds Bounds;
  const TSheetPet Pet;
  TStoreParameters FShown;
  TExtensions FShownExtensions;
  TLiveFit FLastFit;
  int FRefits = 0;
  bool RefitPending = false;
  bool Setting = false;  // the controls are being set by the window itself

  TCalibrationChart* Chart;
  // The fit's second view, the flow duration curves (made when first
  // shown), and its switch.
  TDurationChart* DurationChart = nullptr;
  QStackedWidget* ChartViews;
  QPushButton* FdcButton;
  TParameterControl MaxStorage, InitialStorage, EscapeRate;
  TExtensionsGroup* ExtensionsGroup;
  TSnowGroup* SnowGroup;
  // The points of a year and the top of the degree-day factor's range
  // follow the record's time unit.
  double PointsPerYear = 365.25, SnowFactorTop = 0;
  QTabWidget* Tabs;
  QWidget* FitPage;
  TUncertaintyPanel* Uncertainty;
  QLabel* ReservoirsLabel;
  QLabel* AlphaLabel;
  // One a criterion of the table, named after its tag ("NseLabel").
  std::array<QLabel*, Criteria.size()> CriterionLabels{};
  QLabel* WarningsLabel;
  QComboBox* ObjectiveBox;
  QPushButton* CalibrateButton;
  QProgressBar* ProgressBar;
  QPushButton* CancelButton;
  QLabel* ComparisonLabel;
  QPushButton* ResetZoomButton;
  QPushButton* SaveModelButton;
  QPushButton* OpenModelButton;
  QPushButton* ApplyButton;
  QPushButton* CloseButton;

  // The search's outcome, read once its job has ended, and the job (last:
  // it goes first, waiting for the search).
  TCalibrationSettings Searched;  // of the last search
  TCalibrationPoint Before, Best;
  TSearchHook SearchHook;
  TBackgroundJob Search{this, "CalibrationSearch"};
};
