#pragma once
// Draws a chart model: background, axes with ticks, minor ticks, labels (numbers or times) and
// titles, the line series reduced per pixel column, pointers, the legend and the zoom rectangle.

#include <QPainter>
#include <QRectF>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "platform/Chart.h"

namespace plat::qt {

// Paints chart in its local coordinates (0,0 .. Width,Height) with the painter's transform:
// its frame, then its content.
void PaintChart(QPainter& p, const TChart& chart);
// What lies beneath the series: background, title and axes.
void PaintChartFrame(QPainter& p, const TChart& chart);
// The series from the first one on (all by default), the legend and the zoom rectangle.
void PaintChartContent(QPainter& p, const TChart& chart, int firstSeries = 0);
// The series [from, to) alone.
void PaintChartSeries(QPainter& p, const TChart& chart, int from, int to);

// A label of a time axis: value in days, format in the class library's date-time notation
// (h hh n nn s ss z zzz; m and mm right after an hour mean minutes).
// elapsed: hours count on past a day instead of wrapping at midnight.
QString FormatTimeLabel(double days, const std::string& format, bool elapsed = false);

// A major tick's label as drawn: the tick's value, its box (chart-local) and its text.
struct AxisLabel {
  double value = 0;
  QRectF box;
  QString text;
};

// Where an axis puts its ticks, labels and title.
struct AxisLayout {
  double lo = 0, hi = 0;
  double step = 0;                // between major ticks; 0: the axis has no range to mark
  std::vector<AxisLabel> labels;  // in axis order, none overlapping another
  QRectF title;                   // empty: no title, or no room for it beside the labels
};

// An axis's layout on its chart. Labels are at the major ticks, never before 0 on an axis of
// elapsed time; a span too narrow for any tick labels its start.
AxisLayout LayOutAxis(const TChart& chart, const TChartAxis& axis);

// Major tick spacing between lo and hi on an axis of the given length in pixels. With an
// increment: a 1-2-5 multiple of it large enough that labels do not collide, or a 1-2-5
// fraction of it (not below resolution) when fewer than two ticks would fall on the axis.
// Without: the finest round step whose labels do not collide. spacingPx(step) is the room
// labels at that step need from one tick to the next.
double TickStep(double lo, double hi, double increment, double resolution, double lengthPx,
                const std::function<double(double step)>& spacingPx);

}  // namespace plat::qt
