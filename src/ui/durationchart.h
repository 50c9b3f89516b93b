// The calibration window's second view of a fit: the flow duration curves
// of the measured and the calculated runoff, the flow on a log axis.
#pragma once

#include <QChartView>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QValueAxis>

#include "model/livefit.h"

class TDurationChart : public QChartView {
public:
  explicit TDurationChart(QWidget* parent = nullptr);
  // The curves of the fit's measured and calculated runoff; the quantiles
  // Q5 and Q95 of each are told in the accessible description.
  void ShowFit(const TLiveFit& fit);
  int Points() const { return static_cast<int>(Calculated->count()); }

private:
  QValueAxis* ShareAxis;
  QLogValueAxis* FlowAxis;
  QLineSeries* Measured;
  QLineSeries* Calculated;
};
