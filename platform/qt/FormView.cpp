/*
 * Connects one form model to a custom-painted Qt widget and feeds the user's input back into it.
 * Model callbacks become changes: each adds a rectangle to `pendingRepaint_`, and `refreshTimer_`
 * paints that region at most once per screen refresh, unless `PaintNow` or `FlushChanges` paints
 * it sooner. Mouse events become the model's `MouseDown`, `MouseMove` and `MouseUp`, plus
 * view-side gestures the model leaves to the renderer: scroll-bar, track-bar and dial drags, spin
 * stepping, tab headers and opening editors on click. Three more timers drive the long tap,
 * spin-button auto-repeat and the frames of spinning indicators. `SyncWindow` makes the native
 * window follow the form's caption, border style, size, position and visibility.
 */
#include "platform/qt/FormView.h"

#include "platform/qt/FormViewInput.h"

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
#include <string_view>
#include <utility>

#include "platform/Chart.h"
#include "platform/Log.h"
#include "platform/Media.h"
#include "platform/Runtime.h"
#include "platform/qt/Pictures.h"
#include "platform/qt/QtMedia.h"
#include "platform/qt/QtPaint.h"

namespace plat::qt {

using input::AbsRect;
using input::As;
using input::ShiftOf;
namespace {

// Maps the three buttons the model knows; any other button (back, forward) gives false, and the
// callers then drop the event.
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

}  // namespace

FormView::FormView(TForm& form, QWidget* parent) : QWidget(parent), form_(&form) {
  // A function-local static runs `InstallFontSubstitutes` only for the first view built in the
  // process; later views skip it.
  static const bool fonts = [] {
    InstallFontSubstitutes();
    return true;
  }();
  (void)fonts;
  // Qt does not clear the background before `paintEvent`, so a partial paint over the painter's
  // kept images is not wiped first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  // Moves arrive with no button held as well, which keeps the cursor shape and the model's hover
  // state current.
  setMouseTracking(true);
  longPress_.setSingleShot(true);
  connect(&longPress_, &QTimer::timeout, this, [this] {
    // A press that is not the left button, or that has become a drag, never turns into a long tap;
    // the flag set here makes the move and release handlers treat the rest of the press
    // differently.
    if (!pressIsLeft_ || drag_ != Drag::None) return;
    longPressFired_ = true;
    form_->Gesture(igiLongTap, static_cast<float>(pressAbs_.x()),
                   static_cast<float>(pressAbs_.y()));
  });
  spinRepeat_.setSingleShot(false);
  connect(&spinRepeat_, &QTimer::timeout, this, [this] {
    // The first repeat comes after the 400 ms that `PressBehaviour` starts with; every later one
    // comes after 80 ms.
    spinRepeat_.setInterval(80);
    StepSpin(spinUp_);
  });
  frameTimer_.setSingleShot(true);
  frameTimer_.setTimerType(Qt::PreciseTimer);
  connect(&frameTimer_, &QTimer::timeout, this, [this] {
    // Phase is the fraction of the current second, for example 2350 ms elapsed gives 0.35;
    // `paintEvent` re-arms this timer while the painter still animates.
    painter_.spinPhase = std::fmod(clock_.elapsed() / 1000.0, 1.0);
    for (const FormPainter::Change& c : painter_.SpinningChanges()) AddChange(c);
  });
  refreshTimer_.setSingleShot(true);
  connect(&refreshTimer_, &QTimer::timeout, this,
          [this] { repaint(std::exchange(pendingRepaint_, QRegion())); });
  clock_.start();
  // These hooks capture `this`; the destructor clears each one so the model never calls into a
  // destroyed view.
  form_->OnInvalidate = [this](TFmxObject* what) { ModelChanged(what); };
  form_->OnInvalidateArea = [this](TControl* what, const TRectF& area) {
    ModelChangedIn(what, area);
  };
  form_->OnMeasureText = [this](const TFont& font, std::string_view text) {
    // Measures with the same cached font metrics the painter uses; the view carries its length, so
    // the text needs no terminator.
    return static_cast<float>(measure_.Metrics(font).horizontalAdvance(
        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))));
  };
  form_->OnClosed = [this](TForm*) {
    // The editor goes first so its widget does not outlive the hidden window; only the main window
    // also ends the application's event loop.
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
  // The `QPointer` is null once the list is already gone, and deleting null does nothing.
  delete dropDown_.data();
  form_->OnInvalidate = nullptr;
  form_->OnInvalidateArea = nullptr;
  form_->OnMeasureText = nullptr;
  form_->OnClosed = nullptr;
}

