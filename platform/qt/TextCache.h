#pragma once
// Fonts and text measurements made once per font and text: building a QFont, finding its engine
// and laying a text out to measure it cost more than drawing the text, and the window measures
// every text it draws on every paint to know where its ink goes.

#include <QFont>
#include <QFontMetricsF>
#include <QRectF>
#include <QString>
#include <map>
#include <string>
#include <tuple>

#include "platform/Graphics.h"

namespace plat::qt {

class TextCache {
 public:
  const QFont& Font(const TFont& f);
  const QFontMetricsF& Metrics(const TFont& f);
  // As QFontMetricsF::boundingRect(box, flags, text) of the font.
  QRectF BoundingRect(const TFont& f, const QRectF& box, int flags, const QString& text);

 private:
  // Family, pixel size and style: what ToQFont reads.
  using FontKey = std::tuple<std::string, float, unsigned>;
  struct Entry {
    QFont font;
    QFontMetricsF metrics;
  };
  const Entry& Find(const TFont& f);
  std::map<FontKey, Entry> fonts_;
  // Font, box size, flags, text: where the text lies relative to the box's top-left corner.
  using BoundsKey = std::tuple<FontKey, qreal, qreal, int, QString>;
  std::map<BoundsKey, QRectF> bounds_;
};

}  // namespace plat::qt
