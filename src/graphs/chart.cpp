/*
 * Lays out a chart on a canvas and draws it. Fonts and spacings are scaled by the chart's size.
 * The plot's box comes from stacking the title and Y title down from the top, and the legend, X
 * title and tick labels up from the bottom. The series' data ranges, overridden by any fixed
 * bounds, give the ends of the X, left and right axes. The widest left tick label sets the plot's
 * left edge and the right axis, if shown, its right edge. X ticks are tried from many to few until
 * their labels fit, and then the grid, series, frame, titles and legend are drawn in that order.
 */
#include "graphs/chart.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

#include "base/nan.h"
#include "graphs/chartmarks.h"
#include "graphs/chartticks.h"

namespace {

constexpr TRgb GridColour{225, 225, 225};
constexpr TRgb FrameColour = ChartFrameColour;
constexpr TRgb White = GraphColours::White;

// A span that only grows. NaN in Low marks it empty, and non-finite values are ignored, so adding
// 3, NaN and -1 gives -1 to 3.
struct TRange {
  double Low = NaN, High = NaN;
  void Add(double v) {
    if (!std::isfinite(v)) return;
    Low = std::isnan(Low) ? v : std::min(Low, v);
    High = std::isnan(High) ? v : std::max(High, v);
  }
  bool Empty() const { return std::isnan(Low); }
};

// The values the series draw: a point counts when all its coordinates do.
void DataRanges(const TChart& chart, TRange& x, TRange& left, TRange& right) {
  // On a log axis a value not above 0 has no place, so it is treated like a non-finite one.
  auto usableX = [&](double v) { return std::isfinite(v) && (!chart.LogX || v > 0); };
  auto usableY = [&](double v) { return std::isfinite(v) && (!chart.LogY || v > 0); };
  for (const TChartSeries& s : chart.Series) {
    TRange& y = s.Right ? right : left;
    // A Steps series without Y is a distribution of X, so only X feeds the ranges and its Y side
    // always spans 0 to 1.
    if (s.Mark == TChartMark::Steps && s.Y.empty()) {
      for (const double v : s.X)
        if (usableX(v)) x.Add(v);
      y.Add(0);
      y.Add(1);
      continue;
    }
    const bool band = s.Mark == TChartMark::Band;
    // Points beyond the shortest list are ignored; a band also stops at the end of Y2.
    std::size_t n = std::min(s.X.size(), s.Y.size());
    if (band) n = std::min(n, s.Y2.size());
    for (std::size_t i = 0; i < n; ++i) {
      // One unusable coordinate drops the whole point, so on a log Y a point with Y = 0 adds
      // nothing to the X range either.
      if (!usableX(s.X[i]) || !usableY(s.Y[i]) || (band && !usableY(s.Y2[i])))
        continue;
      x.Add(s.X[i]);
      y.Add(s.Y[i]);
      if (band) y.Add(s.Y2[i]);
    }
  }
}

// The ends of an axis: the fixed ones where given, the others from the
// data widened by widen; a range that comes out empty or reversed is
// widened from its low end.
template <class TWiden>
std::pair<double, double> AxisEnds(TRange data, std::optional<double> low,
                                   std::optional<double> high, bool log, TWiden widen) {
  // Bounds at or below 0 cannot sit on a log axis, so they are dropped and that end comes from the
  // data.
  if (log) {
    if (low && !(*low > 0)) low.reset();
    if (high && !(*high > 0)) high.reset();
  }
  // With no data the bounds make the span: a low alone gives low to low + 1 (low to 10 x low on a
  // log axis), a high alone gives high - 1 to high, and neither gives 0 to 1, or 1 to 10 when log.
  if (data.Empty()) {
    data.Low = low ? *low : high ? *high - 1 : (log ? 1 : 0);
    data.High = high ? *high : data.Low + (log ? 9 * data.Low : 1);
  }
  // A lone fixed end is taken into the span before widening, so data 2..5 with a low of 8 is
  // widened as 2..8, and the high end comes from that rather than from 5.
  if (low && !high) data.High = std::max(data.High, *low);
  if (high && !low) data.Low = std::min(data.Low, *high);
  auto [l, h] = widen(data.Low, data.High);
  if (low) l = *low;
  if (high) h = *high;
  // Fixed ends of 5 and 3 give 5 to 6, or 5 to 50 on a log axis; a NaN end also fails this test.
  if (!(h > l)) h = log ? l * 10 : l + 1;
  return {l, h};
}

struct TXAxis {
  double Low, High;
  std::vector<TAxisTick> Ticks;
};

// Each kind of axis (log, dates, plain) gets the same tick budget but its own widening and tick
// rule.
TXAxis XAxisFor(const TChart& chart, const TRange& data, int maxTicks) {
  if (chart.LogX) {
    const auto [l, h] = AxisEnds(data, chart.XMin, chart.XMax, true, LogRange);
    return {l, h, LogTicks(l, h, maxTicks)};
  }
  if (chart.XIsDays) {
    // Dates run edge to edge; a single day gets one on each side.
    const auto [l, h] = AxisEnds(data, chart.XMin, chart.XMax, false, [](double a, double b) {
      return b > a ? std::pair{a, b} : std::pair{a - 1, b + 1};
    });
    return {l, h, DateTicks(l, h, maxTicks)};
  }
  const auto [l, h] = AxisEnds(data, chart.XMin, chart.XMax, false, [maxTicks](double a, double b) {
    return NiceRange(a, b, maxTicks);
  });
  return {l, h, NiceTicks(l, h, maxTicks)};
}

std::pair<double, double> YAxisEnds(const TChart& chart, const TRange& data, int maxTicks) {
  if (chart.LogY) {
    // The data's span, cut to bounds above 0 where they are set.
    double low = data.Empty() ? 1 : data.Low, high = data.Empty() ? 10 : data.High;
    // The bounds only cut the data's span and never extend it: data 0.5..200 with YMax 100 gives
    // 0.5..100. A YMin above the data lifts low past high, and max then leaves a single value.
    if (chart.YMin.value_or(0) > 0) low = std::max(low, chart.YMin.value_or(0));
    if (chart.YMax.value_or(0) > 0) high = std::min(high, chart.YMax.value_or(0));
    const auto [l, h] = LogRange(low, std::max(low, high));
    // When no span is left, the axis covers one decade above its low end.
    return {l, h > l ? h : l * 10};
  }
  return AxisEnds(data, chart.YMin, chart.YMax, false,
                  [maxTicks](double a, double b) { return NiceRange(a, b, maxTicks); });
}

// Points scaled by the chart's factor and rounded, never below 1.
TGraphFont FontOf(int points, double factor) {
  TGraphFont font;
  font.Size = std::max(1, static_cast<int>(std::lround(points * factor)));
  return font;
}

// The left edges of the X tick labels, centred under their ticks but kept
// on the chart; empty when two would come closer than gap.
std::vector<int> XLabelLefts(const std::vector<TAxisTick>& ticks, const TChartScale& s,
                             int chartWidth, int gap, const TGraphFont& font,
                             TGraphCanvas& canvas) {
  std::vector<int> lefts;
  // Half of the minimum, so previousRight + gap cannot overflow for the first label.
  int previousRight = std::numeric_limits<int>::min() / 2;
  for (const TAxisTick& tick : ticks) {
    const int width = canvas.MeasureText(tick.Label, font).Width;
    const int centre = static_cast<int>(std::lround(s.Column(tick.Value)));
    // A 40 px label centred at column 10 starts at 0, not -10. A label wider than the chart also
    // starts at 0, because the upper limit drops to 0.
    const int left = std::clamp(centre - width / 2, 0, std::max(0, chartWidth - width));
    // A single overlap refuses the whole set, so the caller can try fewer ticks.
    if (left < previousRight + gap) return {};
    lefts.push_back(left);
    previousRight = left + width;
  }
  return lefts;
}

// The right axis: its scale (the plot's but for Y), ticks and the width
// of its labels; none when no series is drawn on it.
struct TRightAxis {
  bool Shown = false;
  TChartScale Scale;
  std::vector<TAxisTick> Ticks;
  int LabelWidth = 0;
};

TRightAxis RightAxisOf(const TRange& data, int maxTicks, const TGraphFont& font,
                       TGraphCanvas& canvas) {
  TRightAxis axis;
  if (data.Empty()) return axis;
  axis.Shown = true;
  // The low end is fixed at 0, so data 3..17 is widened as 0..17 and the axis starts at 0.
  std::tie(axis.Scale.YLow, axis.Scale.YHigh) =
      AxisEnds(data, 0.0, std::nullopt, false,
               [maxTicks](double a, double b) { return NiceRange(a, b, maxTicks); });
  axis.Ticks = NiceTicks(axis.Scale.YLow, axis.Scale.YHigh, maxTicks);
  // This width decides how much room DrawChart leaves right of the plot.
  for (const TAxisTick& t : axis.Ticks)
    axis.LabelWidth = std::max(axis.LabelWidth, canvas.MeasureText(t.Label, font).Width);
  return axis;
}

// Its ticks and labels right of the plot, its title above them.
void DrawRightAxis(const TChart& chart, const TRightAxis& axis, int titleTop, int tickLength,
                   int gap, const TGraphFont& tickFont, const TGraphFont& titleFont,
                   TGraphCanvas& canvas) {
  const TChartScale& s = axis.Scale;
  // Labels are centred on their tick rows by half the height of a digit.
  const int tickHeight = canvas.MeasureText("0", tickFont).Height;
  for (const TAxisTick& t : axis.Ticks) {
    const int row = static_cast<int>(std::lround(s.Row(t.Value)));
    canvas.Line(s.Right, row, s.Right + tickLength, row, FrameColour, 1);
    canvas.Text(s.Right + tickLength + gap, row - tickHeight / 2, t.Label, tickFont, White);
  }
  if (chart.Y2Title.empty()) return;
  const int w = canvas.MeasureText(chart.Y2Title, titleFont).Width;
  // The title is right-aligned three gaps in from the chart's edge, and never starts left of 0.
  canvas.Text(std::max(0, chart.Width - gap * 3 - w), titleTop, chart.Y2Title, titleFont, White);
}

// Series indexes chart.Series, X is the offset from the legend's left edge after centring, and Row
// counts from 0.
struct TLegendEntry {
  std::size_t Series;
  int X, Row;
};

// The legend's entries left to right, in rows no wider than width, each
// row centred on it.
std::vector<TLegendEntry> LegendLayout(const TChart& chart, int width, int swatch, int space,
                                       const TGraphFont& font, TGraphCanvas& canvas, int& rows) {
  std::vector<TLegendEntry> entries;
  std::vector<int> rowWidths;
  int x = 0;
  for (std::size_t i = 0; i < chart.Series.size(); ++i) {
    if (chart.Series[i].Name.empty()) continue;
    // Swatch, a third of the space, then the name, the same widths DrawLegend uses to place the
    // text.
    const int w = swatch + space / 3 + canvas.MeasureText(chart.Series[i].Name, font).Width;
    // An entry starts a new row when it is the first or would overrun. Because x > 0 is required,
    // an entry wider than the row still gets a row of its own, so no row is ever empty.
    if (rowWidths.empty() || (x > 0 && x + space + w > width)) {
      rowWidths.push_back(0);
      x = 0;
    } else if (x > 0) {
      x += space;
    }
    entries.push_back({i, x, static_cast<int>(rowWidths.size()) - 1});
    x += w;
    rowWidths.back() = x;
  }
  for (TLegendEntry& e : entries)
    e.X += std::max(0, (width - rowWidths[static_cast<std::size_t>(e.Row)]) / 2);
  // 0 rows when no series has a name, which leaves the plot's bottom where the legend would be.
  rows = static_cast<int>(rowWidths.size());
  return entries;
}

// The sizes of a chart's parts: everything grows with the chart beyond
// 900 x 560, so that a large picture reads as the small one.
struct TChartSizes {
  double Factor = 1;
  TGraphFont TitleFont, AxisFont, TickFont, LegendFont;
  int Margin = 0, TickLength = 0, Gap = 0, TickHeight = 0, Swatch = 0, Space = 0;
  int Px(double v) const { return static_cast<int>(std::lround(v * Factor)); }
};

TChartSizes SizesOf(const TChart& chart, TGraphCanvas& canvas) {
  TChartSizes z;
  // The smaller of the two ratios, kept between 1 and 10: 1800 x 1120 gives 2, 1800 x 560 gives 1,
  // and smaller charts keep 1.
  z.Factor = std::clamp(std::min(chart.Width / 900.0, chart.Height / 560.0), 1.0, 10.0);
  z.TitleFont = FontOf(12, z.Factor);
  z.AxisFont = FontOf(10, z.Factor);
  z.TickFont = FontOf(9, z.Factor);
  z.LegendFont = FontOf(9, z.Factor);
  z.Margin = z.Px(12);
  z.TickLength = z.Px(5);
  z.Gap = z.Px(4);
  // Measured with the scaled font; it sets tick label centring and how many Y ticks fit.
  z.TickHeight = canvas.MeasureText("0", z.TickFont).Height;
  z.Swatch = z.Px(24);
  z.Space = z.Px(20);
  return z;
}

// Grid lines sit at the tick values and are drawn first, so the series cover them.
void DrawGrid(const TChartScale& scale, const std::vector<TAxisTick>& yTicks,
              const std::vector<TAxisTick>& xTicks, TGraphCanvas& canvas) {
  for (const TAxisTick& t : yTicks) {
    const int row = static_cast<int>(std::lround(scale.Row(t.Value)));
    canvas.Line(scale.Left, row, scale.Right, row, GridColour, 1);
  }
  for (const TAxisTick& t : xTicks) {
    const int column = static_cast<int>(std::lround(scale.Column(t.Value)));
    canvas.Line(column, scale.Top, column, scale.Bottom, GridColour, 1);
  }
}

// The frame over the marks that reach it, then the ticks and their labels.
void DrawFrameAndTicks(const TChartScale& scale, const std::vector<TAxisTick>& yTicks,
                       const std::vector<TAxisTick>& xTicks, const std::vector<int>& xLefts,
                       int xLabelsTop, const TChartSizes& z, TGraphCanvas& canvas) {
  canvas.Line(scale.Left, scale.Top, scale.Right, scale.Top, FrameColour, 1);
  canvas.Line(scale.Right, scale.Top, scale.Right, scale.Bottom, FrameColour, 1);
  canvas.Line(scale.Right, scale.Bottom, scale.Left, scale.Bottom, FrameColour, 1);
  canvas.Line(scale.Left, scale.Bottom, scale.Left, scale.Top, FrameColour, 1);
  for (const TAxisTick& t : yTicks) {
    const int row = static_cast<int>(std::lround(scale.Row(t.Value)));
    canvas.Line(scale.Left - z.TickLength, row, scale.Left, row, FrameColour, 1);
    const int w = canvas.MeasureText(t.Label, z.TickFont).Width;
    canvas.Text(scale.Left - z.TickLength - z.Gap - w, row - z.TickHeight / 2, t.Label, z.TickFont,
                White);
  }
  for (std::size_t i = 0; i < xTicks.size(); ++i) {
    const int column = static_cast<int>(std::lround(scale.Column(xTicks[i].Value)));
    // Ticks start a pixel below the bottom edge. xLefts holds one left edge per tick, which
    // DrawChart ensures by clearing ticks when the counts differ.
    canvas.Line(column, scale.Bottom + 1, column, scale.Bottom + 1 + z.TickLength, FrameColour, 1);
    canvas.Text(xLefts[i], xLabelsTop, xTicks[i].Label, z.TickFont, White);
  }
}

void DrawLegend(const TChart& chart, const std::vector<TLegendEntry>& legend, int legendTop,
                int rowHeight, const TChartSizes& z, TGraphCanvas& canvas) {
  for (const TLegendEntry& e : legend) {
    const TChartSeries& series = chart.Series[e.Series];
    const int rowTop = legendTop + e.Row * rowHeight;
    const int x = z.Margin + e.X;
    // The swatch is as tall as the row less 4 scaled pixels of spacing.
    DrawSwatch(series, x, rowTop, z.Swatch, rowHeight - z.Px(4), z.Factor, canvas);
    canvas.Text(x + z.Swatch + z.Space / 3, rowTop, series.Name, z.LegendFont, White);
  }
}

}  // namespace

