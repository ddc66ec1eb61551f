/*
 * Paints each control kind of the form with a QPainter in the program's own light look, in the
 * control's local pixels. PaintSelf picks one painter per control by its dynamic type, and
 * PaintOverlay adds a scroll thumb and a list box's border. The painter keeps per-control state:
 * scroll offsets (clamped by MaxScroll), the last GoToTextEnd count seen per memo, and the
 * pressed, editing and hovered pointers that change how controls are drawn. Forget drops a control
 * from all of these. The geometry helpers (spin buttons, tab headers, grid cells, track values,
 * scroll thumbs) compute the same rectangles the painters draw with, so any code that maps a point
 * through them lands where the control was painted.
 */
#include "platform/qt/FormPainter.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QTextLayout>
#include <QtMath>
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/qt/ChartPainter.h"
#include "platform/qt/Pictures.h"
#include "platform/qt/QtPaint.h"

namespace plat::qt {
namespace {

// The program's own control look: light controls with a blue accent.
const QColor kAccent(0x2F, 0x7E, 0xD8);
// kBorder outlines idle frames and lists, and kFieldBg fills fields, list boxes and grids.
const QColor kBorder(0xAB, 0xAB, 0xAB);
const QColor kFieldBg(0xFF, 0xFF, 0xFF);
const QColor kText(0x1E, 0x1E, 0x1E);
// Behind selected text, light enough for the text's own colour to stay readable.
const QColor kSelection(0xB4, 0xD5, 0xFE);

// A memo wraps its lines at word boundaries, and a word wider than the memo where the edge comes.
QTextOption MemoWrap() {
  // MemoRows and PaintMemo both use this option, so the rows counted for the scroll range are the
  // rows drawn. AlignTop makes each line's rows start at the y that PaintMemo advances.
  QTextOption o(Qt::AlignLeft | Qt::AlignTop);
  o.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  return o;
}

// Horizontal inset on each side of a memo's text. LayOutMemo measures at Width minus twice this,
// and PaintMemo draws at the same width; if the two widths differed, the counted rows would not
// match the drawn rows and the scroll range would be off.
constexpr qreal kMemoPadding = 5;

// How many rows a memo line takes at the given text width.
int MemoRows(const QFont& font, qreal width, const QString& line) {
  // Each createLine call takes as much of the text as fits the line width, so the loop counts the
  // rows the text wraps into.
  QTextLayout layout(line, font);
  layout.setTextOption(MemoWrap());
  layout.beginLayout();
  int rows = 0;
  for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
    // Clamped to at least 1 pixel, so a memo narrower than its padding still lays out with a
    // positive width.
    l.setLineWidth(std::max<qreal>(1, width));
    ++rows;
  }
  layout.endLayout();
  // An empty line still takes one row. Example: a line that wraps at two word boundaries gives 3.
  return std::max(1, rows);
}

// The memo's lines as shown, with the rows each wraps into at the memo's width.
struct MemoLayout {
  std::vector<QString> lines;
  std::vector<int> rows;
  int totalRows = 0;
};

// Each model line is laid out on its own, so an explicit line break always starts a new row.
// totalRows is the sum of the rows, and 0 for a memo without lines.
MemoLayout LayOutMemo(const TMemo& m, const QFont& font) {
  MemoLayout l;
  for (const std::string& line : m.Lines()) {
    l.lines.push_back(ToQString(line));
    l.rows.push_back(MemoRows(font, m.Width() - 2 * kMemoPadding, l.lines.back()));
    l.totalRows += l.rows.back();
  }
  return l;
}

// How far a memo of these rows scrolls.
float MemoMaxScroll(const TMemo& m, const QFontMetricsF& fm, int totalRows) {
  // At least one row is counted. The extra 8 leaves room for the 4-pixel top offset that PaintMemo
  // starts its first row at, and as much below the last row. Example: lineSpacing 16, 10 rows,
  // height 100 gives content 168 and a maximum scroll of 68; content that fits gives 0.
  const double content = fm.lineSpacing() * std::max(1, totalRows) + 8;
  return static_cast<float>(std::max(0.0, content - m.Height()));
}

// A focused field's frame is this wide; what lies inside it is the field's own.
constexpr qreal kFieldFrame = 2;

// The 0.5 inset puts a 1-pixel pen on pixel centres, so the idle border covers whole pixels. A
// focused frame is kFieldFrame wide and accent-coloured.
void FieldFrame(QPainter& p, const QRectF& r, bool focused) {
  p.setPen(QPen(focused ? kAccent : kBorder, focused ? kFieldFrame : 1));
  p.setBrush(kFieldBg);
  p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
}

// A vertical gradient from r's top to its bottom. Pressed buttons use a different pair of stops
// than idle ones.
QLinearGradient ButtonGradient(const QRectF& r, bool down) {
  QLinearGradient g(r.topLeft(), r.bottomLeft());
  g.setColorAt(0, down ? QColor(0xC9, 0xDE, 0xF5) : QColor(0xFD, 0xFD, 0xFD));
  g.setColorAt(1, down ? QColor(0xA9, 0xCB, 0xF0) : QColor(0xE3, 0xE3, 0xE3));
  return g;
}

// A triangle centred in r whose half-width is a fifth of r's smaller side. Example: r 22 by 30
// gives s 4.4, so the triangle is 8.8 wide. down points it downward, else upward.
void DrawArrow(QPainter& p, const QRectF& r, bool down) {
  const QPointF c = r.center();
  const qreal s = std::min(r.width(), r.height()) / 5;
  QPolygonF tri;
  if (down)
    tri << QPointF(c.x() - s, c.y() - s / 2) << QPointF(c.x() + s, c.y() - s / 2)
        << QPointF(c.x(), c.y() + s / 2 + 1);
  else
    tri << QPointF(c.x() - s, c.y() + s / 2) << QPointF(c.x() + s, c.y() + s / 2)
        << QPointF(c.x(), c.y() - s / 2 - 1);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x55, 0x55, 0x55));
  p.drawPolygon(tri);
}

