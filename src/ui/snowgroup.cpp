/*
 * A group box of snow pack settings for the model's extensions. A check box switches the pack on,
 * and three pairs of spin box and slider (degree-day factor, memory weight, rain/snow threshold)
 * are kept in step. Elevation band controls take their bands from a typed range or from a
 * hypsometric curve file. Show loads a TExtensions into the controls and keeps the values they do
 * not display in Kept; AddTo writes the controls back. The Setting flag and signal blockers keep
 * updates made by the code from bouncing between spin and slider or emitting Changed, while user
 * changes emit Changed. BandsOfFile keeps bands as read until any band control changes.
 */
#include "ui/snowgroup.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>

#include <algorithm>
#include <cmath>

#include "files/filepaths.h"
#include "files/hypsometry.h"
#include "model/snow.h"
#include "ui/prompts.h"

namespace {

// Slider positions run from 0 to this value. A position p stands for top * p / 1000, so with a top
// of 10, position 250 is 2.5.
constexpr int SnowSliderSteps = 1000;

// A pack that melts three millimetres a degree a day and remembers half of
// yesterday: one a user sees at work at once, to be moved from there.
constexpr double StartFactorShare = 0.25;
constexpr double StartWeight = 0.5;

// Clamps the share value/top to 0..1 and rounds it to a slider step. For example, 3 of 12 gives
// position 250. Values below 0 give 0, and values above top give 1000.
int PositionOf(double value, double top) {
  return static_cast<int>(std::lround(std::clamp(value / top, 0.0, 1.0) * SnowSliderSteps));
}

// Measures the threshold from SnowThresholdLow across the searched span. Thresholds outside that
// span, which the spin box allows between -50 and 50, pin the slider to an end.
int ThresholdPosition(double threshold) {
  return PositionOf(threshold - SnowThresholdLow, SnowThresholdHigh - SnowThresholdLow);
}

}  // namespace

