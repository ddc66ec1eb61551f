#include "platform/qt/ChartPainter.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPixmap>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

#include "platform/Format.h"
#include "platform/qt/ChartDecimate.h"
#include "platform/qt/QtPaint.h"

namespace plat::qt {
namespace {

QString Pad(long long v, int width) {
  return QString::number(v).rightJustified(width, '0');
}

// Number labels show at most this many decimals: no step is finer.
constexpr int kMaxDecimals = 9;

QString FormatNumber(double v, double step) {
  int decimals = 0;
  if (step > 0 && step < 1)
    decimals = std::min(kMaxDecimals, static_cast<int>(std::ceil(-std::log10(step) - 1e-9)));
  if (std::fabs(v) < step * 1e-9) v = 0;
  return QString::fromStdString(FloatToStrF(v, decimals, TFormatSettings::FromEnvironment()));
}

// How far past a line's width its antialiased edge and round caps can reach, in pixels.
constexpr double kStrokeOverhang = 2;

AxisMap MapOf(const TChartAxis& axis, const QRectF& plot) {
  const double lo = axis.Minimum(), hi = axis.Maximum();
  const double range = hi - lo;
  if (axis.Horizontal()) return {lo, plot.left(), range != 0 ? plot.width() / range : 0.0};
  return {lo, plot.bottom(), range != 0 ? -plot.height() / range : 0.0};
}

// Spacing in pixels below which major ticks are not labelled at all.
constexpr double kMinTickSpacing = 12;
// Room beside a time or number label along the axis, and between labels across it.
constexpr double kLabelGapAlong = 10;
constexpr double kLabelGapAcross = 4;
// Between a label and the tick it belongs to, and between the labels and the axis title.
constexpr double kLabelToTick = 3;
constexpr double kTitleToLabels = 4;
// Tolerance, in steps, for a value falling on a tick.
constexpr double kOnTick = 1e-9;

// Whether the tick at v gets a label: elapsed time has none before 0.
bool Labelled(const TChartAxis& axis, double v, double step) {
  return !(axis.DateTime() && axis.ElapsedTime()) || v >= -step * kOnTick;
}

QString LabelOf(const TChartAxis& axis, double v, double step) {
  if (axis.DateTime())
    return FormatTimeLabel(v, axis.DateTimeFormat().empty() ? "hh:nn:ss" : axis.DateTimeFormat(),
                           axis.ElapsedTime());
  return FormatNumber(v, step);
}

// The finest step whose labels still read apart: the smallest unit the labels show.
double LabelResolution(const TChartAxis& axis) {
  if (!axis.DateTime()) return 0;
  const std::string& f = axis.DateTimeFormat().empty() ? "hh:nn:ss" : axis.DateTimeFormat();
  auto has = [&](char c) {
    return std::any_of(f.begin(), f.end(),
                       [c](char x) { return std::tolower(static_cast<unsigned char>(x)) == c; });
  };
  constexpr double kMsPerSecond = 1000, kMsPerMinute = 60000, kMsPerHour = 3600000;
  const double ms = has('z')               ? 1
                    : has('s')             ? kMsPerSecond
                    : has('n') || has('m') ? kMsPerMinute
                                           : kMsPerHour;
  return ms / kMsPerDay;
}

QFont LabelFont() {
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPixelSize(11);
  return f;
}

// The start of a span of the given length moved, if need be, to lie within 0..limit.
double Inside(double start, double length, double limit) {
  return std::max(0.0, std::min(start, limit - length));
}

// Labels in axis order, without those that would overlap a neighbour: the end labels, moved
// inwards to stay inside the chart, win over the ones next to them.
std::vector<AxisLabel> KeepApart(std::vector<AxisLabel> labels) {
  std::vector<AxisLabel> kept;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const bool last = i + 1 == labels.size();
    while (last && kept.size() > 1 && kept.back().box.intersects(labels[i].box)) kept.pop_back();
    if (kept.empty() || last || !kept.back().box.intersects(labels[i].box))
      kept.push_back(std::move(labels[i]));
  }
  return kept;
}

// The major tick values of the step that lie in [lo, hi], at most limit of them.
std::vector<double> TickValues(double lo, double hi, double step, std::size_t limit) {
  std::vector<double> values;
  if (!(step > 0)) return values;
  const double first = std::ceil(lo / step - kOnTick) * step;
  for (int i = 0; values.size() < limit; ++i) {
    const double v = first + i * step;
    if (v > hi + step * kOnTick) break;
    values.push_back(v);
  }
  return values;
}

double StepSpan(double lo, double hi, double step) {
  return std::floor(hi / step + kOnTick) - std::ceil(lo / step - kOnTick) + 1;
}

// The labels of the major ticks between lo and hi, kept apart; none before 0 on an axis of
// elapsed time.
std::vector<AxisLabel> LabelsOf(const TChart& chart, const TChartAxis& axis, double lo, double hi,
                                double step) {
  if (!axis.LabelsVisible()) return {};
  const QRectF plot = ToQRect(chart.PlotRect());
  const bool horiz = axis.Horizontal();
  const QFontMetricsF fm(LabelFont());
  const AxisMap m = MapOf(axis, plot);
  const double tick = std::max(axis.TickLength(), 0);
  std::vector<AxisLabel> labels;
  auto place = [&](double v, double px) {
    AxisLabel l{v, {}, LabelOf(axis, v, step)};
    const double w = fm.horizontalAdvance(l.text);
    if (horiz) {
      const double x = Inside(px - w / 2 - 1, w + 2, chart.Width());
      l.box = QRectF(x, plot.bottom() + tick + 2, w + 2, fm.height());
    } else {
      const double x = std::max(plot.left() - tick - kLabelToTick - w, 0.0);
      l.box =
          QRectF(x, Inside(px - fm.height() / 2, fm.height(), chart.Height()), w + 1, fm.height());
    }
    labels.push_back(std::move(l));
  };
  const double lengthPx = horiz ? plot.width() : plot.height();
  const std::vector<double> ticks =
      TickValues(lo, hi, step, static_cast<std::size_t>(std::max(lengthPx, 0.0)) + 2);
  for (double v : ticks)
    if (Labelled(axis, v, step)) place(v, m(v));
  // A span narrower than the finest step holds no tick: its start is labelled where it is.
  if (ticks.empty() && Labelled(axis, lo, step)) place(lo, m(lo));
  return KeepApart(std::move(labels));
}

}  // namespace

