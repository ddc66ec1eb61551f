// The one-line edit box in a window: what it paints stays inside the box and follows the model's
// layout; the mouse places the caret and selects.

#include <gtest/gtest.h>

#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <memory>
#include <string>

#include "QtTestUtil.h"
#include "platform/Controls.h"
#include "platform/Runtime.h"
#include "platform/qt/FormView.h"
#include "platform/qt/QtLoop.h"

namespace {

constexpr QRgb kBackground = 0xFF203040;
// The painter's colour behind selected text.
constexpr QRgb kSelection = 0xFFB4D5FE;
// A name far wider than the box.
const std::string kLongName = "measurements_of_the_throttle_body_2026_12_13_a.log";

class EditBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form.SetClientSize(400, 120);
    form.SetFill(kBackground);
    edit->SetParent(&form);
    edit->SetBounds(kBox.left(), kBox.top(), kBox.width(), kBox.height());
    edit->TextSettings().Font().SetSize(16);
    edit->TextSettings().SetHorzAlign(plat::TTextAlign::Center);
    view = std::make_unique<plat::qt::FormView>(form);
    form.Show();
  }
  void TearDown() override { view.reset(); }

  void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
    QKeyEvent e(QEvent::KeyPress, key, mods, text);
    QCoreApplication::sendEvent(view.get(), &e);
  }
  void Mouse(QEvent::Type type, float localX, Qt::MouseButtons held = Qt::LeftButton,
             Qt::KeyboardModifiers mods = Qt::NoModifier) {
    const QPointF at(kBox.left() + localX, kBox.center().y());
    QMouseEvent e(type, at, view->mapToGlobal(at), Qt::LeftButton, held, mods);
    QCoreApplication::sendEvent(view.get(), &e);
  }
  void Click(float localX, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    Mouse(QEvent::MouseButtonPress, localX, Qt::LeftButton, mods);
    Mouse(QEvent::MouseButtonRelease, localX, Qt::NoButton, mods);
  }
  // Columns of the box (local, [x0, x1)) with selection-coloured pixels.
  static int SelectionColumns(const QImage& img, int x0, int x1) {
    int n = 0;
    for (int x = x0; x < x1; ++x) {
      bool selected = false;
      for (int y = kBox.top(); y <= kBox.bottom() && !selected; ++y)
        selected = img.pixel(kBox.left() + x, y) == kSelection;
      n += selected;
    }
    return n;
  }

  static constexpr QRect kBox{100, 40, 200, 33};
  plat::TestRuntime rt;
  plat::qt::LoopBridge bridge{rt.Loop()};
  plat::TForm form{nullptr};
  plat::TEdit* edit = new plat::TEdit(&form);
  std::unique_ptr<plat::qt::FormView> view;
};

TEST_F(EditBoxTest, LongNameWithItsSelectionPaintsNothingOutsideTheBox) {
  edit->SetFocus();
  edit->SetText(kLongName);
  Key(Qt::Key_Home, Qt::ShiftModifier);
  ASSERT_EQ(edit->SelLength(), kLongName.size());
  const QImage img = view->Render();
  // The frame's antialiased edge reaches one pixel out.
  const QRect inked = kBox.adjusted(-1, -1, 1, 1);
  int outside = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      outside += !inked.contains(x, y) && img.pixel(x, y) != kBackground;
  EXPECT_EQ(outside, 0);
}

TEST_F(EditBoxTest, SelectionIsPaintedWhereTheModelLaysTheTextOut) {
  edit->SetFocus();
  edit->SetText(kLongName);
  Key(Qt::Key_End);
  Key(Qt::Key_Home, Qt::ShiftModifier);  // back to the start: the text shows from there
  const int start = static_cast<int>(edit->XOf(0));
  ASSERT_EQ(start, static_cast<int>(plat::TEdit::kTextInset));
  const QImage img = view->Render();
  EXPECT_EQ(SelectionColumns(img, 0, start), 0);
  EXPECT_EQ(SelectionColumns(img, start + 2, start + 20), 18);  // the caret sits at start + 1
  img.save(QString::fromStdString((qtest::PictureFolder() / "edit-box-selected.png").string()));
}

TEST_F(EditBoxTest, ClickPlacesTheCaretUnderThePointer) {
  edit->SetText(kLongName);  // shows its start, the caret after its end
  const std::size_t third = 3;
  Click(edit->XOf(third) + 1);
  EXPECT_EQ(edit->CaretPosition(), third);
  Click(edit->XOf(third + 5) - 1, Qt::ShiftModifier);
  EXPECT_EQ(edit->SelText(), kLongName.substr(third, 5));
}

TEST_F(EditBoxTest, DragSelectsHoweverLongThePressIsHeld) {
  edit->SetText(kLongName);
  view->SetLongPressMs(1);
  Mouse(QEvent::MouseButtonPress, edit->XOf(0));
  // Longer than the long tap takes: a held press in the box is still the start of a selection.
  bool waited = false;
  QTimer::singleShot(20, [&] { waited = true; });
  ASSERT_TRUE(qtest::SpinUntil([&] { return waited; }));
  Mouse(QEvent::MouseMove, edit->XOf(8));
  Mouse(QEvent::MouseButtonRelease, edit->XOf(8), Qt::NoButton);
  EXPECT_EQ(edit->SelText(), kLongName.substr(0, 8));
}

TEST_F(EditBoxTest, DoubleClickSelectsTheWord) {
  edit->SetText("run_2.log");
  const float onU = (edit->XOf(1) + edit->XOf(2)) / 2;
  Click(onU);
  Mouse(QEvent::MouseButtonDblClick, onU);
  Mouse(QEvent::MouseButtonRelease, onU, Qt::NoButton);
  EXPECT_EQ(edit->SelText(), "run_2");
}

TEST_F(EditBoxTest, PointerOverTheBoxIsTheTextBeam) {
  Mouse(QEvent::MouseMove, kBox.width() / 2.0f, Qt::NoButton);
  EXPECT_EQ(view->cursor().shape(), Qt::IBeamCursor);
  const QPointF beside(kBox.left() - 20, kBox.center().y());
  QMouseEvent away(QEvent::MouseMove, beside, view->mapToGlobal(beside), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QCoreApplication::sendEvent(view.get(), &away);
  EXPECT_EQ(view->cursor().shape(), Qt::ArrowCursor);
}

}  // namespace
