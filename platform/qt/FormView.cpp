#include "platform/qt/FormView.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QWheelEvent>
#include <QtMath>
#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/Chart.h"
#include "platform/Media.h"
#include "platform/qt/Pictures.h"
#include "platform/qt/QtMedia.h"
#include "platform/qt/QtPaint.h"

namespace plat::qt {
namespace {

template <class T>
T* As(TControl* c) {
  return dynamic_cast<T*>(c);
}

TShiftState ShiftOf(Qt::KeyboardModifiers m, Qt::MouseButtons b = Qt::NoButton) {
  TShiftState s = 0;
  if (m & Qt::ShiftModifier) s |= ssShift;
  if (m & Qt::AltModifier) s |= ssAlt;
  if (m & Qt::ControlModifier) s |= ssCtrl;
  if (b & Qt::LeftButton) s |= ssLeft;
  if (b & Qt::RightButton) s |= ssRight;
  if (b & Qt::MiddleButton) s |= ssMiddle;
  return s;
}

bool ButtonOf(Qt::MouseButton b, TMouseButton& out) {
  switch (b) {
    case Qt::LeftButton:
      out = TMouseButton::mbLeft;
      return true;
    case Qt::RightButton:
      out = TMouseButton::mbRight;
      return true;
    case Qt::MiddleButton:
      out = TMouseButton::mbMiddle;
      return true;
    default:
      return false;
  }
}

// More separate rectangles than this to repaint are merged into their bounding rectangle.
constexpr int kMaxDamageRects = 32;

// Press this far from where it started and it is a drag, not a long tap.
constexpr qreal kLongPressSlop = 8;

QRectF AbsRect(const TControl& c) {
  return ToQRect(c.AbsoluteRect());
}

}  // namespace

FormView::FormView(TForm& form, QWidget* parent) : QWidget(parent), form_(&form) {
  static const bool fonts = [] {
    InstallFontSubstitutes();
    return true;
  }();
  (void)fonts;
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  longPress_.setSingleShot(true);
  connect(&longPress_, &QTimer::timeout, this, [this] {
    if (!pressIsLeft_ || drag_ != Drag::None) return;
    longPressFired_ = true;
    form_->Gesture(igiLongTap, static_cast<float>(pressAbs_.x()),
                   static_cast<float>(pressAbs_.y()));
  });
  spinRepeat_.setSingleShot(false);
  connect(&spinRepeat_, &QTimer::timeout, this, [this] {
    spinRepeat_.setInterval(80);
    StepSpin(spinUp_);
  });
  frameTimer_.setSingleShot(true);
  frameTimer_.setTimerType(Qt::PreciseTimer);
  connect(&frameTimer_, &QTimer::timeout, this, [this] {
    painter_.spinPhase = std::fmod(clock_.elapsed() / 1000.0, 1.0);
    for (const QRect& r : painter_.SpinningRects()) Repaint(r);
  });
  refreshTimer_.setSingleShot(true);
  connect(&refreshTimer_, &QTimer::timeout, this, [this] {
    update(pendingRepaint_);
    pendingRepaint_ = QRegion();
  });
  clock_.start();
  form_->OnInvalidate = [this](TFmxObject* what) { ModelChanged(what); };
  form_->OnClosed = [this](TForm*) {
    CloseEditor();
    hide();
    if (main_) QCoreApplication::quit();
  };
  InstallMediaBackends();
  SyncWindow();
}

FormView::~FormView() {
  CloseEditor();
  // Freed while this is still a FormView: its handlers read this object's fields.
  dropDownObject_ = nullptr;
  delete dropDown_.data();
  form_->OnInvalidate = nullptr;
  form_->OnClosed = nullptr;
}

QWidget* FormView::ActiveEditor() const {
  if (lineEditor_) return lineEditor_;
  return memoEditor_;
}

QListWidget* FormView::ActiveDropDown() const {
  return dropDown_;
}

QImage FormView::Render(qreal dpr) {
  const QSize size(static_cast<int>(std::ceil(form_->ClientWidth())),
                   static_cast<int>(std::ceil(form_->ClientHeight())));
  QImage img(size * dpr, QImage::Format_ARGB32_Premultiplied);
  img.setDevicePixelRatio(dpr);
  img.fill(Qt::transparent);
  QPainter p(&img);
  painting_ = true;
  painter_.PaintForm(p, *form_);
  painting_ = false;
  return img;
}

// ---- model to window ----

void FormView::ModelChanged(TFmxObject* what) {
  if (painting_) return;  // cell painters may touch the model while we paint
  if (what == form_) {
    SyncWindow();
    InstallMediaBackends();
    update();
    return;
  }
  const std::optional<QRect> area = what ? painter_.Damage(*what) : std::nullopt;
  // What the indicators and their contents show is painted over the kept backdrop anyway.
  if (!area || !painter_.InSpinningIndicator(*what)) modelDamage_ += area ? *area : rect();
  // A window that does not paint (hidden) keeps one rectangle, not an ever longer list.
  if (modelDamage_.rectCount() > kMaxDamageRects) modelDamage_ = modelDamage_.boundingRect();
  Repaint(area ? *area : rect());
}

void FormView::Repaint(const QRect& area) {
  if (area.isEmpty()) return;
  const qint64 wait = lastPaintMs_ + RefreshMs() - clock_.elapsed();
  if (wait <= 0 && !refreshTimer_.isActive()) {
    update(area);
    return;
  }
  pendingRepaint_ += area;
  if (pendingRepaint_.rectCount() > kMaxDamageRects)
    pendingRepaint_ = pendingRepaint_.boundingRect();
  if (!refreshTimer_.isActive()) refreshTimer_.start(static_cast<int>(std::max<qint64>(0, wait)));
}

void FormView::PaintNow() {
  if (!isVisible()) return;
  refreshTimer_.stop();
  if (!pendingRepaint_.isEmpty()) update(pendingRepaint_);
  pendingRepaint_ = QRegion();
  QCoreApplication::sendPostedEvents(window(), QEvent::UpdateRequest);
}

int FormView::RefreshMs() const {
  const qreal hz = screen() ? screen()->refreshRate() : 60.0;
  return std::clamp(static_cast<int>(std::ceil(1000.0 / std::max<qreal>(hz, 1.0))), 1, 100);
}

void FormView::ScheduleSpinFrame() {
  // The indicator's look changes only when its lead moves on to the next spoke.
  const double phase = std::fmod(clock_.elapsed() / 1000.0, 1.0);
  const double next =
      (std::floor(phase * FormPainter::kIndicatorSpokes) + 1) / FormPainter::kIndicatorSpokes;
  // A millisecond late rather than early: an early turn would show no change and need another.
  const int ms = static_cast<int>(std::ceil((next - phase) * 1000.0)) + 1;
  frameTimer_.start(std::max(ms, RefreshMs()));
}

void FormView::SyncWindow() {
  setWindowTitle(ToQString(form_->Caption()));
  const QSize client(static_cast<int>(std::lround(form_->ClientWidth())),
                     static_cast<int>(std::lround(form_->ClientHeight())));
  Qt::WindowFlags flags = Qt::Window;
  switch (form_->BorderStyle()) {
    case TFmxFormBorderStyle::None:
      flags |= Qt::FramelessWindowHint;
      break;
    case TFmxFormBorderStyle::ToolWindow:
    case TFmxFormBorderStyle::Single:
      flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
               Qt::WindowMinimizeButtonHint;
      break;
    case TFmxFormBorderStyle::Sizeable:
    case TFmxFormBorderStyle::SizeToolWin:
      break;
  }
  if (form_->FormStyle() == TFormStyle::StayOnTop) flags |= Qt::WindowStaysOnTopHint;
  // Qt adds flags of its own: compare with what was applied, since applying flags recreates
  // the native window (and would lose a press in progress).
  if (!parentWidget() && flags != appliedFlags_) {
    appliedFlags_ = flags;
    const bool wasVisible = isVisible();
    setWindowFlags(flags);
    if (wasVisible) show();
  }
  const bool fixed = form_->BorderStyle() != TFmxFormBorderStyle::Sizeable &&
                     form_->BorderStyle() != TFmxFormBorderStyle::SizeToolWin;
  if (fixed)
    setFixedSize(client);
  else if (size() != client)
    resize(client);

  if (form_->Visible() && !isVisible()) {
    if (!placed_) {
      placed_ = true;
      QRect area;
      if (form_->FormPosition() == TFormPosition::MainFormCenter && centreOn_)
        area = centreOn_->frameGeometry();
      else if (form_->FormPosition() != TFormPosition::Designed && screen())
        area = screen()->availableGeometry();
      if (area.isValid()) move(area.center() - QPoint(client.width() / 2, client.height() / 2));
    }
    show();
    raise();
  } else if (!form_->Visible() && isVisible()) {
    CloseEditor();
    hide();
  }
}

void FormView::InstallMediaBackends() {
  std::vector<TFmxObject*> stack(form_->Children().begin(), form_->Children().end());
  while (!stack.empty()) {
    TFmxObject* o = stack.back();
    stack.pop_back();
    if (auto* mp = dynamic_cast<TMediaPlayer*>(o);
        mp && dynamic_cast<THeadlessMediaBackend*>(&mp->Backend())) {
      // A file that was open and cannot be played now leaves the player without a file.
      try {
        mp->SetBackend(std::make_unique<QtMediaBackend>());
      } catch (const std::exception&) {
      }
    }
    stack.insert(stack.end(), o->Children().begin(), o->Children().end());
  }
  // Players that are owned by the form but not in its tree.
  for (int i = 0; i < form_->ComponentCount(); ++i)
    if (auto* mp = dynamic_cast<TMediaPlayer*>(form_->Component(i));
        mp && dynamic_cast<THeadlessMediaBackend*>(&mp->Backend())) {
      try {
        mp->SetBackend(std::make_unique<QtMediaBackend>());
      } catch (const std::exception&) {
      }
    }
}

bool FormView::InTree(const TControl* c) const {
  if (!c) return false;
  std::vector<const TFmxObject*> stack(form_->Children().begin(), form_->Children().end());
  while (!stack.empty()) {
    const TFmxObject* o = stack.back();
    stack.pop_back();
    if (o == c) return true;
    stack.insert(stack.end(), o->Children().begin(), o->Children().end());
  }
  return false;
}

void FormView::paintEvent(QPaintEvent* e) {
  if (editTarget_ && !InTree(editTarget_)) {
    editTarget_ = nullptr;
    CloseEditor();
  }
  if (pressTarget_ && !InTree(pressTarget_)) pressTarget_ = nullptr;
  if (painter_.pressed && !InTree(painter_.pressed)) painter_.pressed = nullptr;
  painter_.editing = editTarget_;
  QPainter p(this);
  painting_ = true;
  lastPaintMs_ = clock_.elapsed();
  const bool spinOnly = modelDamage_.isEmpty() && e->region().rectCount() == 1 && !editTarget_;
  if (!spinOnly || !painter_.PaintSpinFrame(p, *form_, e->rect())) {
    painter_.BackdropsChanged(e->rect());
    painter_.PaintForm(p, *form_, e->rect());
  }
  modelDamage_ = QRegion();
  painting_ = false;
  PlaceEditor();
  if (painter_.animating && !frameTimer_.isActive()) ScheduleSpinFrame();
}

// ---- mouse ----

void FormView::mousePressEvent(QMouseEvent* e) {
  if (dropDown_ && dropDown_->isVisible()) {
    dropDown_->close();
    update();
    return;
  }
  if (ActiveEditor()) CommitEditor();
  TMouseButton button;
  if (!ButtonOf(e->button(), button)) return;
  const QPointF pos = e->position();
  pressAbs_ = pos;
  pressIsLeft_ = button == TMouseButton::mbLeft;
  longPressFired_ = false;
  drag_ = Drag::None;
  if (pressIsLeft_ && StartScrollBarDrag(pos)) return;
  const TShiftState shift = ShiftOf(e->modifiers(), e->buttons());
  form_->MouseDown(button, shift, static_cast<float>(pos.x()), static_cast<float>(pos.y()));
  pressTarget_ = form_->Captured();
  if (pressTarget_) {
    pressLocal_ =
        pressTarget_->AbsoluteToLocal({static_cast<float>(pos.x()), static_cast<float>(pos.y())});
    if (pressIsLeft_) {
      painter_.pressed = pressTarget_;
      PressBehaviour(pressTarget_, QPointF(pressLocal_.X, pressLocal_.Y), pos);
    }
  }
  if (pressIsLeft_) longPress_.start(longPressMs_);
  update();
}

void FormView::mouseMoveEvent(QMouseEvent* e) {
  const QPointF pos = e->position();
  if (longPress_.isActive() && QLineF(pos, pressAbs_).length() > kLongPressSlop) longPress_.stop();
  if (drag_ != Drag::None) {
    DragTo(pos);
    return;
  }
  // After a long tap the rest of the press is not a drag (no zoom, no scroll).
  if (longPressFired_) return;
  form_->MouseMove(ShiftOf(e->modifiers(), e->buttons()), static_cast<float>(pos.x()),
                   static_cast<float>(pos.y()));
  if (form_->Captured()) update();
}

void FormView::mouseReleaseEvent(QMouseEvent* e) {
  longPress_.stop();
  spinRepeat_.stop();
  TMouseButton button;
  if (!ButtonOf(e->button(), button)) return;
  QPointF pos = e->position();
  const bool wasDrag = drag_ != Drag::None;
  drag_ = Drag::None;
  dragTarget_ = nullptr;
  painter_.pressed = nullptr;
  if (wasDrag && !form_->Captured()) {
    update();
    return;  // a scroll-bar drag the model never saw
  }
  TControl* target = form_->Captured();
  if (longPressFired_ && target) {
    // Release where the press was, in the control's own terms, however the layout moved since.
    const TPointF back = target->LocalToAbsolute(pressLocal_);
    pos = QPointF(back.X, back.Y);
  }
  const bool inside =
      target &&
      target->LocalRect().Contains(
          target->AbsoluteToLocal({static_cast<float>(pos.x()), static_cast<float>(pos.y())}).X,
          target->AbsoluteToLocal({static_cast<float>(pos.x()), static_cast<float>(pos.y())}).Y);
  form_->MouseUp(button, ShiftOf(e->modifiers(), e->buttons()), static_cast<float>(pos.x()),
                 static_cast<float>(pos.y()));
  if (button == TMouseButton::mbLeft && inside && !longPressFired_ && !wasDrag && InTree(target) &&
      target->AbsoluteEnabled() && target->IsVisibleInTree())
    ClickBehaviour(target);
  pressTarget_ = nullptr;
  longPressFired_ = false;
  update();
}

void FormView::mouseDoubleClickEvent(QMouseEvent* e) {
  TMouseButton button;
  if (!ButtonOf(e->button(), button)) return;
  const QPointF pos = e->position();
  pressAbs_ = pos;
  pressIsLeft_ = button == TMouseButton::mbLeft;
  longPressFired_ = false;
  drag_ = Drag::None;
  const float x = static_cast<float>(pos.x()), y = static_cast<float>(pos.y());
  form_->MouseDown(button, ShiftOf(e->modifiers(), e->buttons()) | ssDouble, x, y);
  pressTarget_ = form_->Captured();
  if (pressTarget_) pressLocal_ = pressTarget_->AbsoluteToLocal({x, y});
  if (pressIsLeft_) {
    form_->DblClick(x, y);
    TControl* c = form_->Captured();
    if (auto* g = As<TStringGrid>(c); g && InTree(g) && g->Editing() && !g->ReadOnly()) {
      const int col = g->ColumnIndex(), row = g->Selected();
      if (col >= 0 && row >= 0) {
        const QRectF cell = painter_.GridCellRect(*g, col, row);
        OpenLineEditor(g, ToQString(g->Cells(col, row)), cell.translated(AbsRect(*g).topLeft()),
                       col, row);
      }
    }
  }
  update();
}

void FormView::wheelEvent(QWheelEvent* e) {
  const QPointF pos = e->position();
  const float delta = static_cast<float>(e->angleDelta().y()) / 120.0f * 48.0f;
  // The innermost scrollable control that can still move takes the wheel; one at its end passes
  // it on to the one around it.
  for (TControl* c = form_->ControlAt(static_cast<float>(pos.x()), static_cast<float>(pos.y())); c;
       c = dynamic_cast<TControl*>(c->Parent())) {
    if (!c->AbsoluteEnabled()) return;
    if (auto* sb = As<TScrollBox>(c)) {
      const float maxY = std::max(0.0f, sb->ContentBounds().Bottom - sb->Height());
      const float y = std::clamp(sb->ViewportPosition().Y - delta, 0.0f, maxY);
      if (y == sb->ViewportPosition().Y) continue;
      sb->SetViewportPosition(sb->ViewportPosition().X, y);
      return;
    }
    if (auto* lb = As<TListBox>(c)) {
      float content = 0;
      for (TFmxObject* o : lb->Children())
        if (auto* it = dynamic_cast<TListBoxItem*>(o); it && it->Visible())
          content = std::max(content, it->Position().Y + it->Height());
      const float y =
          std::clamp(lb->ViewportY() - delta, 0.0f, std::max(0.0f, content - lb->Height()));
      if (y == lb->ViewportY()) continue;
      lb->SetViewportY(y);
      return;
    }
    if (auto* m = As<TMemo>(c)) {
      const float before = painter_.ScrollOf(m);
      painter_.SetScroll(m, before - delta);
      if (painter_.ScrollOf(m) == before) continue;
      update();
      return;
    }
  }
}

bool FormView::StartScrollBarDrag(QPointF abs) {
  for (TControl* c = form_->ControlAt(static_cast<float>(abs.x()), static_cast<float>(abs.y())); c;
       c = dynamic_cast<TControl*>(c->Parent())) {
    if (!As<TScrollBox>(c) && !As<TListBox>(c)) continue;
    const auto thumb = FormPainter::ScrollThumb(*c);
    if (!thumb) continue;
    const QPointF local = abs - AbsRect(*c).topLeft();
    if (local.x() < c->Width() - 12 || local.x() > c->Width()) continue;
    if (!c->AbsoluteEnabled()) return false;
    drag_ = Drag::ScrollBar;
    dragTarget_ = c;
    dragGrab_ = thumb->contains(QPointF(thumb->center().x(), local.y()))
                    ? static_cast<float>(local.y() - thumb->top())
                    : static_cast<float>(thumb->height() / 2);
    DragTo(abs);
    return true;
  }
  return false;
}

void FormView::PressBehaviour(TControl* c, QPointF local, QPointF abs) {
  if (auto* t = As<TTrackBar>(c)) {
    drag_ = Drag::Track;
    dragTarget_ = t;
    t->SetValue(FormPainter::TrackValueAt(*t, local));
    return;
  }
  if (As<TArcDial>(c)) {
    drag_ = Drag::Dial;
    dragTarget_ = c;
    DragTo(abs);
    return;
  }
  if (auto* s = As<TSpinBox>(c); s && !s->ReadOnly()) {
    const bool down = FormPainter::SpinDownRect(*s).contains(local);
    const bool up = FormPainter::SpinUpRect(*s).contains(local);
    if (down || up) {
      spinUp_ = up;
      StepSpin(up);
      spinRepeat_.start(400);
    }
    return;
  }
  if (auto* t = As<TTabControl>(c)) {
    for (const auto& [i, r] : FormPainter::TabHeaderRects(*t))
      if (r.contains(local)) t->SetTabIndex(i);
    return;
  }
}

void FormView::StepSpin(bool up) {
  auto* s = InTree(pressTarget_) ? As<TSpinBox>(pressTarget_) : nullptr;
  if (!s || !s->AbsoluteEnabled()) {
    spinRepeat_.stop();
    return;
  }
  if (up)
    s->StepUp();
  else
    s->StepDown();
}

void FormView::DragTo(QPointF abs) {
  TControl* c = dragTarget_;
  if (!c || !InTree(c)) {
    drag_ = Drag::None;
    return;
  }
  const QPointF local = abs - AbsRect(*c).topLeft();
  switch (drag_) {
    case Drag::Track:
      static_cast<TTrackBar*>(c)->SetValue(
          FormPainter::TrackValueAt(*static_cast<TTrackBar*>(c), local));
      break;
    case Drag::Dial: {
      const QPointF centre(c->Width() / 2.0, c->Height() / 2.0);
      const double deg =
          qRadiansToDegrees(std::atan2(centre.y() - local.y(), local.x() - centre.x()));
      static_cast<TArcDial*>(c)->SetValue(deg);
      break;
    }
    case Drag::ScrollBar: {
      const auto thumb = FormPainter::ScrollThumb(*c);
      if (!thumb) break;
      float content = 0, current = 0;
      if (auto* sb = As<TScrollBox>(c)) {
        content = sb->ContentBounds().Bottom;
        current = sb->ViewportPosition().X;
      } else if (auto* lb = As<TListBox>(c)) {
        for (TFmxObject* o : lb->Children())
          if (auto* it = dynamic_cast<TListBoxItem*>(o); it && it->Visible())
            content = std::max(content, it->Position().Y + it->Height());
      }
      const float track = c->Height() - static_cast<float>(thumb->height());
      const float maxOff = content - c->Height();
      if (track <= 0 || maxOff <= 0) break;
      const float f = std::clamp((static_cast<float>(local.y()) - dragGrab_) / track, 0.0f, 1.0f);
      if (auto* sb = As<TScrollBox>(c))
        sb->SetViewportPosition(current, f * maxOff);
      else if (auto* lb = As<TListBox>(c))
        lb->SetViewportY(f * maxOff);
      break;
    }
    case Drag::None:
      break;
  }
  update();
}

void FormView::ClickBehaviour(TControl* c) {
  if (auto* combo = As<TComboBox>(c)) {
    OpenDropDown(combo);
    return;
  }
  if (auto* n = As<TCustomNumberBox>(c); n && !n->ReadOnly()) {
    QRectF r = AbsRect(*n);
    if (As<TSpinBox>(n)) {
      const QPointF local(pressLocal_.X, pressLocal_.Y);
      if (FormPainter::SpinDownRect(*n).contains(local) ||
          FormPainter::SpinUpRect(*n).contains(local))
        return;
      r = QRectF(r.left() + FormPainter::SpinDownRect(*n).right(), r.top(),
                 FormPainter::SpinUpRect(*n).left() - FormPainter::SpinDownRect(*n).right(),
                 r.height());
    }
    OpenLineEditor(n, ToQString(n->Text()), r);
    return;
  }
  if (auto* m = As<TMemo>(c); m && !m->ReadOnly()) {
    OpenMemoEditor(m);
    return;
  }
}

// ---- editors ----

void FormView::OpenLineEditor(TControl* target, const QString& text, QRectF absRect, int col,
                              int row) {
  CloseEditor();
  editTarget_ = target;
  editCol_ = col, editRow_ = row;
  target->SetFocus();
  auto* ed = new QLineEdit(this);
  lineEditor_ = ed;
  const TTextSettings* ts = nullptr;
  if (auto* n = As<TCustomNumberBox>(target)) {
    ts = &n->TextSettings();
    // Digits, one sign, one decimal separator; the model clamps on commit.
    ed->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[-+]?[0-9]*([.,][0-9]*)?")), ed));
    ed->setAlignment(As<TSpinBox>(target)                                    ? Qt::AlignCenter
                     : n->TextSettings().HorzAlign() == TTextAlign::Center   ? Qt::AlignCenter
                     : n->TextSettings().HorzAlign() == TTextAlign::Trailing ? Qt::AlignRight
                                                                             : Qt::AlignLeft);
  } else if (auto* g = As<TStringGrid>(target)) {
    ts = &g->TextSettings();
  }
  if (ts) ed->setFont(ToQFont(ts->Font()));
  ed->setStyleSheet(QStringLiteral(
      "QLineEdit { border: 2px solid #2F7ED8; border-radius: 3px; background: white; "
      "color: #1E1E1E; padding: 0 2px; }"));
  ed->setText(text);
  ed->selectAll();
  ed->setGeometry(absRect.toAlignedRect());
  ed->installEventFilter(this);
  connect(ed, &QLineEdit::editingFinished, this, [this, ed] {
    if (ed == lineEditor_) CommitEditor();
  });
  ed->show();
  ed->setFocus(Qt::MouseFocusReason);
  update();
}

void FormView::OpenMemoEditor(TMemo* memo) {
  CloseEditor();
  editTarget_ = memo;
  memo->SetFocus();
  auto* ed = new QPlainTextEdit(this);
  memoEditor_ = ed;
  ed->setFont(ToQFont(memo->TextSettings().Font()));
  ed->setStyleSheet(QStringLiteral(
      "QPlainTextEdit { border: 2px solid #2F7ED8; border-radius: 3px; background: white; "
      "color: #1E1E1E; }"));
  ed->setPlainText(ToQString(memo->Text()));
  ed->moveCursor(QTextCursor::End);
  ed->setGeometry(AbsRect(*memo).toAlignedRect());
  ed->installEventFilter(this);
  ed->show();
  ed->setFocus(Qt::MouseFocusReason);
  update();
}

void FormView::PlaceEditor() {
  QWidget* ed = ActiveEditor();
  if (!ed || !editTarget_) return;
  if (!editTarget_->IsVisibleInTree() || !editTarget_->AbsoluteEnabled()) {
    QTimer::singleShot(0, this, [this] { CloseEditor(); });
    return;
  }
  QRectF r = AbsRect(*editTarget_);
  if (auto* g = As<TStringGrid>(editTarget_))
    r = painter_.GridCellRect(*g, editCol_, editRow_).translated(r.topLeft());
  else if (As<TSpinBox>(editTarget_))
    r = QRectF(r.left() + FormPainter::SpinDownRect(*editTarget_).right(), r.top(),
               FormPainter::SpinUpRect(*editTarget_).left() -
                   FormPainter::SpinDownRect(*editTarget_).right(),
               r.height());
  if (ed->geometry() != r.toAlignedRect()) ed->setGeometry(r.toAlignedRect());
}

void FormView::CommitEditor() {
  if (committing_) return;
  committing_ = true;
  TControl* target = editTarget_;
  QString text;
  if (lineEditor_) text = lineEditor_->text();
  if (memoEditor_) text = memoEditor_->toPlainText();
  const int col = editCol_, row = editRow_;
  const bool hadEditor = ActiveEditor() != nullptr;
  CloseEditor();
  if (hadEditor && target && InTree(target)) {
    const std::string value = text.toStdString();
    if (auto* n = As<TCustomNumberBox>(target)) {
      std::string v = value;
      std::replace(v.begin(), v.end(), ',', '.');
      n->SetText(v);
    } else if (auto* g = As<TStringGrid>(target)) {
      g->EditCell(col, row, value);
    } else if (auto* m = As<TMemo>(target)) {
      m->SetText(value);
    }
  }
  committing_ = false;
  update();
}

void FormView::CloseEditor() {
  editTarget_ = nullptr;
  editCol_ = editRow_ = -1;
  painter_.editing = nullptr;
  const bool hadFocus = ActiveEditor() && ActiveEditor()->hasFocus();
  if (lineEditor_) {
    lineEditor_->removeEventFilter(this);
    lineEditor_->hide();
    lineEditor_->deleteLater();
    lineEditor_ = nullptr;
  }
  if (memoEditor_) {
    memoEditor_->removeEventFilter(this);
    memoEditor_->hide();
    memoEditor_->deleteLater();
    memoEditor_ = nullptr;
  }
  if (hadFocus) setFocus(Qt::OtherFocusReason);
}

void FormView::OpenDropDown(TComboBox* combo) {
  if (dropDown_) dropDown_->close();
  // A child of the window, not a popup window of its own: a popup depends on the window
  // system's pointer grab, which can fail (no popup, or one that no outside click closes).
  auto* list = new QListWidget(this);
  list->setAttribute(Qt::WA_DeleteOnClose);
  dropDown_ = list;
  dropDownObject_ = list;
  connect(list, &QObject::destroyed, this, [this, list](QObject*) {
    if (dropDownObject_ == list) dropDownObject_ = nullptr;
  });
  // Hidden items stay out of the drop-down.
  for (int i = 0; i < combo->Count(); ++i) {
    TListBoxItem* it = combo->ListItem(i);
    if (!it || !it->Visible()) continue;
    auto* row = new QListWidgetItem(ToQString(it->Text()), list);
    row->setData(Qt::UserRole, i);
    if (!it->ItemBitmap().empty())
      row->setIcon(QIcon(PicturePixmap(ToQString(it->ItemBitmap()), QSize(20, 20))));
    if (i == combo->ItemIndex()) list->setCurrentItem(row);
  }
  const int rowH = std::max(22, static_cast<int>(combo->Height()));
  const int rows = std::clamp(list->count(), 1, std::max(1, combo->DropDownCount()));
  const QRectF r = AbsRect(*combo);
  list->setFont(QFont(QStringLiteral("DejaVu Sans"), -1));
  list->setStyleSheet(QStringLiteral("QListWidget::item { min-height: %1px; }").arg(rowH - 4));
  list->setUniformItemSizes(true);
  const int itemH = list->count() > 0 ? std::max(list->sizeHintForRow(0), 1) : rowH;
  list->setGeometry(DropDownRect(r, rows * itemH + 2 * list->frameWidth()));
  auto choose = [this, combo](QListWidgetItem* row) {
    if (!row) return;
    const int index = row->data(Qt::UserRole).toInt();
    if (dropDown_) dropDown_->close();
    setFocus(Qt::OtherFocusReason);  // keys go to the form again
    if (InTree(combo) && combo->AbsoluteEnabled() && index < combo->Count())
      combo->SetItemIndex(index);
    update();
  };
  connect(list, &QListWidget::itemClicked, this, choose);
  connect(list, &QListWidget::itemActivated, this, choose);
  list->installEventFilter(this);
  list->show();
  list->raise();
  list->setFocus();
}

// Below the combo box, or above it when the window has no room below; never past the window.
QRect FormView::DropDownRect(const QRectF& combo, int wantedHeight) const {
  const int h = std::min(wantedHeight, height());
  int top = static_cast<int>(combo.bottom());
  if (top + h > height()) top = static_cast<int>(combo.top()) - h;
  top = std::clamp(top, 0, std::max(0, height() - h));
  return QRect(static_cast<int>(combo.left()), top, static_cast<int>(combo.width()), h);
}

// The list view keeps Escape to itself: the drop-down closes on it, as a popup should.
bool FormView::DropDownEvent(QWidget* list, QEvent* e) {
  if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
    list->close();
    setFocus(Qt::OtherFocusReason);
    return true;
  }
  // Losing the focus (another window, a click beside it) closes it; a click beside it closes it
  // first and does nothing else, as with a popup.
  if (e->type() == QEvent::FocusOut)
    QTimer::singleShot(0, this, [gone = QPointer<QWidget>(list)] {
      if (gone) gone->close();
    });
  return false;
}

