#include "ui/calibrationchart.h"

#include <QAreaSeries>
#include <QCategoryAxis>
#include <QGraphicsItem>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QScatterSeries>
#include <QTimer>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

#include "graphs/chartticks.h"
#include "ui/niceaxis.h"

namespace {

// Each bar spans half the step to either neighbour, so that bars of an
// uneven record neither overlap nor leave gaps: the bars are one step line
// over a base from the first to the last, a quarter of the corners of bars
// drawn apart (the chart paints the bars of 1500 points in a third of the
// time).
QList<QPointF> Bars(const std::vector<double>& time, const std::vector<double>& value) {
  QList<QPointF> points;
  const std::size_t n = std::min(time.size(), value.size());
  points.reserve(static_cast<qsizetype>(2 * n + 2));
  for (std::size_t i = 0; i < n; ++i) {
    const double before = i > 0 ? (time[i] - time[i - 1]) / 2 : (n > 1 ? (time[1] - time[0]) / 2 : 0.5);
    const double after = i + 1 < n ? (time[i + 1] - time[i]) / 2 : before;
    const double v = std::max(value[i], 0.0);
    if (i == 0) points << QPointF(time[i] - before, 0);
    points << QPointF(time[i] - before, v) << QPointF(time[i] + after, v);
    if (i + 1 == n) points << QPointF(time[i] + after, 0);
  }
  return points;
}

QList<QPointF> Base(const QList<QPointF>& top) {
  if (top.isEmpty()) return {};
  return {QPointF(top.front().x(), 0), QPointF(top.back().x(), 0)};
}

QList<QPointF> Line(const std::vector<double>& time, const std::vector<double>& value) {
  QList<QPointF> points;
  const std::size_t n = std::min(time.size(), value.size());
  points.reserve(static_cast<qsizetype>(n));
  for (std::size_t i = 0; i < n; ++i) points << QPointF(time[i], value[i]);
  return points;
}

double Highest(const std::vector<double>& values) {
  double high = 0;
  for (double v : values)
    if (std::isfinite(v)) high = std::max(high, v);
  return high;
}

// An axis labelled at values of our choosing (see Relabel), its labels
// on their values.
QCategoryAxis* MakeAxis(const char* title) {
  auto* axis = new QCategoryAxis;
  axis->setTitleText(title);
  axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
  return axis;
}

// Room for a label: a date is some ten characters wide, a number less; a
// line of text high on an upright axis.
constexpr double DateLabelRoom = 90, NumberLabelRoom = 60, LabelLineRoom = 36;

// The times low .. high of a record of dates at whole hours since
// midnight, the fewest hours apart that give no more than room.
std::vector<TAxisTick> HourTicks(const TRecordDates& dates, double low, double high, int room) {
  const double first = static_cast<double>(dates.FirstSeconds) / SecondsPerHour;
  const double unit = static_cast<double>(dates.UnitSeconds) / SecondsPerHour;
  const double from = first + (low - 1) * unit, to = first + (high - 1) * unit;
  for (const int every : {1, 2, 3, 6, 12}) {
    if ((to - from) / every > room) continue;
    std::vector<TAxisTick> ticks;
    for (double hour = std::ceil(from / every) * every; hour <= to; hour += every) {
      const double time = 1 + (hour - first) / unit;
      ticks.push_back({time, dates.DateOf(time)});
    }
    return ticks;
  }
  return {};
}

}  // namespace

