#include "ui/calibrationform.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <map>

#include "base/numformat.h"
#include "dm/dmquorell.h"
#include "files/filepaths.h"
#include "files/modelfile.h"
#include "files/tabledates.h"
#include "model/feedback.h"
#include "model/onbound.h"
#include "model/routing.h"
#include "model/snow.h"
#include "ui/baseform.h"
#include "ui/criteriatext.h"
#include "ui/extensionsgroup.h"
#include "ui/prompts.h"
#include "ui/rainform.h"
#include "ui/snowgroup.h"
#include "ui/uncertaintypanel.h"

namespace {

// Slider positions are hundredths: the input file's step from 1 mm on.
constexpr double SliderScale = 100;

int Position(double value) { return static_cast<int>(std::lround(value * SliderScale)); }

QString Text(const std::string& text) { return QString::fromStdString(text); }

// The warnings one a line.
std::string Join(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += (text.empty() ? "" : "\n") + line;
  return text;
}

// The controls hold the best fit rounded to their decimals, and the window
// draws the fit of what they hold. Where the rounding moves that fit (a
// sensitive pack's weight can tip the determination to another alpha), the
// figures drawn are named after it; empty where they are the search's own.
QString RoundedFitText(const char* name, TObjective objective, const TCalibrationPoint& best,
                       const TLiveFit& shown) {
  if (!shown.Valid) return {};
  const QString figure = FixedFigure(ObjectiveOf(objective, shown.Fit), 4);
  const QString alpha = FixedFigure(shown.Alpha, 3);
  if (figure == FixedFigure(best.Objective, 4) && shown.NrOfRes == best.NrOfRes &&
      alpha == FixedFigure(best.Alpha, 3))
    return {};
  return QString("; as shown, rounded: %1 %2 (reservoirs %3, alpha %4)")
      .arg(name, figure)
      .arg(shown.NrOfRes)
      .arg(alpha);
}

// The parameters the search left on a bound of their range, in the words
// of the After line it ends: the best fit may lie beyond them.
QString OnBoundText(const TCalibrationPoint& best, const TCalibrationSettings& searched) {
  static const std::map<std::string, QString> words = {
      {"max_storage", "maximum storage"}, {"initial_storage", "initial storage"},
      {"max_escape", "escape rate"},      {"base_share", "slow flow share"},
      {"base_alpha", "reaction factor"},  {"alpha", "alpha"},
      {"snow_factor", "degree-day factor"}, {"snow_threshold", "threshold"}};
  QStringList on;
  for (const TOnBound& b : ParametersOnBound(best, searched))
    on << (words.count(b.Key) ? words.at(b.Key) : QString::fromStdString(b.Key));
  return on.isEmpty() ? QString() : "; on a bound: " + on.join(", ");
}

}  // namespace

// ---- The window

TCalibrationForm* TCalibrationForm::Open(const TRunInput& record, const std::string& fileName,
                                         QWidget* owner, const TSheetPet& pet) {
  auto dm = std::make_unique<TDMQuorell>();
  // The determination says what stops it, as Save/Run's run would; the
  // points read are the sheet's business, not this window's.
  TWindowDialogs dialogs;
  dm->SetDialogs(&dialogs);
  dm->FileName = fileName;
  bool ready = false;
  try {
    ready = dm->PrepareDetermination(record) &&
            // Once with the messages shown, as calibrate does: a wrong time
            // sequence ends it here; no fit for the sheet's own values does not.
            (dm->FitCascade() || !dm->Analysis().AnaTimeError);
  } catch (const std::exception& error) {
    Prompts().ShowMessage(Text(error.what()));
  }
  if (!ready) return nullptr;
  auto* form =
      new TCalibrationForm(record, pet, DMQuorell ? DMQuorell->GetWorkPool() : nullptr, owner);
  form->Source = fileName;
  if (RainForm) form->SheetRecord = RainForm->SheetRecord();
  if (!fileName.empty()) form->SnowGroup->SetFolder(QFileInfo(Text(fileName)).absolutePath());
  form->show();
  form->activateWindow();
  return form;
}

