// The calibration window's snow pack: a check box, the degree-day factor
// and the weight of the pack's temperature memory, each a spin box and a
// slider. Off, or without a temperature in the record, the window fits the
// model without a pack.
#pragma once

#include <QGroupBox>

#include "files/extensions.h"

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QSlider;

class TSnowGroup : public QGroupBox {
  Q_OBJECT
public:
  // available: the record has a temperature; factorTop: the factor's
  // greatest value, per time unit of the record.
  TSnowGroup(bool available, double factorTop, QWidget* parent);

  // The pack's switch, factor and weight as the controls show them, its
  // threshold and transition as last shown (the defaults at first), into e.
  void AddTo(TExtensions& e) const;
  // The controls set to e's pack (kept within the ranges), without a Changed.
  void Show(const TExtensions& e);
  bool Available() const { return IsAvailable; }

signals:
  void Changed();

private:
  void SnowCheckClick();
  void FactorChange();
  void WeightChange();
  void Enable();

  bool IsAvailable;
  double FactorTop;
  bool Setting = false;
  TExtensions Kept;
  QCheckBox* SnowCheck;
  QLabel* FactorCaption;
  QDoubleSpinBox* SnowFactorSpin;
  QSlider* SnowFactorSlider;
  QLabel* WeightCaption;
  QDoubleSpinBox* SnowWeightSpin;
  QSlider* SnowWeightSlider;
};
