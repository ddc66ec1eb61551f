#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Animations.h"
#include "platform/Runtime.h"
#include "platform/Timer.h"

using namespace plat;

namespace {

// An opacity fade 1 -> 0 over 300 ms after a 500 ms delay, like the toast's.
struct Fade : ::testing::Test {
  TestRuntime rt;
  TForm form{nullptr};
  TLayout* layout = new TLayout(&form);
  TFloatAnimation* ani = new TFloatAnimation(&form);
  int finished = 0;

  Fade() {
    layout->SetParent(&form);
    ani->SetParent(layout);
    ani->SetPropertyName("Opacity");
    ani->SetStartValue(1);
    ani->SetStopValue(0);
    ani->SetDelay(0.5);
    ani->SetDuration(0.3);
    ani->OnFinish = [this](TComponent*) { ++finished; };
    layout->SetOpacity(0.25f);
  }
  void Run(std::int64_t ms) { rt.Loop().RunFor(ms); }
};

TEST_F(Fade, DelayKeepsTheValueThenRunsToTheEndAndFinishesOnce) {
  ani->Start();
  EXPECT_TRUE(ani->Running());
  Run(499);
  EXPECT_EQ(layout->Opacity(), 0.25f);  // untouched during the delay
  Run(151);                             // half way
  EXPECT_NEAR(layout->Opacity(), 0.5, 0.06);
  EXPECT_EQ(finished, 0);
  Run(150);
  EXPECT_EQ(layout->Opacity(), 0);
  EXPECT_EQ(finished, 1);
  EXPECT_FALSE(ani->Running());
  EXPECT_FALSE(ani->Enabled());
  Run(2000);
  EXPECT_EQ(finished, 1);
}

// A resource may give any number of seconds: times past what the clock can count wait for good
// instead of overflowing into an animation that ends at once.
TEST_F(Fade, HugeDelayOrDurationNeverEnds) {
  struct Case {
    double delay, duration;
    float opacityAfterAMinute;
  };
  const Case cases[] = {{1e300, 0.3, 0.25f}, {1e16, 0.3, 0.25f}, {0, 1e300, 1.0f}, {0, 1e16, 1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.delay << " " << c.duration);
    layout->SetOpacity(0.25f);
    ani->SetDelay(c.delay);
    ani->SetDuration(c.duration);
    ani->Start();
    Run(60000);
    EXPECT_TRUE(ani->Running());
    EXPECT_EQ(finished, 0);
    EXPECT_NEAR(layout->Opacity(), c.opacityAfterAMinute, 0.001);
    ani->Stop();
  }
}

TEST_F(Fade, StopHaltsInPlaceWithoutFinish) {
  ani->Start();
  Run(650);
  ani->Stop();
  const float held = layout->Opacity();
  EXPECT_GT(held, 0);
  EXPECT_LT(held, 1);
  Run(1000);
  EXPECT_EQ(layout->Opacity(), held);
  EXPECT_EQ(finished, 0);
  ani->Stop();  // stopping a stopped animation is harmless
}

TEST_F(Fade, StartWhileRunningRestartsWithoutFinish) {
  ani->Start();
  Run(700);
  ani->Start();
  EXPECT_EQ(finished, 0);
  Run(700);  // 1.4 s after the first start, 0.7 s after the restart
  EXPECT_EQ(finished, 0);
  EXPECT_TRUE(ani->Running());
  Run(100);
  EXPECT_EQ(finished, 1);
}

TEST_F(Fade, StopOrStartInsideOnFinish) {
  ani->OnFinish = [this](TComponent* s) {
    ++finished;
    static_cast<TAnimation*>(s)->Stop();
  };
  ani->Start();
  Run(800);
  EXPECT_EQ(finished, 1);
  ani->OnFinish = [this](TComponent* s) {
    if (++finished < 4) static_cast<TAnimation*>(s)->Start();
  };
  ani->Start();
  Run(5000);
  EXPECT_EQ(finished, 4);
  EXPECT_FALSE(ani->Running());
}

TEST_F(Fade, EnabledIsTheSwitchAndAFinishedOneRunsAgain) {
  ani->SetEnabled(true);
  EXPECT_TRUE(ani->Running());
  Run(600);
  ani->SetEnabled(false);  // a toast that comes back stops the fade
  EXPECT_FALSE(ani->Running());
  ani->SetEnabled(true);
  Run(800);
  EXPECT_EQ(finished, 1);
  ani->SetEnabled(true);  // the end cleared it: enabling runs it again
  Run(800);
  EXPECT_EQ(finished, 2);
}

// The animated property's own change event may restart or stop the animation, on the last frame
// too: a restart runs again without OnFinish, a stop ends it without OnFinish.
TEST_F(Fade, PropertyChangeHandlerMayRestartOrStopItOnTheLastFrame) {
  auto* box = new TNumberBox(&form);
  box->SetParent(&form);
  box->SetValueType(TNumValueType::Float);
  ani->SetParent(box);
  ani->SetPropertyName("Value");
  ani->SetStartValue(0);
  ani->SetStopValue(10);
  ani->SetDelay(0);
  int atEnd = 0;
  bool stop = false;
  box->OnChange = [&](TComponent*) {
    if (box->Value() != 10) return;
    if (++atEnd == 1) stop ? ani->Stop() : ani->Start();
  };
  ani->Start();
  Run(300);  // the last frame restarts it
  EXPECT_TRUE(ani->Running());
  EXPECT_EQ(finished, 0);
  Run(400);
  EXPECT_EQ(finished, 1);
  atEnd = 0;
  stop = true;
  ani->Start();
  Run(700);
  EXPECT_FALSE(ani->Running());
  EXPECT_EQ(finished, 1);
}

TEST_F(Fade, LoopNeverFinishesAutoReverseEndsAtTheStart) {
  ani->SetDelay(0);
  ani->SetLoop(true);
  ani->Start();
  Run(10000);
  EXPECT_TRUE(ani->Running());
  EXPECT_EQ(finished, 0);
  ani->Stop();
  ani->SetLoop(false);
  ani->SetAutoReverse(true);
  ani->Start();
  Run(300);
  EXPECT_LT(layout->Opacity(), 0.1);  // near the far end (frames are 16 ms apart)
  Run(300);
  EXPECT_EQ(layout->Opacity(), 1);  // and back
  EXPECT_EQ(finished, 1);
}

TEST(Animations, ColourAndBitmapAnimationsSetTheirProperties) {
  TestRuntime rt;
  TForm form(nullptr);
  auto* rect = new TRoundRect(&form);
  rect->SetParent(&form);
  auto* colour = new TColorAnimation(&form);
  colour->SetParent(rect);
  colour->SetPropertyName("Fill.Color");
  colour->SetStartValue(0xFFFFFFFF);
  colour->SetStopValue(0xFFFA2E2E);
  colour->SetDuration(0.5);
  colour->Start();
  rt.Loop().RunFor(500);
  EXPECT_EQ(rect->Fill().Color(), 0xFFFA2E2Eu);

  auto* text = new TText(&form);
  text->SetParent(&form);
  auto* fontAni = new TColorAnimation(&form);
  fontAni->SetParent(text);
  fontAni->SetPropertyName("TextSettings.FontColor");
  fontAni->SetStartValue(0xFFFFFFFF);
  fontAni->SetStopValue(0xFF000000);
  fontAni->SetDuration(0.3);
  fontAni->Start();
  rt.Loop().RunFor(300);
  EXPECT_EQ(text->Color(), 0xFF000000u);

  auto* bmp = new TBitmapAnimation(&form);
  bmp->SetParent(rect);
  bmp->SetPropertyName("Fill.Bitmap");
  bmp->SetStartValue("read");
  bmp->SetStopValue("save");
  bmp->SetDuration(0.3);
  int done = 0;
  bmp->OnFinish = [&](TComponent*) { ++done; };
  bmp->Start();
  EXPECT_EQ(rect->Fill().Bitmap(), "read");
  rt.Loop().RunFor(300);
  EXPECT_EQ(rect->Fill().Bitmap(), "save");
  EXPECT_EQ(done, 1);
}

TEST(Animations, InterpolationEndsAreFixed) {
  for (auto k :
       {TInterpolationType::Linear, TInterpolationType::Quadratic, TInterpolationType::Exponential,
        TInterpolationType::Elastic, TInterpolationType::Back, TInterpolationType::Bounce,
        TInterpolationType::Circular, TInterpolationType::Sinusoidal})
    for (auto t : {TAnimationType::In, TAnimationType::Out, TAnimationType::InOut}) {
      EXPECT_NEAR(Interpolate(k, t, 0), 0, 1e-3);
      EXPECT_NEAR(Interpolate(k, t, 1), 1, 1e-3);
    }
}

TEST(Timers, FireEveryIntervalOnTheVirtualClock) {
  TestRuntime rt;
  TForm form(nullptr);
  auto* timer = new TTimer(&form);
  std::vector<std::int64_t> at;
  timer->SetEnabled(false);
  timer->SetInterval(100);
  timer->OnTimer = [&](TComponent*) {
    at.push_back(rt.GetClock().NowMs());
    if (at.size() == 3) timer->SetInterval(50);  // changed while enabled, from its own tick
    if (at.size() == 5) timer->SetEnabled(false);
  };
  const std::int64_t t0 = rt.GetClock().NowMs();
  timer->SetEnabled(true);
  rt.Loop().RunFor(1000);
  ASSERT_EQ(at.size(), 5u);
  for (auto& t : at) t -= t0;
  EXPECT_EQ(at, (std::vector<std::int64_t>{100, 200, 300, 350, 400}));
}

TEST(Timers, RestartOnEnableAndHandlerErrorsDoNotStopIt) {
  TestRuntime rt;
  TForm form(nullptr);
  auto* timer = new TTimer(&form);
  EXPECT_TRUE(timer->Enabled());  // like the class library's timer
  EXPECT_EQ(timer->Interval(), 1000u);
  int ticks = 0;
  timer->OnTimer = [&](TComponent*) {
    ++ticks;
    throw Exception("tick failed");
  };
  rt.Loop().RunFor(700);
  timer->SetEnabled(false);
  timer->SetEnabled(true);  // a new period from now
  rt.Loop().RunFor(900);
  EXPECT_EQ(ticks, 0);
  rt.Loop().RunFor(2100);
  EXPECT_EQ(ticks, 3);
  EXPECT_EQ(rt.Headless().Messages().size(), 3u);
  timer->SetInterval(0);  // never fires
  rt.Loop().RunFor(5000);
  EXPECT_EQ(ticks, 3);
}

}  // namespace
