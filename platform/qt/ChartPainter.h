#pragma once
// Draws a chart model: background, axes with ticks, minor ticks, labels (numbers or times) and
// titles, the line series reduced per pixel column, pointers, the legend and the zoom rectangle.

#include <QPainter>
#include <QString>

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

// Major tick spacing for an axis of the given length in pixels: the axis' increment, made a
// multiple large enough that labels do not overlap, or a round step when it is automatic.
double TickStep(double range, double increment, double lengthPx, double minSpacingPx);

}  // namespace plat::qt