// Maps known tool-button style names to built-in picture names and gives an empty name for any
// other style. PaintButton uses it only when the button has no picture of its own.
QString PictureOfStyle(const std::string& style) {
  if (style == "priortoolbutton") return QStringLiteral("back");
  if (style == "trashtoolbutton") return QStringLiteral("trash");
  if (style == "actiontoolbutton") return QStringLiteral("share");
  return {};
}

// Whether path is an axis-aligned rectangle (as RoundedPath gives one without rounded corners).
bool IsBox(const QPainterPath& path) {
  // A square rectangle from RoundedPath is one move and four lines. Any rounded corner adds curve
  // elements or changes the count, so it fails here.
  if (path.elementCount() != 5) return false;
  const QRectF b = path.boundingRect();
  for (int i = 0; i < path.elementCount(); ++i) {
    const QPainterPath::Element e = path.elementAt(i);
    if (i == 0 ? !e.isMoveTo() : !e.isLineTo()) return false;
    // Every point must be a corner of the bounding box. A diamond's vertices sit mid-edge and fail
    // this test.
    if ((e.x != b.left() && e.x != b.right()) || (e.y != b.top() && e.y != b.bottom()))
      return false;
  }
  return true;
}

// Fills a square box, a solid one unturned with its edges on the window's edge grid.
void FillBox(QPainter& p, const QRectF& box, const QBrush& brush) {
  // Only a solid brush under a plain translation takes the grid path. A gradient or bitmap brush
  // was built in local coordinates and would shift if the transform were reset, and a scaled or
  // turned box is not axis-aligned in window pixels.
  const QTransform t = p.worldTransform();
  if (t.type() > QTransform::TxTranslate || brush.style() != Qt::SolidPattern)
    return p.fillRect(box, brush);
  p.save();
  p.resetTransform();
  // The box is mapped to window pixels and snapped to the edge grid, so a partial repaint fills
  // exactly the pixels a full paint fills. save and restore give the caller back its transform.
  p.fillRect(OnEdgeGrid(t.mapRect(box)), brush);
  p.restore();
}

bool IsToolStyle(const std::string& style) {
  // The length check keeps compare's start position inside the string. Example: "priortoolbutton"
  // and "toolbutton" itself both match.
  return style.size() >= 10 && style.compare(style.size() - 10, 10, "toolbutton") == 0;
}

}  // namespace

// Controls never scrolled, or already forgotten, scroll 0.
float FormPainter::ScrollOf(const TControl* c) const {
  auto it = scroll_.find(c);
  return it == scroll_.end() ? 0.0f : it->second;
}

void FormPainter::SetScroll(const TControl* c, float y) {
  if (!c) return;
  // Clamped when set, so a non-memo, whose maximum is 0, always stores 0. A null control is
  // ignored.
  scroll_[c] = std::clamp(y, 0.0f, MaxScroll(*c));
}

// The memo is laid out again on each call. Only memos scroll through scroll_; list and scroll
// boxes keep their offsets in the model.
float FormPainter::MaxScroll(const TControl& c) const {
  if (const auto* m = As<TMemo>(c)) {
    const TFont& f = m->TextSettings().Font();
    return MemoMaxScroll(*m, text_.Metrics(f), LayOutMemo(*m, text_.Font(f)).totalRows);
  }
  return 0;
}

// Clears every map entry and pointer that could still refer to c.
void FormPainter::Forget(const TControl* c) {
  scroll_.erase(c);
  painted_.erase(c);
  memoScrollRequests_.erase(c);
  if (pressed == c) pressed = nullptr;
  if (editing == c) editing = nullptr;
  if (hovered == c) hovered = nullptr;
}

QRectF FormPainter::SpinDownRect(const TControl& c) {
  // The spin buttons are squares of side min(height, width / 3) at the two ends. Example: 90 by 30
  // gives 30-wide squares at x 0 and x 60, leaving the middle 30 pixels for the text.
  const qreal s = std::min<qreal>(c.Height(), c.Width() / 3);
  return QRectF(0, 0, s, c.Height());
}

QRectF FormPainter::SpinUpRect(const TControl& c) {
  const qreal s = std::min<qreal>(c.Height(), c.Width() / 3);
  return QRectF(c.Width() - s, 0, s, c.Height());
}

// Only Top and Bottom positions get headers. Hidden tabs get none, and the visible ones share the
// width equally, keyed by tab index, so keys can skip. Example: width 300 with tabs 0 and 2
// visible gives tab 0 at x 0 and tab 2 at x 150, each 150 wide. The map is empty for Dots or when
// no tab is visible.
std::map<int, QRectF> FormPainter::TabHeaderRects(const TTabControl& t) {
  std::map<int, QRectF> out;
  if (t.TabPosition() != TTabPosition::Top && t.TabPosition() != TTabPosition::Bottom) return out;
  std::vector<int> shown;
  for (int i = 0; i < t.TabCount(); ++i)
    if (t.Tabs(i)->Visible()) shown.push_back(i);
  if (shown.empty()) return out;
  const qreal h = t.TabHeight();
  const qreal y = t.TabPosition() == TTabPosition::Top ? 0 : t.Height() - h;
  const qreal w = t.Width() / static_cast<qreal>(shown.size());
  for (std::size_t k = 0; k < shown.size(); ++k)
    out[shown[k]] = QRectF(w * static_cast<qreal>(k), y, w, h);
  return out;
}