double TickStep(double lo, double hi, double increment, double resolution, double lengthPx,
                const std::function<double(double step)>& spacingPx) {
  const double range = hi - lo;
  if (!(range > 0) || !(lengthPx > 0)) return 0;
  const double pxPerUnit = lengthPx / range;
  auto fits = [&](double step) {
    const double px = step * pxPerUnit;
    return px >= kMinTickSpacing && px >= spacingPx(step);
  };
  // Steps are 1, 2 or 5 times a power of ten times the base: the increment when there is one.
  const double base = increment > 0 ? increment : 1;
  auto stepAt = [base](int k) {
    constexpr double kMantissa[3] = {1, 2, 5};
    const int decade = k >= 0 ? k / 3 : -((-k + 2) / 3);
    return base * kMantissa[k - 3 * decade] * std::pow(10.0, decade);
  };
  constexpr int kSteps = 3 * 40;  // decades either way
  int k = 0;
  if (increment <= 0) {
    // An automatic step starts at the finest one that leaves labels room.
    const double raw = std::max(range * kMinTickSpacing / lengthPx, resolution);
    k = static_cast<int>(std::floor(std::log10(raw))) * 3 - 3;
    while (k < kSteps && stepAt(k) < raw * (1 - kOnTick)) ++k;
  }
  // Coarser until the labels do not collide; one step past the range leaves a single tick.
  for (int n = 0; n < kSteps && !fits(stepAt(k)) && stepAt(k) <= range; ++n) ++k;
  // Finer, below the increment, while fewer than two ticks fall on the axis: every zoom is
  // labelled, down to the finest unit a label shows.
  while (StepSpan(lo, hi, stepAt(k)) < 2) {
    const double finer = stepAt(k - 1);
    if (finer < resolution * (1 - kOnTick) || !fits(finer)) break;
    --k;
  }
  return stepAt(k);
}

