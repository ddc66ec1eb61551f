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
#include <initializer_list>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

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

// The values of a live sample that the dashboard shows.
struct LiveSample {
  std::int32_t angle;  // tenths of a degree
  std::int32_t out1 = 512;
  std::int32_t out2 = 0;
  std::int32_t at = 128;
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

  // A live sample arrives (not painted yet).
  void Receive(const LiveSample& s) {
    TLiveDataMessage live;
    live.Raw = {0, s.angle, 0, s.out1, s.out2, s.at, 0, 1};
    live.O2Level = 100;
    live.O2Colour = 0xFF0080FF;
    live.O2Text = "0.5V";
    form->Dispatch(live);
  }
  // Lets what arrived reach the screen.
  static void LetPaint() {
    qtest::SpinUntil([] { return false; }, 60);
  }

  // A live sample with angle (tenths of a degree) and fixed other values, painted.
  void ShowAngle(std::int32_t angle) {
    Receive({angle});
    LetPaint();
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

// The samples that arrive before one paint, in order.
using BeforeAPaint = std::vector<LiveSample>;

struct LiveCase {
  std::string name;
  std::vector<BeforeAPaint> paints;
};

std::ostream& operator<<(std::ostream& os, const LiveCase& c) {
  return os << c.name;
}

// Each paint one sample of angle.
std::vector<BeforeAPaint> Angles(std::initializer_list<std::int32_t> angles) {
  std::vector<BeforeAPaint> paints;
  for (std::int32_t a : angles) paints.push_back({{a}});
  return paints;
}

// One or two samples before each paint, every value drawn over and a little past its range, from
// a fixed seed.
std::vector<BeforeAPaint> RandomSamples(unsigned seed, int paints) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<std::int32_t> angle(-50, 950), out(-20, 1100), at(-5, 270),
      count(1, 2);
  std::vector<BeforeAPaint> all(static_cast<std::size_t>(paints));
  for (BeforeAPaint& p : all)
    for (int n = count(gen); n > 0; --n) p.push_back({angle(gen), out(gen), out(gen), at(gen)});
  return all;
}

// Where two pictures differ: the bounding rectangle of the differing pixels.
QRect Differing(const QImage& a, const QImage& b) {
  QRect differ;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y)) differ |= QRect(x, y, 1, 1);
  return differ;
}

class DashboardLiveRepaintTest : public DashboardRepaintTest,
                                 public ::testing::WithParamInterface<LiveCase> {};

// Whatever the live values do, after each paint the whole window (the throttle tile's rounded
// corners under its bar among it) is what a full paint gives.
TEST_P(DashboardLiveRepaintTest, WindowMatchesAFullPaintAfterEachPaint) {
  int step = 0;
  for (const BeforeAPaint& samples : GetParam().paints) {
    for (const LiveSample& s : samples) Receive(s);
    LetPaint();
    const QImage shown = OnScreen();
    const QImage fresh = FreshPaint(shown.size());
    ASSERT_EQ(shown.size(), fresh.size());
    const QRect differ = Differing(shown, fresh);
    EXPECT_TRUE(differ.isEmpty()) << "after paint " << step << " (angle " << samples.back().angle
                                  << ") differs in " << differ.x() << "," << differ.y() << " "
                                  << differ.width() << "x" << differ.height();
    ++step;
  }
}

INSTANTIATE_TEST_SUITE_P(
    LiveValues, DashboardLiveRepaintTest,
    ::testing::Values(LiveCase{"bar from empty to half", Angles({0, 470})},
                      LiveCase{"bar below empty", Angles({0, -10})},
                      LiveCase{"bar past full and back", Angles({900, 950, 0, 903, 17})},
                      LiveCase{"marker jumping on the dimmed chart",
                               Angles({0, 470, 0, 469, 0, 900, 7, 455, 0})},
                      LiveCase{"two samples between paints",
                               {{{0}, {470}}, {{-10}, {300}}, {{470}, {0}}, {{455}, {456}}}},
                      LiveCase{"random values", RandomSamples(20261213, 24)}),
    [](const ::testing::TestParamInfo<LiveCase>& info) {
      std::string n = info.param.name;
      for (char& c : n)
        if (c == ' ') c = '_';
      return n;
    });

}  // namespace
