/*
 * Turns the platform's fonts, brushes and wrap modes into Qt objects and draws with them. ToQBrush
 * makes solid or gradient brushes laid over a rect, DrawPictureWrapped places a named picture by
 * wrap mode, RoundedPath outlines a rect with chosen corners rounded, and the DrawText overloads
 * align and elide text. QtCanvas feeds the grid's calls through these to its QPainter, scaling the
 * painter's opacity for one call and restoring it afterwards.
 */
#include "platform/qt/QtPaint.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>

#include "platform/qt/Pictures.h"

namespace plat::qt {

// Qt consults these substitutes only when a requested family is not installed.
void InstallFontSubstitutes() {
  // DejaVu covers Cyrillic, Greek, the degree sign and arrows.
  QFont::insertSubstitutions(QStringLiteral("Roboto"), {QStringLiteral("DejaVu Sans")});
  QFont::insertSubstitutions(QStringLiteral("Roboto Cn"), {QStringLiteral("DejaVu Sans Condensed"),
                                                           QStringLiteral("DejaVu Sans")});
  QFont::insertSubstitutions(QStringLiteral("Roboto Lt"),
                             {QStringLiteral("DejaVu Sans Light"), QStringLiteral("DejaVu Sans")});
  QFont::insertSubstitutions(QStringLiteral("Lucida Console"),
                             {QStringLiteral("DejaVu Sans Mono")});
  QFont::insertSubstitutions(QStringLiteral("Segoe UI"), {QStringLiteral("DejaVu Sans")});
}

QFont ToQFont(const TFont& f) {
  // An empty family falls back to a fixed family instead of Qt's default.
  QFont q(f.Family().empty() ? QStringLiteral("DejaVu Sans") : ToQString(f.Family()));
  // Sizes of the resources are pixels at 96 dpi.
  q.setPixelSize(std::max(1, static_cast<int>(std::lround(f.Size()))));
  q.setBold(f.Style() & fsBold);
  q.setItalic(f.Style() & fsItalic);
  q.setUnderline(f.Style() & fsUnderline);
  q.setStrikeOut(f.Style() & fsStrikeOut);
  return q;
}

QBrush ToQBrush(const TBrush& b, const QRectF& rect) {
  switch (b.Kind()) {
    // Bitmap fills get no brush here; their picture is drawn by DrawPictureWrapped.
    case TBrushKind::None:
    case TBrushKind::Bitmap:
      return Qt::NoBrush;
    case TBrushKind::Solid:
      return QBrush(ToQColor(b.Color()));
    case TBrushKind::Gradient:
      break;
  }
  const TGradient& g = b.Gradient();
  QGradientStops stops;
  for (const TGradientPoint& pt : g.Points)
    stops.append({std::clamp<qreal>(pt.Offset, 0, 1), ToQColor(pt.Color)});
  // A gradient without points is drawn as a flat fill of the brush's own colour.
  if (stops.isEmpty()) stops = {{0, ToQColor(b.Color())}, {1, ToQColor(b.Color())}};
  // A stable sort keeps stops with equal offsets in their listed order, which decides which colour
  // comes first at a hard edge.
  std::stable_sort(stops.begin(), stops.end(), [](const QGradientStop& a, const QGradientStop& c) {
    return a.first < c.first;
  });
  if (g.Style == TGradientStyle::Radial) {
    // The circle is centred on the rect with half its larger side as radius: a 200x100 rect gives
    // 100.
    QRadialGradient rg(rect.center(), std::max(rect.width(), rect.height()) / 2);
    rg.setStops(stops);
    return QBrush(rg);
  }
  // Start and stop are fractions of the rect: left 10, width 200 and StartPosition.X 0.5 give x =
  // 110.
  QLinearGradient lg(rect.left() + g.StartPosition.X * rect.width(),
                     rect.top() + g.StartPosition.Y * rect.height(),
                     rect.left() + g.StopPosition.X * rect.width(),
                     rect.top() + g.StopPosition.Y * rect.height());
  lg.setStops(stops);
  return QBrush(lg);
}

void DrawPictureWrapped(QPainter& p, const std::string& picture, const QRectF& rect,
                        TWrapMode wrap) {
  const QString name = ToQString(picture);
  // An unknown picture or an empty rect draws nothing.
  if (!HasPicture(name) || rect.isEmpty()) return;
  const QSizeF own = PictureSize(name);
  switch (wrap) {
    case TWrapMode::Fit:
      DrawPicture(p, name, rect);
      return;
    case TWrapMode::Stretch:
    case TWrapMode::TileStretch:
      DrawPictureStretched(p, name, rect);
      return;
    case TWrapMode::Original:
      // Original draws at the picture's own size from the rect's top-left corner, whatever the
      // rect's size.
      DrawPictureStretched(p, name, QRectF(rect.topLeft(), own));
      return;
    case TWrapMode::Center: {
      QRectF t(QPointF(), own);
      t.moveCenter(rect.center());
      DrawPictureStretched(p, name, t);
      return;
    }
    case TWrapMode::Tile:
    case TWrapMode::TileOriginal:
      break;
  }
  // The tile is rendered at the device's pixel ratio and repeated from the rect's top-left corner.
  const QPixmap tile = PicturePixmap(name, own.toSize(), p.device()->devicePixelRatioF());
  p.drawTiledPixmap(rect, tile, QPointF());
}

bool OnWholePixels(const QPainter& p, const QPointF& at) {
  const QTransform& t = p.worldTransform();
  const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
  // The point is mapped to device pixels: (10.5, 3) at ratio 2 gives (21, 6), which counts as
  // whole.
  const QPointF placed = t.map(at) * dpr;
  auto whole = [](qreal v) { return std::abs(v - std::round(v)) < 1e-6; };
  // Only identity and pure translation pass; any scale or rotation fails even on whole pixels.
  return t.type() <= QTransform::TxTranslate && whole(placed.x()) && whole(placed.y());
}

void DrawImageAt(QPainter& p, const QPointF& at, const QImage& image) {
  const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
  // The image is drawn as it is when smoothing is already off, when its pixel ratio differs from
  // the device's, or when it lands off the pixel grid.
  if (!p.testRenderHint(QPainter::SmoothPixmapTransform) || image.devicePixelRatio() != dpr ||
      !OnWholePixels(p, at))
    return p.drawImage(at, image);
  // save and restore put the smoothing hint back for later drawing.
  p.save();
  p.setRenderHint(QPainter::SmoothPixmapTransform, false);
  p.drawImage(at, image);
  p.restore();
}

QPainterPath RoundedPath(const QRectF& r, float rx, float ry, unsigned corners) {
  QPainterPath path;
  // Radii are limited to half the side: in a 40x20 rect, rx 30 becomes 20 and ry 15 becomes 10.
  rx = std::clamp<float>(rx, 0, static_cast<float>(r.width() / 2));
  ry = std::clamp<float>(ry, 0, static_cast<float>(r.height() / 2));
  if (rx <= 0 || ry <= 0 || corners == 0) {
    path.addRect(r);
    return path;
  }
  // With all four corners set, Qt's own rounded rect is used.
  if ((corners & crAll) == crAll) {
    path.addRoundedRect(r, rx, ry);
    return path;
  }
  const qreal l = r.left(), t = r.top(), rt = r.right(), b = r.bottom();
  const qreal dx = 2 * rx, dy = 2 * ry;
  // The outline runs clockwise from the top-left corner; each corner is either a quarter arc in a
  // 2rx by 2ry box or a straight line to the corner point.
  if (corners & crTopLeft) {
    path.moveTo(l, t + ry);
    path.arcTo(l, t, dx, dy, 180, -90);
  } else {
    path.moveTo(l, t);
  }
  if (corners & crTopRight) {
    path.lineTo(rt - rx, t);
    path.arcTo(rt - dx, t, dx, dy, 90, -90);
  } else {
    path.lineTo(rt, t);
  }
  if (corners & crBottomRight) {
    path.lineTo(rt, b - ry);
    path.arcTo(rt - dx, b - dy, dx, dy, 0, -90);
  } else {
    path.lineTo(rt, b);
  }
  if (corners & crBottomLeft) {
    path.lineTo(l + rx, b);
    path.arcTo(l, b - dy, dx, dy, 270, -90);
  } else {
    path.lineTo(l, b);
  }
  path.closeSubpath();
  return path;
}

void DrawText(QPainter& p, const QRectF& rect, const QString& text, const QFont& font,
              const QColor& color, TTextAlign horz, TTextAlign vert, bool wordWrap, bool trim) {
  // Empty text and a fully transparent colour draw nothing.
  if (text.isEmpty() || color.alpha() == 0) return;
  int flags = 0;
  flags |= horz == TTextAlign::Leading    ? Qt::AlignLeft
           : horz == TTextAlign::Trailing ? Qt::AlignRight
                                          : Qt::AlignHCenter;
  flags |= vert == TTextAlign::Leading    ? Qt::AlignTop
           : vert == TTextAlign::Trailing ? Qt::AlignBottom
                                          : Qt::AlignVCenter;
  if (wordWrap) flags |= Qt::TextWordWrap;
  p.setFont(font);
  p.setPen(color);
  QString shown = text;
  // Eliding is done only for one line without wrapping, cut to the rect's width.
  if (trim && !wordWrap && !text.contains('\n'))
    shown = QFontMetricsF(font).elidedText(text, Qt::ElideRight, rect.width());
  p.drawText(rect, flags, shown);
}

void DrawText(QPainter& p, const QRectF& rect, const QString& text, const TTextSettings& ts,
              TextCache& cache) {
  // Every trimming mode other than None elides at the right.
  DrawText(p, rect, text, cache.Font(ts.Font()), ToQColor(ts.FontColor()), ts.HorzAlign(),
           ts.VertAlign(), ts.WordWrap(), ts.Trimming() != TTextTrimming::None);
}

void QtCanvas::FillRect(const TRectF& r, float xRadius, float yRadius, unsigned corners,
                        float opacity) {
  const qreal old = p_.opacity();
  // Opacities multiply: a painter at 0.8 and a call at 0.5 draw at 0.4.
  p_.setOpacity(old * opacity);
  const QRectF q = ToQRect(r);
  p_.setPen(Qt::NoPen);
  p_.setBrush(ToQBrush(Fill, q));
  p_.drawPath(RoundedPath(q, xRadius, yRadius, corners));
  p_.setOpacity(old);
}

void QtCanvas::FillText(const TRectF& r, const std::string& text, bool wordWrap, float opacity,
                        unsigned flags, TTextAlign horz, TTextAlign vert) {
  const qreal old = p_.opacity();
  p_.setOpacity(old * opacity);
  if (flags & ftRightToLeft) p_.setLayoutDirection(Qt::RightToLeft);
  // The text takes the fill colour and is never elided.
  DrawText(p_, ToQRect(r), ToQString(text), ToQFont(Font), ToQColor(Fill.Color()), horz, vert,
           wordWrap);
  // The painter is left left-to-right after each call, whatever direction it had before.
  p_.setLayoutDirection(Qt::LeftToRight);
  p_.setOpacity(old);
}

}  // namespace plat::qt
