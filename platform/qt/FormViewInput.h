#pragma once
// Small conversions between Qt's input and the form model, shared by the view's source files.

#include <QRectF>
#include <Qt>

#include "platform/Controls.h"
#include "platform/qt/QtPaint.h"

namespace plat::qt::input {

template <class T>
T* As(TControl* c) {
  return dynamic_cast<T*>(c);
}

inline TShiftState ShiftOf(Qt::KeyboardModifiers m, Qt::MouseButtons b = Qt::NoButton) {
  TShiftState s = 0;
  if (m & Qt::ShiftModifier) s |= ssShift;
  if (m & Qt::AltModifier) s |= ssAlt;
  if (m & Qt::ControlModifier) s |= ssCtrl;
  if (b & Qt::LeftButton) s |= ssLeft;
  if (b & Qt::RightButton) s |= ssRight;
  if (b & Qt::MiddleButton) s |= ssMiddle;
  return s;
}

inline QRectF AbsRect(const TControl& c) {
  return ToQRect(c.AbsoluteRect());
}

}  // namespace plat::qt::input
