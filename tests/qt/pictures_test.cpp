/*
 * Checks the Qt picture set: each name the buttons need is listed, and each listed name draws into
 * a transparent 48 by 48 image and covers more than 115 of its 2304 pixels (integer 48*48/20).
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "platform/qt/Pictures.h"

namespace {

// Every picture the buttons name is there, draws, and leaves something visible.
TEST(Pictures, EachNamedPictureDraws) {
  const QStringList needed = {"bluetooth", "read",           "write",           "start",
                              "stop",      "throttle",       "page_connection", "page_table",
                              "page_log",  "page_dashboard", "page_more",       "language",
                              "folder",    "file_log",       "file_tab"};
  for (const QString& name : needed)
    EXPECT_TRUE(plat::qt::PictureNames().contains(name)) << name.toStdString();
  for (const QString& name : plat::qt::PictureNames()) {
    QImage img(48, 48, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    ASSERT_TRUE(plat::qt::DrawPicture(p, name, QRectF(0, 0, 48, 48))) << name.toStdString();
    p.end();
    int opaque = 0;
    // The image started fully transparent, so any pixel with nonzero alpha was drawn by the
    // picture.
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) opaque += qAlpha(img.pixel(x, y)) > 0;
    EXPECT_GT(opaque, 48 * 48 / 20) << name.toStdString();
  }
}

TEST(Pictures, UnknownNameDrawsNothing) {
  QImage img(8, 8, QImage::Format_ARGB32);
  QPainter p(&img);
  // An unknown name must report false, so callers can tell that nothing was drawn.
  EXPECT_FALSE(plat::qt::DrawPicture(p, "no such picture", QRectF(0, 0, 8, 8)));
  EXPECT_FALSE(plat::qt::HasPicture(""));
  EXPECT_TRUE(plat::qt::PicturePixmap("nothing", QSize(8, 8)).isNull());
}

}  // namespace