AxisLayout LayOutAxis(const TChart& chart, const TChartAxis& axis) {
  AxisLayout out;
  if (!axis.Visible()) return out;
  const QRectF plot = ToQRect(chart.PlotRect());
  const bool horiz = axis.Horizontal();
  out.lo = std::min(axis.Minimum(), axis.Maximum());
  out.hi = std::max(axis.Minimum(), axis.Maximum());
  const QFontMetricsF fm(LabelFont());
  const double lengthPx = horiz ? plot.width() : plot.height();
  // Numbers show at most kMaxDecimals decimals; finer steps would label ticks alike.
  const double resolution = axis.DateTime() ? LabelResolution(axis) : 0;
  const double finest = resolution > 0 ? resolution
                                       : std::max(std::fabs(out.lo), std::fabs(out.hi)) *
                                                 std::numeric_limits<double>::epsilon() * 16 +
                                             std::pow(10.0, -kMaxDecimals);
  auto spacing = [&](double step) {
    if (!horiz) return fm.height() + kLabelGapAcross;
    const double px = step / (out.hi - out.lo) * lengthPx;
    if (px < kMinTickSpacing) return kMinTickSpacing + 1;  // too dense to measure
    double widest = 0;
    for (double v : TickValues(out.lo, out.hi, step, static_cast<std::size_t>(lengthPx / px) + 2))
      if (Labelled(axis, v, step))
        widest = std::max(widest, fm.horizontalAdvance(LabelOf(axis, v, step)));
    return widest + kLabelGapAlong;
  };
  if (out.hi > out.lo)
    out.step = TickStep(out.lo, out.hi, axis.Increment(), finest, lengthPx, spacing);
  // An axis without a range to label keeps its title.
  if (out.step > 0) out.labels = LabelsOf(chart, axis, out.lo, out.hi, out.step);

  if (!axis.TitleVisible() || axis.Title().empty()) return out;
  const double tick = std::max(axis.TickLength(), 0);
  QFont titleFont(QStringLiteral("DejaVu Sans"));
  titleFont.setPixelSize(std::max(1, static_cast<int>(std::lround(axis.TitleSize()))));
  const QFontMetricsF tm(titleFont);
  const double titleW = tm.horizontalAdvance(ToQString(axis.Title())), titleH = tm.height();
  // The title goes outside the labels (or the ticks, without labels); where there is no room
  // for it there it is left out rather than drawn over them.
  if (horiz) {
    double below = plot.bottom() + tick;
    for (const AxisLabel& l : out.labels) below = std::max(below, l.box.bottom());
    const double y = below + kTitleToLabels / 2;
    if (y + titleH <= chart.Height())
      out.title = QRectF(plot.center().x() - titleW / 2, y, titleW, titleH);
  } else {
    double left = plot.left() - tick;
    for (const AxisLabel& l : out.labels) left = std::min(left, l.box.left());
    const double x = left - kTitleToLabels - titleH;
    if (x >= 0) out.title = QRectF(x, plot.center().y() - titleW / 2, titleH, titleW);
  }
  return out;
}