// When snow is not available, the check box is disabled and its caption asks for a temperature
// column, so AddTo never sets Snow. FactorTop is the top of the factor's spin box and slider.
TSnowGroup::TSnowGroup(bool available, double factorTop, QWidget* parent)
    : QGroupBox("Snow", parent), IsAvailable(available), FactorTop(factorTop) {
  setObjectName("SnowGroup");
  SnowCheck = new QCheckBox(available ? "Sno&w pack from the record's temperature"
                                      : "Sno&w pack: import a table with a temperature column",
                            this);
  SnowCheck->setObjectName("SnowCheck");
  SnowCheck->setEnabled(available);
  // Ranges from 0 to top, one step per hundredth of top. With keyboard tracking off, a typed value
  // signals once, when typing is finished, not at each keystroke.
  auto spin = [this](const char* name, const char* accessible, double top, int decimals) {
    auto* s = new QDoubleSpinBox(this);
    s->setObjectName(name);
    s->setAccessibleName(accessible);
    s->setRange(0, top);
    s->setDecimals(decimals);
    s->setSingleStep(top / 100);
    s->setKeyboardTracking(false);
    return s;
  };
  // 1000 positions, 10 per arrow step and 100 per page.
  auto slider = [this](const char* name, const char* accessible) {
    auto* s = new QSlider(Qt::Horizontal, this);
    s->setObjectName(name);
    s->setAccessibleName(accessible);
    s->setRange(0, SnowSliderSteps);
    s->setSingleStep(SnowSliderSteps / 100);
    s->setPageStep(SnowSliderSteps / 10);
    return s;
  };
  SnowFactorSpin = spin("SnowFactorSpin", "Degree-day factor (mm per degree C per time unit)",
                        FactorTop, 3);
  // The unit in the caption: per time unit of the record, an hour or a day.
  FactorCaption = new QLabel("Degree-day fac&tor (mm per °C per time unit)", this);
  FactorCaption->setBuddy(SnowFactorSpin);
  SnowFactorSlider = slider("SnowFactorSlider", "Degree-day factor slider");
  SnowWeightSpin = spin("SnowWeightSpin", "Weight of the pack's temperature memory", SnowWeightHigh, 3);
  WeightCaption = new QLabel("Thermal memor&y weight", this);
  WeightCaption->setBuddy(SnowWeightSpin);
  SnowWeightSlider = slider("SnowWeightSlider", "Thermal memory weight slider");
  // Any threshold a model file may hold; the slider spans the searched range.
  SnowThresholdSpin = spin("SnowThresholdSpin", "Rain/snow threshold (degrees C)", 1, 3);
  // Replaces the 0..1 range the helper set; the 3 decimals stay.
  SnowThresholdSpin->setRange(-50, 50);
  SnowThresholdSpin->setSingleStep(0.1);
  ThresholdCaption = new QLabel("Rain/snow threshold (°C)", this);
  ThresholdCaption->setBuddy(SnowThresholdSpin);
  SnowThresholdSlider = slider("SnowThresholdSlider", "Rain/snow threshold slider");

  auto* grid = new QGridLayout(this);
  grid->addWidget(SnowCheck, 0, 0, 1, 3);
  grid->addWidget(FactorCaption, 1, 0);
  grid->addWidget(SnowFactorSpin, 1, 1);
  grid->addWidget(SnowFactorSlider, 1, 2);
  grid->addWidget(WeightCaption, 2, 0);
  grid->addWidget(SnowWeightSpin, 2, 1);
  grid->addWidget(SnowWeightSlider, 2, 2);
  grid->addWidget(ThresholdCaption, 3, 0);
  grid->addWidget(SnowThresholdSpin, 3, 1);
  grid->addWidget(SnowThresholdSlider, 3, 2);
  MakeBandsRow(grid, 4);
  grid->setColumnStretch(2, 1);

  // Shows the start values before the spin and slider connections below exist, so none of these
  // setValue calls reaches a handler.
  Show({});
  connect(SnowCheck, &QCheckBox::clicked, this, &TSnowGroup::SnowCheckClick);
  connect(SnowFactorSpin, &QDoubleSpinBox::valueChanged, this, &TSnowGroup::FactorChange);
  connect(SnowWeightSpin, &QDoubleSpinBox::valueChanged, this, &TSnowGroup::WeightChange);
  // Setting is true while a spin box moves its slider, so the slider does not write back a rounded
  // value. For example, factor 2.3456 with a top of 10 gives position lround(234.56) = 235, which
  // would otherwise turn the spin back into 2.35.
  connect(SnowFactorSlider, &QSlider::valueChanged, this, [this](int position) {
    if (!Setting) SnowFactorSpin->setValue(FactorTop * position / SnowSliderSteps);
  });
  connect(SnowWeightSlider, &QSlider::valueChanged, this, [this](int position) {
    if (!Setting) SnowWeightSpin->setValue(SnowWeightHigh * position / SnowSliderSteps);
  });
  connect(SnowThresholdSpin, &QDoubleSpinBox::valueChanged, this, &TSnowGroup::ThresholdChange);
  connect(SnowThresholdSlider, &QSlider::valueChanged, this, [this](int position) {
    if (!Setting)
      SnowThresholdSpin->setValue(SnowThresholdLow +
                                  (SnowThresholdHigh - SnowThresholdLow) * position / SnowSliderSteps);
  });
}

// Only Snow is written when the pack is off; the caller's other fields stay as they were.
// Transition and cover come from Kept. Bands taken as read stay unless a band control was changed.
// Otherwise 0 bands gives none, a curve gives BandsOfCurve, and no curve gives BandsOfRange over
// the typed elevations.
void TSnowGroup::AddTo(TExtensions& e) const {
  e.Snow = IsAvailable && SnowCheck->isChecked();
  if (!e.Snow) return;
  e.SnowFactor = SnowFactorSpin->value();
  e.SnowWeight = SnowWeightSpin->value();
  e.SnowThreshold = SnowThresholdSpin->value();
  e.SnowTransition = Kept.SnowTransition;
  e.SnowCover = Kept.SnowCover;
  TakeSnowBands(Kept, e);
  if (BandsOfFile) return;
  const int n = SnowBandsSpin->value();
  const std::vector<double> bands =
      n == 0 ? std::vector<double>()
             : Curve.empty() ? BandsOfRange(ElevationLowSpin->value(), ElevationHighSpin->value(), n)
                             : BandsOfCurve(Curve, n);
  // A range upside down gives no bands: one pack, as the label says.
  e.SnowBands = static_cast<int>(bands.size());
  e.BandElevation = {};
  // BandElevation is cleared first, so places beyond the bands hold the value of an empty one.
  std::copy(bands.begin(), bands.end(), e.BandElevation.begin());
  if (bands.empty()) return;
  // Station elevation, lapse rate and gradient are written only when there are bands.
  e.StationElevation = StationElevationSpin->value();
  e.LapseRate = LapseRateSpin->value();
  e.PrecipitationGradient = PrecipitationGradientSpin->value();
}

