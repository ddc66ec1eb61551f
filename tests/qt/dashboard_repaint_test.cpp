// The main window's dashboard on the screen while live values arrive: what a live angle repaints,
// and that the screen afterwards is what a full paint gives.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QRegion>
#include <QScreen>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "QtTestUtil.h"
#include "datalog/Log_IAT_ECT_CORR.h"
#include "emulator/BluetoothPeer.h"
#include "emulator/Converter.h"
#include "mainwindow/TabbedTemplate.h"
#include "platform/Runtime.h"
#include "platform/bluetooth/Bluetooth.h"
#include "platform/qt/FormPainter.h"
#include "platform/qt/FormView.h"
#include "platform/qt/QtLoop.h"

namespace {

namespace fs = std::filesystem;

constexpr int kDashboardPage = 3;
constexpr std::int32_t kMidAngle = 455;  // tenths of a degree
// Antialiased edges and rounding reach this far past a control's box.
constexpr int kEdgeSlack = 3;

// Collects the window pixels the paint events cover.
class PaintedRegion : public QObject {
 public:
  QRegion region;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::Paint) region += static_cast<QPaintEvent*>(e)->region();
    return QObject::eventFilter(watched, e);
  }
};

class DashboardRepaintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousFolder_ = fs::current_path();
    fs::current_path(fs::path(__FILE__).parent_path().parent_path().parent_path() / "data");
    TTabbedForm::ResetUnitStateForTesting();
    form = std::make_unique<TTabbedForm>(nullptr);
    TabbedForm = form.get();
    view = std::make_unique<plat::qt::FormView>(*form);
    form->Show();
    form->MTabControl->SetTabIndex(kDashboardPage);
    view->installEventFilter(&painted);
    ASSERT_TRUE(qtest::SpinUntil([&] { return view->isVisible(); }));
    // The page's tiles play their opening animation first.
    qtest::SpinUntil([] { return false; }, 1500);
  }
  void TearDown() override {
    view->removeEventFilter(&painted);
    view.reset();
    form.reset();
    TabbedForm = nullptr;
    fs::current_path(previousFolder_);
  }

  // A live sample with angle (tenths of a degree) and fixed other values, painted.
  void ShowAngle(std::int32_t angle) {
    TLiveDataMessage live;
    live.Raw = {0, angle, 0, 512, 0, 128, 0, 1};
    live.O2Level = 100;
    live.O2Colour = 0xFF0080FF;
    live.O2Text = "0.5V";
    form->Dispatch(live);
    qtest::SpinUntil([] { return false; }, 60);
  }

  // The control's window rectangle, widened by its antialiased edge.
  static QRect OnWindow(const plat::TControl& c) {
    const plat::TRectF r = c.AbsoluteRect();
    return QRectF(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top)
        .toAlignedRect()
        .adjusted(-kEdgeSlack, -kEdgeSlack, kEdgeSlack, kEdgeSlack);
  }

  QImage OnScreen() {
    return QGuiApplication::primaryScreen()
        ->grabWindow(view->winId())
        .toImage()
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
  }

  // The window painted whole by a painter that keeps nothing from earlier paints.
  QImage FreshPaint(const QSize& size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    plat::qt::FormPainter fresh;
    fresh.PaintForm(p, *form);
    return image;
  }

  plat::TestRuntime rt;
  plat::qt::LoopBridge bridge{rt.Loop()};
  std::shared_ptr<emu::Converter> converter = std::make_shared<emu::Converter>();
  plat::bt::ScopedBackendOverride backend{emu::MakeBluetoothBackend(converter)};
  std::unique_ptr<TTabbedForm> form;
  std::unique_ptr<plat::qt::FormView> view;
  PaintedRegion painted;

 private:
  fs::path previousFolder_;
};

// An angle word out of range changes only what shows the angle: the throttle tile, the chart's
// angle marker and the output tiles' fills; not the rest of the column the tile stands in.
TEST_F(DashboardRepaintTest, OutOfRangeAngleRepaintsOnlyWhatShowsTheAngle) {
  ShowAngle(kMidAngle);
  QRegion allowed;
  for (const plat::TControl* c : {static_cast<const plat::TControl*>(form->Throttle_rect),
                                  static_cast<const plat::TControl*>(form->TracksChart),
                                  static_cast<const plat::TControl*>(form->Out1Rect),
                                  static_cast<const plat::TControl*>(form->Out2Rect)})
    allowed += OnWindow(*c);
  for (std::int32_t angle : {0xFFFF, 2000, -0x8000, 0x7FFF}) {
    ShowAngle(kMidAngle);
    painted.region = QRegion();
    ShowAngle(angle);
    const QRect outside = (painted.region - allowed).boundingRect();
    EXPECT_TRUE(outside.isEmpty())
        << "angle " << angle << " repainted " << outside.x() << "," << outside.y() << " "
        << outside.width() << "x" << outside.height();
  }
}

// The throttle bar grows and shrinks over its tile's rounded corners and outline: nothing is left
// of earlier places, nothing painted twice.
TEST_F(DashboardRepaintTest, ScreenMatchesAFullPaintAfterLiveAngles) {
  for (std::int32_t angle : {898, 903, 17, 0xFFFF, 451, 900, 3, 887, 896, 0, 138, 279, 483})
    ShowAngle(angle);
  qtest::SpinUntil([] { return false; }, 200);
  const QImage shown = OnScreen();
  EXPECT_TRUE(shown == FreshPaint(shown.size()));
}

// The chart stands dimmed while no converter is connected. The marker jumping between the plot's
// left edge and places far along it repaints a wide strip whose last column lies on the plain
// background: after each jump the chart on the screen is what a full paint gives, to the last
// shade.
TEST_F(DashboardRepaintTest, ChartMatchesAFullPaintAfterEachMarkerJumpOnTheDimmedChart) {
  const QRect chart = OnWindow(*form->TracksChart);
  for (std::int32_t angle : {0, 470, 0, 469, 0, 900, 7, 455, 0}) {
    ShowAngle(angle);
    const QImage shown = OnScreen();
    EXPECT_TRUE(shown.copy(chart) == FreshPaint(shown.size()).copy(chart))
        << "after angle " << angle;
  }
}

}  // namespace