namespace {

void PaintBackgroundFill(QPainter& p, const TChart& chart, const QRectF& all) {
  const TChartGradient& g = chart.Gradient();
  if (!g.Visible) {
    p.fillRect(all, ToQColor(chart.Color()));
    return;
  }
  QPointF a = all.topLeft(), b = all.bottomLeft();
  switch (g.Direction) {
    case TGradientDirection::TopBottom:
      break;
    case TGradientDirection::BottomTop:
      std::swap(a, b);
      break;
    case TGradientDirection::LeftRight:
      b = all.topRight();
      break;
    case TGradientDirection::RightLeft:
      a = all.topRight(), b = all.topLeft();
      break;
  }
  QLinearGradient lg(a, b);
  lg.setColorAt(0, ToQColor(g.StartColor));
  if (g.MidColor != TAlphaColors::Null) lg.setColorAt(0.5, ToQColor(g.MidColor));
  lg.setColorAt(1, ToQColor(g.EndColor));
  p.fillRect(all, lg);
}

void PaintBackground(QPainter& p, const TChart& chart, const QRectF& all) {
  // The raster engine fills an antialiased rectangle as one wide line cut at the clip, which
  // can leave the clip's last column a shade short: a repaint of a strip (a moving marker on a
  // dimmed chart) would then differ from a full paint there. A box on whole pixels needs no
  // antialiasing, and without it the fill is exact under any clip.
  p.save();
  if (OnWholePixels(p, all.topLeft()) && OnWholePixels(p, all.bottomRight()))
    p.setRenderHint(QPainter::Antialiasing, false);
  PaintBackgroundFill(p, chart, all);
  p.restore();
}

// Ticks, minor ticks and labels as laid out. A label at an end of the axis is moved inwards as far
// as it takes to stay whole inside the chart.
void PaintTicks(QPainter& p, const TChartAxis& axis, const QRectF& plot, const AxisLayout& lay) {
  const bool horiz = axis.Horizontal();
  const AxisMap m = MapOf(axis, plot);
  const QColor axisColor = ToQColor(axis.AxisColor());
  auto tickAt = [&](double v, int outer, int inner) {
    const double px = m(v);
    if (horiz)
      p.drawLine(QPointF(px, plot.bottom() - inner), QPointF(px, plot.bottom() + outer));
    else
      p.drawLine(QPointF(plot.left() - outer, px), QPointF(plot.left() + inner, px));
  };
  const double lo = lay.lo, hi = lay.hi, step = lay.step;
  const double first = std::ceil(lo / step - kOnTick) * step;
  const int minorCount = std::max(0, axis.MinorTickCount());
  const double minorStep = step / (minorCount + 1);
  p.setPen(QPen(axisColor, 1));
  for (int i = -1;; ++i) {
    const double v = first + i * step;
    if (v > hi + step * kOnTick) break;
    if (i >= 0) tickAt(v, axis.TickLength(), axis.TickInnerLength());
    for (int k = 1; k <= minorCount; ++k) {
      const double mv = v + k * minorStep;
      if (mv < lo - 1e-12 || mv > hi + 1e-12) continue;
      tickAt(mv, axis.MinorTickLength(), 0);
    }
  }
  p.setFont(LabelFont());
  p.setPen(ToQColor(axis.LabelsColor()));
  for (const AxisLabel& l : lay.labels)
    p.drawText(l.box, horiz ? Qt::AlignCenter : Qt::AlignRight | Qt::AlignVCenter, l.text);
}

void PaintAxisTitle(QPainter& p, const TChartAxis& axis, const QRectF& box) {
  if (box.isEmpty()) return;
  QFont titleFont(QStringLiteral("DejaVu Sans"));
  titleFont.setPixelSize(std::max(1, static_cast<int>(std::lround(axis.TitleSize()))));
  p.setFont(titleFont);
  p.setPen(ToQColor(axis.TitleColor()));
  const QString title = ToQString(axis.Title());
  if (axis.Horizontal()) {
    p.drawText(box, Qt::AlignCenter, title);
  } else {
    // Read from bottom to top: the box's left edge is the text's top.
    p.save();
    p.translate(box.left(), box.bottom());
    p.rotate(-90);
    p.drawText(QRectF(0, 0, box.height(), box.width()), Qt::AlignCenter, title);
    p.restore();
  }
}

void PaintAxis(QPainter& p, const TChart& chart, const TChartAxis& axis, const QRectF& plot) {
  if (!axis.Visible()) return;
  const bool horiz = axis.Horizontal();
  // Axis line along the plot's edge.
  p.setPen(QPen(ToQColor(axis.AxisColor()), 1));
  if (horiz)
    p.drawLine(QPointF(plot.left(), plot.bottom()), QPointF(plot.right(), plot.bottom()));
  else
    p.drawLine(QPointF(plot.left(), plot.top()), QPointF(plot.left(), plot.bottom()));
  const AxisLayout lay = LayOutAxis(chart, axis);
  if (lay.step > 0) PaintTicks(p, axis, plot, lay);
  PaintAxisTitle(p, axis, lay.title);
}

void DrawPointer(QPainter& p, TPointerStyle style, const QPointF& c, double r) {
  switch (style) {
    case TPointerStyle::Circle:
      p.drawEllipse(c, r, r);
      break;
    case TPointerStyle::Rectangle:
      p.drawRect(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r));
      break;
    case TPointerStyle::Triangle: {
      const QPointF pts[3] = {{c.x(), c.y() - r}, {c.x() + r, c.y() + r}, {c.x() - r, c.y() + r}};
      p.drawPolygon(pts, 3);
      break;
    }
    case TPointerStyle::Diamond: {
      const QPointF pts[4] = {
          {c.x(), c.y() - r}, {c.x() + r, c.y()}, {c.x(), c.y() + r}, {c.x() - r, c.y()}};
      p.drawPolygon(pts, 4);
      break;
    }
  }
}