// Finds the first column whose row-0 span contains x (left edge inside, right edge outside). The
// row is then the distance below row 0's top divided by RowHeight, which treats the rows as evenly
// spaced. Example: row 0 at top 24, height 20, y 70 gives row 2. On failure col and row stay
// untouched.
bool FormPainter::GridCellAt(const TStringGrid& g, QPointF local, int& col, int& row) const {
  for (int c = 0; c < g.ColumnCount(); ++c) {
    const QRectF first = GridCellRect(g, c, 0);
    if (local.x() < first.left() || local.x() >= first.right()) continue;
    // A zero or negative row height fails here before the division.
    if (g.RowHeight() <= 0 || local.y() < first.top()) return false;
    const int r = static_cast<int>((local.y() - first.top()) / g.RowHeight());
    if (r < 0 || r >= g.RowCount()) return false;
    col = c, row = r;
    return true;
  }
  return false;
}

QRectF FormPainter::GridCellRect(const TStringGrid& g, int col, int row) const {
  // The grid model places cells without scrolling; the view follows it.
  return ToQRect(g.CellRect(col, row));
}

// The track runs 8 pixels in from each end, as PaintTrackBar draws it. A vertical bar grows
// upward, so y is flipped. Example: width 216 gives len 200, and x 108 gives f 0.5, the middle of
// the range. Points past either end clamp, and a bar too short for a track gives Min.
double FormPainter::TrackValueAt(const TTrackBar& t, QPointF local) {
  const bool horiz = t.Orientation() == TOrientation::Horizontal;
  const qreal len = (horiz ? t.Width() : t.Height()) - 16;
  if (len <= 0) return t.Min();
  qreal f = ((horiz ? local.x() : t.Height() - local.y()) - 8) / len;
  f = std::clamp<qreal>(f, 0, 1);
  return t.Min() + f * (t.Max() - t.Min());
}

// Content height comes from a scroll box's content bounds, or from the lowest bottom among a list
// box's visible items. There is no thumb when the content fits (within half a pixel) or the
// control has no height.
std::optional<QRectF> FormPainter::ScrollThumb(const TControl& c) {
  float content = 0, offset = 0;
  if (const auto* sb = As<TScrollBox>(c)) {
    content = sb->ContentBounds().Bottom;
    offset = sb->ViewportPosition().Y;
  } else if (const auto* lb = As<TListBox>(c)) {
    for (TFmxObject* o : lb->Children())
      if (const auto* it = dynamic_cast<const TListBoxItem*>(o); it && it->Visible())
        content = std::max(content, it->Position().Y + it->Height());
    offset = lb->ViewportY();
  } else {
    return std::nullopt;
  }
  const float h = c.Height();
  if (content <= h + 0.5f || h <= 0) return std::nullopt;
  // The thumb's share of the height matches the visible share of the content, with a floor of 20.
  // Example: height 200 and content 800 give thumbH 50 and maxOff 600, and offset 300 puts the
  // thumb at y 75. It is 5 wide, 2 pixels in from the right edge.
  const float thumbH = std::max(20.0f, h * h / content);
  const float maxOff = content - h;
  const float y = (h - thumbH) * std::clamp(offset / maxOff, 0.0f, 1.0f);
  return QRectF(c.Width() - 7, y, 5, thumbH);
}

