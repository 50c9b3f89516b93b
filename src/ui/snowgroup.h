// The calibration window's snow pack: a check box, the degree-day factor,
// the weight of the pack's temperature memory and the rain/snow threshold,
// each a spin box and a slider, and the catchment's elevation bands (their number, the range of
// elevations or a hypsometric curve from a file, the station's elevation, the lapse rate and the
// precipitation gradient).
// Off, or without a temperature in the record, the window fits the model
// without a pack.
#pragma once

#include <QGroupBox>

#include <vector>

#include "files/extensions.h"

class QCheckBox;
class QDoubleSpinBox;
class QGridLayout;
class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;

class TSnowGroup : public QGroupBox {
  Q_OBJECT
public:
  // available: the record has a temperature; factorTop: the factor's
  // greatest value, per time unit of the record.
  TSnowGroup(bool available, double factorTop, QWidget* parent);

  // The pack's switch, factor, weight and threshold as the controls show
  // them, its transition and cover as last shown (the defaults at first),
  // into e.
  void AddTo(TExtensions& e) const;
  // The controls set to e's pack (kept within the ranges), without a Changed.
  void Show(const TExtensions& e);
  bool Available() const { return IsAvailable; }
  // Where the hypsometric curve's dialog starts: the record's folder.
  void SetFolder(const QString& folder) { Folder = folder; }

signals:
  void Changed();

private:
  void SnowCheckClick();
  void FactorChange();
  void WeightChange();
  void ThresholdChange();
  void BandsChange();
  void RangeChange();
  void HypsometryButtonClick();
  void Enable();
  void MakeBandsRow(QGridLayout* grid, int row);
  // The controls of the bands set to e's, without a Changed.
  void ShowBands(const TExtensions& e);
  // The bands of curve from now on (none: of the range), file named in the
  // label's tooltip.
  void UseCurve(std::vector<double> curve, const QString& file);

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
  QLabel* ThresholdCaption;
  QDoubleSpinBox* SnowThresholdSpin;
  QSlider* SnowThresholdSlider;
  // The bands: as a model file gave them until a control of theirs is
  // changed; then of the curve read (or of the range's even slope).
  bool BandsOfFile = false;
  std::vector<double> Curve;
  QLabel* BandsCaption;
  QSpinBox* SnowBandsSpin;
  QDoubleSpinBox* ElevationLowSpin;
  QDoubleSpinBox* ElevationHighSpin;
  QDoubleSpinBox* StationElevationSpin;
  QDoubleSpinBox* LapseRateSpin;
  QDoubleSpinBox* PrecipitationGradientSpin;
  QPushButton* HypsometryButton;
  QLabel* HypsometryLabel;
  QList<QWidget*> BandControls;
  QString Folder;
};