// With ascending x, only the points between xFrom and xTo (and a neighbour each side) are
// looked at.
void PaintSeries(QPainter& p, const TChartSeries& s, const AxisMap& mx, const AxisMap& my,
                 const QRectF& plot, double xFrom, double xTo, std::vector<QPointF>& buf) {
  const int n = s.Count();
  if (n == 0) return;
  const QColor color = ToQColor(s.SeriesColor());
  QPen pen(color, std::max(1.0f, s.PenWidth()));
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  const bool ascending = s.XValuesOrder() == TValueOrder::Ascending;
  buf.clear();
  if (s.ColorEachPoint() && n <= 20000) {
    // Few points with colours of their own: each segment in its end point's colour.
    for (int i = 1; i < n; ++i) {
      pen.setColor(ToQColor(s.ValueColor(i)));
      p.setPen(pen);
      p.drawLine(QPointF(mx(s.XValue(i - 1)), my(s.YValue(i - 1))),
                 QPointF(mx(s.XValue(i)), my(s.YValue(i))));
    }
  } else {
    DecimateLine(s.XValues(), s.YValues(), static_cast<std::size_t>(n), mx, my, ascending, xFrom,
                 xTo, buf);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    if (buf.size() == 1) {
      p.drawPoint(buf.front());
    } else if (buf.size() < 256 || pen.widthF() <= 1) {
      p.drawPolyline(buf.data(), static_cast<int>(buf.size()));
    } else {
      // A wide pen strokes a long polyline as one self-overlapping path, which is slow; separate
      // segments with square caps (round ones are curves) look the same at this width and cost
      // a fraction.
      QPen segmentPen = pen;
      segmentPen.setCapStyle(Qt::SquareCap);
      p.setPen(segmentPen);
      for (std::size_t k = 1; k < buf.size(); ++k) p.drawLine(buf[k - 1], buf[k]);
    }
  }
  const bool pointers = s.PointerVisible() && std::string(s.Kind()) != "FastLineSeries";
  if (!pointers) return;
  const double r = std::max(1, s.PointerSize());
  p.setPen(QPen(color.darker(150), 1));
  p.setBrush(color);
  const std::size_t visibleLimit = static_cast<std::size_t>(std::max(1.0, plot.width())) * 4;
  if (static_cast<std::size_t>(n) <= visibleLimit) {
    for (int i = 0; i < n; ++i) {
      const QPointF c(mx(s.XValue(i)), my(s.YValue(i)));
      if (!plot.adjusted(-r, -r, r, r).contains(c)) continue;
      if (s.ColorEachPoint()) p.setBrush(ToQColor(s.ValueColor(i)));
      DrawPointer(p, s.PointerStyle(), c, r);
    }
  } else {
    // Too many to tell apart: one pointer per reduced vertex looks the same, stamped from a
    // picture of one pointer drawn once.
    if (buf.empty())
      DecimateLine(s.XValues(), s.YValues(), static_cast<std::size_t>(n), mx, my, ascending, xFrom,
                   xTo, buf);
    const qreal dpr = p.device()->devicePixelRatioF();
    const int side = static_cast<int>(std::ceil(2 * r + 2));
    QPixmap stamp(QSize(side, side) * dpr);
    stamp.setDevicePixelRatio(dpr);
    stamp.fill(Qt::transparent);
    {
      QPainter sp(&stamp);
      sp.setRenderHint(QPainter::Antialiasing);
      sp.setPen(QPen(color.darker(150), 1));
      sp.setBrush(color);
      DrawPointer(sp, s.PointerStyle(), QPointF(side / 2.0, side / 2.0), r);
    }
    const QPointF half(side / 2.0, side / 2.0);
    for (const QPointF& c : buf) p.drawPixmap(c - half, stamp);
  }
}

