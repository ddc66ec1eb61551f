#include "platform/qt/ChartDecimate.h"

#include <algorithm>
#include <cmath>

namespace plat::qt {

void DecimateLine(const double* xs, const double* ys, std::size_t n, const AxisMap& mx,
                  const AxisMap& my, bool xAscending, double xFrom, double xTo,
                  std::vector<QPointF>& out) {
  if (n == 0) return;
  std::size_t begin = 0, end = n;
  if (xAscending) {
    if (xFrom > xTo) std::swap(xFrom, xTo);
    begin = static_cast<std::size_t>(std::lower_bound(xs, xs + n, xFrom) - xs);
    end = static_cast<std::size_t>(std::upper_bound(xs, xs + n, xTo) - xs);
    if (begin > 0) --begin;
    if (end < n) ++end;
  }
  // One run = the points of one pixel column, in order. Plain doubles in the loop: it runs
  // once per point.
  bool open = false;
  long column = 0;
  double fx = 0, fy = 0, lx = 0, ly = 0, lowX = 0, lowY = 0, highX = 0, highY = 0;
  std::size_t lowAt = 0, highAt = 0;
  auto flush = [&] {
    const QPointF first(fx, fy), last(lx, ly), low(lowX, lowY), high(highX, highY);
    out.push_back(first);
    // Keep the extremes in the order they came, so the line goes through them as drawn.
    const bool lowFirst = lowAt <= highAt;
    const QPointF a = lowFirst ? low : high, b = lowFirst ? high : low;
    if (a != first && a != last) out.push_back(a);
    if (b != first && b != last && b != a) out.push_back(b);
    if (last != first) out.push_back(last);
  };
  const double xo = mx.offset - mx.min * mx.scale, yo = my.offset - my.min * my.scale;
  for (std::size_t i = begin; i < end; ++i) {
    const double px = xo + xs[i] * mx.scale, py = yo + ys[i] * my.scale;
    if (!std::isfinite(px) || !std::isfinite(py)) continue;
    const long col = px >= 0 ? static_cast<long>(px) : static_cast<long>(std::floor(px));
    if (open && col == column) {
      lx = px, ly = py;
      // Device y grows downwards: "low" is the largest y.
      if (py > lowY) lowX = px, lowY = py, lowAt = i;
      if (py < highY) highX = px, highY = py, highAt = i;
      continue;
    }
    if (open) flush();
    open = true;
    column = col;
    fx = lx = lowX = highX = px;
    fy = ly = lowY = highY = py;
    lowAt = highAt = i;
  }
  if (open) flush();
}

}  // namespace plat::qt
