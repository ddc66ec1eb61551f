#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QSet>
#include <QWheelEvent>
#include <algorithm>
#include <filesystem>
#include <memory>

#include "QtTestUtil.h"
#include "platform/Runtime.h"
#include "platform/qt/DemoForm.h"
#include "platform/qt/FormView.h"
#include "platform/qt/QtClipboard.h"
#include "platform/qt/QtLoop.h"

namespace {

using plat::qt::FormView;
using plat::qt::TDemoForm;

QPointF CentreOf(const plat::TControl& c) {
  const plat::TRectF r = c.AbsoluteRect();
  return QPointF((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
}

class FormViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form = std::make_unique<TDemoForm>(qtest::DemoFormPath());
    view = std::make_unique<FormView>(*form);
    form->Show();
    form->log.clear();
  }
  void TearDown() override {
    view.reset();
    form.reset();
  }

  void Mouse(QEvent::Type type, QPointF at, Qt::MouseButton button = Qt::LeftButton,
             Qt::MouseButtons held = Qt::LeftButton) {
    QMouseEvent e(type, at, view->mapToGlobal(at), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(view.get(), &e);
  }
  void Click(QPointF at) {
    Mouse(QEvent::MouseButtonPress, at);
    Mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
  }
  void Key(QEvent::Type type, int key, const QString& text = {}, bool autoRepeat = false,
           QWidget* to = nullptr) {
    QKeyEvent e(type, key, Qt::NoModifier, text, autoRepeat);
    QCoreApplication::sendEvent(to ? to : view.get(), &e);
  }
  // Double-clicks a cell of the editable grid: its editor, or null.
  QLineEdit* OpenCellEditor(int col, int row) {
    form->Ref_grid->SetEditing(true);
    // The grid sits below the visible part of the scroll box: bring it into view first.
    auto* scroll = dynamic_cast<plat::TVertScrollBox*>(form->FindDeep("Controls_scroll"));
    if (!scroll) return nullptr;
    scroll->SetViewportPosition(0, 200);
    const QRectF cell = view->Painter().GridCellRect(*form->Ref_grid, col, row);
    const plat::TRectF g = form->Ref_grid->AbsoluteRect();
    const QPointF at(g.Left + cell.center().x(), g.Top + cell.center().y());
    Mouse(QEvent::MouseButtonPress, at);
    Mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    Mouse(QEvent::MouseButtonDblClick, at);
    Mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    return qobject_cast<QLineEdit*>(view->ActiveEditor());
  }
  bool Logged(const std::string& what) const {
    return std::find(form->log.begin(), form->log.end(), what) != form->log.end();
  }

  plat::TestRuntime rt;
  plat::qt::LoopBridge bridge{rt.Loop()};
  std::unique_ptr<TDemoForm> form;
  std::unique_ptr<FormView> view;
};

// The whole demo form paints: not blank, many colours, and the Cyrillic memo line gets glyphs.
TEST_F(FormViewTest, RendersTheDemoFormToAPng) {
  const QImage img = view->Render();
  ASSERT_EQ(img.size(), QSize(400, 700));
  QSet<QRgb> colours;
  int differing = 0;
  const QRgb background = qRgba(0x20, 0x20, 0x20, 0xFF);
  for (int y = 0; y < img.height(); y += 2)
    for (int x = 0; x < img.width(); x += 2) {
      const QRgb c = img.pixel(x, y);
      colours.insert(c);
      differing += c != background;
    }
  EXPECT_GT(colours.size(), 200);
  EXPECT_GT(differing, 400 * 700 / 4 / 4);
  const QString path = QDir::temp().filePath("quorvant-demo-form.png");
  EXPECT_TRUE(img.save(path));
  std::printf("demo form rendered to %s\n", path.toUtf8().constData());

  // The chart page renders too.
  form->Pages_tabcontrol->SetTabIndex(1);
  const QImage chart = view->Render();
  EXPECT_NE(chart, img);
  chart.save(QDir::temp().filePath("quorvant-demo-chart.png"));
}

TEST_F(FormViewTest, ClicksReachTheControlUnderThePointer) {
  auto* plus = dynamic_cast<plat::TControl*>(form->FindDeep("Plus_btn"));
  ASSERT_NE(plus, nullptr);
  Click(CentreOf(*plus));
  EXPECT_TRUE(Logged("Plus_btn"));
  EXPECT_EQ(form->Corr_numbox->Value(), 1);

  Click(CentreOf(*form->InCounts_checkbox));
  EXPECT_TRUE(form->InCounts_checkbox->IsChecked());
  Click(CentreOf(*form->Ref_switch));
  EXPECT_TRUE(form->Ref_switch->IsChecked());

  // The track bar takes the value under the pointer; the tab strip is hidden, pages change by
  // code only.
  const plat::TRectF tr = form->Window_trackbar->AbsoluteRect();
  Click(QPointF(tr.Left + 8 + (tr.Width() - 16) / 2, (tr.Top + tr.Bottom) / 2));
  EXPECT_NEAR(form->Window_trackbar->Value(), 127.5, 1.0);

  // A click on the bottom bar's page button starts its animation, whose end flips the page.
  Click(CentreOf(*form->Page_rect));
  EXPECT_TRUE(Logged("Page_rect"));
  rt.Loop().RunFor(400);
  EXPECT_EQ(form->Pages_tabcontrol->TabIndex(), 1);
}

TEST_F(FormViewTest, TabStripListBoxAndScrollBoxTakeTheirGestures) {
  // A visible tab strip: a click on a header shows that page.
  form->Pages_tabcontrol->SetTabPosition(plat::TTabPosition::Top);
  const auto headers = plat::qt::FormPainter::TabHeaderRects(*form->Pages_tabcontrol);
  ASSERT_EQ(headers.size(), 2u);
  const plat::TRectF tc = form->Pages_tabcontrol->AbsoluteRect();
  Click(headers.at(1).center() + QPointF(tc.Left, tc.Top));
  EXPECT_EQ(form->Pages_tabcontrol->TabIndex(), 1);
  Click(headers.at(0).center() + QPointF(tc.Left, tc.Top));
  EXPECT_EQ(form->Pages_tabcontrol->TabIndex(), 0);

  // A click on a list item selects it (the model's rule) and the item's mouse-up runs.
  auto* item = dynamic_cast<plat::TControl*>(form->FindDeep("Sample_item"));
  ASSERT_NE(item, nullptr);
  form->log.clear();
  Click(CentreOf(*item));
  EXPECT_EQ(form->Files_listbox->ItemIndex(), 0);
  EXPECT_TRUE(Logged("Files_listbox"));
  EXPECT_TRUE(Logged("Sample_item"));

  // The wheel scrolls the vertical scroll box under the pointer, within its content.
  auto* scroll = dynamic_cast<plat::TVertScrollBox*>(form->FindDeep("Controls_scroll"));
  ASSERT_NE(scroll, nullptr);
  const QPointF at = CentreOf(*form->Log_memo) + QPointF(0, -40);  // over the dial's row
  for (int i = 0; i < 20; ++i) {
    QWheelEvent wheel(at, view->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view.get(), &wheel);
  }
  const float maxY = scroll->ContentBounds().Bottom - scroll->Height();
  EXPECT_GT(maxY, 0);
  EXPECT_EQ(scroll->ViewportPosition().Y, maxY);
}

TEST_F(FormViewTest, ComboDropDownLeavesHiddenItemsOut) {
  Click(CentreOf(*form->Presets_combo));
  QListWidget* list = view->ActiveDropDown();
  ASSERT_NE(list, nullptr);
  QStringList shown;
  for (int i = 0; i < list->count(); ++i) shown << list->item(i)->text();
  EXPECT_EQ(shown, (QStringList{"Mine", "Standard", "BMW 4Pin", "Chevrolet"}));
  emit list->itemClicked(list->item(3));
  EXPECT_EQ(form->Presets_combo->ItemIndex(), 4);  // the model's index, hidden item counted
  EXPECT_TRUE(Logged("Presets_combo"));
}

TEST_F(FormViewTest, NumberBoxesEditClampAndStep) {
  // Spin box: the buttons step by its increment, typing is clamped by the model.
  const plat::TRectF sr = form->Angle_spinbox->AbsoluteRect();
  Click(QPointF(sr.Right - 4, (sr.Top + sr.Bottom) / 2));
  EXPECT_NEAR(form->Angle_spinbox->Value(), 0.1, 1e-9);
  Click(CentreOf(*form->Angle_spinbox));
  auto* ed = qobject_cast<QLineEdit*>(view->ActiveEditor());
  ASSERT_NE(ed, nullptr);
  ed->setText("99");
  Key(QEvent::KeyPress, Qt::Key_Up, {}, false, ed);  // arrows step from the typed value
  EXPECT_EQ(form->Angle_spinbox->Value(), 12.5);
  ed->setText("-3,5");
  form->log.clear();
  Key(QEvent::KeyPress, Qt::Key_Return, {}, false, ed);
  EXPECT_EQ(view->ActiveEditor(), nullptr);
  EXPECT_EQ(form->Angle_spinbox->Value(), -3.5);
  // The form saw Return once, although the line edit passes it on to its parent.
  EXPECT_EQ(std::count(form->log.begin(), form->log.end(), "key:13:0"), 1);

  // A read-only number box opens no editor.
  Click(CentreOf(*form->Corr_numbox));
  EXPECT_EQ(view->ActiveEditor(), nullptr);
}

TEST_F(FormViewTest, KeysGoToTheFormFirstWithoutFakeKeyUps) {
  Key(QEvent::KeyPress, Qt::Key_S, "s");
  Key(QEvent::KeyPress, Qt::Key_Return);
  EXPECT_EQ(form->log, (std::vector<std::string>{"key:0:115", "key:13:0"}));
  form->log.clear();
  // X11 auto-repeat: release/press pairs marked as repeats; only the last release is real.
  Key(QEvent::KeyPress, Qt::Key_Up);
  Key(QEvent::KeyRelease, Qt::Key_Up, {}, true);
  Key(QEvent::KeyPress, Qt::Key_Up, {}, true);
  Key(QEvent::KeyRelease, Qt::Key_Up);
  EXPECT_EQ(form->log, (std::vector<std::string>{"key:38:0", "key:38:0", "keyup:38:0"}));

  // With an editor open the form still sees keys first and may keep them.
  Click(CentreOf(*form->Angle_spinbox));
  auto* ed = qobject_cast<QLineEdit*>(view->ActiveEditor());
  ASSERT_NE(ed, nullptr);
  ed->setText("1");
  Key(QEvent::KeyPress, Qt::Key_Plus, "+", false, ed);
  EXPECT_EQ(ed->text(), "1");  // the form's hot key took it
  EXPECT_EQ(form->Corr_numbox->Value(), 1);
}

TEST_F(FormViewTest, LongPressIsTheLongTapAndNeverAZoom) {
  form->Pages_tabcontrol->SetTabIndex(1);
  view->SetLongPressMs(5);
  const double min = form->Demo_chart->BottomAxis().Minimum();
  const double max = form->Demo_chart->BottomAxis().Maximum();
  const QPointF at = CentreOf(*form->Demo_chart);
  Mouse(QEvent::MouseButtonPress, at);
  ASSERT_TRUE(qtest::SpinUntil([&] { return Logged("gesture:264"); }));
  EXPECT_FALSE(form->BottomBar_rect->Visible());  // the chart grew under the pointer
  Mouse(QEvent::MouseMove, at + QPointF(60, 40), Qt::NoButton);
  Mouse(QEvent::MouseButtonRelease, at + QPointF(60, 40), Qt::LeftButton, Qt::NoButton);
  EXPECT_FALSE(Logged("Demo_chart"));
  EXPECT_EQ(form->Demo_chart->BottomAxis().Minimum(), min);
  EXPECT_EQ(form->Demo_chart->BottomAxis().Maximum(), max);

  // A quick drag with the zoom button zooms; the right button scrolls.
  view->SetLongPressMs(60000);
  const plat::TRectF plot = form->Demo_chart->PlotRect();
  const QPointF origin = CentreOf(*form->Demo_chart) -
                         QPointF(form->Demo_chart->Width() / 2, form->Demo_chart->Height() / 2);
  const QPointF from = origin + QPointF(plot.Left + 20, plot.Top + 20);
  const QPointF to = origin + QPointF(plot.Left + 120, plot.Top + 120);
  Mouse(QEvent::MouseButtonPress, from);
  Mouse(QEvent::MouseMove, to);
  Mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
  EXPECT_TRUE(Logged("Demo_chart"));
  EXPECT_GT(form->Demo_chart->BottomAxis().Minimum(), min);
  EXPECT_LT(form->Demo_chart->BottomAxis().Maximum(), max);
}

// Changes of the form during a press reach the window without disturbing the press.
TEST_F(FormViewTest, FormChangesFollowAndClosingGoesThroughTheForm) {
  ASSERT_TRUE(view->isVisible());
  Mouse(QEvent::MouseButtonPress, CentreOf(*form->InCounts_checkbox));
  form->SetCaption("Another caption");
  form->SetFocused(form->Angle_spinbox);
  Mouse(QEvent::MouseButtonRelease, CentreOf(*form->InCounts_checkbox), Qt::LeftButton,
        Qt::NoButton);
  EXPECT_EQ(view->windowTitle(), "Another caption");
  EXPECT_TRUE(form->InCounts_checkbox->IsChecked());
  // Closing the window closes the form through its close handler.
  view->close();
  EXPECT_FALSE(form->Visible());
  EXPECT_TRUE(Logged("close"));
}

TEST_F(FormViewTest, EditBoxTakesCtrlAAndTheSystemClipboard) {
  auto* edit = dynamic_cast<plat::TEdit*>(form->FindComponent("FileName_edit"));
  ASSERT_NE(edit, nullptr);
  rt.SetClipboard(std::make_unique<plat::qt::QtClipboard>());
  Click(CentreOf(*edit));
  ASSERT_EQ(form->Focused(), edit);
  auto press = [this](int key, Qt::KeyboardModifiers mods, const QString& text) {
    QKeyEvent e(QEvent::KeyPress, key, mods, text);
    QCoreApplication::sendEvent(view.get(), &e);
  };
  press(Qt::Key_A, Qt::ControlModifier, QString(QChar(1)));
  EXPECT_EQ(edit->Text(), "FileName");
  press(Qt::Key_C, Qt::ControlModifier, QString(QChar(3)));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "FileName");
  press(Qt::Key_R, Qt::NoModifier, "r");
  EXPECT_EQ(edit->Text(), "r");
  QGuiApplication::clipboard()->setText("un.log");
  press(Qt::Key_V, Qt::ControlModifier, QString(QChar(0x16)));
  EXPECT_EQ(edit->Text(), "run.log");
  press(Qt::Key_Home, Qt::NoModifier, {});
  press(Qt::Key_End, Qt::ShiftModifier, {});
  EXPECT_EQ(edit->SelText(), "run.log");
}

TEST_F(FormViewTest, DialFollowsTheDragAndMemoIsEditedInPlace) {
  // Grab the dial at its right edge (0 degrees) and drag to the top: 90, a multiple of its
  // frequency.
  const plat::TRectF d = form->Corr_dial->AbsoluteRect();
  const QPointF centre((d.Left + d.Right) / 2, (d.Top + d.Bottom) / 2);
  Mouse(QEvent::MouseButtonPress, centre + QPointF(d.Width() / 2 - 3, 0));
  Mouse(QEvent::MouseMove, centre + QPointF(1, -d.Height() / 2 + 3));
  Mouse(QEvent::MouseButtonRelease, centre + QPointF(1, -d.Height() / 2 + 3), Qt::LeftButton,
        Qt::NoButton);
  EXPECT_EQ(form->Corr_dial->Value(), 90);
  EXPECT_EQ(form->DialValue_numbox->Value(), 90);

  form->Log_memo->SetReadOnly(false);
  Click(CentreOf(*form->Log_memo));
  QWidget* ed = view->ActiveEditor();
  ASSERT_NE(ed, nullptr);
  Key(QEvent::KeyPress, Qt::Key_X, "x", false, ed);
  // Leaving the memo (a click elsewhere) stores the text.
  Click(CentreOf(*form->Corr_numbox));
  EXPECT_EQ(view->ActiveEditor(), nullptr);
  EXPECT_EQ(form->Log_memo->Lines().back(), "Connected: Orlek TPSx");
}

TEST_F(FormViewTest, GridCellsAreEditedInPlace) {
  auto* ed = OpenCellEditor(2, 1);
  ASSERT_NE(ed, nullptr);
  ed->setText("42");
  Key(QEvent::KeyPress, Qt::Key_Return, {}, false, ed);
  EXPECT_EQ(form->Ref_grid->Cells(2, 1), "42");
}

TEST_F(FormViewTest, LongCellTextShowsItsStartWhenItsEditorOpens) {
  const QString text = "a cell text far longer than the cell it is typed into";
  form->Ref_grid->SetCells(2, 1, text.toStdString());
  auto* ed = OpenCellEditor(2, 1);
  ASSERT_NE(ed, nullptr);
  EXPECT_EQ(ed->selectedText(), text);
  EXPECT_EQ(ed->cursorPosition(), 0);
}

}  // namespace