void PaintLegend(QPainter& p, const TChart& chart, const QRectF& plot) {
  std::vector<const TChartSeries*> shown;
  for (int i = 0; i < chart.SeriesCount(); ++i)
    if (const TChartSeries* s = chart.Series(i); s && s->ShowInLegend()) shown.push_back(s);
  if (shown.empty()) return;
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPixelSize(11);
  const QFontMetricsF fm(f);
  double w = 0;
  for (const TChartSeries* s : shown) {
    const std::string& t = s->LegendTitle().empty() ? s->Title() : s->LegendTitle();
    w = std::max(w, fm.horizontalAdvance(ToQString(t)));
  }
  const double row = fm.height() + 2;
  QRectF box(0, 0, w + 34, row * static_cast<double>(shown.size()) + 6);
  box.moveTopRight(QPointF(plot.right() - 4, plot.top() + 4));
  p.setPen(QPen(QColor(128, 128, 128), 1));
  p.setBrush(QColor(255, 255, 255, 220));
  p.drawRect(box);
  p.setFont(f);
  double y = box.top() + 3;
  for (const TChartSeries* s : shown) {
    const QColor c = ToQColor(s->SeriesColor());
    p.setPen(QPen(s->Active() ? c : QColor(160, 160, 160), 2));
    p.drawLine(QPointF(box.left() + 4, y + row / 2), QPointF(box.left() + 22, y + row / 2));
    p.setPen(s->Active() ? QColor(0, 0, 0) : QColor(150, 150, 150));
    const std::string& t = s->LegendTitle().empty() ? s->Title() : s->LegendTitle();
    p.drawText(QRectF(box.left() + 27, y, w + 4, row), Qt::AlignLeft | Qt::AlignVCenter,
               ToQString(t));
    y += row;
  }
}

}  // namespace

QString FormatTimeLabel(double days, const std::string& format, bool elapsed) {
  double ms = (elapsed ? days : std::fmod(days, 1.0)) * kMsPerDay;
  if (ms < 0) ms += elapsed ? 0 : kMsPerDay;
  const long long total = std::llround(ms);
  const long long h = elapsed ? total / 3600000 : total / 3600000 % 24, n = total / 60000 % 60,
                  s = total / 1000 % 60, z = total % 1000;
  QString out;
  for (std::size_t i = 0; i < format.size();) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(format[i])));
    std::size_t run = 1;
    while (i + run < format.size() &&
           std::tolower(static_cast<unsigned char>(format[i + run])) == c)
      ++run;
    switch (c) {
      case 'h':
        out += run >= 2 ? Pad(h, 2) : QString::number(h);
        break;
      case 'n':
      case 'm':  // minutes: the class library reads m after h as minutes
        out += run >= 2 ? Pad(n, 2) : QString::number(n);
        break;
      case 's':
        out += run >= 2 ? Pad(s, 2) : QString::number(s);
        break;
      case 'z':
        out += run >= 3 ? Pad(z, 3) : QString::number(z);
        break;
      default:
        out += QString::fromUtf8(format.data() + i, static_cast<qsizetype>(run));
        break;
    }
    i += run;
  }
  return out;
}

