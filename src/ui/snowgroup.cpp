#include "ui/snowgroup.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>
#include <cmath>

#include "model/snow.h"

namespace {

constexpr int SnowSliderSteps = 1000;

// A pack that melts three millimetres a degree a day and remembers half of
// yesterday: one a user sees at work at once, to be moved from there.
constexpr double StartFactorShare = 0.25;
constexpr double StartWeight = 0.5;

int PositionOf(double value, double top) {
  return static_cast<int>(std::lround(std::clamp(value / top, 0.0, 1.0) * SnowSliderSteps));
}

}  // namespace

TSnowGroup::TSnowGroup(bool available, double factorTop, QWidget* parent)
    : QGroupBox("Snow", parent), IsAvailable(available), FactorTop(factorTop) {
  setObjectName("SnowGroup");
  SnowCheck = new QCheckBox(available ? "Sno&w pack from the record's temperature"
                                      : "Sno&w pack: import a table with a temperature column",
                            this);
  SnowCheck->setObjectName("SnowCheck");
  SnowCheck->setEnabled(available);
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

  auto* grid = new QGridLayout(this);
  grid->addWidget(SnowCheck, 0, 0, 1, 3);
  grid->addWidget(FactorCaption, 1, 0);
  grid->addWidget(SnowFactorSpin, 1, 1);
  grid->addWidget(SnowFactorSlider, 1, 2);
  grid->addWidget(WeightCaption, 2, 0);
  grid->addWidget(SnowWeightSpin, 2, 1);
  grid->addWidget(SnowWeightSlider, 2, 2);
  grid->setColumnStretch(2, 1);

  Show({});
  connect(SnowCheck, &QCheckBox::clicked, this, &TSnowGroup::SnowCheckClick);
  connect(SnowFactorSpin, &QDoubleSpinBox::valueChanged, this, &TSnowGroup::FactorChange);
  connect(SnowWeightSpin, &QDoubleSpinBox::valueChanged, this, &TSnowGroup::WeightChange);
  connect(SnowFactorSlider, &QSlider::valueChanged, this, [this](int position) {
    if (!Setting) SnowFactorSpin->setValue(FactorTop * position / SnowSliderSteps);
  });
  connect(SnowWeightSlider, &QSlider::valueChanged, this, [this](int position) {
    if (!Setting) SnowWeightSpin->setValue(SnowWeightHigh * position / SnowSliderSteps);
  });
}

void TSnowGroup::AddTo(TExtensions& e) const {
  e.Snow = IsAvailable && SnowCheck->isChecked();
  if (!e.Snow) return;
  e.SnowFactor = SnowFactorSpin->value();
  e.SnowWeight = SnowWeightSpin->value();
  e.SnowThreshold = Kept.SnowThreshold;
  e.SnowTransition = Kept.SnowTransition;
  e.SnowCover = Kept.SnowCover;
  TakeSnowBands(Kept, e);
}

void TSnowGroup::Show(const TExtensions& e) {
  const QSignalBlocker b1(SnowFactorSpin), b2(SnowWeightSpin);
  Setting = true;
  SnowCheck->setChecked(e.Snow && IsAvailable);
  Kept = TExtensions{};
  if (e.Snow) {
    Kept.SnowThreshold = e.SnowThreshold;
    Kept.SnowTransition = e.SnowTransition;
    Kept.SnowCover = e.SnowCover;
    // A model file's elevation bands are kept, though the window shows none.
    TakeSnowBands(e, Kept);
  }
  const double factor = e.Snow ? std::clamp(e.SnowFactor, 0.0, FactorTop) : StartFactorShare * FactorTop;
  const double weight = e.Snow ? std::clamp(e.SnowWeight, 0.0, SnowWeightHigh) : StartWeight;
  SnowFactorSpin->setValue(factor);
  SnowWeightSpin->setValue(weight);
  SnowFactorSlider->setValue(PositionOf(factor, FactorTop));
  SnowWeightSlider->setValue(PositionOf(weight, SnowWeightHigh));
  Setting = false;
  Enable();
}

void TSnowGroup::Enable() {
  const bool on = SnowCheck->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{FactorCaption, SnowFactorSpin, SnowFactorSlider,
                                                    WeightCaption, SnowWeightSpin, SnowWeightSlider})
    w->setEnabled(on);
}

void TSnowGroup::SnowCheckClick() {
  Enable();
  emit Changed();
}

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