void FormPainter::PaintOverlay(QPainter& p, const TControl& c) {
  if (auto thumb = ScrollThumb(c)) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x80, 0x80, 0x80, 160));
    p.drawRoundedRect(*thumb, 2.5, 2.5);
  }
  // A list box's border is drawn here rather than in PaintListBox.
  if (const auto* l = As<TListBox>(c)) {
    p.setPen(QPen(kBorder, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(Local(*l).adjusted(0.5, 0.5, -0.5, -0.5));
  }
}

// dynamic_cast also matches subclasses, so the first matching kind decides. A kind that derives
// from one listed later must be tested before it, and plain text controls come last as the
// fallback.
void FormPainter::PaintSelf(QPainter& p, const TControl& c) {
  if (const auto* ch = As<TChart>(c)) return PaintChartKeepingFrame(p, *ch);
  if (const auto* r = As<TRectangle>(c)) return PaintRectangle(p, *r);
  if (const auto* rr = As<TRoundRect>(c)) {
    const QRectF box = Local(c);
    return PaintShape(p, *rr, RoundedPath(box, rr->Radius(), rr->Radius(), rr->Corners()), 0);
  }
  if (const auto* img = As<TImage>(c)) {
    DrawPictureWrapped(p, img->Bitmap(), Local(c), img->WrapMode());
    return;
  }
  if (const auto* b = As<TCustomButton>(c)) return PaintButton(p, *b);
  if (const auto* cb = As<TCheckBox>(c)) return PaintCheck(p, *cb, cb->IsChecked(), false);
  if (const auto* rb = As<TRadioButton>(c)) return PaintCheck(p, *rb, rb->IsChecked(), true);
  if (const auto* sw = As<TSwitch>(c)) return PaintSwitch(p, *sw);
  if (const auto* nb = As<TCustomNumberBox>(c)) return PaintNumberBox(p, *nb);
  if (const auto* tb = As<TTrackBar>(c)) return PaintTrackBar(p, *tb);
  if (const auto* ad = As<TArcDial>(c)) return PaintArcDial(p, *ad);
  if (const auto* co = As<TComboBox>(c)) return PaintComboBox(p, *co);
  if (const auto* lb = As<TListBox>(c)) return PaintListBox(p, *lb);
  if (const auto* li = As<TListBoxItem>(c)) return PaintListItem(p, *li);
  if (const auto* tc = As<TTabControl>(c)) return PaintTabControl(p, *tc);
  if (As<TTabItem>(c)) return;  // a page: its children draw
  if (const auto* m = As<TMemo>(c)) return PaintMemo(p, *m);
  if (const auto* e = As<TEdit>(c)) return PaintEdit(p, *e);
  if (const auto* g = As<TStringGrid>(c)) return PaintGrid(p, *g);
  if (const auto* a = As<TAniIndicator>(c)) return PaintIndicator(p, *a);
  if (const auto* pp = As<TPopup>(c)) return PaintPopup(p, *pp);
  if (const auto* t = As<TTextControl>(c)) {
    // Text and Label.
    DrawText(p, Local(c), ToQString(t->Text()), t->TextSettings(), text_);
    return;
  }
  // Layouts, grid layouts and scroll boxes have no look of their own.
}

// ---- shapes ----

void FormPainter::PaintShape(QPainter& p, const TShape& s, const QPainterPath& path,
                             float strokeInset) {
  // Fill first, then stroke, so the stroke lies over the fill. A bitmap fill is drawn across the
  // bounding box and clipped to the path.
  const QRectF box = path.boundingRect();
  p.setPen(Qt::NoPen);
  if (s.Fill().Kind() == TBrushKind::Bitmap) {
    p.save();
    p.setClipPath(path, Qt::IntersectClip);
    DrawPictureWrapped(p, s.Fill().Bitmap(), box, s.Fill().BitmapWrap());
    p.restore();
  } else if (s.Fill().Kind() != TBrushKind::None) {
    // A square box fills as a rectangle: the raster engine's fast path instead of its path
    // scanner, which a bar or panel repainted ten times a second would pay each time.
    if (IsBox(path)) {
      FillBox(p, box, ToQBrush(s.Fill(), box));
    } else {
      p.setBrush(ToQBrush(s.Fill(), box));
      p.drawPath(path);
    }
  }
  (void)strokeInset;
  const TStrokeBrush& st = s.Stroke();
  // No stroke when its kind is None or its thickness is zero or less.
  if (st.Kind() == TBrushKind::None || st.Thickness() <= 0) return;
  QPen pen(ToQColor(st.Color()), st.Thickness());
  switch (st.Dash()) {
    case TStrokeDash::Solid:
      break;
    case TStrokeDash::Dash:
      pen.setStyle(Qt::DashLine);
      break;
    case TStrokeDash::Dot:
      pen.setStyle(Qt::DotLine);
      break;
    case TStrokeDash::DashDot:
      pen.setStyle(Qt::DashDotLine);
      break;
  }
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  // The stroke lies inside the shape, as the outline of a control should.
  const qreal half = st.Thickness() / 2.0;
  // Example: thickness 4 insets the centre line by 2, so the stroke covers the box's outermost 4
  // pixels.
  const QRectF inner = box.adjusted(half, half, -half, -half);
  if (const auto* r = As<TRectangle>(s)) {
    // With only some sides, straight lines are drawn along those sides and the corner radii are
    // ignored.
    if (r->Sides() != sdAll) {
      if (r->Sides() & sdTop) p.drawLine(inner.topLeft(), inner.topRight());
      if (r->Sides() & sdBottom) p.drawLine(inner.bottomLeft(), inner.bottomRight());
      if (r->Sides() & sdLeft) p.drawLine(inner.topLeft(), inner.bottomLeft());
      if (r->Sides() & sdRight) p.drawLine(inner.topRight(), inner.bottomRight());
      return;
    }
    // The radii shrink by half the thickness so that the stroke's centre line follows the fill's
    // curve. They are clamped at 0.
    p.drawPath(RoundedPath(inner, std::max(0.0, r->XRadius() - half),
                           std::max(0.0, r->YRadius() - half), r->Corners()));
    return;
  }
  if (const auto* rr = As<TRoundRect>(s)) {
    const qreal rad = std::max(0.0, rr->Radius() - half);
    p.drawPath(RoundedPath(inner, static_cast<float>(rad), static_cast<float>(rad), rr->Corners()));
    return;
  }
  // Other shapes stroke their own path, centred on its edge.
  p.drawPath(path);
}

void FormPainter::PaintRectangle(QPainter& p, const TRectangle& r) {
  // normalized turns a negative width or height into a positive box.
  const QRectF box = Local(r).normalized();
  PaintShape(p, r, RoundedPath(box, r.XRadius(), r.YRadius(), r.Corners()), 0);
}

// ---- buttons and checks ----

void FormPainter::PaintButton(QPainter& p, const TCustomButton& b) {
  const QRectF box = Local(b);
  // Down while this painter holds b as pressed, or while the model reports it pressed.
  const bool down = pressed == &b || b.IsPressed();
  const std::string& style = b.StyleLookup();
  QString picture = ToQString(b.Picture());
  if (picture.isEmpty()) picture = PictureOfStyle(style);
  QColor textColor = ToQColor(b.TextSettings().FontColor());

  // Image buttons only lighten when down, list-item buttons are flat boxes with inverted text when
  // down, and tool styles only get a rounded highlight when down. Every other style gets a
  // gradient rounded button.
  if (As<TImageButton>(b)) {
    if (down) p.fillRect(box, QColor(255, 255, 255, 60));
  } else if (style == "listitembutton") {
    p.setPen(QPen(down ? kAccent.darker(115) : kBorder, 1));
    p.setBrush(down ? kAccent : QColor(0xF4, 0xF4, 0xF4));
    p.drawRect(box.adjusted(0.5, 0.5, -0.5, -0.5));
    textColor = down ? QColor(Qt::white) : kText;
  } else if (IsToolStyle(style)) {
    if (down) {
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(255, 255, 255, 70));
      p.drawRoundedRect(box.adjusted(2, 2, -2, -2), 4, 4);
    }
  } else {
    p.setPen(QPen(down ? kAccent : kBorder, 1));
    p.setBrush(ButtonGradient(box, down));
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
  }

  const QString text = ToQString(b.Text());
  QRectF textRect = box.adjusted(4, 0, -4, 0);
  if (!picture.isEmpty()) {
    if (text.isEmpty()) {
      // A picture without text fills the box less an inset: 20% of the smaller side for tool
      // styles, 3 pixels otherwise.
      const qreal inset = IsToolStyle(style) ? std::min(box.width(), box.height()) * 0.2 : 3;
      DrawPicture(p, picture, box.adjusted(inset, inset, -inset, -inset));
    } else {
      // With text, the picture is a square of the height less 8 at (4, 4), and the text starts 4
      // pixels past it. Example: height 32 gives a 24-pixel picture and text from x 32.
      const qreal s = std::max<qreal>(0, box.height() - 8);
      DrawPicture(p, picture, QRectF(box.left() + 4, box.top() + 4, s, s));
      textRect.setLeft(box.left() + s + 8);
    }
  }
  if (!text.isEmpty()) {
    const TTextSettings& ts = b.TextSettings();
    DrawText(p, textRect, text, text_.Font(ts.Font()), textColor, TTextAlign::Center,
             TTextAlign::Center, ts.WordWrap(), true);
  }
}

