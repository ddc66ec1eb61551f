/*
 * Holds the numeric value of number boxes, spin boxes, track bars and arc dials. Each setter
 * normalises the candidate value and calls Changed and raises OnChange only when the stored value
 * actually changes. Non-finite inputs are ignored throughout. Changing a bound, the value type or
 * a track bar's frequency applies the current value again, so it follows the new rule at once, and
 * OnChange fires if the value moved.
 */
#include "platform/ValueControls.h"

#include <cmath>
#include <string>

#include "platform/Format.h"

namespace plat {

TCustomNumberBox::TCustomNumberBox(TComponent* owner) : TControl(owner), ts_(this) {
  SetCanFocus(true);
}

double TCustomNumberBox::Normalize(double v) const {
  // Half to even, as the program rounds everywhere.
  if (type_ == TNumValueType::Integer) v = std::nearbyint(v);
  // Max is applied before min, so if min exceeds max the value ends at min: with min 10 and max 5,
  // a value of 7 becomes 5 and then 10.
  if (v > max_) v = max_;
  if (v < min_) v = min_;
  return v;
}

void TCustomNumberBox::SetValue(double v) {
  if (!std::isfinite(v)) return;
  v = Normalize(v);
  // Compared after normalising, so a value clamped to the current one raises nothing.
  if (v == value_) return;
  value_ = v;
  Changed();
  Raise(OnChange, this);
}

void TCustomNumberBox::SetMin(double m) {
  if (!std::isfinite(m) || m == min_) return;
  min_ = m;
  Changed();
  SetValue(value_);
}

void TCustomNumberBox::SetMax(double m) {
  if (!std::isfinite(m) || m == max_) return;
  max_ = m;
  Changed();
  SetValue(value_);
}

// Both bounds change before a single SetValue, so the value is clamped once against the final
// range and OnChange fires at most once.
void TCustomNumberBox::SetRange(double lo, double hi) {
  if (!std::isfinite(lo) || !std::isfinite(hi)) return;
  min_ = lo;
  max_ = hi;
  Changed();
  SetValue(value_);
}

void TCustomNumberBox::SetValueType(TNumValueType t) {
  if (t == type_) return;
  type_ = t;
  Changed();
  SetValue(value_);
}

void TCustomNumberBox::SetDecimalDigits(int d) {
  if (d == digits_) return;
  digits_ = d;
  Changed();
}

void TCustomNumberBox::SetReadOnly(bool r) {
  if (r == readOnly_) return;
  readOnly_ = r;
  Changed();
}

// Integer boxes show no decimals whatever digits_ holds.
std::string TCustomNumberBox::Text() const {
  return FloatToStrF(value_, type_ == TNumValueType::Integer ? 0 : digits_,
                     TFormatSettings::FromEnvironment());
}

void TCustomNumberBox::SetText(const std::string& t) {
  double v = 0;
  // Text that does not parse leaves the value unchanged.
  if (TryStrToFloat(t, v)) SetValue(v);
}

bool TCustomNumberBox::GetFloatProperty(const std::string& name, double& out) const {
  if (name != "Value") return TControl::GetFloatProperty(name, out);
  out = value_;
  return true;
}

bool TCustomNumberBox::SetFloatProperty(const std::string& name, double value) {
  if (name != "Value") return TControl::SetFloatProperty(name, value);
  SetValue(value);
  return true;
}

// Spin boxes hold floating values but show them with 0 decimals.
TSpinBox::TSpinBox(TComponent* owner) : TCustomNumberBox(owner) {
  SetValueType(TNumValueType::Float);
  SetDecimalDigits(0);
}

void TSpinBox::SetIncrement(double i) {
  if (i == inc_) return;
  inc_ = i;
  Changed();
}

TTrackBar::TTrackBar(TComponent* owner) : TControl(owner) {
  SetCanFocus(true);
}

void TTrackBar::Store(double v) {
  if (!std::isfinite(v)) return;
  // Snaps to the grid from min before clamping: with min 0 and frequency 5, 7 becomes 5 and 7.5
  // becomes 10, because std::round rounds halves away from zero.
  if (freq_ > 0) v = min_ + std::round((v - min_) / freq_) * freq_;
  if (v > max_) v = max_;
  if (v < min_) v = min_;
  if (v == value_) return;
  value_ = v;
  Changed();
  Raise(OnChange, this);
}

void TTrackBar::SetValue(double v) {
  Store(v);
}

void TTrackBar::SetMin(double m) {
  if (!std::isfinite(m) || m == min_) return;
  min_ = m;
  Changed();
  Store(value_);
}

void TTrackBar::SetMax(double m) {
  if (!std::isfinite(m) || m == max_) return;
  max_ = m;
  Changed();
  Store(value_);
}

void TTrackBar::SetFrequency(double f) {
  if (f == freq_) return;
  freq_ = f;
  Changed();
  Store(value_);
}

void TTrackBar::SetOrientation(TOrientation o) {
  if (o == orient_) return;
  orient_ = o;
  Changed();
}

bool TTrackBar::GetFloatProperty(const std::string& name, double& out) const {
  if (name != "Value") return TControl::GetFloatProperty(name, out);
  out = value_;
  return true;
}

bool TTrackBar::SetFloatProperty(const std::string& name, double value) {
  if (name != "Value") return TControl::SetFloatProperty(name, value);
  SetValue(value);
  return true;
}

TArcDial::TArcDial(TComponent* owner) : TControl(owner) {
  SetCanFocus(true);
}

void TArcDial::SetValue(double degrees) {
  if (!std::isfinite(degrees)) return;
  // fmod keeps the sign of its input, so 450 becomes 90, and -270 stays -270 until 360 is added,
  // giving 90.
  double v = std::fmod(degrees, 360.0);
  if (v > 180) v -= 360;
  if (v < -180) v += 360;
  // Snapping can push past 180 (with a frequency of 100, 170 becomes 200), so the range is folded
  // again to -160.
  if (freq_ > 0) v = std::round(v / freq_) * freq_;
  if (v > 180) v -= 360;
  if (v < -180) v += 360;
  if (v == value_) return;
  value_ = v;
  Changed();
  Raise(OnChange, this);
}

// The stored value is not snapped again here; the new frequency applies from the next SetValue.
void TArcDial::SetFrequency(double f) {
  if (f == freq_) return;
  freq_ = f;
  Changed();
}

void TArcDial::SetShowValue(bool s) {
  if (s == showValue_) return;
  showValue_ = s;
  Changed();
}

bool TArcDial::GetFloatProperty(const std::string& name, double& out) const {
  if (name != "Value") return TControl::GetFloatProperty(name, out);
  out = value_;
  return true;
}

bool TArcDial::SetFloatProperty(const std::string& name, double value) {
  if (name != "Value") return TControl::SetFloatProperty(name, value);
  SetValue(value);
  return true;
}

}  // namespace plat