// Blocks the three spin boxes and sets Setting, so loading emits no Changed and sliders move
// without writing back. Kept is rebuilt from e each time. A factor of 15 with a top of 10 shows as
// 10. With snow off, the start values show, and the band controls stay as they were. Enable runs
// last because the check box may have changed.
void TSnowGroup::Show(const TExtensions& e) {
  const QSignalBlocker b1(SnowFactorSpin), b2(SnowWeightSpin), b3(SnowThresholdSpin);
  Setting = true;
  SnowCheck->setChecked(e.Snow && IsAvailable);
  Kept = TExtensions{};
  if (e.Snow) {
    Kept.SnowTransition = e.SnowTransition;
    Kept.SnowCover = e.SnowCover;
    TakeSnowBands(e, Kept);
    ShowBands(e);
  }
  const double factor = e.Snow ? std::clamp(e.SnowFactor, 0.0, FactorTop) : StartFactorShare * FactorTop;
  const double weight = e.Snow ? std::clamp(e.SnowWeight, 0.0, SnowWeightHigh) : StartWeight;
  SnowFactorSpin->setValue(factor);
  SnowWeightSpin->setValue(weight);
  const double threshold = e.Snow ? e.SnowThreshold : TExtensions{}.SnowThreshold;
  SnowThresholdSpin->setValue(threshold);
  SnowFactorSlider->setValue(PositionOf(factor, FactorTop));
  SnowWeightSlider->setValue(PositionOf(weight, SnowWeightHigh));
  SnowThresholdSlider->setValue(ThresholdPosition(threshold));
  Setting = false;
  Enable();
}

// The band details are enabled only with the pack on and at least one band. The label names the
// source of the bands. For example, a range of 500 to 1500 m reads "of even slope", while 1500 to
// 500 m says one pack.
void TSnowGroup::Enable() {
  const bool on = SnowCheck->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{FactorCaption, SnowFactorSpin, SnowFactorSlider,
                                                    WeightCaption, SnowWeightSpin, SnowWeightSlider,
                                                    ThresholdCaption, SnowThresholdSpin,
                                                    SnowThresholdSlider, BandsCaption, SnowBandsSpin})
    w->setEnabled(on);
  for (QWidget* w : BandControls) w->setEnabled(on && SnowBandsSpin->value() > 0);
  if (BandsOfFile)
    HypsometryLabel->setText("as the model file has them");
  else if (!Curve.empty())
    HypsometryLabel->setText("of the curve read");
  else
    HypsometryLabel->setText(ElevationLowSpin->value() < ElevationHighSpin->value()
                                 ? "of even slope"
                                 : "the highest must be above the lowest: one pack");
}

void TSnowGroup::SnowCheckClick() {
  Enable();
  emit Changed();
}

// The slider follows under Setting, so its own handler leaves the spin box alone; then Changed is
// emitted.
void TSnowGroup::FactorChange() {
  Setting = true;
  SnowFactorSlider->setValue(PositionOf(SnowFactorSpin->value(), FactorTop));
  Setting = false;
  emit Changed();
}

void TSnowGroup::WeightChange() {
  Setting = true;
  SnowWeightSlider->setValue(PositionOf(SnowWeightSpin->value(), SnowWeightHigh));
  Setting = false;
  emit Changed();
}

void TSnowGroup::ThresholdChange() {
  Setting = true;
  SnowThresholdSlider->setValue(ThresholdPosition(SnowThresholdSpin->value()));
  Setting = false;
  emit Changed();
}