// ---- keys ----

void FormView::TranslateKey(const QKeyEvent* e, std::uint16_t& key, char32_t& keyChar) {
  key = 0;
  keyChar = 0;
  switch (e->key()) {
    case Qt::Key_Backspace:
      key = vk::Back;
      return;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      key = vk::Tab;
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      key = vk::Return;
      return;
    case Qt::Key_Escape:
      key = vk::Escape;
      return;
    case Qt::Key_Left:
      key = vk::Left;
      return;
    case Qt::Key_Up:
      key = vk::Up;
      return;
    case Qt::Key_Right:
      key = vk::Right;
      return;
    case Qt::Key_Down:
      key = vk::Down;
      return;
    case Qt::Key_Delete:
      key = vk::Delete;
      return;
    case Qt::Key_Back:
      key = vk::HardwareBack;
      return;
    case Qt::Key_PageUp:
      key = 33;
      return;
    case Qt::Key_PageDown:
      key = 34;
      return;
    case Qt::Key_End:
      key = 35;
      return;
    case Qt::Key_Home:
      key = 36;
      return;
    case Qt::Key_Insert:
      key = 45;
      return;
    case Qt::Key_Space:
      keyChar = U' ';
      return;
    default:
      break;
  }
  if (e->key() >= Qt::Key_F1 && e->key() <= Qt::Key_F24) {
    key = static_cast<std::uint16_t>(112 + (e->key() - Qt::Key_F1));
    return;
  }
  // Printable keys come as their character (code 0).
  const QList<uint> ucs = e->text().toUcs4();
  if (!ucs.isEmpty() && ucs.front() >= 0x20 && ucs.front() != 0x7F) {
    keyChar = ucs.front();
    return;
  }
  // With Ctrl the text is a control character: give the key's own letter or digit.
  if ((e->key() >= Qt::Key_A && e->key() <= Qt::Key_Z) ||
      (e->key() >= Qt::Key_0 && e->key() <= Qt::Key_9)) {
    char32_t c = static_cast<char32_t>(e->key());
    if (c >= U'A' && c <= U'Z' && !(e->modifiers() & Qt::ShiftModifier)) c += U'a' - U'A';
    keyChar = c;
  }
}