QWidget* FormView::ActiveEditor() const {
  // At most one editor exists, because both `Open…Editor` methods close the previous one first;
  // the line editor is checked first.
  if (lineEditor_) return lineEditor_;
  return memoEditor_;
}

QListWidget* FormView::ActiveDropDown() const {
  return dropDown_;
}

QImage FormView::Render(qreal dpr) {
  // Fractional client sizes round up, for example 300.4 x 200 becomes 301 x 200 logical pixels, or
  // 602 x 400 physical pixels at a ratio of 2.
  const QSize size(static_cast<int>(std::ceil(form_->ClientWidth())),
                   static_cast<int>(std::ceil(form_->ClientHeight())));
  QImage img(size * dpr, QImage::Format_ARGB32_Premultiplied);
  img.setDevicePixelRatio(dpr);
  img.fill(Qt::transparent);
  QPainter p(&img);
  // While the flag is set, invalidations raised by the paint itself schedule no repaint.
  painting_ = true;
  painter_.PaintForm(p, *form_);
  painting_ = false;
  return img;
}

// ---- model to window ----

void FormView::ModelChanged(TFmxObject* what) {
  // The painter hears of every change, even one raised during painting, so its cached state stays
  // right; only the scheduling below is skipped.
  painter_.WholeChanged(what);
  if (painting_) return;  // cell painters may touch the model while we paint
  // A change to the form itself may alter caption, size, border, visibility or the set of players,
  // so the window is synced and painted whole through `update`, not the throttled path.
  if (what == form_) {
    SyncWindow();
    InstallMediaBackends();
    wholeChange_ = true;
    update();
    return;
  }
  const std::optional<QRect> area = what ? painter_.Damage(*what) : std::nullopt;
  const TControl* owner = what ? PaintedOwner(*what) : nullptr;
  // With no damage rectangle, or no control that paints this object, nothing narrower is known, so
  // the whole window is marked and repainted.
  if (!area || !owner) {
    wholeChange_ = true;
    Repaint(rect());
    return;
  }
  AddChange({owner, *area});
}

void FormView::ModelChangedIn(TControl* what, const TRectF& area) {
  if (painting_) return;
  // A control painted as part of another has no area of its own, so the local rectangle cannot be
  // used and the whole-object path takes over.
  if (PaintedOwner(*what) != what) return ModelChanged(what);
  // Not on the screen (its page or a parent hidden): nothing shown changes. Showing it again
  // repaints it whole.
  if (!what->IsVisibleInTree()) return;
  AddChange({what, FormPainter::DamageIn(*what, area)});
}

void FormView::AddChange(const FormPainter::Change& change) {
  // A window that does not paint (hidden) keeps its changes as one, not an ever longer list.
  if (changes_.size() >= kMaxDamageRects) wholeChange_ = true;
  if (!wholeChange_) changes_.push_back(change);
  Repaint(change.area);
}

void FormView::Repaint(const QRect& area) {
  if (area.isEmpty()) return;
  // Gathered, so that the changes of one pass or handler paint once: at the pass's end
  // (FlushChanges) or when the timer fires.
  const qint64 wait = lastPaintMs_ + RefreshMs() - clock_.elapsed();
  pendingRepaint_ += area;
  if (pendingRepaint_.rectCount() > kMaxDamageRects)
    pendingRepaint_ = pendingRepaint_.boundingRect();
  // A timer that is already running keeps its deadline; the new area only joins the region it will
  // paint.
  if (!refreshTimer_.isActive()) refreshTimer_.start(static_cast<int>(std::max<qint64>(0, wait)));
}

