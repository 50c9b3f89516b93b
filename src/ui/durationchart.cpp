/*
 * Draws the flow duration curves of a fit's measured and calculated runoff in one chart, with
 * exceedance in percent on a linear axis and runoff on a base-10 log axis. The constructor builds
 * both axes and both series once and attaches each series to both axes. ShowFit then replaces the
 * points, rescales the flow axis to whole decades around both curves and writes Q5 and Q95 of each
 * record into the accessible description.
 */
#include "ui/durationchart.h"

#include <algorithm>
#include <cmath>

#include "model/routing.h"
#include "model/signatures.h"

namespace {

// The curve as points; a flow below the least runoff the runs take sits on
// it, as the log axis starts there.
QList<QPointF> CurvePoints(const std::vector<double>& flow, double& lowest, double& highest) {
  const TDurationCurve curve = DurationCurveOf(flow);
  QList<QPointF> points;
  points.reserve(static_cast<qsizetype>(curve.Flow.size()));
  for (std::size_t i = 0; i < curve.Flow.size(); ++i) {
    const double q = std::max(curve.Flow[i], MinRunoff);
    // Exceedance comes as a share and is scaled to percent, to match the axis range of 0 to 100.
    points.append(QPointF(100 * curve.Exceedance[i], q));
    lowest = std::min(lowest, q);
    highest = std::max(highest, q);
  }
  return points;
}

QString Quantiles(const char* name, const std::vector<double>& flow) {
  return QString("%1 Q5 %2, Q95 %3").arg(name).arg(QuantileOf(flow, 0.05), 0, 'g', 4)
      .arg(QuantileOf(flow, 0.95), 0, 'g', 4);
}

}  // namespace

TDurationChart::TDurationChart(QWidget* parent) : QChartView(new QChart, parent) {
  setObjectName("DurationChart");
  setAccessibleName("Flow duration curves of the measured and calculated runoff");
  QChart* chart = this->chart();
  chart->legend()->setAlignment(Qt::AlignBottom);
  chart->setMargins(QMargins(4, 4, 4, 4));
  ShareAxis = new QValueAxis;
  ShareAxis->setTitleText("Share of the time the flow is exceeded (%)");
  ShareAxis->setRange(0, 100);
  ShareAxis->setLabelFormat("%g");
  FlowAxis = new QLogValueAxis;
  FlowAxis->setTitleText("Runoff (mm per time unit), log scale");
  FlowAxis->setLabelFormat("%g");
  FlowAxis->setBase(10);
  FlowAxis->setMinorTickCount(8);
  chart->addAxis(ShareAxis, Qt::AlignBottom);
  chart->addAxis(FlowAxis, Qt::AlignLeft);
  Measured = new QLineSeries;
  Measured->setName("Measured");
  Measured->setPen(QPen(Qt::black, 2));
  Calculated = new QLineSeries;
  Calculated->setName("Calculated");
  Calculated->setPen(QPen(QColor(200, 30, 30), 2));
  for (QLineSeries* s : {Measured, Calculated}) {
    chart->addSeries(s);
    s->attachAxis(ShareAxis);
    s->attachAxis(FlowAxis);
  }
}

void TDurationChart::ShowFit(const TLiveFit& fit) {
  // The bounds start out of reach so that the first point sets them; both curves widen the same
  // pair.
  double lowest = 1e300, highest = 0;
  Measured->replace(CurvePoints(fit.Measured, lowest, highest));
  // An invalid fit clears the calculated line. The factor 1.0001 lifts a maximum that lies exactly
  // on a power of ten to the next decade; a lowest of 0.03 and a highest of 12 give the range 0.01
  // to 100.
  Calculated->replace(CurvePoints(fit.Valid ? fit.Calculated : std::vector<double>(), lowest, highest));
  // Whole decades, so that the axis names at least two powers of ten.
  if (highest > 0)
    FlowAxis->setRange(std::pow(10.0, std::floor(std::log10(lowest))),
                       std::pow(10.0, std::ceil(std::log10(highest * 1.0001))));
  setAccessibleDescription(Quantiles("Measured", fit.Measured) + "; " +
                           (fit.Valid ? Quantiles("calculated", fit.Calculated) : "no fit"));
}
