#pragma once
// Animations of a property of their parent, run on the UI loop's clock (virtual time in tests).
//
// - Start runs the animation from the beginning; on a running one it restarts without OnFinish.
// - During Delay the property keeps its value; then it moves from StartValue to StopValue over
//   Duration (and back with AutoReverse), repeating with Loop.
// - OnFinish fires only at the natural end of a non-looping run, after the property got its last
//   value and Running turned false (so Stop or Start inside OnFinish are fine).
// - Stop halts in place, without OnFinish.
// - Enabled is the switch: setting it true starts, false stops; the natural end and Stop clear
//   it, so enabling a finished animation runs it again.
// - StartFromCurrent takes the property's value at the start as StartValue.

#include <cstdint>
#include <string>

#include "platform/Controls.h"
#include "platform/EventLoop.h"

namespace plat {

enum class TInterpolationType {
  Linear,
  Quadratic,
  Cubic,
  Quartic,
  Quintic,
  Sinusoidal,
  Exponential,
  Circular,
  Elastic,
  Back,
  Bounce
};
enum class TAnimationType { In, Out, InOut };

// Eased progress for a linear progress t in 0..1.
double Interpolate(TInterpolationType kind, TAnimationType type, double t);

class TAnimation : public TFmxObject, private EventLoop::Source {
 public:
  static constexpr std::int64_t kFrameMs = 16;

  explicit TAnimation(TComponent* owner);
  ~TAnimation() override;

  double Duration() const { return duration_; }  // seconds
  void SetDuration(double s);
  double Delay() const { return delay_; }  // seconds
  void SetDelay(double s);
  TInterpolationType Interpolation() const { return interp_; }
  void SetInterpolation(TInterpolationType i) { interp_ = i; }
  TAnimationType AnimationType() const { return type_; }
  void SetAnimationType(TAnimationType t) { type_ = t; }
  bool Loop() const { return loop_; }
  void SetLoop(bool l) { loop_ = l; }
  bool AutoReverse() const { return autoReverse_; }
  void SetAutoReverse(bool a) { autoReverse_ = a; }
  bool Inverse() const { return inverse_; }
  void SetInverse(bool i) { inverse_ = i; }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool e);
  bool Running() const { return running_; }
  // Eased progress of the last frame, 0..1 (for renderers that blend, like bitmap animations).
  double Progress() const { return progress_; }

  void Start();
  void Stop();

  TNotifyEvent OnFinish;
  TNotifyEvent OnProcess;

  bool ApplyProperty(const TPropValue& v) override;
  void Loaded() override;

 protected:
  // Sets the animated property for eased progress p (0..1).
  virtual void ProcessAnimation(double p) = 0;
  // Reads the property's current value into StartValue (StartFromCurrent).
  virtual void TakeStartFromCurrent() {}

 private:
  std::int64_t NextDueMs() const override { return running_ ? nextDue_ : Clock::kForever; }
  void Fire(std::int64_t nowMs) override;
  void Attach();
  void Detach();
  EventLoop* eventLoop_ = nullptr;

  double duration_ = 0.2, delay_ = 0;
  TInterpolationType interp_ = TInterpolationType::Linear;
  TAnimationType type_ = TAnimationType::In;
  bool loop_ = false, autoReverse_ = false, inverse_ = false;
  bool enabled_ = false, running_ = false, attached_ = false, startOnLoad_ = false;
  std::int64_t startMs_ = 0, nextDue_ = 0;
  std::uint64_t runs_ = 0;  // counts Start and Stop, to see one made by a handler
  double progress_ = 0;
};

// Moves a property of the parent, of type V (double or TAlphaColor), from StartValue to
// StopValue; Animations.cpp reads and writes each type through the parent's own getter and setter.
template <class V>
class TValueAnimation : public TAnimation {
 public:
  const std::string& PropertyName() const { return prop_; }
  void SetPropertyName(const std::string& p) { prop_ = p; }
  V StartValue() const { return start_; }
  V StopValue() const { return stop_; }
  void SetStartValue(V v) { start_ = v; }
  void SetStopValue(V v) { stop_ = v; }
  bool StartFromCurrent() const { return fromCurrent_; }
  void SetStartFromCurrent(bool f) { fromCurrent_ = f; }
  bool ApplyProperty(const TPropValue& v) override;

 protected:
  TValueAnimation(TComponent* owner, V start, V stop)
      : TAnimation(owner), start_(start), stop_(stop) {}
  void ProcessAnimation(double p) override;
  void TakeStartFromCurrent() override;

 private:
  std::string prop_;
  V start_, stop_;
  bool fromCurrent_ = false;
};
extern template class TValueAnimation<double>;
extern template class TValueAnimation<TAlphaColor>;

// Animates a numeric property of the parent ("Opacity", "Position.X", "Width", "Value"...).
class TFloatAnimation : public TValueAnimation<double> {
 public:
  explicit TFloatAnimation(TComponent* owner) : TValueAnimation(owner, 0, 0) {}
  PLAT_KIND("FloatAnimation")
};

// Animates a colour of the parent ("Fill.Color", "Stroke.Color", "TextSettings.FontColor",
// "Color" of a text).
class TColorAnimation : public TValueAnimation<TAlphaColor> {
 public:
  explicit TColorAnimation(TComponent* owner)
      : TValueAnimation(owner, TAlphaColors::White, TAlphaColors::Black) {}
  PLAT_KIND("ColorAnimation")
};

// The press look of a picture button: blends two pictures of the parent's picture property
// ("Bitmap" of an image, "Fill.Bitmap" of a shape). Headless, the property shows StartValue in
// the first half and StopValue in the second; renderers may blend by Progress(). Empty picture
// names leave the property alone (the animation then only keeps time).
class TBitmapAnimation : public TAnimation {
 public:
  explicit TBitmapAnimation(TComponent* owner) : TAnimation(owner) {}
  PLAT_KIND("BitmapAnimation")
  const std::string& PropertyName() const { return prop_; }
  void SetPropertyName(const std::string& p) { prop_ = p; }
  const std::string& StartValue() const { return start_; }
  const std::string& StopValue() const { return stop_; }
  void SetStartValue(const std::string& v) { start_ = v; }
  void SetStopValue(const std::string& v) { stop_ = v; }
  bool ApplyProperty(const TPropValue& v) override;

 protected:
  void ProcessAnimation(double p) override;

 private:
  std::string prop_ = "Bitmap";
  std::string start_, stop_;
};

}  // namespace plat