void FormView::PaintNow() {
  // A hidden window keeps its pending region and running timer for later.
  if (!isVisible()) return;
  refreshTimer_.stop();
  if (!pendingRepaint_.isEmpty()) update(pendingRepaint_);
  pendingRepaint_ = QRegion();
  // Delivers the posted update request at once, so the paint happens inside this call and not on a
  // later pass of the event loop.
  QCoreApplication::sendPostedEvents(window(), QEvent::UpdateRequest);
}

void FormView::FlushChanges() {
  // Only acts when a repaint waits (timer running) and a full refresh interval has passed since
  // the last paint; otherwise the timer's own deadline stands.
  if (painting_ || !refreshTimer_.isActive() || !isVisible()) return;
  if (lastPaintMs_ + RefreshMs() - clock_.elapsed() > 0) return;
  refreshTimer_.stop();
  repaint(std::exchange(pendingRepaint_, QRegion()));
}

void FormView::HoldCloses() {
  closesHeld_ = true;
}

void FormView::ReleaseCloses() {
  closesHeld_ = false;
  // Clears the waiting flag and learns whether a close came while held.
  if (!std::exchange(closeWaiting_, false)) return;
  // Queued, so the close runs after the caller's current work has returned to the event loop.
  QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

int FormView::RefreshMs() const {
  const qreal hz = screen() ? screen()->refreshRate() : 60.0;
  // 60 Hz gives ceil(16.67) = 17 ms, 144 Hz gives 7 ms; 5 Hz would give 200 ms and is clamped to
  // 100; a reported rate of 0 counts as 1 Hz and so also gives 100.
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
  // The window's client size rounds to the nearest pixel, unlike `Render`, which rounds up.
  const QSize client(static_cast<int>(std::lround(form_->ClientWidth())),
                     static_cast<int>(std::lround(form_->ClientHeight())));
  Qt::WindowFlags flags = Qt::Window;
  // No border gives a frameless window; Single and ToolWindow get a title with close and minimize
  // buttons but no maximize; the sizeable styles keep Qt's default decoration.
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
  // Non-sizeable styles get a fixed size the user cannot drag; a resize here reaches
  // `resizeEvent`, which writes back to the model only when the sizes differ, so no loop follows.
  if (fixed)
    setFixedSize(client);
  else if (size() != client)
    resize(client);

  if (form_->Visible() && !isVisible()) {
    // Placement happens on the first show only; later shows keep wherever the user moved the
    // window.
    if (!placed_) {
      placed_ = true;
      QRect area;
      // With `centreOn_` destroyed (the `QPointer` reads null), MainFormCenter falls back to the
      // screen's available area; Designed leaves the area invalid, so the window is not moved.
      if (form_->FormPosition() == TFormPosition::MainFormCenter && centreOn_)
        area = centreOn_->frameGeometry();
      else if (form_->FormPosition() != TFormPosition::Designed && screen())
        area = screen()->availableGeometry();
      // For example, an area centred at (960, 540) and a 400 x 300 client puts the top-left at
      // (760, 390).
      if (area.isValid()) move(area.center() - QPoint(client.width() / 2, client.height() / 2));
    }
    show();
    raise();
  } else if (!form_->Visible() && isVisible()) {
    // An open editor would float over a window that is no longer shown.
    CloseEditor();
    hide();
  }
}

void FormView::InstallMediaBackends() {
  // A file that was open and cannot be played now leaves the player without a file.
  auto install = [](TComponent* c) {
    auto* mp = dynamic_cast<TMediaPlayer*>(c);
    // Only players still on the headless backend are replaced, so repeated calls from form-level
    // changes leave a real backend in place.
    if (!mp || !dynamic_cast<THeadlessMediaBackend*>(&mp->Backend())) return;
    try {
      mp->SetBackend(std::make_unique<QtMediaBackend>());
    } catch (const std::exception& e) {
      log::Warning(log::TCategory::Platform, std::string("sound output not set up: ") + e.what());
    }
  };
  // Depth-first walk of the whole tree with an explicit stack, no recursion.
  std::vector<TFmxObject*> stack(form_->Children().begin(), form_->Children().end());
  while (!stack.empty()) {
    TFmxObject* o = stack.back();
    stack.pop_back();
    install(o);
    stack.insert(stack.end(), o->Children().begin(), o->Children().end());
  }
  // Players that are owned by the form but not in its tree.
  for (int i = 0; i < form_->ComponentCount(); ++i) install(form_->Component(i));
}

// Guards raw control pointers kept across events: each use first checks that the control is still
// in the form's tree, at a cost linear in the tree's size.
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
  // Stale targets are dropped before painting, so neither the painter nor the editor touches a
  // control that has left the tree.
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
  // Changes alone are painted over kept images of what lies beneath them.
  const bool changesOnly = !wholeChange_ && !editTarget_;
  if (!changesOnly || !painter_.PaintChanges(p, *form_, e->region(), changes_)) {
    // When the change-only paint is refused or not possible, the painter is told the backdrops
    // under the rectangle changed, and the form is painted across it.
    painter_.BackdropsChanged(e->rect());
    painter_.PaintForm(p, *form_, e->rect());
  }
  changes_.clear();
  wholeChange_ = false;
  painting_ = false;
  if (Runtime* rt = Runtime::TryCurrent(); rt && main_) {
    std::int64_t pixels = 0;
    // Pixels are summed per rectangle of the region, for example 100 x 20 and 50 x 50 give 4500;
    // only the main window counts.
    for (const QRect& r : e->region()) pixels += static_cast<std::int64_t>(r.width()) * r.height();
    rt->Counters().CountPaint(pixels);
  }
  // Placed after painting, because the layout (a grid cell, the space between spin buttons) may
  // have moved.
  PlaceEditor();
  if (painter_.animating && !frameTimer_.isActive()) ScheduleSpinFrame();
}

