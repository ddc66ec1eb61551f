#pragma once
// Turns a series of many points into a polyline with a few points per pixel column, so that
// drawing costs the same for a thousand points and for a million.

#include <QPointF>
#include <cstddef>
#include <vector>

namespace plat::qt {

// Linear map from axis values to device pixels: pixel = offset + (value - min) * scale.
struct AxisMap {
  double min = 0;
  double offset = 0;
  double scale = 1;
  double operator()(double v) const { return offset + (v - min) * scale; }
};

// Appends the device polyline of points (xs[i], ys[i]), i in [0, n), to out. Runs of consecutive
// points that fall into one pixel column keep only their first, lowest, highest and last point,
// which draws the same picture as all of them. With ascending x, only the points between
// xFrom and xTo (axis values) and one neighbour on each side are visited.
void DecimateLine(const double* xs, const double* ys, std::size_t n, const AxisMap& mx,
                  const AxisMap& my, bool xAscending, double xFrom, double xTo,
                  std::vector<QPointF>& out);

}  // namespace plat::qt