bool FormView::OfferKeyToForm(QKeyEvent* e) {
  std::uint16_t key;
  char32_t ch;
  TranslateKey(e, key, ch);
  if (key == 0 && ch == 0) return false;
  if (ch >= 0x20 && ch != 0x7F) key = 0;
  std::uint16_t k = key;
  char32_t c = ch;
  RaiseEvent(form_->OnKeyDown, static_cast<TComponent*>(form_), k, c, ShiftOf(e->modifiers()));
  return k == 0 && c == 0;
}

bool FormView::event(QEvent* e) {
  // Another window or a modal box took the input: the press in progress gets no release.
  if (e->type() == QEvent::WindowDeactivate || e->type() == QEvent::FocusOut)
    form_->CancelCapture();
  // Tab belongs to the form, not to Qt's focus chain.
  if (e->type() == QEvent::KeyPress) {
    auto* ke = static_cast<QKeyEvent*>(e);
    if (ke->key() == Qt::Key_Tab || ke->key() == Qt::Key_Backtab) {
      keyPressEvent(ke);
      return true;
    }
  }
  return QWidget::event(e);
}

void FormView::keyPressEvent(QKeyEvent* e) {
  std::uint16_t key;
  char32_t ch;
  TranslateKey(e, key, ch);
  if (key == 0 && ch == 0) {
    QWidget::keyPressEvent(e);
    return;
  }
  // Auto-repeat arrives as repeated key-downs.
  form_->KeyDown(key, ch, ShiftOf(e->modifiers()));
  // Keys for a focused grid the model does not handle: Enter starts editing the cell.
  if (auto* g = dynamic_cast<TStringGrid*>(form_->Focused());
      g && key == vk::Return && g->Editing() && !g->ReadOnly() && g->Selected() >= 0 &&
      g->ColumnIndex() >= 0 && InTree(g)) {
    const QRectF cell = painter_.GridCellRect(*g, g->ColumnIndex(), g->Selected());
    OpenLineEditor(g, ToQString(g->Cells(g->ColumnIndex(), g->Selected())),
                   cell.translated(AbsRect(*g).topLeft()), g->ColumnIndex(), g->Selected());
  }
  update();
}