// ---- mouse ----

void FormView::mousePressEvent(QMouseEvent* e) {
  // A press while the drop-down is open only closes it, as with a popup.
  if (dropDown_ && dropDown_->isVisible()) {
    dropDown_->close();
    update();
    return;
  }
  // The edited value reaches the model before the model sees the new press.
  if (ActiveEditor()) CommitEditor();
  TMouseButton button;
  if (!BeginPress(*e, button)) return;
  const QPointF pos = e->position();
  // A scroll-bar drag is the view's own: the model never gets this press.
  if (pressIsLeft_ && StartScrollBarDrag(pos)) return;
  const TShiftState shift = ShiftOf(e->modifiers(), e->buttons());
  form_->MouseDown(button, shift, static_cast<float>(pos.x()), static_cast<float>(pos.y()));
  // Whatever control took the capture in `MouseDown` is the press target.
  pressTarget_ = form_->Captured();
  if (pressTarget_) {
    pressLocal_ =
        pressTarget_->AbsoluteToLocal({static_cast<float>(pos.x()), static_cast<float>(pos.y())});
    if (pressIsLeft_) {
      painter_.pressed = pressTarget_;
      PressBehaviour(pressTarget_, QPointF(pressLocal_.X, pressLocal_.Y), pos);
    }
  }
  // A press held in an edit box is the start of a selection, not a long tap.
  if (pressIsLeft_ && !As<TEdit>(pressTarget_)) longPress_.start(longPressMs_);
  update();
}