void FormPainter::PaintCheck(QPainter& p, const TTextControl& c, bool checked, bool radio) {
  const QRectF box = Local(c);
  // The mark is at most 16 square, vertically centred and 1 pixel in from the left, and the text
  // starts 6 pixels past it. Example: height 20 gives s 16 at y 2.
  const qreal s = std::min<qreal>(16, box.height());
  const QRectF mark(box.left() + 1, box.center().y() - s / 2, s, s);
  const bool down = pressed == &c;
  p.setPen(QPen(checked ? kAccent : QColor(0x7A, 0x7A, 0x7A), 1.2));
  // A checked check box fills with the accent; a checked radio keeps the field or pressed fill and
  // gets an accent dot inside.
  p.setBrush(checked && !radio ? kAccent : (down ? QColor(0xDD, 0xEA, 0xF8) : kFieldBg));
  if (radio) {
    p.drawEllipse(mark.adjusted(0.5, 0.5, -0.5, -0.5));
    if (checked) {
      p.setPen(Qt::NoPen);
      p.setBrush(kAccent);
      p.drawEllipse(mark.center(), s / 4.5, s / 4.5);
    }
  } else {
    p.drawRoundedRect(mark.adjusted(0.5, 0.5, -0.5, -0.5), 2.5, 2.5);
    if (checked) {
      QPen pen(Qt::white, s / 7.5);
      pen.setCapStyle(Qt::RoundCap);
      pen.setJoinStyle(Qt::RoundJoin);
      p.setPen(pen);
      // The tick's points are fractions of s, so it scales with the mark.
      const QPointF pts[3] = {{mark.left() + s * 0.22, mark.top() + s * 0.52},
                              {mark.left() + s * 0.42, mark.top() + s * 0.72},
                              {mark.left() + s * 0.78, mark.top() + s * 0.3}};
      p.drawPolyline(pts, 3);
    }
  }
  DrawText(p, box.adjusted(s + 6, 0, 0, 0), ToQString(c.Text()), c.TextSettings(), text_);
}

void FormPainter::PaintSwitch(QPainter& p, const TSwitch& s) {
  const QRectF box = Local(s);
  // Track height is min(height, width / 1.8), and the knob is 4 pixels smaller, inset 2, sitting
  // at the right when checked. Example: 54 by 30 gives h 30 and a 26-pixel knob at x 2 or x 26.
  const qreal h = std::min<qreal>(box.height(), box.width() / 1.8);
  const QRectF track(box.left(), box.center().y() - h / 2, box.width(), h);
  p.setPen(QPen(s.IsChecked() ? kAccent.darker(110) : QColor(0x9E, 0x9E, 0x9E), 1));
  p.setBrush(s.IsChecked() ? kAccent : QColor(0xC4, 0xC4, 0xC4));
  p.drawRoundedRect(track.adjusted(0.5, 0.5, -0.5, -0.5), h / 2, h / 2);
  const qreal k = h - 4;
  const qreal x = s.IsChecked() ? track.right() - 2 - k : track.left() + 2;
  p.setPen(QPen(QColor(0, 0, 0, 50), 1));
  p.setBrush(Qt::white);
  p.drawEllipse(QRectF(x, track.top() + 2, k, k));
}

// ---- value controls ----

void FormPainter::PaintNumberBox(QPainter& p, const TCustomNumberBox& n) {
  const QRectF box = Local(n);
  const bool focused = form_ && form_->Focused() == &n;
  // While the box is being edited its frame stays focused, and its text is not drawn.
  FieldFrame(p, box, focused || editing == &n);
  QRectF textRect = box.adjusted(5, 0, -5, 0);
  if (As<TSpinBox>(n)) {
    for (const QRectF& r : {SpinDownRect(n), SpinUpRect(n)}) {
      p.setPen(QPen(kBorder, 1));
      p.setBrush(ButtonGradient(r, false));
      p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
      p.setPen(QPen(QColor(0x44, 0x44, 0x44), 2));
      const QPointF c = r.center();
      const qreal a = std::min(r.width(), r.height()) / 5;
      p.drawLine(QPointF(c.x() - a, c.y()), QPointF(c.x() + a, c.y()));
      // Both buttons get a minus bar; the up button also gets the vertical bar that makes a plus.
      if (r == SpinUpRect(n)) p.drawLine(QPointF(c.x(), c.y() - a), QPointF(c.x(), c.y() + a));
    }
    // The text lies between the two buttons with a 3-pixel gap on each side.
    textRect = QRectF(SpinDownRect(n).right() + 3, 0,
                      SpinUpRect(n).left() - SpinDownRect(n).right() - 6, box.height());
  }
  if (editing == &n) return;
  const TTextSettings& ts = n.TextSettings();
  // Black font colour is shown as kText. A spin box centres its text; other number boxes use their
  // own alignment.
  DrawText(p, textRect, ToQString(n.Text()), text_.Font(ts.Font()),
           ts.FontColor() == TAlphaColors::Black ? kText : ToQColor(ts.FontColor()),
           As<TSpinBox>(n) ? TTextAlign::Center : ts.HorzAlign(), TTextAlign::Center, false);
}