// The view gets its chart at construction: a chart set later takes the
// place of the view's own one without deleting it.
TCalibrationChart::TCalibrationChart(QWidget* parent) : QChartView(new QChart, parent) {
  setObjectName("CalibrationChart");
  setAccessibleName("Measured and calculated runoff");
  QChart* chart = this->chart();
  chart->legend()->setAlignment(Qt::AlignBottom);
  chart->setMargins(QMargins(4, 4, 4, 4));
  setRenderHint(QPainter::Antialiasing, false);
  setRubberBand(QChartView::RectangleRubberBand);

  TimeAxis = MakeAxis("Time");
  RunoffAxis = MakeAxis("Runoff (mm per time unit)");
  // Short enough to read whole beside a chart a few hundred pixels high;
  // the bars are depths of one time step each.
  RainAxis = MakeAxis("Rain, recharge (mm)");
  RainAxis->setReverse(true);
  chart->addAxis(TimeAxis, Qt::AlignBottom);
  chart->addAxis(RunoffAxis, Qt::AlignLeft);
  chart->addAxis(RainAxis, Qt::AlignRight);

  auto bars = [&](QLineSeries*& top, QLineSeries*& base, QAreaSeries*& area, const char* name,
                  QColor colour) {
    top = new QLineSeries(chart);
    // An area without a lower line is filled to the bottom of the plot,
    // which on a reversed axis is its far end: the bars have a line at 0.
    base = new QLineSeries(chart);
    area = new QAreaSeries(top, base);
    area->setName(name);
    colour.setAlpha(150);
    area->setBrush(colour);
    area->setPen(QPen(colour.darker(), 0));
    chart->addSeries(area);
    area->attachAxis(TimeAxis);
    area->attachAxis(RainAxis);
  };
  bars(RainTop, RainBase, RainBars, "Rain", QColor(80, 140, 230));
  bars(RechargeTop, RechargeBase, RechargeBars, "Recharge", QColor(60, 180, 90));

  // The band first: drawn behind the runoff.
  BandLow = new QLineSeries(chart);
  BandHigh = new QLineSeries(chart);
  Band = new QAreaSeries(BandHigh, BandLow);
  Band->setName(BehaviouralBandName);
  Band->setBrush(QColor(250, 170, 60, 110));
  // The envelope drawn round the fill: a band thinner than a pixel, as a
  // long record's is until one zooms, would leave no pixel filled.
  Band->setPen(QPen(QColor(240, 150, 40), 1));
  chart->addSeries(Band);
  Band->attachAxis(TimeAxis);
  Band->attachAxis(RunoffAxis);
  ShowBand(nullptr);

  Measured = new QScatterSeries;
  Measured->setName("Measured runoff");
  Measured->setMarkerSize(5);
  Measured->setColor(Qt::black);
  Measured->setBorderColor(Qt::black);
  Calculated = new QLineSeries;
  Calculated->setName("Calculated runoff");
  Calculated->setPen(QPen(QColor(200, 30, 30), 2));
  // The slow path's two parts under their sum, shown only while it is on.
  Quick = new QLineSeries;
  Quick->setName("Quick flow");
  Quick->setPen(QPen(QColor(230, 140, 20), 1, Qt::DashLine));
  Slow = new QLineSeries;
  Slow->setName("Slow flow");
  Slow->setPen(QPen(QColor(30, 90, 200), 2));
  for (QXYSeries* series : {static_cast<QXYSeries*>(Measured), static_cast<QXYSeries*>(Quick),
                            static_cast<QXYSeries*>(Slow), static_cast<QXYSeries*>(Calculated)}) {
    chart->addSeries(series);
    series->attachAxis(TimeAxis);
    series->attachAxis(RunoffAxis);
  }
  MakeSwe();
  ShowParts(false);
  CacheItems();
  WatchAxes();
}

// The snow pack's water equivalent, on an axis of its own at the right,
// shown only with the pack.
void TCalibrationChart::MakeSwe() {
  QChart* chart = this->chart();
  SweAxis = new QValueAxis;
  SweAxis->setTitleText("Snow water equivalent (mm)");
  SweAxis->setLabelFormat("%g");
  chart->addAxis(SweAxis, Qt::AlignRight);
  Swe = new QLineSeries;
  Swe->setName("Snow pack (SWE)");
  Swe->setPen(QPen(QColor(120, 160, 220), 1));
  chart->addSeries(Swe);
  Swe->attachAxis(TimeAxis);
  Swe->attachAxis(SweAxis);
  ShowSwe({}, {});
}