void FormView::mouseMoveEvent(QMouseEvent* e) {
  const QPointF pos = e->position();
  // Moving more than 8 pixels from the press point cancels the pending long tap.
  if (longPress_.isActive() && QLineF(pos, pressAbs_).length() > kLongPressSlop) longPress_.stop();
  if (drag_ != Drag::None) {
    DragTo(pos);
    return;
  }
  // Over text that takes the mouse, the pointer is the text beam.
  const TControl* over = form_->Captured() ? form_->Captured()
                                           : form_->ControlAt(static_cast<float>(pos.x()),
                                                              static_cast<float>(pos.y()));
  const Qt::CursorShape shape = dynamic_cast<const TEdit*>(over) && over->AbsoluteEnabled()
                                    ? Qt::IBeamCursor
                                    : Qt::ArrowCursor;
  if (cursor().shape() != shape) setCursor(shape);
  // After a long tap the rest of the press is not a drag (no zoom, no scroll).
  if (longPressFired_) return;
  form_->MouseMove(ShiftOf(e->modifiers(), e->buttons()), static_cast<float>(pos.x()),
                   static_cast<float>(pos.y()));
  if (form_->Captured()) update();
}

void FormView::mouseReleaseEvent(QMouseEvent* e) {
  // Both timers stop before anything else, so neither fires after the button is up.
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
  // Decided before `MouseUp`, whose handlers may move or remove the target.
  const bool inside =
      target &&
      target->LocalRect().Contains(
          target->AbsoluteToLocal({static_cast<float>(pos.x()), static_cast<float>(pos.y())}).X,
          target->AbsoluteToLocal({static_cast<float>(pos.x()), static_cast<float>(pos.y())}).Y);
  form_->MouseUp(button, ShiftOf(e->modifiers(), e->buttons()), static_cast<float>(pos.x()),
                 static_cast<float>(pos.y()));
  // The click behaviour needs a left release inside the target, with no long tap or drag, and a
  // target that is still in the tree, enabled and visible after the model's handlers.
  if (button == TMouseButton::mbLeft && inside && !longPressFired_ && !wasDrag && InTree(target) &&
      target->AbsoluteEnabled() && target->IsVisibleInTree())
    ClickBehaviour(target);
  pressTarget_ = nullptr;
  longPressFired_ = false;
  update();
}