void FormPainter::PaintTrackBar(QPainter& p, const TTrackBar& t) {
  const QRectF box = Local(t);
  const bool horiz = t.Orientation() == TOrientation::Horizontal;
  const double range = t.Max() - t.Min();
  // A zero or inverted range leaves the thumb at the start.
  const double f = range > 0 ? std::clamp((t.Value() - t.Min()) / range, 0.0, 1.0) : 0.0;
  QPointF a, b, thumb;
  if (horiz) {
    a = QPointF(8, box.center().y()), b = QPointF(box.width() - 8, box.center().y());
    thumb = QPointF(a.x() + f * (b.x() - a.x()), a.y());
  } else {
    // Vertically, a is at the bottom and b at the top, so the value grows upward, matching the
    // flip in TrackValueAt.
    a = QPointF(box.center().x(), box.height() - 8), b = QPointF(box.center().x(), 8);
    thumb = QPointF(a.x(), a.y() + f * (b.y() - a.y()));
  }
  QPen pen(QColor(0xC8, 0xC8, 0xC8), 4);
  pen.setCapStyle(Qt::RoundCap);
  p.setPen(pen);
  p.drawLine(a, b);
  pen.setColor(kAccent);
  p.setPen(pen);
  p.drawLine(a, thumb);
  p.setPen(QPen(pressed == &t ? kAccent : QColor(0x8A, 0x8A, 0x8A), 1));
  p.setBrush(Qt::white);
  p.drawEllipse(thumb, 7, 7);
}

void FormPainter::PaintArcDial(QPainter& p, const TArcDial& d) {
  const QRectF box = Local(d);
  // The dial's circle has the smaller side less 2 as its diameter and is centred in the box. The
  // gradient's centre sits up and to the left of the circle's centre.
  const qreal s = std::min(box.width(), box.height()) - 2;
  QRectF circle(0, 0, s, s);
  circle.moveCenter(box.center());
  QRadialGradient g(circle.center() - QPointF(s / 6, s / 6), s * 0.7);
  g.setColorAt(0, QColor(0xFF, 0xFF, 0xFF));
  g.setColorAt(1, QColor(0xD4, 0xD4, 0xD4));
  p.setPen(QPen(pressed == &d ? kAccent : QColor(0x8A, 0x8A, 0x8A), 1.2));
  p.setBrush(g);
  p.drawEllipse(circle);
  // 0 degrees points right; angles grow anticlockwise.
  const double rad = qDegreesToRadians(d.Value());
  const QPointF c = circle.center();
  // Sines are subtracted because window y grows downward. Example: 90 degrees points straight up.
  // The pointer runs from 0.18 to 0.42 of the diameter out from the centre.
  const QPointF tip(c.x() + std::cos(rad) * s * 0.42, c.y() - std::sin(rad) * s * 0.42);
  QPen pen(kAccent, std::max(2.0, s / 18));
  pen.setCapStyle(Qt::RoundCap);
  p.setPen(pen);
  p.drawLine(QPointF(c.x() + std::cos(rad) * s * 0.18, c.y() - std::sin(rad) * s * 0.18), tip);
  if (d.ShowValue()) {
    QFont f(QStringLiteral("DejaVu Sans"));
    // Pixel size is a fifth of the diameter, at least 8. lround shows 44.6 as 45 followed by the
    // degree sign.
    f.setPixelSize(std::max(8, static_cast<int>(s / 5)));
    DrawText(p, circle, QString::number(std::lround(d.Value())) + QChar(0x00B0), f, kText,
             TTextAlign::Center, TTextAlign::Center, false);
  }
}

// ---- lists, tabs, text ----

void FormPainter::PaintComboBox(QPainter& p, const TComboBox& c) {
  const QRectF box = Local(c);
  p.setPen(QPen(pressed == &c ? kAccent : kBorder, 1));
  p.setBrush(ButtonGradient(box, false));
  p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
  // The arrow's area is at most 22 wide and at most a third of the box, and the selected text ends
  // before it.
  const qreal aw = std::min<qreal>(22, box.width() / 3);
  DrawArrow(p, QRectF(box.right() - aw, 0, aw, box.height()), true);
  // With no selected item, only the frame and the arrow show.
  if (const TListBoxItem* it = c.Selected()) {
    const TTextSettings& ts = it->TextSettings();
    DrawText(p, box.adjusted(6, 0, -aw, 0), ToQString(it->Text()), text_.Font(ts.Font()), kText,
             TTextAlign::Leading, TTextAlign::Center, false, true);
  }
}

void FormPainter::PaintListBox(QPainter& p, const TListBox& l) {
  // Only the background: the items paint themselves, and the border comes from PaintOverlay.
  p.fillRect(Local(l), kFieldBg);
}

