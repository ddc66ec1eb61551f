// The view's editors (a line edit, a memo editor, a combo box's drop-down) and its keys.

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <algorithm>
#include <cmath>

#include "platform/qt/FormView.h"
#include "platform/qt/FormViewInput.h"
#include "platform/qt/Pictures.h"

namespace plat::qt {

using input::AbsRect;
using input::As;
using input::ShiftOf;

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
  // All selected, the caret at the start: a text longer than the box shows its start.
  ed->setSelection(static_cast<int>(text.size()), -static_cast<int>(text.size()));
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

namespace {

// Keys that reach the form as a key code.
struct KeyCode {
  int qt;
  std::uint16_t key;
};
constexpr KeyCode kKeyCodes[] = {
    {Qt::Key_Backspace, vk::Back}, {Qt::Key_Tab, vk::Tab},
    {Qt::Key_Backtab, vk::Tab},    {Qt::Key_Return, vk::Return},
    {Qt::Key_Enter, vk::Return},   {Qt::Key_Escape, vk::Escape},
    {Qt::Key_Left, vk::Left},      {Qt::Key_Up, vk::Up},
    {Qt::Key_Right, vk::Right},    {Qt::Key_Down, vk::Down},
    {Qt::Key_Delete, vk::Delete},  {Qt::Key_Back, vk::HardwareBack},
    {Qt::Key_PageUp, vk::PageUp},  {Qt::Key_PageDown, vk::PageDown},
    {Qt::Key_End, vk::End},        {Qt::Key_Home, vk::Home},
    {Qt::Key_Insert, vk::Insert},
};

}  // namespace

void FormView::TranslateKey(const QKeyEvent* e, std::uint16_t& key, char32_t& keyChar) {
  key = 0;
  keyChar = 0;
  for (const KeyCode& k : kKeyCodes)
    if (e->key() == k.qt) {
      key = k.key;
      return;
    }
  if (e->key() == Qt::Key_Space) {
    keyChar = U' ';
    return;
  }
  if (e->key() >= Qt::Key_F1 && e->key() <= Qt::Key_F24) {
    key = static_cast<std::uint16_t>(vk::F1 + (e->key() - Qt::Key_F1));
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

}  // namespace plat::qt
