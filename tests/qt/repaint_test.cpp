// The window repaints only the pixels a change can touch, and what is on screen afterwards is
// what a full paint of the model gives.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>

#include "QtTestUtil.h"
#include "platform/Runtime.h"
#include "platform/qt/DemoForm.h"
#include "platform/qt/FormPainter.h"
#include "platform/qt/FormView.h"
#include "platform/qt/QtLoop.h"

namespace {

using plat::qt::FormView;
using plat::qt::TDemoForm;

// Sums the area of the paint events a widget gets.
class PaintLog : public QObject {
 public:
  double pixels = 0;
  int events = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::Paint) {
      ++events;
      for (const QRect& r : static_cast<QPaintEvent*>(e)->region())
        pixels += static_cast<double>(r.width()) * r.height();
    }
    return QObject::eventFilter(watched, e);
  }
};

class RepaintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form = std::make_unique<TDemoForm>(qtest::DemoFormPath());
    view = std::make_unique<FormView>(*form);
    form->Show();
    view->installEventFilter(&log);
    Settle();
  }
  void TearDown() override {
    view->removeEventFilter(&log);
    view.reset();
    form.reset();
  }

  // Lets every pending repaint reach the window.
  void Settle() {
    const int before = log.events;
    qtest::SpinUntil([&] { return log.events > before; }, 300);
    qtest::SpinUntil([] { return false; }, 100);
  }

  // What the window shows now (the offscreen platform grabs the window's backing store).
  QImage OnScreen() {
    return QGuiApplication::primaryScreen()
        ->grabWindow(view->winId())
        .toImage()
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
  }

  // The model painted whole by a painter that keeps nothing from earlier paints.
  QImage FreshPaint() {
    const QImage shown = OnScreen();
    QImage image(shown.size(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(view->devicePixelRatioF());
    image.fill(Qt::transparent);
    QPainter p(&image);
    plat::qt::FormPainter fresh;
    fresh.PaintForm(p, *form);
    return image;
  }

  // The window and a full paint of the model, both taken right after the next paint (before the
  // indicator's next turn).
  std::pair<QImage, QImage> AfterNextPaint() {
    std::pair<QImage, QImage> shots;
    const int before = log.events;
    qtest::SpinUntil([&] { return log.events > before; }, 1000);
    shots.first = OnScreen();
    shots.second = view->Render().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return shots;
  }

  plat::TestRuntime rt;
  plat::qt::LoopBridge bridge{rt.Loop()};
  std::unique_ptr<TDemoForm> form;
  std::unique_ptr<FormView> view;
  PaintLog log;
};

TEST_F(RepaintTest, OneControlsChangeRepaintsLessThanATenthOfTheWindow) {
  log.pixels = 0;
  form->Corr_numbox->SetValue(42);
  Settle();
  EXPECT_GT(log.pixels, 0);
  EXPECT_LT(log.pixels, 400.0 * 700.0 / 10);
}

// The indicator's turns paint over a kept image of what lies beneath it; a change beneath must
// not leave that image stale.
TEST_F(RepaintTest, SpinningIndicatorShowsChangesBeneathIt) {
  auto* dial = dynamic_cast<plat::TArcDial*>(form->FindDeep("Corr_dial"));
  ASSERT_NE(dial, nullptr);
  dial->SetPosition(130, 220);  // under the indicator
  dynamic_cast<plat::TControl*>(form->FindDeep("Busy_indicator"))->SetVisible(true);
  for (int i = 0; i < 4; ++i) AfterNextPaint();  // turns over the kept image
  dial->SetValue(135);
  AfterNextPaint();
  AfterNextPaint();
  const auto [shown, full] = AfterNextPaint();
  EXPECT_TRUE(shown == full);
}

// A marker that moves across a chart repaints a strip around it, not the chart.
TEST_F(RepaintTest, MovedChartMarkerRepaintsLessThanAQuarterOfTheChart) {
  form->Pages_tabcontrol->SetTabIndex(1);
  Settle();
  const double x0[] = {20, 20}, x1[] = {30, 30}, y[] = {0, 110};
  form->Marker_series->ReplacePoints(x0, y);
  Settle();
  log.pixels = 0;
  form->Marker_series->ReplacePoints(x1, y);
  Settle();
  EXPECT_GT(log.pixels, 0);
  EXPECT_LT(log.pixels, form->Demo_chart->Width() * form->Demo_chart->Height() / 4);
}

TEST_F(RepaintTest, MarkerMovedOnAHiddenPageRepaintsNothing) {
  form->Pages_tabcontrol->SetTabIndex(1);
  Settle();
  form->Pages_tabcontrol->SetTabIndex(0);
  Settle();
  const double x[] = {30, 30}, y[] = {0, 110};
  log.pixels = 0;
  log.events = 0;
  form->Marker_series->ReplacePoints(x, y);
  Settle();
  EXPECT_EQ(log.events, 0);
  EXPECT_EQ(log.pixels, 0);
}

// A live update changes several controls in one run of the platform loop: they reach the
// window in one paint before the pass returns, not on another turn of Qt's loop.
TEST_F(RepaintTest, ChangesOfOnePassArePaintedOnceBeforeItReturns) {
  auto* title = dynamic_cast<plat::TLabel*>(form->FindDeep("Title_lbl"));
  ASSERT_NE(title, nullptr);
  rt.Loop().Post([&] {
    form->Corr_numbox->SetValue(42);
    title->SetText("Changed");
  });
  const int before = log.events;
  bridge.Serve();
  EXPECT_EQ(log.events, before + 1);
}

// Before the UI thread blocks (a settings read), what the model shows is put on the screen at
// once, without waiting for Qt's loop.
TEST_F(RepaintTest, PaintNowPutsTheChangeOnScreenBeforeTheThreadBlocks) {
  auto* title = dynamic_cast<plat::TTextControl*>(form->FindDeep("Title_lbl"));
  ASSERT_NE(title, nullptr);
  title->SetText("Reading...");
  rt.Loop().PaintNow();
  const QImage shown = OnScreen();
  EXPECT_TRUE(shown == view->Render().convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

// A close asked for while the window is painted before a block waits until the blocking work is
// done, then closes the window.
TEST_F(RepaintTest, ACloseDuringPaintNowWaitsForTheWorkThenCloses) {
  QCoreApplication::postEvent(view.get(), new QCloseEvent);
  rt.Loop().PaintNow();
  EXPECT_TRUE(form->Visible());
  EXPECT_TRUE(view->isVisible());
  qtest::SpinUntil([&] { return !view->isVisible(); }, 1000);
  EXPECT_FALSE(view->isVisible());
  EXPECT_FALSE(form->Visible());
}

struct ChangeCase {
  const char* name;
  std::function<void(TDemoForm&)> change;
};

void PrintTo(const ChangeCase& c, std::ostream* os) {
  *os << c.name;
}

class RepaintChangeTest : public RepaintTest, public ::testing::WithParamInterface<ChangeCase> {};

// After each change the window equals a full paint: nothing left where a control was, nothing
// missing where it is now.
TEST_P(RepaintChangeTest, ScreenMatchesAFullPaintAfterTheChange) {
  GetParam().change(*form);
  Settle();
  const QImage shown = OnScreen();
  const QImage full = FreshPaint();
  ASSERT_EQ(shown.size(), full.size());
  EXPECT_TRUE(shown == full) << GetParam().name;
}

plat::TControl* Named(TDemoForm& f, const char* name) {
  return dynamic_cast<plat::TControl*>(f.FindDeep(name));
}

// Lets the window paint what changed (over a kept image once it has one).
void LetPaint() {
  qtest::SpinUntil([] { return false; }, 60);
}

// A plain rectangle (one translucent colour, no outline) on the first page, standing on its
// bottom edge as a live value's bar does.
plat::TRectangle* PlainBar(TDemoForm& f) {
  auto* bar = new plat::TRectangle(&f);
  bar->SetParent(Named(f, "Page1_tabitem"));
  bar->Stroke().SetKind(plat::TBrushKind::None);
  bar->Fill().SetColor(0xA0FFA500);
  bar->SetBounds(250, 200, 120, 60);  // beside the dial, over the page's plain background
  return bar;
}

// A bar standing in a tile with rounded corners and an outline that clips it, as the dashboard's
// live bars do, at the tile's bottom edge.
plat::TRectangle* BarInRoundedTile(TDemoForm& f) {
  auto* tile = new plat::TRectangle(&f);
  tile->SetParent(Named(f, "Page1_tabitem"));
  tile->Fill().SetColor(0xFF20263A);
  tile->Stroke().SetColor(0xFF7F95D1);
  tile->SetXRadius(8);
  tile->SetYRadius(8);
  tile->SetClipChildren(true);
  tile->SetBounds(250, 150, 120, 222);
  plat::TRectangle* bar = PlainBar(f);
  bar->SetParent(tile);
  bar->SetBounds(0, 222, 120, 0);
  return bar;
}

// Sets the bar's height, keeping its bottom edge, as the live dashboard does.
void SetBarHeight(plat::TRectangle& bar, float h) {
  const float bottom = bar.Position().Y + bar.Height();
  bar.SetBounds(bar.Position().X, bottom - h, bar.Width(), h);
}

// On the chart page the marker moves, change is made and painted, and the marker moves again.
void ChangeBetweenMarkerMoves(TDemoForm& f, const std::function<void()>& change) {
  f.Pages_tabcontrol->SetTabIndex(1);
  const double first[] = {30, 30}, second[] = {60, 60}, ys[] = {0, 110};
  f.Marker_series->ReplacePoints(first, ys);
  LetPaint();
  change();
  LetPaint();
  f.Marker_series->ReplacePoints(second, ys);
}

void StepNumberBox(TDemoForm& f, int times) {
  for (int i = 1; i <= times; ++i) {
    f.Corr_numbox->SetValue(i);
    LetPaint();
  }
}

// A plain bar that grows repaints the strip its top edge moved over, not the bar.
TEST_F(RepaintTest, GrowingPlainBarRepaintsTheStripItsEdgeMoved) {
  plat::TRectangle* bar = PlainBar(*form);
  Settle();
  log.pixels = 0;
  SetBarHeight(*bar, 70);
  Settle();
  EXPECT_GT(log.pixels, 0);
  EXPECT_LT(log.pixels, bar->Width() * bar->Height() / 4);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, RepaintChangeTest,
    ::testing::Values(
        ChangeCase{"moved", [](TDemoForm& f) { Named(f, "Plus_btn")->SetPosition(150, 320); }},
        ChangeCase{"hidden",
                   [](TDemoForm& f) { Named(f, "InCounts_checkbox")->SetVisible(false); }},
        ChangeCase{"shorter text",
                   [](TDemoForm& f) {
                     auto* t = dynamic_cast<plat::TTextControl*>(Named(f, "Title_lbl"));
                     t->SetText("Title that runs far past the edge of its own small label box");
                     f.Corr_numbox->SetValue(1);  // a paint in between
                     QCoreApplication::processEvents();
                     t->SetText("x");
                   }},
        ChangeCase{"child freed", [](TDemoForm& f) { delete Named(f, "Ok_btn"); }},
        ChangeCase{"value changed again and again", [](TDemoForm& f) { StepNumberBox(f, 4); }},
        ChangeCase{"marker moved again and again",
                   [](TDemoForm& f) {
                     f.Pages_tabcontrol->SetTabIndex(1);
                     LetPaint();
                     for (double x : {10.0, 40.0, 25.0, 90.0}) {
                       const double xs[] = {x, x}, ys[] = {0, 110};
                       f.Marker_series->ReplacePoints(xs, ys);
                       LetPaint();
                     }
                   }},
        ChangeCase{"chart labels recoloured between marker moves",
                   [](TDemoForm& f) {
                     ChangeBetweenMarkerMoves(
                         f, [&] { f.Demo_chart->LeftAxis().SetLabelsColor(0xFFFF0000); });
                   }},
        ChangeCase{"page switched", [](TDemoForm& f) { f.Pages_tabcontrol->SetTabIndex(1); }},
        ChangeCase{"plain bar grew and shrank again and again",
                   [](TDemoForm& f) {
                     plat::TRectangle* bar = PlainBar(f);
                     LetPaint();
                     for (float h : {90.0f, 30.0f, 31.5f, 100.0f, 5.0f}) {
                       SetBarHeight(*bar, h);
                       LetPaint();
                     }
                   }},
        ChangeCase{"bar in a rounded tile grew and shrank again and again",
                   [](TDemoForm& f) {
                     plat::TRectangle* bar = BarInRoundedTile(f);
                     LetPaint();
                     // Over the tile's top corners and past its edge, then back; last,
                     // heights whose top plus height in floats lands a rounding off the tile's
                     // bottom.
                     for (float h : {221.2f, 219.7f, 222.0f, 230.5f, 60.6f, 3.1f, 0.0f, 34.04f,
                                     68.82f, 119.14f}) {
                       SetBarHeight(*bar, h);
                       LetPaint();
                     }
                   }},
        ChangeCase{"bar in a rounded tile grew with a bar painted after it",
                   [](TDemoForm& f) {
                     plat::TRectangle* bar = BarInRoundedTile(f);
                     plat::TRectangle* later = PlainBar(f);
                     later->SetBounds(250, 390, 120, 20);  // below the tile
                     LetPaint();
                     // In one paint: over the tile's corners, and the later bar too.
                     SetBarHeight(*bar, 221.2f);
                     SetBarHeight(*later, 10);
                   }},
        ChangeCase{"bar in a rounded tile grew to its top corners",
                   [](TDemoForm& f) {
                     plat::TRectangle* bar = BarInRoundedTile(f);
                     LetPaint();
                     SetBarHeight(*bar, 200.54f);
                     LetPaint();
                     // The repaint's top edge cuts through the tile's rounded corners.
                     SetBarHeight(*bar, 213.62f);
                   }},
        ChangeCase{"plain bar recoloured as it grew",
                   [](TDemoForm& f) {
                     plat::TRectangle* bar = PlainBar(f);
                     LetPaint();
                     SetBarHeight(*bar, 90);
                     bar->Fill().SetColor(0xFF2E5A8A);
                     LetPaint();
                     SetBarHeight(*bar, 40);
                   }},
        ChangeCase{"series beneath the marker changed between marker moves",
                   [](TDemoForm& f) {
                     ChangeBetweenMarkerMoves(f, [&] { f.Curve_series->AddXY(105, 5); });
                   }}),
    [](const ::testing::TestParamInfo<ChangeCase>& info) {
      std::string n = info.param.name;
      for (char& c : n)
        if (c == ' ') c = '_';
      return n;
    });

}  // namespace