TCalibrationForm::TCalibrationForm(const TRunInput& record, const TSheetPet& pet, TWorkPool* pool,
                                   QWidget* owner)
    : QWidget(owner, Qt::Window), Record(record), Data(RecordOf(record.Points)), Pool(pool),
      Bounds(BoundsAround(record.Store)),
      Pet{pet.Values.size() == record.Points.size() ? pet.Values : std::vector<double>(),
          pet.Values.size() == record.Points.size() ? pet.Column : std::string(),
          pet.Temperatures.size() == record.Points.size() ? pet.Temperatures : std::vector<double>(),
          pet.Temperatures.size() == record.Points.size() ? pet.TemperatureColumns
                                                          : std::array<std::string, 3>()} {
  setObjectName("CalibrationForm");
  setWindowTitle("Calibration");
  setAttribute(Qt::WA_DeleteOnClose);

  Chart = new TCalibrationChart(this);
  Chart->setMinimumHeight(320);
  ChartViews = new QStackedWidget(this);
  ChartViews->setObjectName("ChartViews");
  ChartViews->addWidget(Chart);
  Chart->SetDates(RecordDatesOf(Record.Title2));

  QGridLayout* parameters = MakeParameterGrid();
  MaxStorage.Spin->setRange(Bounds.MaxStoLow, Bounds.MaxStoHigh);
  MaxStorage.Slider->setRange(Position(Bounds.MaxStoLow), Position(Bounds.MaxStoHigh));
  QHBoxLayout* middle = MakeFigureRow(parameters);
  QHBoxLayout* search = MakeSearchRow();
  ComparisonLabel = MakeFigureLabel(this, "ComparisonLabel", "Before and after");
  ComparisonLabel->setWordWrap(true);
  // Room for "Before" and "After" from the start: a search's outcome does
  // not take height from the chart or the controls. With a temperature the
  // snow pack's words make each two lines.
  ComparisonLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  const int lines = Pet.Temperatures.empty() ? 3 : 5;
  ComparisonLabel->setMinimumHeight(lines * fontMetrics().lineSpacing() + 4);

  // The fit by hand and by search on one page, how sure it is on another.
  FitPage = new QWidget(this);
  FitPage->setObjectName("FitPage");
  auto* fitLayout = new QVBoxLayout(FitPage);
  fitLayout->setContentsMargins(4, 4, 4, 4);
  fitLayout->addLayout(middle);
  fitLayout->addLayout(search);
  fitLayout->addWidget(ComparisonLabel);
  Uncertainty = new TUncertaintyPanel(Data, Pool, [this] { return SamplingSettings(); }, this);
  Tabs = new QTabWidget(this);
  Tabs->setObjectName("CalibrationTabs");
  Tabs->addTab(Scrolling(FitPage), "F&it");
  Tabs->addTab(Uncertainty, "&Uncertainty");
  // Made after the pages: Tab reaches the buttons below them last.
  QHBoxLayout* buttons = MakeButtonRow();

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(ChartViews, 1);
  layout->addWidget(Tabs);
  layout->addLayout(buttons);

  connect(CalibrateButton, &QPushButton::clicked, this, &TCalibrationForm::CalibrateButtonClick);
  connect(CancelButton, &QPushButton::clicked, this, &TCalibrationForm::CancelButtonClick);
  connect(ApplyButton, &QPushButton::clicked, this, &TCalibrationForm::ApplyButtonClick);
  connect(SaveModelButton, &QPushButton::clicked, this, &TCalibrationForm::SaveModelButtonClick);
  connect(OpenModelButton, &QPushButton::clicked, this, &TCalibrationForm::OpenModelButtonClick);
  connect(CloseButton, &QPushButton::clicked, this, &QWidget::close);
  connect(ExtensionsGroup, &TExtensionsGroup::Changed, this, &TCalibrationForm::ExtensionsChange);
  connect(SnowGroup, &TSnowGroup::Changed, this, &TCalibrationForm::ExtensionsChange);
  connect(Uncertainty, &TUncertaintyPanel::SamplingChanged, this, &TCalibrationForm::SetSampling);
  connect(Uncertainty, &TUncertaintyPanel::BandChanged, Chart, &TCalibrationChart::ShowBand);
  connect(Uncertainty, &TUncertaintyPanel::BandNamed, Chart, &TCalibrationChart::NameBand);
  connect(ResetZoomButton, &QPushButton::clicked, Chart, &TCalibrationChart::ResetZoom);
  connect(FdcButton, &QPushButton::toggled, this, &TCalibrationForm::FdcButtonToggled);
  MakeSideWindow(this);

  SetShown(Record.Store);
  Refit();
  Chart->ShowRecord(FLastFit);
  Chart->ShowFit(FLastFit);
  MaxStorage.Spin->setFocus();
  FitScreen();
}
TCalibrationForm::~TCalibrationForm() {
  Uncertainty->StopAndWait();
  Search.StopAndWait();
}