void DrawChart(const TChart& chart, TGraphCanvas& canvas) {
  const int width = chart.Width, height = chart.Height;
  const TChartSizes z = SizesOf(chart, canvas);
  const int margin = z.Margin, tickLength = z.TickLength, gap = z.Gap, tickHeight = z.TickHeight;
  canvas.FillRect(0, 0, width, height, White);

  // From the top: the title, the Y axis' title, the plot.
  int top = margin;
  // The title is centred, and a title wider than the chart starts at 0.
  if (!chart.Title.empty()) {
    const TTextSize size = canvas.MeasureText(chart.Title, z.TitleFont);
    canvas.Text(std::max(0, (width - size.Width) / 2), top, chart.Title, z.TitleFont, White);
    top += size.Height + z.Px(6);
  }
  // Both the Y title and the right axis title are drawn later on this row.
  const int yTitleTop = top;
  if (!chart.YTitle.empty()) top += canvas.MeasureText(chart.YTitle, z.AxisFont).Height + gap;
  // Half a label height, so that the label of a tick at the plot's top stays clear of the titles.
  top += tickHeight / 2;

  // From the bottom: the legend, the X axis' title, the tick labels.
  int legendRows = 0;
  // The legend is laid out first, because its row count sets how far the plot's bottom rises.
  const std::vector<TLegendEntry> legend =
      LegendLayout(chart, width - 2 * margin, z.Swatch, z.Space, z.LegendFont, canvas, legendRows);
  const int legendRowHeight = canvas.MeasureText("0", z.LegendFont).Height + z.Px(4);
  int bottom = height - margin;
  const int legendTop = bottom - legendRows * legendRowHeight;
  if (legendRows > 0) bottom = legendTop - z.Px(8);
  const TTextSize xTitleSize = canvas.MeasureText(chart.XTitle, z.AxisFont);
  const int xTitleTop = bottom - xTitleSize.Height;
  if (!chart.XTitle.empty()) bottom = xTitleTop - gap;
  const int xLabelsTop = bottom - tickHeight;
  // At least 10 px below top, so a crowded small chart keeps a plot, even if labels then overlap.
  bottom = std::max(top + 10, xLabelsTop - gap / 2 - tickLength);

  TRange xData, yData, y2Data;
  DataRanges(chart, xData, yData, y2Data);
  TChartScale scale;
  scale.Top = top;
  scale.Bottom = bottom;
  scale.LogX = chart.LogX;
  scale.LogY = chart.LogY;
  // One tick per two label heights, at least 2: a 400 px plot with 12 px labels allows 16.
  const int yMaxTicks = std::max(2, (bottom - top) / (tickHeight * 2));
  std::tie(scale.YLow, scale.YHigh) = YAxisEnds(chart, yData, yMaxTicks);
  const std::vector<TAxisTick> yTicks = chart.LogY ? LogTicks(scale.YLow, scale.YHigh, yMaxTicks)
                                                   : NiceTicks(scale.YLow, scale.YHigh, yMaxTicks);
  int yLabelWidth = 0;
  for (const TAxisTick& t : yTicks)
    yLabelWidth = std::max(yLabelWidth, canvas.MeasureText(t.Label, z.TickFont).Width);
  scale.Left = margin + yLabelWidth + gap + tickLength;
  TRightAxis right = RightAxisOf(y2Data, yMaxTicks, z.TickFont, canvas);
  // Without a right axis, a fixed 24 scaled pixels is left on the right.
  const int rightRoom = right.Shown ? right.LabelWidth + gap + tickLength + margin : z.Px(24);
  scale.Right = std::max(scale.Left + 10, width - rightRoom);

  // As many X ticks as their labels leave room for.
  TXAxis xAxis{};
  std::vector<int> xLefts;
  // Start at one tick per 40 scaled pixels (at least 2) and step down to 1. Stop once the labels
  // fit, or when the axis yields no ticks at all.
  for (int maxTicks = std::max(2, (scale.Right - scale.Left) / z.Px(40)); maxTicks >= 1; --maxTicks) {
    xAxis = XAxisFor(chart, xData, maxTicks);
    scale.XLow = xAxis.Low;
    scale.XHigh = xAxis.High;
    xLefts = XLabelLefts(xAxis.Ticks, scale, width, z.Px(12), z.TickFont, canvas);
    if (!xLefts.empty() || xAxis.Ticks.empty()) break;
  }
  // When even one tick cannot fit, all X ticks go, together with their grid lines and labels.
  if (xLefts.size() != xAxis.Ticks.size()) xAxis.Ticks.clear();

  DrawGrid(scale, yTicks, xAxis.Ticks, canvas);
  // Set only now that the X ends are settled; series with Right set are drawn against this scale.
  right.Scale = {scale.Left, scale.Top, scale.Right, scale.Bottom, scale.XLow, scale.XHigh,
                 right.Scale.YLow, right.Scale.YHigh, scale.LogX};
  for (const TChartSeries& series : chart.Series)
    DrawSeries(series, series.Right ? right.Scale : scale, z.Factor, canvas);
  DrawFrameAndTicks(scale, yTicks, xAxis.Ticks, xLefts, xLabelsTop, z, canvas);
  if (!chart.YTitle.empty()) canvas.Text(margin, yTitleTop, chart.YTitle, z.AxisFont, White);
  if (right.Shown)
    DrawRightAxis(chart, right, yTitleTop, tickLength, gap, z.TickFont, z.AxisFont, canvas);
  if (!chart.XTitle.empty()) {
    const int centre = (scale.Left + scale.Right) / 2;
    // Centred under the plot rather than the chart, but kept within the chart's width.
    const int left = std::clamp(centre - xTitleSize.Width / 2, 0, std::max(0, width - xTitleSize.Width));
    canvas.Text(left, xTitleTop, chart.XTitle, z.AxisFont, White);
  }
  DrawLegend(chart, legend, legendTop, legendRowHeight, z, canvas);
}