void TCalibrationChart::ShowSwe(const std::vector<double>& time, const std::vector<double>& swe) {
  const bool snow = !swe.empty();
  Swe->replace(snow ? Line(time, swe) : QList<QPointF>());
  Swe->setVisible(snow);
  SweAxis->setVisible(snow);
  for (QLegendMarker* marker : chart()->legend()->markers(Swe)) marker->setVisible(snow);
  if (snow) {
    // 0, 200, 400 ... as the runoff's axis.
    SetNiceRange(SweAxis, 0, std::max(Highest(swe) * 1.1, 1.0));
  }
}

// A zoom or a new size: the axes labelled again, the series' pictures made
// again.
void TCalibrationChart::WatchAxes() {
  // A zoom moves every series: their pictures are made again.
  for (QCategoryAxis* axis : {TimeAxis, RunoffAxis, RainAxis})
    connect(axis, &QValueAxis::rangeChanged, this, [this, axis] {
      Relabel(axis);
      if (CacheResetPending) return;
      CacheResetPending = true;
      QTimer::singleShot(0, this, [this] {
        CacheResetPending = false;
        for (QGraphicsItem* item : scene()->items())
          if (item->cacheMode() == QGraphicsItem::DeviceCoordinateCache) {
            item->setCacheMode(QGraphicsItem::NoCache);
            item->setCacheMode(QGraphicsItem::DeviceCoordinateCache);
          }
        viewport()->update();
      });
    });
  // A wider or taller plot has room for more labels.
  connect(chart(), &QChart::plotAreaChanged, this, [this] {
    for (QCategoryAxis* axis : {TimeAxis, RunoffAxis, RainAxis}) Relabel(axis);
  });
}

// Each series painted from a picture of its own until it changes: a new
// band or fit then repaints that series alone, not the rain and the
// measured runoff of every day. The markers of a scatter series are items
// of their own, made as its points come.
// Texts, the legend and the axes keep being painted as they are: their
// layout changes with the fit, and a picture of them would go stale.
void TCalibrationChart::CacheItems() {
  QLegend* legend = chart()->legend();
  for (QGraphicsItem* item : scene()->items()) {
    if (item->cacheMode() == QGraphicsItem::DeviceCoordinateCache) continue;
    if (item->type() == QGraphicsTextItem::Type || item->type() == QGraphicsSimpleTextItem::Type ||
        item == legend || legend->isAncestorOf(item) || item->isWidget())
      continue;
    item->setCacheMode(QGraphicsItem::DeviceCoordinateCache);
  }
}

void TCalibrationChart::ShowParts(bool on) {
  for (QLineSeries* series : {Quick, Slow}) {
    series->setVisible(on);
    for (QLegendMarker* marker : chart()->legend()->markers(series)) marker->setVisible(on);
  }
}

void TCalibrationChart::NameBand(const QString& name) { Band->setName(name); }

void TCalibrationChart::ShowBand(const TBands* bands) {
  const bool on = bands && bands->Q05.size() == Times.size() && !Times.empty();
  BandLow->replace(on ? Line(Times, bands->Q05) : QList<QPointF>());
  BandHigh->replace(on ? Line(Times, bands->Q95) : QList<QPointF>());
  Band->setVisible(on);
  for (QLegendMarker* marker : chart()->legend()->markers(Band)) marker->setVisible(on);
}

int TCalibrationChart::BandPoints() const { return Band->isVisible() ? static_cast<int>(BandHigh->count()) : 0; }

