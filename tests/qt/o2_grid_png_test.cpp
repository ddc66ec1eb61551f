// The O2-reference grid painted through the Qt layer as the O2 sensor setup view shows it, into
// a PNG beside the other chart pictures (screenshots/charts/ in the build folder).

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cstdlib>

#include "QtTestUtil.h"
#include "converter/Tabgrid.h"
#include "platform/Controls.h"
#include "platform/Runtime.h"
#include "platform/qt/FormPainter.h"

namespace {

struct O2GridPng : ::testing::Test {
  plat::TestRuntime rt;
  plat::TForm form{nullptr};
  plat::TStringGrid* grid = new plat::TStringGrid(&form);
  TTabGrid tab;

  O2GridPng() {
    form.SetClientSize(400, 230);
    grid->SetParent(&form);
    grid->SetColumnCount(15);
    grid->SetBounds(0, 0, 393, 217);  // the form's grid
    tab.Attach(grid);
    tab.FillDefault(TTabGrid::kDefaultValue, TTabGrid::kDefaultXMax, TTabGrid::kDefaultYMax);
  }

  QImage Paint() {
    QImage img(static_cast<int>(form.ClientWidth()), static_cast<int>(form.ClientHeight()),
               QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::black);
    QPainter p(&img);
    plat::qt::FormPainter painter;
    painter.PaintForm(p, form);
    p.end();
    return img;
  }

  // Pixels of the image row y, between x0 and x1, that look like the fill colour given.
  static int Matching(const QImage& img, int y, int x0, int x1, bool (*looks)(QColor)) {
    int n = 0;
    for (int x = x0; x < x1; ++x) n += looks(img.pixelColor(x, y));
    return n;
  }
};

bool Bluish(QColor c) {
  return c.blue() > c.red() + 40;
}
bool Greyish(QColor c) {
  return std::abs(c.red() - c.blue()) < 12 && std::abs(c.red() - c.green()) < 12 && c.red() > 100 &&
         c.red() < 220;
}

// The grid is 100 rows of 2 pixels: the last one, the blue bottom axis with its grey corner,
// is drawn at the grid's foot.
TEST_F(O2GridPng, TheBottomAxisRowAndTheCornerAreDrawn) {
  const QImage img = Paint();
  EXPECT_TRUE(img.save(QString::fromStdString((qtest::PictureFolder() / "o2-grid.png").string())));
  ASSERT_EQ(grid->Height(), 200);
  const int lastRow = 198;  // the last row's upper pixel line
  const int column = 24;
  EXPECT_GT(Matching(img, lastRow, column + 2, 360 - 2, Bluish), 150);
  EXPECT_GT(Matching(img, lastRow, 2, column - 2, Greyish), 10);
}

}  // namespace
