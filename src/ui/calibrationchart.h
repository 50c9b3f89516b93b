// The chart of the calibration window: the record, the fit drawn for the
// parameters shown and the band of the behavioural samples.
#pragma once

#include <QChartView>

#include <optional>
#include <vector>

#include "files/tabledates.h"
#include "model/livefit.h"
#include "model/uncertainty.h"

class QAreaSeries;
class QCategoryAxis;
class QLineSeries;
class QScatterSeries;
class QValueAxis;

// The chart of a fit: measured runoff as markers, calculated as a line,
// rain and recharge as bars hanging from the top on an axis of their own.
// Dragging a rectangle zooms in.
// The legend's name of GLUE's band.
inline const QString BehaviouralBandName = "5-95 % band of the behavioural samples";

class TCalibrationChart : public QChartView {
public:
  explicit TCalibrationChart(QWidget* parent = nullptr);
  // The record's own series: the times, the rain and the measured runoff.
  void ShowRecord(const TLiveFit& fit);
  // The dates of the record's times, when it has them: the time axis is
  // labelled with dates then.
  void SetDates(const std::optional<TRecordDates>& dates);
  // What a refit changes: the calculated runoff and the recharge, and with
  // the slow path its quick and slow parts.
  void ShowFit(const TLiveFit& fit);
  void ResetZoom();
  int CalculatedPoints() const;
  // The 5-95 % band of the behavioural samples behind the lines; nullptr
  // takes it away.
  void ShowBand(const TBands* bands);
  // The band's name in the legend.
  void NameBand(const QString& name);
  int BandPoints() const;

private:
  void FitAxes();
  void ShowParts(bool on);
  void MakeSwe();
  // The snow pack's water equivalent; empty hides it and its axis.
  void ShowSwe(const std::vector<double>& time, const std::vector<double>& swe);
  void CacheItems();
  // The axis's ticks at round values (or dates) within its range, as many
  // as its length has room for.
  void Relabel(QCategoryAxis* axis);
  void WatchAxes();
  QCategoryAxis* TimeAxis;
  QCategoryAxis* RunoffAxis;
  QCategoryAxis* RainAxis;
  std::optional<TRecordDates> Dates;
  QScatterSeries* Measured;
  QLineSeries* Calculated;
  QLineSeries* Quick;
  QLineSeries* Slow;
  QLineSeries* Swe;
  QValueAxis* SweAxis;
  QLineSeries* RainTop;
  QLineSeries* RechargeTop;
  QLineSeries* RainBase;
  QLineSeries* RechargeBase;
  QLineSeries* BandLow;
  QLineSeries* BandHigh;
  QAreaSeries* Band;
  std::vector<double> Times;
  QAreaSeries* RainBars;
  QAreaSeries* RechargeBars;
  double HighestMeasured = 0, HighestCalculated = 0;
  bool CacheResetPending = false;
};