TCalibrationForm::TParameterControl TCalibrationForm::MakeParameter(const char* name,
                                                                    const char* caption,
                                                                    int decimals) {
  TParameterControl c;
  c.Caption = new QLabel(caption, this);
  c.Spin = new QDoubleSpinBox(this);
  c.Spin->setObjectName(QString(name) + "Spin");
  const QString unit = QString(name) == "EscapeRate" ? "mm per time unit" : "mm";
  // The unit is read with the name: the value is read without the suffix.
  c.Spin->setAccessibleName(QString("%1 (%2)").arg(caption, unit));
  c.Spin->setDecimals(decimals);
  c.Spin->setSingleStep(0.01);
  c.Spin->setKeyboardTracking(false);
  c.Spin->setSuffix(" " + unit);
  c.Caption->setBuddy(c.Spin);
  c.Slider = new QSlider(Qt::Horizontal, this);
  c.Slider->setObjectName(QString(name) + "Slider");
  c.Slider->setAccessibleName(QString(caption) + " slider");
  connect(c.Spin, &QDoubleSpinBox::valueChanged, this, &TCalibrationForm::ParameterChange);
  QDoubleSpinBox* spin = c.Spin;
  connect(c.Slider, &QSlider::valueChanged, this, [this, spin](int position) {
    if (!Setting) spin->setValue(position / SliderScale);
  });
  return c;
}

void TCalibrationForm::ParameterChange() {
  SetShown({MaxStorage.Spin->value(), InitialStorage.Spin->value(), EscapeRate.Spin->value()});
}

TExtensions TCalibrationForm::ChosenExtensions() const {
  TExtensions e = ExtensionsGroup->Chosen();
  SnowGroup->AddTo(e);
  if (e.Snow) MeasureSnowfall(e, Pet.Temperatures, Data.Rain, PointsPerYear);
  return e;
}

void TCalibrationForm::ExtensionsChange() {
  const TExtensions e = ChosenExtensions();
  if (e == FShownExtensions) return;
  FShownExtensions = e;
  Uncertainty->ModelChange();
  RequestRefit();
}

void TCalibrationForm::ShowModel(const TExtensions& e, const TStoreParameters& store) {
  ExtensionsGroup->Show(e);
  SnowGroup->Show(e);
  FShownExtensions = ChosenExtensions();
  Uncertainty->ModelChange();
  SetShown(store);
  RequestRefit();
  // Fitted at once: whoever hears of the search's end or reads the line
  // below sees the model drawn.
  if (RefitPending) Refit();
}

void TCalibrationForm::SetShown(const TStoreParameters& wanted) {
  const TStoreParameters s = StoredWithinBounds(wanted, Bounds);
  // Set without echoes: each control is set once, here.
  const QSignalBlocker b1(MaxStorage.Spin), b2(InitialStorage.Spin), b3(EscapeRate.Spin);
  Setting = true;
  MaxStorage.Spin->setValue(s.MaxSto);
  InitialStorage.Spin->setRange(0.001, s.MaxSto);
  InitialStorage.Spin->setValue(s.IniSto);
  EscapeRate.Spin->setRange(0, s.MaxSto / 10);
  EscapeRate.Spin->setValue(s.MaxEsc);
  InitialStorage.Slider->setRange(1, Position(s.MaxSto));
  EscapeRate.Slider->setRange(0, static_cast<int>(std::floor(s.MaxSto / 10 * SliderScale)));
  for (TParameterControl* c : {&MaxStorage, &InitialStorage, &EscapeRate}) {
    const int span = c->Slider->maximum() - c->Slider->minimum();
    c->Slider->setSingleStep(std::max(1, span / 100));
    c->Slider->setPageStep(std::max(1, span / 10));
  }
  // A slider at the position of its value unless the value lies between
  // two positions and the slider is already on one of them.
  auto place = [](QSlider* slider, double value) {
    if (std::abs(slider->value() / SliderScale - value) >= 1 / SliderScale) slider->setValue(Position(value));
  };
  place(MaxStorage.Slider, s.MaxSto);
  place(InitialStorage.Slider, s.IniSto);
  place(EscapeRate.Slider, s.MaxEsc);
  Setting = false;
  if (s == FShown && FRefits > 0) return;
  FShown = s;
  RequestRefit();
}