void FormPainter::PaintListItem(QPainter& p, const TListBoxItem& i) {
  const QRectF box = Local(i);
  const bool selected = i.IsSelected();
  if (selected) p.fillRect(box, QColor(0xCD, 0xE3, 0xF7));
  p.setPen(QPen(QColor(0xE4, 0xE4, 0xE4), 1));
  // A separator half a pixel above the bottom, so a 1-pixel pen covers the item's last pixel row.
  p.drawLine(QPointF(box.left(), box.bottom() - 0.5), QPointF(box.right(), box.bottom() - 0.5));
  QRectF textRect = box.adjusted(6, 0, -6, 0);
  if (!i.ItemBitmap().empty()) {
    // The picture is a square of the height less 4, and the text starts 7 pixels past it.
    const qreal s = box.height() - 4;
    DrawPicture(p, ToQString(i.ItemBitmap()), QRectF(box.left() + 3, box.top() + 2, s, s));
    textRect.setLeft(box.left() + s + 10);
  }
  // The accessory is a square of min(height, 24), 2 pixels in from the right. The text then stops
  // 4 pixels before it.
  const qreal aw = std::min<qreal>(box.height(), 24);
  QRectF acc(box.right() - aw - 2, box.center().y() - aw / 2, aw, aw);
  switch (i.Accessory()) {
    case TListBoxItemAccessory::None:
      break;
    case TListBoxItemAccessory::More:
    case TListBoxItemAccessory::Detail:
      DrawPicture(p, QStringLiteral("chevron"), acc);
      textRect.setRight(acc.left() - 4);
      break;
    case TListBoxItemAccessory::Checkmark: {
      QFont f(QStringLiteral("DejaVu Sans"));
      f.setPixelSize(static_cast<int>(aw * 0.7));
      DrawText(p, acc, QString(QChar(0x2713)), f, kAccent, TTextAlign::Center, TTextAlign::Center,
               false);
      textRect.setRight(acc.left() - 4);
      break;
    }
  }
  const TTextSettings& ts = i.TextSettings();
  DrawText(p, textRect, ToQString(i.Text()), text_.Font(ts.Font()),
           ts.FontColor() == TAlphaColors::Black ? kText : ToQColor(ts.FontColor()),
           TTextAlign::Leading, TTextAlign::Center, false, true);
}

void FormPainter::PaintTabControl(QPainter& p, const TTabControl& t) {
  const auto headers = TabHeaderRects(t);
  // Dots draws one dot per tab, hidden ones included, 14 apart, centred across the width and 10
  // above the bottom. Example: 3 tabs, width 100 gives dots at x 36, 50 and 64.
  if (t.TabPosition() == TTabPosition::Dots) {
    const int n = t.TabCount();
    const qreal gap = 14;
    qreal x = t.Width() / 2.0 - gap * (n - 1) / 2.0;
    for (int i = 0; i < n; ++i, x += gap) {
      p.setPen(Qt::NoPen);
      p.setBrush(i == t.TabIndex() ? kAccent : QColor(0xB0, 0xB0, 0xB0));
      p.drawEllipse(QPointF(x, t.Height() - 10), 4, 4);
    }
    return;
  }
  if (headers.empty()) return;
  // The strip spans the full width at the headers' y, behind all headers.
  const QRectF strip(0, headers.begin()->second.top(), t.Width(), t.TabHeight());
  p.fillRect(strip, QColor(0xEC, 0xEC, 0xEC));
  for (const auto& [i, r] : headers) {
    const bool active = i == t.TabIndex();
    if (active) p.fillRect(r, Qt::white);
    if (active) {
      // The active tab's 3-pixel accent line lies on the edge facing the page: the bottom for Top
      // tabs, the top for Bottom tabs.
      const qreal y = t.TabPosition() == TTabPosition::Top ? r.bottom() - 3 : r.top();
      p.fillRect(QRectF(r.left(), y, r.width(), 3), kAccent);
    }
    const TTabItem* tab = t.Tabs(i);
    DrawText(p, r.adjusted(4, 0, -4, 0), ToQString(tab->Text()),
             text_.Font(tab->TextSettings().Font()), active ? kAccent.darker(120) : kText,
             TTextAlign::Center, TTextAlign::Center, false, true);
  }
}

void FormPainter::PaintMemo(QPainter& p, const TMemo& m) {
  const QRectF box = Local(m);
  const bool focused = form_ && form_->Focused() == &m;
  FieldFrame(p, box, focused || editing == &m);
  if (editing == &m) return;
  const TTextSettings& ts = m.TextSettings();
  const QFont& font = text_.Font(ts.Font());
  const QFontMetricsF& fm = text_.Metrics(ts.Font());
  // Laid out once for the scroll range and the drawing.
  const MemoLayout layout = LayOutMemo(m, font);
  const float maxScroll = MemoMaxScroll(m, fm, layout.totalRows);
  // Follow GoToTextEnd requests.
  auto& seen = memoScrollRequests_[&m];
  if (seen != m.ScrollToEndRequests()) {
    seen = m.ScrollToEndRequests();
    // Set directly rather than through SetScroll, since maxScroll comes from this same layout.
    scroll_[&m] = maxScroll;
  }
  p.save();
  // The 2-pixel clip keeps text off the frame, which is at most kFieldFrame wide.
  p.setClipRect(box.adjusted(2, 2, -2, -2), Qt::IntersectClip);
  const QColor color = ToQColor(ts.FontColor());
  p.setFont(font);
  p.setPen(color);
  qreal y = 4 - ScrollOf(&m);
  const qreal width = box.width() - 2 * kMemoPadding;
  for (std::size_t i = 0; i < layout.lines.size(); ++i) {
    const qreal height = fm.lineSpacing() * layout.rows[i];
    // Lines wholly above or below the box are skipped, but y still advances past them.
    if (y + height >= 0 && y <= box.height())
      p.drawText(QRectF(kMemoPadding, y, width, height), layout.lines[i], MemoWrap());
    y += height;
  }
  p.restore();
  if (maxScroll > 0) {
    // The thumb's share of the track is h / (h + maxScroll), with a floor of 16, and it moves in
    // proportion to the scroll. Example: h 96, maxScroll 96 and scroll 48 give a 48-pixel thumb at
    // y 26.
    const qreal h = box.height() - 4;
    const qreal thumbH = std::max(16.0, h * h / (h + maxScroll));
    const qreal ty = 2 + (h - thumbH) * ScrollOf(&m) / maxScroll;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x80, 0x80, 0x80, 160));
    p.drawRoundedRect(QRectF(box.width() - 7, ty, 5, thumbH), 2.5, 2.5);
  }
}