// The band count runs from 0, shown as "none", to MaxSnowBands. Elevations use whole metres in
// steps of 50.
void TSnowGroup::MakeBandsRow(QGridLayout* grid, int row) {
  SnowBandsSpin = new QSpinBox(this);
  SnowBandsSpin->setObjectName("SnowBandsSpin");
  SnowBandsSpin->setAccessibleName("Elevation bands of equal area, each with a pack of its own");
  SnowBandsSpin->setRange(0, MaxSnowBands);
  SnowBandsSpin->setSpecialValueText("none");
  SnowBandsSpin->setKeyboardTracking(false);
  BandsCaption = new QLabel("Elevation &bands", this);
  BandsCaption->setBuddy(SnowBandsSpin);
  auto metres = [this](const char* name, const char* accessible, double value) {
    auto* s = new QDoubleSpinBox(this);
    s->setObjectName(name);
    s->setAccessibleName(accessible);
    s->setRange(LowestElevation, HighestElevation);
    s->setDecimals(0);
    s->setSingleStep(50);
    s->setSuffix(" m");
    s->setValue(value);
    s->setKeyboardTracking(false);
    return s;
  };
  ElevationLowSpin = metres("ElevationLowSpin", "Lowest elevation of the catchment (m)", 500);
  ElevationHighSpin = metres("ElevationHighSpin", "Highest elevation of the catchment (m)", 1500);
  StationElevationSpin =
      metres("StationElevationSpin", "Elevation of the record's temperature (m)", 1000);
  // Per metre as the command line and the model file have them.
  auto perMetre = [this](const char* name, const char* accessible, double limit, int decimals, double value) {
    auto* s = new QDoubleSpinBox(this);
    s->setObjectName(name);
    s->setAccessibleName(accessible);
    s->setRange(-limit, limit);
    s->setDecimals(decimals);
    // Five units of the last decimal: 0.0005 for four decimals and 0.00005 for five.
    s->setSingleStep(std::pow(10.0, -decimals) * 5);
    s->setValue(value);
    s->setKeyboardTracking(false);
    return s;
  };
  LapseRateSpin = perMetre("LapseRateSpin", "Lapse rate of the temperature (°C/m)", LapseRateLimit,
                           4, TExtensions{}.LapseRate);
  LapseRateSpin->setSuffix(" °C/m");
  PrecipitationGradientSpin =
      perMetre("PrecipitationGradientSpin", "Precipitation gradient (per m of height)", GradientLimit, 5,
               TExtensions{}.PrecipitationGradient);
  PrecipitationGradientSpin->setSuffix(" per m");
  HypsometryButton = new QPushButton("Hypsometric cur&ve ...", this);
  HypsometryButton->setObjectName("HypsometryButton");
  HypsometryLabel = new QLabel(this);
  HypsometryLabel->setObjectName("HypsometryLabel");
  // Whatever it says, it takes only the room left: a long file name must
  // not widen the window beyond the screen.
  HypsometryLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  // Each in the grid's columns, so that the group is no wider than its
  // sliders make it.
  auto* range = new QLabel("Elevations from, to", this);
  range->setBuddy(ElevationLowSpin);
  auto* station = new QLabel("Elevation of the temperature", this);
  station->setBuddy(StationElevationSpin);
  grid->addWidget(BandsCaption, row, 0);
  grid->addWidget(SnowBandsSpin, row, 1);
  grid->addWidget(HypsometryButton, row, 2, Qt::AlignLeft);
  grid->addWidget(range, row + 1, 0);
  grid->addWidget(ElevationLowSpin, row + 1, 1);
  grid->addWidget(ElevationHighSpin, row + 1, 2, Qt::AlignLeft);
  grid->addWidget(station, row + 2, 0);
  grid->addWidget(StationElevationSpin, row + 2, 1);
  grid->addWidget(HypsometryLabel, row + 2, 2);
  auto* heights = new QLabel("Lapse rate, precipitation gradient", this);
  heights->setBuddy(LapseRateSpin);
  grid->addWidget(heights, row + 3, 0);
  grid->addWidget(LapseRateSpin, row + 3, 1);
  grid->addWidget(PrecipitationGradientSpin, row + 3, 2, Qt::AlignLeft);
  BandControls = {HypsometryButton, range, ElevationLowSpin, ElevationHighSpin, station,
                  StationElevationSpin, HypsometryLabel, heights, LapseRateSpin, PrecipitationGradientSpin};
  // A new count or station value makes AddTo compute the bands from the controls again. A new
  // range also drops any curve read, through RangeChange.
  connect(SnowBandsSpin, &QSpinBox::valueChanged, this, &TSnowGroup::BandsChange);
  connect(ElevationLowSpin, &QDoubleSpinBox::valueChanged, this, &TSnowGroup::RangeChange);
  connect(ElevationHighSpin, &QDoubleSpinBox::valueChanged, this, &TSnowGroup::RangeChange);
  for (QDoubleSpinBox* spin : {StationElevationSpin, LapseRateSpin, PrecipitationGradientSpin})
    connect(spin, &QDoubleSpinBox::valueChanged, this, &TSnowGroup::BandsChange);
  connect(HypsometryButton, &QPushButton::clicked, this, &TSnowGroup::HypsometryButtonClick);
}