// A drag sends changes faster than a refit may take: they are gathered
// until the event loop is free, and only the latest is fitted.
void TCalibrationForm::RequestRefit() {
  if (RefitPending) return;
  RefitPending = true;
  QTimer::singleShot(0, this, [this] {
    if (RefitPending) Refit();
  });
}

void TCalibrationForm::Refit() {
  RefitPending = false;
  FLastFit = RefitLive(Data.View(), FShown, Pool, FShownExtensions, Pet.Values, Pet.Temperatures);
  ++FRefits;
  Chart->ShowFit(FLastFit);
  if (DurationChart) DurationChart->ShowFit(FLastFit);
  ShowCriteria();
}

// The curves are made the first time they are asked for, and from then on
// follow every refit.
void TCalibrationForm::FdcButtonToggled(bool on) {
  if (on && !DurationChart) {
    DurationChart = new TDurationChart(ChartViews);
    ChartViews->addWidget(DurationChart);
    DurationChart->ShowFit(FLastFit);
  }
  ChartViews->setCurrentWidget(on ? static_cast<QWidget*>(DurationChart) : Chart);
  ResetZoomButton->setEnabled(!on);
}

void TCalibrationForm::ShowCriteria() {
  const TLiveFit& f = FLastFit;
  const bool ok = f.Valid;
  ShowFigure(ReservoirsLabel, "Reservoirs " + (ok ? QString::number(f.NrOfRes) : QString("-")));
  ShowFigure(AlphaLabel, "Alpha " + (ok ? FixedFigure(f.Alpha, 3) : QString("-")));
  for (const auto& info : Criteria)
    ShowFigure(CriterionLabels[static_cast<std::size_t>(info.Id)],
               CriterionFigure(info, ok ? f.Fit[info.Id] : std::nan(""), true));
  ShowFigure(WarningsLabel, ok ? Text(Join(f.Warnings))
                                : QString("No number of reservoirs and reaction factor gives a "
                                          "finite sum of squares for these parameters"));
}

void TCalibrationForm::CalibrateButtonClick() {
  if (Search.Running()) return;
  Before = Best = TCalibrationPoint();
  const TStoreParameters shown = FShown;
  const TExtensions extensions = FShownExtensions;
  TCalibrationSettings settings;
  settings.Objective = static_cast<TObjective>(ObjectiveBox->currentData().toInt());
  settings.Bounds = Bounds;
  // The extensions switched on are searched with the store.
  settings.SlowPath = extensions.SlowPath;
  if (extensions.Evaporation) settings.Pet = Pet.Values;
  settings.Snow = extensions.Snow;
  if (extensions.Snow) settings.Temperature = Pet.Temperatures;
  // The pack's elevation bands are the catchment's, not searched: the
  // search keeps those shown.
  TakeSnowBands(extensions, settings.SnowDefaults);
  settings.PointsPerYear = PointsPerYear;
  settings.SnowFactorTop = SnowFactorTop;
  Searched = settings;
  // The job hands the result over when it has ended; its progress comes
  // here as queued calls. The search starts from nothing the window shows,
  // so that every user gets the same answer for the same record.
  Search.Start(
      [this, shown, extensions, settings](TFeedback& feedback) {
        TCalibration calibration(Data.View(), settings, Pool);
        Before = calibration.Evaluate(shown, extensions.BaseShare, extensions.BaseAlpha, extensions);
        Best = calibration.Search(CalibrationFeedback(feedback));
      },
      [this](int done, int planned, const std::string& best) { ProgressReport(done, planned, best); },
      [this] { CalibrationFinished(); }, SearchHook);
  SetCalibrating(true);
  ShowFigure(ComparisonLabel, "Calibrating over the whole bounds (maximum storage " +
                                  Text(FormatParameter(Bounds.MaxStoLow, 0) + " to " +
                                       FormatParameter(Bounds.MaxStoHigh, 0)) +
                                  " mm)");
}