void PaintChartFrame(QPainter& p, const TChart& chart) {
  const QRectF all(0, 0, chart.Width(), chart.Height());
  if (all.isEmpty()) return;
  p.save();
  p.setClipRect(all, Qt::IntersectClip);
  PaintBackground(p, chart, all);
  const QRectF plot = ToQRect(chart.PlotRect());

  if (chart.TitleVisible() && !chart.Title().empty()) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(13);
    p.setFont(f);
    p.setPen(QColor(0, 0, 0));
    p.drawText(QRectF(0, 0, all.width(), std::max(plot.top(), 16.0)), Qt::AlignCenter,
               ToQString(chart.Title()));
  }

  p.setRenderHint(QPainter::Antialiasing, false);
  PaintAxis(p, chart, chart.LeftAxis(), plot);
  PaintAxis(p, chart, chart.BottomAxis(), plot);
  p.restore();
}

void PaintChartSeries(QPainter& p, const TChart& chart, int from, int to) {
  const QRectF all(0, 0, chart.Width(), chart.Height());
  if (all.isEmpty() || from >= to) return;
  const QRectF plot = ToQRect(chart.PlotRect());
  const AxisMap mx = MapOf(chart.BottomAxis(), plot), my = MapOf(chart.LeftAxis(), plot);
  const double xFrom = chart.BottomAxis().Minimum(), xTo = chart.BottomAxis().Maximum();
  p.save();
  p.setClipRect(all, Qt::IntersectClip);
  p.setClipRect(plot.adjusted(-1, -1, 1, 1), Qt::IntersectClip);
  p.setRenderHint(QPainter::Antialiasing, true);
  // Only the points near what the clip lets through are stroked: the raster engine scans a
  // stroke's whole outline however little of it shows (a moving marker's strip of a chart).
  const QRectF shown = p.clipBoundingRect();
  std::vector<QPointF> buf;
  for (int i = from; i < std::min(to, chart.SeriesCount()); ++i) {
    const TChartSeries* s = chart.Series(i);
    if (!s || !s->Active()) continue;
    double reach = std::max(1.0f, s->PenWidth()) + kStrokeOverhang;
    if (s->PointerVisible()) reach = std::max(reach, s->PointerSize() + 1 + kStrokeOverhang);
    const QRectF visible = (shown.isEmpty() ? plot : shown).adjusted(-reach, -reach, reach, reach);
    double lo = std::min(xFrom, xTo), hi = std::max(xFrom, xTo);
    if (mx.scale != 0) {
      const double a = mx.min + (visible.left() - mx.offset) / mx.scale;
      const double b = mx.min + (visible.right() - mx.offset) / mx.scale;
      lo = std::max(lo, std::min(a, b)), hi = std::min(hi, std::max(a, b));
      if (lo > hi) continue;
    }
    PaintSeries(p, *s, mx, my, plot, lo, hi, buf);
  }
  p.restore();
}

void PaintChartContent(QPainter& p, const TChart& chart, int firstSeries) {
  const QRectF all(0, 0, chart.Width(), chart.Height());
  if (all.isEmpty()) return;
  PaintChartSeries(p, chart, firstSeries, chart.SeriesCount());
  p.save();
  p.setClipRect(all, Qt::IntersectClip);
  const QRectF plot = ToQRect(chart.PlotRect());
  // As beneath the series: the legend and the zoom rectangle are drawn without antialiasing.
  p.setRenderHint(QPainter::Antialiasing, false);
  if (chart.LegendVisible()) PaintLegend(p, chart, plot);

  const TRectF drag = chart.ZoomDragRect();
  if (drag.Width() != 0 && drag.Height() != 0) {
    // White under black dashes: visible on light and on dark backgrounds.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 255, 255), 1));
    p.drawRect(ToQRect(drag).normalized());
    p.setPen(QPen(QColor(0, 0, 0), 1, Qt::DashLine));
    p.drawRect(ToQRect(drag).normalized());
  }
  p.restore();
}

void PaintChart(QPainter& p, const TChart& chart) {
  PaintChartFrame(p, chart);
  PaintChartContent(p, chart);
}

}  // namespace plat::qt
