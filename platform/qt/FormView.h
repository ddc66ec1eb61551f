#pragma once
// A window that shows one form model and feeds the user's input back into it.
//
// One custom-painted widget per form: the model is the one source of truth; a change repaints
// where the changed control was and is (at most once per screen refresh); editor widgets (a line
// edit, a text edit, a drop-down list) appear only while the user edits a number box, spin box,
// grid cell or memo, or opens a combo box.
//
// The window takes the form's OnInvalidate and OnClosed, gives its media players a real sound
// backend, and follows the form's Show/Hide, caption and client size. It does not own the form:
// destroy the window before the form.

#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cstdint>

#include "platform/Controls.h"
#include "platform/qt/FormPainter.h"

class QLineEdit;
class QPlainTextEdit;
class QListWidget;
class QKeyEvent;

namespace plat::qt {

class FormView : public QWidget {
  Q_OBJECT
 public:
  explicit FormView(TForm& form, QWidget* parent = nullptr);
  ~FormView() override;

  TForm& Form() { return *form_; }
  FormPainter& Painter() { return painter_; }

  // The main window: when its form closes, the application ends.
  void SetMainWindow(bool main) { main_ = main; }
  // A window to centre on for forms placed at the main form's centre.
  void SetCentreOn(QWidget* w) { centreOn_ = w; }
  // How long a press must be held to become the long-tap gesture.
  void SetLongPressMs(int ms) { longPressMs_ = ms; }

  // The form as it looks now, painted into an image of its client size.
  QImage Render(qreal devicePixelRatio = 1.0);

  // Paints what changed now, without waiting for the next screen refresh (the UI thread is about
  // to block).
  void PaintNow();
  // Paints the changes that wait, now, unless they wait for the screen's next refresh (the
  // platform loop's pass that made them has ended).
  void FlushChanges();
  // While held, a request to close the window waits: the caller is in the middle of work the
  // close would tear down. Released, a request that came meanwhile is posted again.
  void HoldCloses();
  void ReleaseCloses();

  // The widget of the open editor, if any (for tests and tools).
  QWidget* ActiveEditor() const;
  QListWidget* ActiveDropDown() const;

  // Key translation: Qt key event to the model's key code and character.
  static void TranslateKey(const QKeyEvent* e, std::uint16_t& key, char32_t& keyChar);

 protected:
  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  enum class Drag { None, Track, Dial, ScrollBar };

  void ModelChanged(TFmxObject* what);
  void ModelChangedIn(TControl* what, const TRectF& area);
  void AddChange(const FormPainter::Change& change);
  // Repaints area, at most once per screen refresh.
  void Repaint(const QRect& area);
  // The next turn of the spinning indicators: when their look changes, not sooner than the
  // screen refreshes.
  void ScheduleSpinFrame();
  int RefreshMs() const;
  void SyncWindow();
  void InstallMediaBackends();
  bool InTree(const TControl* c) const;

  // A press (single or double) of a button the model knows: remembers where and which, with no
  // drag or long press yet. False for other buttons.
  bool BeginPress(const QMouseEvent& e, TMouseButton& button);
  // Renderer behaviour of the kinds whose model leaves the user's gesture to the view.
  bool StartScrollBarDrag(QPointF abs);
  void PressBehaviour(TControl* c, QPointF local, QPointF abs);
  void ClickBehaviour(TControl* c);
  void DragTo(QPointF abs);
  void StepSpin(bool up);

  void OpenLineEditor(TControl* target, const QString& text, QRectF absRect, int col = -1,
                      int row = -1);
  void OpenMemoEditor(TMemo* memo);
  void CommitEditor();
  void CloseEditor();
  void PlaceEditor();
  void OpenDropDown(TComboBox* combo);
  bool DropDownEvent(QWidget* list, QEvent* e);
  QRect DropDownRect(const QRectF& combo, int wantedHeight) const;

  // The form's own key handler sees the key first; true when it used the key up.
  bool OfferKeyToForm(QKeyEvent* e);

  TForm* form_;
  FormPainter painter_;
  bool main_ = false;
  QPointer<QWidget> centreOn_;
  bool placed_ = false;
  Qt::WindowFlags appliedFlags_;
  bool painting_ = false;
  bool closesHeld_ = false;
  bool closeWaiting_ = false;

  // Press state.
  QPointF pressAbs_;
  TPointF pressLocal_{};
  TControl* pressTarget_ = nullptr;
  bool pressIsLeft_ = false;
  bool longPressFired_ = false;
  int longPressMs_ = 600;
  QTimer longPress_;
  Drag drag_ = Drag::None;
  TControl* dragTarget_ = nullptr;
  float dragGrab_ = 0;  // scroll bar: where in the thumb it was grabbed
  QTimer spinRepeat_;
  bool spinUp_ = false;

  // Editors.
  QPointer<QLineEdit> lineEditor_;
  QPointer<QPlainTextEdit> memoEditor_;
  QPointer<QListWidget> dropDown_;
  QObject* dropDownObject_ = nullptr;  // the same list, for event filtering
  TControl* editTarget_ = nullptr;
  int editCol_ = -1, editRow_ = -1;
  bool committing_ = false;

  // Measures the text of the controls that lay theirs out (the edit box), as the painter draws it.
  TextCache measure_;

  // Spinning indicators.
  QTimer frameTimer_;
  QElapsedTimer clock_;
  // Repaints wait for the screen's next refresh.
  QTimer refreshTimer_;
  QRegion pendingRepaint_;
  // Changes since the last paint, unless one needs the window painted whole.
  std::vector<FormPainter::Change> changes_;
  bool wholeChange_ = false;
  qint64 lastPaintMs_ = -1000;
};

}  // namespace plat::qt
