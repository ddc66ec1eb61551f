/*
 * Runs timed animations from the application's event loop. Start records the start time, draws the
 * first frame when there is no delay and attaches the animation as a loop source. The loop's Fire
 * calls turn elapsed time into eased progress through Interpolate and pass it to ProcessAnimation.
 * TValueAnimation mixes a float or colour between its start and stop values into a named property
 * of its parent, and TBitmapAnimation switches between two pictures halfway. Settings come from
 * the form resource through ApplyProperty, and runs_ lets Fire notice that a handler it called
 * stopped or restarted the animation.
 */
#include "platform/Animations.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "platform/Runtime.h"
#include "platform/ScriptEvents.h"

namespace plat {
namespace {

double EaseIn(TInterpolationType k, double t) {
  constexpr double pi = std::numbers::pi;
  switch (k) {
    case TInterpolationType::Linear:
      return t;
    case TInterpolationType::Quadratic:
      return t * t;
    case TInterpolationType::Cubic:
      return t * t * t;
    case TInterpolationType::Quartic:
      return t * t * t * t;
    case TInterpolationType::Quintic:
      return t * t * t * t * t;
    case TInterpolationType::Sinusoidal:
      return 1 - std::cos(t * pi / 2);
    case TInterpolationType::Exponential:
      // At t = 0 the formula would give 2^-10 rather than 0, so the start is returned exactly.
      return t <= 0 ? 0 : std::pow(2.0, 10 * (t - 1));
    case TInterpolationType::Circular:
      // The max keeps the square root's argument non-negative against rounding when t is near 1.
      return 1 - std::sqrt(std::max(0.0, 1 - t * t));
    case TInterpolationType::Elastic:
      if (t <= 0 || t >= 1) return t;
      return -std::pow(2.0, 10 * (t - 1)) * std::sin((t - 1.075) * 2 * pi / 0.3);
    case TInterpolationType::Back: {
      constexpr double s = 1.70158;
      return t * t * ((s + 1) * t - s);
    }
    case TInterpolationType::Bounce: {
      // In = mirrored out-bounce.
      double u = 1 - t, o;
      // The out-bounce is taken at u = 1 - t and subtracted from 1; at t = 0, u = 1 falls in the
      // last segment, where o comes to 1 and the result to 0.
      if (u < 1 / 2.75)
        o = 7.5625 * u * u;
      else if (u < 2 / 2.75)
        u -= 1.5 / 2.75, o = 7.5625 * u * u + 0.75;
      else if (u < 2.5 / 2.75)
        u -= 2.25 / 2.75, o = 7.5625 * u * u + 0.9375;
      else
        u -= 2.625 / 2.75, o = 7.5625 * u * u + 0.984375;
      return 1 - o;
    }
  }
  return t;
}

// Maps the Interpolation names written in the form resource to their kinds for ApplyProperty.
const std::vector<std::pair<const char*, TInterpolationType>> kInterpolations = {
    {"Linear", TInterpolationType::Linear},
    {"Quadratic", TInterpolationType::Quadratic},
    {"Cubic", TInterpolationType::Cubic},
    {"Quartic", TInterpolationType::Quartic},
    {"Quintic", TInterpolationType::Quintic},
    {"Sinusoidal", TInterpolationType::Sinusoidal},
    {"Exponential", TInterpolationType::Exponential},
    {"Circular", TInterpolationType::Circular},
    {"Elastic", TInterpolationType::Elastic},
    {"Back", TInterpolationType::Back},
    {"Bounce", TInterpolationType::Bounce}};

// Longer times than this wait for good; the bound keeps every sum of clock times in range.
constexpr double kMaxSeconds = 1e12;

// Converts seconds to whole milliseconds, capped at kMaxSeconds; 0.25 s gives 250.
std::int64_t Ms(double seconds) {
  return static_cast<std::int64_t>(std::llround(std::min(seconds, kMaxSeconds) * 1000));
}

}  // namespace

// Out mirrors EaseIn, and InOut runs each half at double speed: Quadratic at t = 0.25 gives
// EaseIn(0.5) / 2 = 0.125, and at t = 0.75 gives 0.875.
double Interpolate(TInterpolationType kind, TAnimationType type, double t) {
  t = std::clamp(t, 0.0, 1.0);
  switch (type) {
    case TAnimationType::In:
      return EaseIn(kind, t);
    case TAnimationType::Out:
      return 1 - EaseIn(kind, 1 - t);
    case TAnimationType::InOut:
      return t < 0.5 ? EaseIn(kind, 2 * t) / 2 : 1 - EaseIn(kind, 2 - 2 * t) / 2;
  }
  return t;
}

TAnimation::TAnimation(TComponent* owner) : TFmxObject(owner) {
  // Without a runtime at construction, Start looks for one again and throws if there is still
  // none.
  if (Runtime* rt = Runtime::TryCurrent()) eventLoop_ = &rt->Loop();
}

TAnimation::~TAnimation() {
  Detach();
}

// attached_ keeps AddSource and RemoveSource paired, so repeated calls register the animation only
// once.
void TAnimation::Attach() {
  if (attached_ || !eventLoop_) return;
  eventLoop_->AddSource(this);
  attached_ = true;
}

void TAnimation::Detach() {
  if (!attached_) return;
  eventLoop_->RemoveSource(this);
  attached_ = false;
}

void TAnimation::SetDuration(double s) {
  // NaN and non-positive times become 0, which makes Fire jump straight to the end value.
  duration_ = std::isnan(s) || s <= 0 ? 0 : std::min(s, kMaxSeconds);
}

void TAnimation::SetDelay(double s) {
  delay_ = std::isnan(s) || s <= 0 ? 0 : std::min(s, kMaxSeconds);
}

// While the form loads, the request is only recorded, and Loaded starts the animation. After that,
// setting the current state again does nothing.
void TAnimation::SetEnabled(bool e) {
  if (Loading()) {
    // Started once the whole form has loaded.
    enabled_ = e;
    startOnLoad_ = e;
    return;
  }
  if (e == enabled_) return;
  if (e)
    Start();
  else
    Stop();
}

void TAnimation::Start() {
  if (!eventLoop_) {
    Runtime* rt = Runtime::TryCurrent();
    if (!rt) throw Exception("No application object to run the animation");
    eventLoop_ = &rt->Loop();
  }
  // Read before the first frame, so a StartFromCurrent animation mixes from the property's present
  // value.
  TakeStartFromCurrent();
  ++runs_;
  enabled_ = true;
  running_ = true;
  startMs_ = eventLoop_->GetClock().NowMs();
  progress_ = 0;
  // With no delay, the first frame is drawn at once, at the start value, or at the stop value when
  // inverse_ is set.
  if (delay_ <= 0) {
    progress_ = Interpolate(interp_, type_, inverse_ ? 1.0 : 0.0);
    ProcessAnimation(progress_);
  }
  // For example, a 0.5 s delay and a 1 s duration with autoReverse put the first wake at start +
  // 500 ms and the end at start + 2500 ms. The min keeps a short, non-looping animation from being
  // woken after its end.
  nextDue_ = startMs_ + (delay_ > 0 ? Ms(delay_) : kFrameMs);
  if (!loop_)
    nextDue_ = std::min(nextDue_, startMs_ + Ms(delay_ + duration_ * (autoReverse_ ? 2 : 1)));
  Attach();
  eventLoop_->Wake();
}

// Stopping raises no OnFinish; only a natural end in Fire does.
void TAnimation::Stop() {
  enabled_ = false;
  if (!running_) return;
  ++runs_;
  running_ = false;
  Detach();
}

void TAnimation::Fire(std::int64_t nowMs) {
  if (!running_) return;
  const std::int64_t delayMs = Ms(delay_);
  // Still in the delay, so nothing is drawn and the next wake moves to the delay's end.
  if (nowMs < startMs_ + delayMs) {
    nextDue_ = startMs_ + delayMs;
    return;
  }
  const double total = duration_ * (autoReverse_ ? 2 : 1);
  const std::int64_t endMs = startMs_ + delayMs + Ms(total);
  // Only a non-looping animation finishes. A looping one wraps its elapsed time into one cycle
  // below.
  const bool done = !loop_ && nowMs >= endMs;
  double t = static_cast<double>(nowMs - startMs_ - delayMs) / 1000.0;
  if (done) {
    t = total;
  } else if (loop_ && total > 0) {
    t = std::fmod(t, total);
  }
  double n;
  // Zero duration lands on the stop value, or back on the start value with autoReverse.
  if (duration_ <= 0) {
    n = autoReverse_ ? 0 : 1;
  } else {
    // With autoReverse the second half runs backwards: duration 1 s and t = 1.5 s give phase 1.5
    // and n = 0.5.
    const double phase = t / duration_;
    n = autoReverse_ && phase > 1 ? 2 - phase : std::min(phase, 1.0);
  }
  if (inverse_) n = 1 - n;
  progress_ = Interpolate(interp_, type_, n);
  // The property's change handler may stop, restart or free the animation.
  const TFreeWatch watch(this);
  const std::uint64_t run = runs_;
  ProcessAnimation(progress_);
  if (watch.Gone() || runs_ != run) return;
  // Detached before the handlers run, so OnFinish may Start the animation again.
  if (done) {
    running_ = false;
    enabled_ = false;
    Detach();
    Raise(OnProcess, this);
    if (watch.Gone() || runs_ != run) return;
    // The handler may free the animation: its name is taken first.
    const std::string name = Name();
    Raise(OnFinish, this);
    // Unnamed animations report no script event.
    if (!name.empty()) ReportScriptEvent("anim-end " + name);
    return;
  }
  nextDue_ = nowMs + kFrameMs;
  if (!loop_) nextDue_ = std::min(nextDue_, endMs);
  Raise(OnProcess, this);
}

// Keys it does not know go to TFmxObject, so one resource entry sets both animation and common
// properties.
bool TAnimation::ApplyProperty(const TPropValue& v) {
  const std::string& k = v.Key();
  if (k == "Duration") {
    SetDuration(v.Num());
  } else if (k == "Delay") {
    SetDelay(v.Num());
  } else if (k == "Interpolation") {
    SetInterpolation(v.Enum(kInterpolations));
  } else if (k == "AnimationType") {
    SetAnimationType(v.Enum<TAnimationType>({{"In", TAnimationType::In},
                                             {"Out", TAnimationType::Out},
                                             {"InOut", TAnimationType::InOut}}));
  } else if (k == "Loop") {
    SetLoop(v.Bool());
  } else if (k == "AutoReverse") {
    SetAutoReverse(v.Bool());
  } else if (k == "Inverse") {
    SetInverse(v.Bool());
  } else if (k == "Enabled") {
    SetEnabled(v.Bool());
  } else if (k == "OnFinish") {
    OnFinish = v.Handler<void(TComponent*)>(k);
  } else if (k == "OnProcess") {
    OnProcess = v.Handler<void(TComponent*)>(k);
  } else {
    return TFmxObject::ApplyProperty(v);
  }
  return true;
}

// SetEnabled already set enabled_ during loading, and Start sets it again.
void TAnimation::Loaded() {
  if (!startOnLoad_) return;
  startOnLoad_ = false;
  enabled_ = false;
  Start();
}

namespace {
// The animated object is always the animation's parent.
TFmxObject* Target(const TFmxObject* a) {
  return a->Parent();
}

// An empty property name passes. Otherwise a parent without the property fails the form load.
void CheckProperty(const TFmxObject* anim, const std::string& prop, bool ok) {
  if (!prop.empty() && !ok)
    throw EFormResource(std::string(anim->Kind()) + " '" + anim->Name() + "': its parent has no " +
                        "property '" + prop + "' to animate");
}

// What differs between a float and a colour animation: the parent's getter and setter, the
// resource's value and how two values mix.
bool GetAnimated(const TFmxObject& t, const std::string& prop, double& out) {
  return t.GetFloatProperty(prop, out);
}
bool GetAnimated(const TFmxObject& t, const std::string& prop, TAlphaColor& out) {
  return t.GetColorProperty(prop, out);
}
void SetAnimated(TFmxObject& t, const std::string& prop, double v) {
  t.SetFloatProperty(prop, v);
}
void SetAnimated(TFmxObject& t, const std::string& prop, TAlphaColor v) {
  t.SetColorProperty(prop, v);
}
void ReadAnimated(const TPropValue& v, double& out) {
  out = v.Num();
}
void ReadAnimated(const TPropValue& v, TAlphaColor& out) {
  out = v.Colour();
}
double Mix(double from, double to, double p) {
  return from + (to - from) * p;
}
TAlphaColor Mix(TAlphaColor from, TAlphaColor to, double p) {
  return InterpolateColor(from, to, p);
}
}  // namespace

template <class V>
void TValueAnimation<V>::ProcessAnimation(double p) {
  if (TFmxObject* t = Target(this)) SetAnimated(*t, prop_, Mix(start_, stop_, p));
}

template <class V>
void TValueAnimation<V>::TakeStartFromCurrent() {
  V v;
  // start_ keeps the resource's StartValue when the flag is off or the parent has no such
  // property.
  if (fromCurrent_ && Target(this) && GetAnimated(*Target(this), prop_, v)) start_ = v;
}

template <class V>
bool TValueAnimation<V>::ApplyProperty(const TPropValue& v) {
  const std::string& k = v.Key();
  if (k == "PropertyName") {
    prop_ = v.Str();
    V probe;
    // The check runs when this entry is applied, against the parent the animation has at that
    // moment.
    CheckProperty(this, prop_, Target(this) && GetAnimated(*Target(this), prop_, probe));
  } else if (k == "StartValue") {
    ReadAnimated(v, start_);
  } else if (k == "StopValue") {
    ReadAnimated(v, stop_);
  } else if (k == "StartFromCurrent") {
    fromCurrent_ = v.Bool();
  } else {
    return TAnimation::ApplyProperty(v);
  }
  return true;
}

// The members are defined in this file, so these two instantiations are what other files link
// against.
template class TValueAnimation<double>;
template class TValueAnimation<TAlphaColor>;

void TBitmapAnimation::ProcessAnimation(double p) {
  // Progress below 0.5, including the negative values Back can give, shows the start picture. An
  // empty picture name leaves the property untouched.
  const std::string& pic = p < 0.5 ? start_ : stop_;
  if (pic.empty()) return;
  if (TFmxObject* t = Target(this)) t->SetPictureProperty(prop_, pic);
}

bool TBitmapAnimation::ApplyProperty(const TPropValue& v) {
  const std::string& k = v.Key();
  if (k == "PropertyName")
    prop_ = v.Str();
  else if (k == "StartValue")
    start_ = v.Str();
  else if (k == "StopValue")
    stop_ = v.Str();
  else
    return TAnimation::ApplyProperty(v);
  return true;
}

}  // namespace plat