void TCalibrationChart::ShowRecord(const TLiveFit& fit) {
  Times = fit.Time;
  Measured->replace(Line(fit.Time, fit.Measured));
  RainTop->replace(Bars(fit.Time, fit.Rain));
  RainBase->replace(Base(RainTop->points()));
  HighestMeasured = Highest(fit.Measured);
  const std::size_t n = fit.Time.size();
  const double first = n > 0 ? fit.Time.front() : 0, last = n > 0 ? fit.Time.back() : 1;
  const double margin = n > 1 ? (last - first) / static_cast<double>(n - 1) : 0.5;
  TimeAxis->setRange(first - margin, last + margin);
  // The bars take the upper part of the chart, the runoff the lower.
  const double rain = Highest(fit.Rain);
  SetNiceRange(RainAxis, 0, rain > 0 ? rain * 2.5 : 1);
  FitAxes();
  CacheItems();
}

void TCalibrationChart::ShowFit(const TLiveFit& fit) {
  Calculated->replace(Line(fit.Time, fit.Calculated));
  const bool parts = !fit.Slow.empty();
  Quick->replace(parts ? Line(fit.Time, fit.Quick) : QList<QPointF>());
  Slow->replace(parts ? Line(fit.Time, fit.Slow) : QList<QPointF>());
  ShowParts(parts);
  ShowSwe(fit.Time, fit.Swe);
  RechargeTop->replace(Bars(fit.Time, fit.Recharge));
  if (const auto base = Base(RechargeTop->points()); RechargeBase->points() != base) RechargeBase->replace(base);
  HighestCalculated = Highest(fit.Calculated);
  if (!chart()->isZoomed()) FitAxes();
}

void TCalibrationChart::FitAxes() {
  const double high = std::max(HighestMeasured, HighestCalculated);
  SetNiceRange(RunoffAxis, 0, high > 0 ? high * 1.6 : 1);
}

void TCalibrationChart::ResetZoom() {
  chart()->zoomReset();
  FitAxes();
}

int TCalibrationChart::CalculatedPoints() const { return static_cast<int>(Calculated->count()); }

void TCalibrationChart::SetDates(const std::optional<TRecordDates>& dates) {
  Dates = dates;
  TimeAxis->setTitleText(Dates ? "Date" : "Time");
  Relabel(TimeAxis);
}

void TCalibrationChart::Relabel(QCategoryAxis* axis) {
  const double low = axis->min(), high = axis->max();
  const QRectF plot = chart()->plotArea();
  const bool across = axis == TimeAxis;
  // Before the first layout the view's size stands for the plot's.
  const double length = across ? (plot.width() > 0 ? plot.width() : width())
                               : (plot.height() > 0 ? plot.height() : height() / 2.0);
  std::vector<TAxisTick> ticks;
  if (across && Dates) {
    // Times to days since 1970 and back, the record's first time being its first date.
    const double first = static_cast<double>(Dates->FirstSeconds) / SecondsPerDay;
    const double unit = static_cast<double>(Dates->UnitSeconds) / SecondsPerDay;
    const int room = std::max(2, static_cast<int>(length / DateLabelRoom));
    ticks = DateTicks(first + (low - 1) * unit, first + (high - 1) * unit, room);
    for (TAxisTick& tick : ticks) tick.Value = 1 + (tick.Value - first) / unit;
    // Within a day: whole hours, every 1, 2, 3, 6 or 12 (so that each day
    // has the same ones), named by their date and time.
    if (ticks.size() < 2) ticks = HourTicks(*Dates, low, high, room);
  } else {
    const double room = across ? NumberLabelRoom : LabelLineRoom;
    ticks = NiceTicks(low, high, std::max(2, static_cast<int>(length / room)));
  }
  QStringList labels;
  for (const TAxisTick& tick : ticks) labels << QString::fromStdString(tick.Label);
  if (labels == axis->categoriesLabels() && axis->startValue() == low) return;
  for (const QString& label : axis->categoriesLabels()) axis->remove(label);
  axis->setStartValue(low);
  // The axis takes a label once: a date met twice within a day is shown once.
  for (std::size_t i = 0; i < ticks.size(); ++i)
    axis->append(labels[static_cast<qsizetype>(i)], ticks[i].Value);
}