void TCalibrationForm::ProgressReport(int evaluations, int planned, const std::string& best) {
  ProgressBar->setRange(0, planned);
  ProgressBar->setValue(evaluations);
  ShowFigure(ProgressBar, QString("%1 candidates, best %2 %3")
                              .arg(evaluations)
                              .arg(ObjectiveName(Searched.Objective), best.empty() ? "-" : Text(best)));
}

void TCalibrationForm::CancelButtonClick() { Search.RequestStop(); }

void TCalibrationForm::CalibrationFinished() {
  SetCalibrating(false);
  const char* name = ObjectiveName(Searched.Objective);
  if (Search.WasStopped()) {
    ShowFigure(ComparisonLabel, "Calibration cancelled: the parameters are as they were");
  } else if (!Best.Valid) {
    ShowFigure(ComparisonLabel, "No parameters within the bounds give a fit");
  } else {
    const bool snow = FShownExtensions.Snow;
    auto describe = [&](const TCalibrationPoint& p) {
      return QString("%1 %2 (%3%4%5; reservoirs %6, alpha %7)")
          .arg(name, p.Valid ? FixedFigure(p.Objective, 4) : QString("-"), StoreText(p.Store),
               SlowPathText(p.Extensions), SnowText(p.Extensions, snow))
          .arg(p.NrOfRes)
          .arg(FixedFigure(p.Alpha, 3));
    };
    ShowModel(Best.Extensions, Best.Store);
    ShowFigure(ComparisonLabel, "Before: " + describe(Before) + "\nAfter: " + describe(Best) +
                                    RoundedFitText(name, Searched.Objective, Best, FLastFit) +
                                    OnBoundText(Best, Searched));
  }
  emit CalibrationEnded();
}

// The record sampled with the objective, bounds and extensions of the fit
// shown, as tolvane-batch uncertainty samples it.
TUncertaintySettings TCalibrationForm::SamplingSettings() const {
  TUncertaintySettings s;
  s.Objective = static_cast<TObjective>(ObjectiveBox->currentData().toInt());
  s.Bounds = Bounds;
  s.SlowPath = FShownExtensions.SlowPath;
  if (FShownExtensions.Evaporation) s.Pet = Pet.Values;
  s.Snow = FShownExtensions.Snow;
  if (s.Snow) s.Temperature = Pet.Temperatures;
  TakeSnowBands(FShownExtensions, s.SnowDefaults);
  s.PointsPerYear = PointsPerYear;
  s.SnowFactorTop = SnowFactorTop;
  return s;
}

// While the samples are drawn the fit stays as it is: they share its threads.
void TCalibrationForm::SetSampling(bool on) {
  for (QWidget* w : std::initializer_list<QWidget*>{FitPage, SaveModelButton, OpenModelButton, ApplyButton})
    w->setEnabled(!on);
}

void TCalibrationForm::SetCalibrating(bool on) {
  Uncertainty->setEnabled(!on);
  for (QWidget* w : std::initializer_list<QWidget*>{
           MaxStorage.Spin, MaxStorage.Slider, InitialStorage.Spin, InitialStorage.Slider,
           EscapeRate.Spin, EscapeRate.Slider, static_cast<QWidget*>(ExtensionsGroup), SnowGroup,
           ObjectiveBox, CalibrateButton, ApplyButton, SaveModelButton, OpenModelButton})
    w->setEnabled(!on);
  CancelButton->setEnabled(on);
  if (on) {
    ProgressBar->setRange(0, 0);  // busy: the number of candidates is not known beforehand
    ShowFigure(ProgressBar, "Calibrating ...");
    CancelButton->setFocus();
  } else {
    ProgressBar->setRange(0, 1);
    ProgressBar->setValue(Search.WasStopped() ? 0 : 1);
    ShowFigure(ProgressBar, "");
    CalibrateButton->setFocus();
  }
}

void TCalibrationForm::closeEvent(QCloseEvent* event) {
  // Closed while searching: the search stops, and the window goes when it
  // has; the user says so first, for the work so far is lost.
  const char* running = Search.Running()            ? "A calibration"
                        : Uncertainty->Sampling() ? "A sampling"
                                                  : nullptr;
  if (running && !Prompts().AskYesNo(QString(running) + " is running: stop it and close the window?")) {
    event->ignore();
    return;
  }
  Uncertainty->StopAndWait();
  Search.StopAndWait();
  event->accept();
}