void FormView::keyReleaseEvent(QKeyEvent* e) {
  // X11 auto-repeat sends a release before every repeated press: that is no real key-up.
  if (e->isAutoRepeat()) return;
  std::uint16_t key;
  char32_t ch;
  TranslateKey(e, key, ch);
  if (key == 0 && ch == 0) return;
  form_->KeyUp(key, ch, ShiftOf(e->modifiers()));
  update();
}

bool FormView::eventFilter(QObject* watched, QEvent* e) {
  // Compared as an object: the list also sends events while it is being destroyed, when it is
  // no list any more.
  if (watched && watched == dropDownObject_)
    return DropDownEvent(static_cast<QWidget*>(watched), e);
  if (watched != lineEditor_ && watched != memoEditor_) return QWidget::eventFilter(watched, e);
  if (e->type() == QEvent::KeyPress) {
    auto* ke = static_cast<QKeyEvent*>(e);
    if (ke->key() == Qt::Key_Escape) {
      CloseEditor();
      update();
      return true;
    }
    if (OfferKeyToForm(ke)) return true;
    if (lineEditor_ && (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter)) {
      // Eaten here: a line edit passes Return on to its parent, which would hand the form the
      // same key a second time.
      CommitEditor();
      return true;
    }
    if (!InTree(editTarget_)) {
      // The control went while its editor was open.
      CloseEditor();
      return true;
    }
    if (auto* n = As<TCustomNumberBox>(editTarget_);
        n && lineEditor_ && (ke->key() == Qt::Key_Up || ke->key() == Qt::Key_Down)) {
      // Arrows step the value; the model clamps it.
      std::string v = lineEditor_->text().toStdString();
      std::replace(v.begin(), v.end(), ',', '.');
      n->SetText(v);
      const double step = As<TSpinBox>(n) ? static_cast<TSpinBox*>(n)->Increment() : 1.0;
      n->SetValue(n->Value() + (ke->key() == Qt::Key_Up ? step : -step));
      lineEditor_->setText(ToQString(n->Text()));
      lineEditor_->selectAll();
      return true;
    }
    return false;
  }
  if (e->type() == QEvent::KeyRelease) {
    auto* ke = static_cast<QKeyEvent*>(e);
    if (!ke->isAutoRepeat()) {
      std::uint16_t key;
      char32_t ch;
      TranslateKey(ke, key, ch);
      if (key != 0 || ch != 0) form_->KeyUp(key, ch, ShiftOf(ke->modifiers()));
    }
    return false;
  }
  if (e->type() == QEvent::FocusOut && watched == memoEditor_) {
    QTimer::singleShot(0, this, [this] {
      if (memoEditor_ && !memoEditor_->hasFocus()) CommitEditor();
    });
  }
  return false;
}

// ---- window ----

void FormView::closeEvent(QCloseEvent* e) {
  if (!form_->Visible()) {
    e->accept();
    return;
  }
  CommitEditor();
  form_->Close();
  if (form_->Visible()) {
    e->ignore();  // the form's close handler refused
    return;
  }
  e->accept();
}

void FormView::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  const float w = static_cast<float>(width()), h = static_cast<float>(height());
  if (w != form_->ClientWidth() || h != form_->ClientHeight()) form_->SetClientSize(w, h);
}

void FormView::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
}

}  // namespace plat::qt
