/*
 * Checks that QtSound raises plat::Exception when asked to open a missing or empty path, to play
 * with nothing open, or to open even an existing file when built with a callable that returns
 * false, and that it never reports playing.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>

#include "platform/Exception.h"
#include "platform/qt/QtMedia.h"

namespace {

TEST(QtSound, MissingFileOrNoOutputRaisesAndNothingPlays) {
  plat::qt::QtSound withOutput([] { return true; });
  EXPECT_THROW(withOutput.Open("/no/such/Sound/Good.mp3"), plat::Exception);
  EXPECT_THROW(withOutput.Open(""), plat::Exception);
  EXPECT_THROW(withOutput.Play(), plat::Exception);  // nothing open
  EXPECT_FALSE(withOutput.Playing());

  QTemporaryDir dir;
  const std::string kSound = dir.filePath("Good.mp3").toStdString();
  // The file exists but holds plain text, so the failure below cannot come from a missing file.
  std::ofstream(kSound) << "not really a sound";
  plat::qt::QtSound noOutput([] { return false; });
  EXPECT_THROW(noOutput.Open(kSound), plat::Exception);
  EXPECT_THROW(noOutput.Play(), plat::Exception);
  noOutput.Stop();  // harmless
  EXPECT_FALSE(noOutput.Playing());
}

}  // namespace
