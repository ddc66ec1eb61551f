#pragma once
// Controls that hold a number: number box, spin box, track bar, arc dial.

#include <string>

#include "platform/ControlBase.h"

namespace plat {

enum class TNumValueType { Integer, Float };

// Number box and spin box: Value is kept inside Min..Max (clamped on every set, and again when
// the range or type changes), rounded to a whole number for the Integer type. OnChange fires
// after clamping, only on a real change.
class TCustomNumberBox : public TControl {
 public:
  explicit TCustomNumberBox(TComponent* owner);
  double Value() const { return value_; }
  void SetValue(double v);
  double Min() const { return min_; }
  double Max() const { return max_; }
  void SetMin(double m);
  void SetMax(double m);
  void SetRange(double lo, double hi);
  TNumValueType ValueType() const { return type_; }
  void SetValueType(TNumValueType t);
  int DecimalDigits() const { return digits_; }
  void SetDecimalDigits(int d);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool r);
  // The value as shown: whole number, or DecimalDigits decimals for the Float type.
  std::string Text() const;
  // Parses a number (a user edit); text that is no number is ignored.
  void SetText(const std::string& t);
  TTextSettings& TextSettings() { return ts_; }
  const TTextSettings& TextSettings() const { return ts_; }

  TNotifyEvent OnChange;
  bool ApplyProperty(const TPropValue& v) override;
  bool GetFloatProperty(const std::string& name, double& out) const override;
  bool SetFloatProperty(const std::string& name, double value) override;

 protected:
  double Normalize(double v) const;

 private:
  double value_ = 0, min_ = 0, max_ = 100;
  TNumValueType type_ = TNumValueType::Integer;
  int digits_ = 2;
  bool readOnly_ = false;
  TTextSettings ts_;
};

class TNumberBox : public TCustomNumberBox {
 public:
  explicit TNumberBox(TComponent* owner) : TCustomNumberBox(owner) {}
  PLAT_KIND("NumberBox")
};

// A number box of the Float type (DecimalDigits 0 unless set) whose buttons step by Increment.
class TSpinBox : public TCustomNumberBox {
 public:
  explicit TSpinBox(TComponent* owner);
  PLAT_KIND("SpinBox")
  double Increment() const { return inc_; }
  void SetIncrement(double i);
  void StepUp() { SetValue(Value() + inc_); }
  void StepDown() { SetValue(Value() - inc_); }
  bool ApplyProperty(const TPropValue& v) override;

 private:
  double inc_ = 1;
};

// Value kept in Min..Max; Frequency > 0 snaps it to multiples of Frequency from Min.
class TTrackBar : public TControl {
 public:
  explicit TTrackBar(TComponent* owner);
  PLAT_KIND("TrackBar")
  double Value() const { return value_; }
  void SetValue(double v);
  double Min() const { return min_; }
  double Max() const { return max_; }
  void SetMin(double m);
  void SetMax(double m);
  double Frequency() const { return freq_; }
  void SetFrequency(double f);
  TOrientation Orientation() const { return orient_; }
  void SetOrientation(TOrientation o);
  TNotifyEvent OnChange;
  bool ApplyProperty(const TPropValue& v) override;
  bool GetFloatProperty(const std::string& name, double& out) const override;
  bool SetFloatProperty(const std::string& name, double value) override;

 private:
  void Store(double v);
  double value_ = 0, min_ = 0, max_ = 10, freq_ = 0;
  TOrientation orient_ = TOrientation::Horizontal;
};

// A round knob; Value in degrees, kept in -180..180 (wrapping), snapped to multiples of
// Frequency when that is above 0.
class TArcDial : public TControl {
 public:
  explicit TArcDial(TComponent* owner);
  PLAT_KIND("ArcDial")
  double Value() const { return value_; }
  void SetValue(double degrees);
  double Frequency() const { return freq_; }
  void SetFrequency(double f);
  bool ShowValue() const { return showValue_; }
  void SetShowValue(bool s);
  TNotifyEvent OnChange;
  bool ApplyProperty(const TPropValue& v) override;
  bool GetFloatProperty(const std::string& name, double& out) const override;
  bool SetFloatProperty(const std::string& name, double value) override;

 private:
  double value_ = 0, freq_ = 0;
  bool showValue_ = false;
};

}  // namespace plat