// AddTo(now) gives the bands the controls would produce. If they match e's, and for any bands the
// station, lapse rate and gradient match too, the controls stay as the user set them, curve
// included.
void TSnowGroup::ShowBands(const TExtensions& e) {
  // Bands the controls would give already (those of the last search) keep
  // the controls as the user set them, curve and all.
  TExtensions now = e;
  if (!BandsOfFile) AddTo(now);
  if (!BandsOfFile && now.SnowBands == e.SnowBands && now.BandElevation == e.BandElevation &&
      (e.SnowBands == 0 || (now.StationElevation == e.StationElevation && now.LapseRate == e.LapseRate &&
                            now.PrecipitationGradient == e.PrecipitationGradient)))
    return;
  const QSignalBlocker b1(SnowBandsSpin), b2(ElevationLowSpin), b3(ElevationHighSpin),
      b4(StationElevationSpin), b5(LapseRateSpin), b6(PrecipitationGradientSpin);
  UseCurve({}, {});
  const int n = e.SnowBands;
  // Set while the band controls' signals are blocked, so BandsChange cannot clear it.
  BandsOfFile = n > 0;
  SnowBandsSpin->setValue(n);
  if (n > 0) {
    // The range the bands' middles span: where the user starts from when
    // changing them.
    const double first = e.BandElevation[0], last = e.BandElevation[static_cast<std::size_t>(n - 1)];
    // The outer edges lie half a middle-to-middle spacing beyond the first and last middles. For
    // example, 4 bands with middles from 700 to 1300 give half = 600 / 6 = 100, so the range is
    // 600 to 1400. A single band at 1000 gives 950 to 1050.
    const double half = n > 1 ? (last - first) / (2 * (n - 1)) : 50;
    ElevationLowSpin->setValue(first - half);
    ElevationHighSpin->setValue(last + half);
    StationElevationSpin->setValue(e.StationElevation);
    LapseRateSpin->setValue(e.LapseRate);
    PrecipitationGradientSpin->setValue(e.PrecipitationGradient);
  }
}

// Any change to a band control makes AddTo compute the bands from the controls, not from those
// read.
void TSnowGroup::BandsChange() {
  BandsOfFile = false;
  Enable();
  emit Changed();
}

void TSnowGroup::RangeChange() {
  // A range typed replaces the curve read.
  UseCurve({}, {});
  BandsChange();
}

void TSnowGroup::UseCurve(std::vector<double> curve, const QString& file) {
  Curve = std::move(curve);
  // An empty curve clears the tooltip and, through it, the accessible description.
  HypsometryLabel->setToolTip(Curve.empty() ? QString() : "The hypsometric curve of " + file);
  HypsometryLabel->setAccessibleDescription(HypsometryLabel->toolTip());
}

void TSnowGroup::HypsometryButtonClick() {
  const QString path = ExecuteFileDialog(
      {"HypsometryOpenDialog", false, "", "Text files (*.txt);;All files (*)|*.txt", Folder});
  if (path.isEmpty()) return;
  // The folder is remembered even when the file cannot be read or parsed.
  Folder = QFileInfo(path).absolutePath();
  const auto bytes = ReadOrSay(path);
  if (!bytes) return;
  const THypsometry h = ParseHypsometry(*bytes);
  if (!h.Error.empty()) {
    Prompts().ShowMessage(path + ": " + QString::fromStdString(h.Error));
    return;
  }
  {
    // Blocked, so RangeChange does not drop the curve before UseCurve stores it. The range comes
    // from the curve's first and last values, and the station from its median.
    const QSignalBlocker b1(ElevationLowSpin), b2(ElevationHighSpin), b3(StationElevationSpin);
    ElevationLowSpin->setValue(h.Curve.front());
    ElevationHighSpin->setValue(h.Curve.back());
    StationElevationSpin->setValue(CurveMedian(h.Curve));
  }
  UseCurve(h.Curve, QFileInfo(path).fileName());
  // Counts the bands as chosen by the user, updates the label and emits Changed.
  BandsChange();
}