void FormPainter::PaintEdit(QPainter& p, const TEdit& e) {
  const QRectF box = Local(e);
  const bool focused = form_ && form_->Focused() == &e;
  FieldFrame(p, box, focused);
  const TTextSettings& ts = e.TextSettings();
  const QFontMetricsF& fm = text_.Metrics(ts.Font());
  // The model lays the text out (scrolled to its caret); text, selection and caret stay inside
  // the frame.
  p.save();
  p.setClipRect(box.adjusted(kFieldFrame, kFieldFrame, -kFieldFrame, -kFieldFrame),
                Qt::IntersectClip);
  // Text, selection and caret share this band of one font height centred in the box.
  const qreal top = box.center().y() - fm.height() / 2, bottom = box.center().y() + fm.height() / 2;
  if (focused && e.SelLength() > 0) {
    // XOf gives the x of a character index in the model's already-scrolled layout.
    const qreal from = e.XOf(e.SelStart()), to = e.XOf(e.SelStart() + e.SelLength());
    p.fillRect(QRectF(QPointF(from, top), QPointF(to, bottom)), kSelection);
  }
  // Empty text and a fully transparent colour draw nothing.
  if (!e.Text().empty() && ToQColor(ts.FontColor()).alpha() != 0) {
    p.setFont(text_.Font(ts.Font()));
    p.setPen(ToQColor(ts.FontColor()));
    p.drawText(QPointF(e.XOf(0), top + fm.ascent()), ToQString(e.Text()));
  }
  if (focused && !e.ReadOnly()) {
    const qreal x = e.XOf(e.CaretPosition());
    p.setPen(QPen(kText, 1));
    p.drawLine(QPointF(x + 1, top), QPointF(x + 1, bottom));
  }
  p.restore();
}

void FormPainter::PaintGrid(QPainter& p, const TStringGrid& g) {
  const QRectF box = Local(g);
  p.fillRect(box, kFieldBg);
  p.save();
  p.setClipRect(box, Qt::IntersectClip);
  if (g.ShowHeader()) {
    // The header band is 24 high, and the first body row is taken as starting at the same 24.
    const QRectF header(0, 0, box.width(), 24);
    p.fillRect(header, QColor(0xEE, 0xEE, 0xEE));
    for (int c = 0; c < g.ColumnCount(); ++c) {
      const QRectF cell = GridCellRect(g, c, 0);
      const QRectF h(cell.left(), 0, cell.width(), 24);
      p.setPen(QPen(QColor(0xC8, 0xC8, 0xC8), 1));
      p.drawLine(h.topRight(), h.bottomRight());
      DrawText(p, h.adjusted(3, 0, -3, 0), ToQString(g.Columns(c)->Header()),
               text_.Font(g.TextSettings().Font()), kText, TTextAlign::Center, TTextAlign::Center,
               false, true);
    }
  }
  QtCanvas canvas(p);
  // Painting a cell runs the program's cell painter, which the model keeps non-const.
  auto& grid = const_cast<TStringGrid&>(g);
  const qreal top = g.ShowHeader() ? 24 : 0;
  // With zero row height, every row would sit at the top and the break below would never stop the
  // loop, so no rows are drawn.
  const int firstRow = g.RowHeight() > 0 ? 0 : g.RowCount();
  for (int r = firstRow; r < g.RowCount(); ++r) {
    // The loops stop at the first row below the box and the first cell past its right edge, which
    // takes rows and columns to grow downward and rightward.
    if (top + r * g.RowHeight() > box.height()) break;
    for (int c = 0; c < g.ColumnCount(); ++c) {
      const QRectF cell = GridCellRect(g, c, r);
      if (cell.left() > box.width()) break;
      // The selected cell is highlighted even while it is being edited; only its content is
      // skipped then.
      if (c == g.ColumnIndex() && r == g.Selected()) p.fillRect(cell, QColor(0xCD, 0xE3, 0xF7));
      if (editing == &g && c == g.ColumnIndex() && r == g.Selected()) continue;
      grid.DrawCell(canvas, c, r);
      // Grid lines are drawn only for rows at least 6 tall.
      if (g.RowHeight() >= 6) {
        p.setPen(QPen(QColor(0xE0, 0xE0, 0xE0), 1));
        p.drawLine(cell.bottomLeft(), cell.bottomRight());
        p.drawLine(cell.topRight(), cell.bottomRight());
      }
    }
  }
  p.restore();
  // The border is drawn after the clip is restored, on top of the cells.
  p.setPen(QPen(kBorder, 1));
  p.setBrush(Qt::NoBrush);
  p.drawRect(box.adjusted(0.5, 0.5, -0.5, -0.5));
}

void FormPainter::PaintIndicator(QPainter& p, const TAniIndicator& a) {
  const QRectF box = Local(a);
  // An empty box draws nothing.
  if (std::min(box.width(), box.height()) <= 0) return;
  const bool spinning = a.Enabled();  // RecordPainted has marked the paint as animating
  const int lead =
      spinning ? static_cast<int>(spinPhase * kIndicatorSpokes) % kIndicatorSpokes : -1;
  DrawImageAt(p, box.topLeft(), IndicatorImage(box.size(), lead, p.device()));
}

void FormPainter::PaintPopup(QPainter& p, const TPopup& pp) {
  const QRectF box = Local(pp);
  p.setPen(QPen(kBorder, 1));
  p.setBrush(QColor(0xFA, 0xFA, 0xFA));
  // The popup's panel: a filled rounded box outlined in kBorder.
  p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
}

}  // namespace plat::qt