void FormView::mouseDoubleClickEvent(QMouseEvent* e) {
  TMouseButton button;
  if (!BeginPress(*e, button)) return;
  const QPointF pos = e->position();
  const float x = static_cast<float>(pos.x()), y = static_cast<float>(pos.y());
  // The double-click arrives as a second press marked with `ssDouble`.
  form_->MouseDown(button, ShiftOf(e->modifiers(), e->buttons()) | ssDouble, x, y);
  pressTarget_ = form_->Captured();
  if (pressTarget_) pressLocal_ = pressTarget_->AbsoluteToLocal({x, y});
  if (pressIsLeft_) {
    form_->DblClick(x, y);
    TControl* c = form_->Captured();
    // Grid editing starts only if the model put the grid in editing mode during `DblClick`.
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
  // One wheel notch (120 units) scrolls 48 pixels; turning away from the user gives a positive
  // delta and moves the viewport up, while -240 moves it down by 96.
  const float delta = static_cast<float>(e->angleDelta().y()) / 120.0f * 48.0f;
  // The innermost scrollable control that can still move takes the wheel; one at its end passes
  // it on to the one around it.
  for (TControl* c = form_->ControlAt(static_cast<float>(pos.x()), static_cast<float>(pos.y())); c;
       c = dynamic_cast<TControl*>(c->Parent())) {
    // A disabled control ends the search; no outer control takes the wheel.
    if (!c->AbsoluteEnabled()) return;
    if (auto* sb = As<TScrollBox>(c)) {
      // The furthest offset is content bottom minus visible height, never below 0.
      const float maxY = std::max(0.0f, sb->ContentBounds().Bottom - sb->Height());
      const float y = std::clamp(sb->ViewportPosition().Y - delta, 0.0f, maxY);
      if (y == sb->ViewportPosition().Y) continue;
      sb->SetViewportPosition(sb->ViewportPosition().X, y);
      return;
    }
    if (auto* lb = As<TListBox>(c)) {
      // A list box's content height is the lowest bottom edge of its visible items.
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
      // An unchanged scroll means the memo is at its end, so the wheel passes outward.
      if (painter_.ScrollOf(m) == before) continue;
      update();
      return;
    }
  }
}

bool FormView::BeginPress(const QMouseEvent& e, TMouseButton& button) {
  if (!ButtonOf(e.button(), button)) return false;
  pressAbs_ = e.position();
  pressIsLeft_ = button == TMouseButton::mbLeft;
  longPressFired_ = false;
  drag_ = Drag::None;
  return true;
}

bool FormView::StartScrollBarDrag(QPointF abs) {
  // The scroll bar is the rightmost 12-pixel strip of the innermost scroll box or list box that
  // shows a thumb.
  for (TControl* c = form_->ControlAt(static_cast<float>(abs.x()), static_cast<float>(abs.y())); c;
       c = dynamic_cast<TControl*>(c->Parent())) {
    if (!As<TScrollBox>(c) && !As<TListBox>(c)) continue;
    const auto thumb = FormPainter::ScrollThumb(*c);
    if (!thumb) continue;
    const QPointF local = abs - AbsRect(*c).topLeft();
    if (local.x() < c->Width() - 12 || local.x() > c->Width()) continue;
    // On a disabled control the press goes to the model as usual.
    if (!c->AbsoluteEnabled()) return false;
    drag_ = Drag::ScrollBar;
    dragTarget_ = c;
    // Only the vertical position is tested: a grab inside the thumb keeps its offset (thumb top
    // 40, press at 50 gives 10); a grab outside uses half the thumb's height, so the thumb centre
    // jumps to the pointer.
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
    // The value follows the press point at once, then the drag follows the pointer.
    t->SetValue(FormPainter::TrackValueAt(*t, local));
    return;
  }
  if (As<TArcDial>(c)) {
    drag_ = Drag::Dial;
    dragTarget_ = c;
    DragTo(abs);
    return;
  }
  // A press on a button steps once now and starts auto-repeat after 400 ms; the text area does
  // nothing here, and a later click opens the editor there.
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
    // Every header rectangle containing the press selects its tab.
    for (const auto& [i, r] : FormPainter::TabHeaderRects(*t))
      if (r.contains(local)) t->SetTabIndex(i);
    return;
  }
}

void FormView::StepSpin(bool up) {
  auto* s = InTree(pressTarget_) ? As<TSpinBox>(pressTarget_) : nullptr;
  // Repeating stops as soon as the press target has gone or is disabled.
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
  // A target that left the tree cancels the drag.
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
      // The y axis is flipped, so 0° points right of centre and 90° straight up; on a 100 x 100
      // dial the point (50, 0) gives atan2(50, 0) = 90°, and values range from -180 to 180.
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
      // Height 200 and thumb 50 give a track of 150; content 600 gives a furthest offset of 400;
      // pointer at 85 with grab 10 gives f = 0.5 and offset 200.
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
  // On a spin box the editor covers only the area between the two buttons; a click that began on a
  // button does nothing more, since the press already stepped.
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

// ---- window ----

void FormView::closeEvent(QCloseEvent* e) {
  // While closes are held, the request is remembered and refused for now; `ReleaseCloses` posts it
  // again.
  if (closesHeld_) {
    closeWaiting_ = true;
    e->ignore();
    return;
  }
  // A form that is already hidden, for example after `OnClosed` ran, lets the window close at
  // once.
  if (!form_->Visible()) {
    e->accept();
    return;
  }
  // The edited value is committed first, so the form's close handler sees it.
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
  // Written back only when the sizes differ, which stops a loop with the resize in `SyncWindow`.
  if (w != form_->ClientWidth() || h != form_->ClientHeight()) form_->SetClientSize(w, h);
}

void FormView::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
}

}  // namespace plat::qt
