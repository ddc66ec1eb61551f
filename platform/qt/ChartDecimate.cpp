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
  // One run = the points of one pixel column, in order.
  bool open = false;
  long column = 0;
  QPointF first, last, low, high;
  std::size_t lowAt = 0, highAt = 0;
  auto flush = [&] {
    out.push_back(first);
    // Keep the extremes in the order they came, so the line goes through them as drawn.
    const bool lowFirst = lowAt <= highAt;
    const QPointF a = lowFirst ? low : high, b = lowFirst ? high : low;
    if (a != first && a != last) out.push_back(a);
    if (b != first && b != last && b != a) out.push_back(b);
    if (last != first) out.push_back(last);
  };
  for (std::size_t i = begin; i < end; ++i) {
    const double px = mx(xs[i]), py = my(ys[i]);
    if (!std::isfinite(px) || !std::isfinite(py)) continue;
    const QPointF p(px, py);
    const long col = static_cast<long>(std::floor(px));
    if (open && col == column) {
      last = p;
      // Device y grows downwards: "low" is the largest y.
      if (py > low.y()) low = p, lowAt = i;
      if (py < high.y()) high = p, highAt = i;
      continue;
    }
    if (open) flush();
    open = true;
    column = col;
    first = last = low = high = p;
    lowAt = highAt = i;
  }
  if (open) flush();
}

}  // namespace plat::qt
