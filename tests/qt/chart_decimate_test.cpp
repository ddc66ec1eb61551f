#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>

#include "platform/qt/ChartDecimate.h"

namespace {

using plat::qt::AxisMap;
using plat::qt::DecimateLine;

struct Extent {
  double lo = 1e300, hi = -1e300;
  void Add(double v) { lo = std::min(lo, v), hi = std::max(hi, v); }
};

std::map<long, Extent> Columns(const std::vector<QPointF>& pts) {
  std::map<long, Extent> m;
  for (const QPointF& p : pts) m[static_cast<long>(std::floor(p.x()))].Add(p.y());
  return m;
}

// The reduced line covers exactly the same vertical extent in every pixel column as all points,
// with at most four points per column, whether x ascends or not.
TEST(ChartDecimate, KeepsEachColumnsExtentWithFewPoints) {
  std::mt19937 rng(7);
  std::normal_distribution<double> noise(0, 30);
  for (bool ascending : {true, false}) {
    const std::size_t n = 200000;
    std::vector<double> xs(n), ys(n);
    for (std::size_t i = 0; i < n; ++i) {
      xs[i] = ascending ? static_cast<double>(i) : 1000.0 * std::sin(i * 0.001);
      ys[i] = 100 + noise(rng);
    }
    const AxisMap mx{0, 10, 400.0 / n}, my{0, 300, -1};  // 400 px wide, y flipped
    std::vector<QPointF> full, reduced;
    for (std::size_t i = 0; i < n; ++i) full.emplace_back(mx(xs[i]), my(ys[i]));
    DecimateLine(xs.data(), ys.data(), n, mx, my, ascending, -1e9, 1e9, reduced);
    const auto a = Columns(full), b = Columns(reduced);
    ASSERT_EQ(a.size(), b.size());
    for (const auto& [col, e] : a) {
      EXPECT_DOUBLE_EQ(b.at(col).lo, e.lo) << col;
      EXPECT_DOUBLE_EQ(b.at(col).hi, e.hi) << col;
    }
    if (ascending) {
      EXPECT_LE(reduced.size(), 4 * a.size());
    }
    EXPECT_EQ(reduced.front(), full.front());
    EXPECT_EQ(reduced.back(), full.back());
  }
}

TEST(ChartDecimate, VisitsOnlyTheVisibleRangeWhenAscending) {
  std::vector<double> xs{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, ys(10, 1.0);
  const AxisMap mx{0, 0, 100}, my{0, 0, 1};
  std::vector<QPointF> out;
  DecimateLine(xs.data(), ys.data(), xs.size(), mx, my, true, 3.5, 5.5, out);
  // 3 .. 6: the visible points and one neighbour each side, so the line reaches the edges.
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out.front().x(), 300);
  EXPECT_EQ(out.back().x(), 600);
  out.clear();
  DecimateLine(xs.data(), ys.data(), 0, mx, my, true, 0, 9, out);
  EXPECT_TRUE(out.empty());
}

}  // namespace
