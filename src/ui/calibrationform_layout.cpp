// The calibration window's controls and how they are laid out.
#include <QGridLayout>
#include <QHBoxLayout>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>

#include "files/tabledates.h"
#include "model/snow.h"
#include "ui/baseform.h"
#include "ui/calibrationform.h"
#include "ui/criteriatext.h"
#include "ui/extensionsgroup.h"
#include "ui/snowgroup.h"

QGridLayout* TCalibrationForm::MakeParameterGrid() {
  MaxStorage = MakeParameter("MaxStorage", "Maximum storage", Bounds.MaxStoLow < 1 ? 3 : 2);
  InitialStorage = MakeParameter("InitialStorage", "Initial storage", 3);
  EscapeRate = MakeParameter("EscapeRate", "Maximum escape rate", 3);
  auto* parameters = new QGridLayout;
  int row = 0;
  for (TParameterControl* c : {&MaxStorage, &InitialStorage, &EscapeRate}) {
    parameters->addWidget(c->Caption, row, 0);
    parameters->addWidget(c->Spin, row, 1);
    parameters->addWidget(c->Slider, row, 2);
    ++row;
  }
  parameters->setColumnStretch(2, 1);
  // The spin boxes as wide as the largest value the bounds allow: their
  // ranges follow the maximum storage, and their width would follow too.
  for (TParameterControl* c : {&MaxStorage, &InitialStorage, &EscapeRate}) {
    const QSignalBlocker quiet(c->Spin);
    const double low = c->Spin->minimum(), high = c->Spin->maximum();
    c->Spin->setRange(0, Bounds.MaxStoHigh);
    c->Spin->setMinimumWidth(c->Spin->sizeHint().width());
    c->Spin->setRange(low, high);
  }
  // The mean the calibration scales the escape by too: a search's best and
  // its refit here are the same to the last digit.
  ExtensionsGroup = new TExtensionsGroup(PetMeanOf(Pet.Values), this);
  parameters->addWidget(ExtensionsGroup, row, 0, 1, 3);
  // The snow factor is per time unit of the record.
  const auto dates = RecordDatesOf(Record.Title2);
  const bool hourly = dates && dates->UnitSeconds == SecondsPerHour;
  PointsPerYear = hourly ? DaysPerYear * 24 : DaysPerYear;
  SnowFactorTop = SnowFactorTopFor(PointsPerYear);
  SnowGroup = new TSnowGroup(!Pet.Temperatures.empty(), SnowFactorTop, this);
  parameters->addWidget(SnowGroup, ++row, 0, 1, 3);
  return parameters;
}

QHBoxLayout* TCalibrationForm::MakeFigureRow(QGridLayout* parameters) {
  ReservoirsLabel = MakeFigureLabel(this, "ReservoirsLabel", "Reservoirs");
  AlphaLabel = MakeFigureLabel(this, "AlphaLabel", "Alpha");
  for (const auto& info : Criteria)
    CriterionLabels[static_cast<std::size_t>(info.Id)] =
        MakeFigureLabel(this, (std::string(info.Tag) + "Label").c_str(), qPrintable(CriterionCaption(info)));
  WarningsLabel = MakeFigureLabel(this, "WarningsLabel", "Warnings");
  WarningsLabel->setWordWrap(true);
  WarningsLabel->setStyleSheet("color: #800000");
  WarningsLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Each figure as wide as its widest likely value from the start, so that
  // new figures after a search or a drag move nothing beside them.
  const QFontMetrics metrics = fontMetrics();
  auto reserve = [&](QLabel* label, const QString& widest) {
    label->setMinimumWidth(metrics.horizontalAdvance(widest) + 4);
  };
  reserve(ReservoirsLabel, "Reservoirs 5");
  reserve(AlphaLabel, "Alpha " + FixedFigure(88.888, 3));
  for (const auto& info : Criteria)
    reserve(CriterionLabels[static_cast<std::size_t>(info.Id)], CriterionFigure(info, -888.8888, true));
  auto* figures = new QGridLayout;
  std::vector<QLabel*> shown = {ReservoirsLabel, AlphaLabel};
  shown.insert(shown.end(), CriterionLabels.begin(), CriterionLabels.end());
  for (std::size_t i = 0; i < shown.size(); ++i)
    figures->addWidget(shown[i], static_cast<int>(i / 2), static_cast<int>(i % 2));
  figures->setColumnMinimumWidth(0, 130);
  figures->setColumnMinimumWidth(1, 150);
  auto* middle = new QHBoxLayout;
  middle->addLayout(parameters, 3);
  middle->addSpacing(16);
  middle->addLayout(figures, 2);
  middle->addWidget(WarningsLabel, 2);
  return middle;
}

QHBoxLayout* TCalibrationForm::MakeSearchRow() {
  auto* objectiveCaption = new QLabel("&Objective", this);
  ObjectiveBox = new QComboBox(this);
  ObjectiveBox->setObjectName("ObjectiveBox");
  ObjectiveBox->setAccessibleName("Objective");
  objectiveCaption->setBuddy(ObjectiveBox);
  for (const auto& info : Criteria)
    if (info.Objective) ObjectiveBox->addItem(info.Name, static_cast<int>(info.Id));
  CalibrateButton = new QPushButton("C&alibrate", this);
  CalibrateButton->setObjectName("CalibrateButton");
  ProgressBar = new QProgressBar(this);
  ProgressBar->setObjectName("ProgressBar");
  MakeFigure(ProgressBar, "Calibration progress");
  ProgressBar->setRange(0, 1);
  ProgressBar->setValue(0);
  ShowFigure(ProgressBar, "");
  ProgressBar->setTextVisible(true);
  CancelButton = new QPushButton("Ca&ncel", this);
  CancelButton->setObjectName("CancelButton");
  CancelButton->setEnabled(false);
  auto* search = new QHBoxLayout;
  search->addWidget(objectiveCaption);
  search->addWidget(ObjectiveBox);
  search->addWidget(CalibrateButton);
  search->addWidget(ProgressBar, 1);
  search->addWidget(CancelButton);
  return search;
}

QHBoxLayout* TCalibrationForm::MakeButtonRow() {
  ResetZoomButton = new QPushButton("&Reset zoom", this);
  ResetZoomButton->setObjectName("ResetZoomButton");
  FdcButton = new QPushButton("Flow &duration curve", this);
  FdcButton->setObjectName("FdcButton");
  FdcButton->setCheckable(true);
  FdcButton->setAccessibleName("Show the flow duration curves instead of the hydrograph");
  SaveModelButton = new QPushButton("&Save model ...", this);
  SaveModelButton->setObjectName("SaveModelButton");
  OpenModelButton = new QPushButton("Open &model ...", this);
  OpenModelButton->setObjectName("OpenModelButton");
  ApplyButton = new QPushButton("A&pply to sheet", this);
  ApplyButton->setObjectName("ApplyButton");
  CloseButton = new QPushButton("&Close", this);
  CloseButton->setObjectName("CloseButton");
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(ResetZoomButton);
  buttons->addWidget(FdcButton);
  buttons->addStretch(1);
  buttons->addWidget(OpenModelButton);
  buttons->addWidget(SaveModelButton);
  buttons->addWidget(ApplyButton);
  buttons->addWidget(CloseButton);
  return buttons;
}

namespace {

// Asks for the whole height of its page, so that on a screen high enough
// nothing scrolls; shrinks below it only when the window must.
class TPageScroll : public QScrollArea {
public:
  using QScrollArea::QScrollArea;
  QSize sizeHint() const override {
    const QSize page = widget() ? widget()->sizeHint() : QSize();
    return page + QSize(2 * frameWidth() + verticalScrollBar()->sizeHint().width(), 2 * frameWidth());
  }
};

}  // namespace

QWidget* TCalibrationForm::Scrolling(QWidget* page) {
  auto* scroll = new TPageScroll;
  scroll->setObjectName(page->objectName() + "Scroll");
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidget(page);
  // The page's controls take the keyboard and scroll into view; the frame
  // itself is no stop of Tab.
  scroll->setFocusPolicy(Qt::NoFocus);
  return scroll;
}

void TCalibrationForm::FitScreen() {
  QSize wanted = QSize(960, 760).expandedTo(sizeHint());
  if (const QScreen* s = screen()) wanted = wanted.boundedTo(s->availableGeometry().size());
  resize(wanted);
}
