/*
 * Tests the formatting, parsing and stream helpers: float-to-text in general and fixed forms with
 * a chosen decimal separator, the separator for a locale name, half-to-even rounding, and parsing
 * that leaves its target unchanged on failure. The stream tests cover reads and seeks on a memory
 * stream, an atomic file write read back through LoadFromFile, and the errors raised when opening
 * a missing file or a directory.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/Format.h"
#include "platform/Streams.h"

using namespace plat;

// Up to 15 significant digits, as 1/3 shows; very small and very large values switch to E notation
// with a bare exponent.
TEST(Format, GeneralFormatShortestUpTo15Digits) {
  const TFormatSettings dot{'.'}, comma{','};
  struct Case {
    double v;
    const char* dot;
    const char* comma;
  } cases[] = {
      {0, "0", "0"},
      {1, "1", "1"},
      {0.1, "0.1", "0,1"},
      {-2.5, "-2.5", "-2,5"},
      {1.0 / 3, "0.333333333333333", "0,333333333333333"},
      {100, "100", "100"},
      {1e-5, "1E-5", "1E-5"},
      {1.5e20, "1.5E20", "1,5E20"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FloatToStr(c.v, dot), c.dot) << c.v;
    EXPECT_EQ(FloatToStr(c.v, comma), c.comma) << c.v;
  }
}

TEST(Format, FixedDecimals) {
  const TFormatSettings dot{'.'}, comma{','};
  EXPECT_EQ(FloatToStrF(1.5, 2, dot), "1.50");
  EXPECT_EQ(FloatToStrF(1.5, 2, comma), "1,50");
  EXPECT_EQ(FloatToStrF(-2, 1, dot), "-2.0");
  EXPECT_EQ(FloatToStrF(-0.2, 0, dot), "0");  // never "-0"
  // A negative digit count gives no decimals.
  EXPECT_EQ(FloatToStrF(7, -1, dot), "7");
}

TEST(Format, LocaleDecimalSeparator) {
  EXPECT_EQ(TFormatSettings::ForLocaleName("ru_RU.UTF-8").DecimalSeparator, ',');
  EXPECT_EQ(TFormatSettings::ForLocaleName("en_US.UTF-8").DecimalSeparator, '.');
  EXPECT_EQ(TFormatSettings::ForLocaleName("C").DecimalSeparator, '.');
}

TEST(Format, RoundsHalfToEven) {
  EXPECT_EQ(RoundHalfEven(0.5), 0);
  EXPECT_EQ(RoundHalfEven(1.5), 2);
  EXPECT_EQ(RoundHalfEven(2.5), 2);
  EXPECT_EQ(RoundHalfEven(-2.5), -2);
  EXPECT_EQ(RoundHalfEven(2.6), 3);
  // 1.25 to one digit is a tie and goes to the even neighbour 1.2; DOUBLE_EQ is used because 1.2
  // has no exact binary form.
  EXPECT_DOUBLE_EQ(RoundHalfEvenTo(1.25, 1), 1.2);
}

TEST(Format, ParsesNumbersAndRejectsGarbage) {
  std::int64_t i = 7;
  EXPECT_TRUE(TryStrToInt("-42", i));
  EXPECT_EQ(i, -42);
  // Each failed parse leaves i at -42, including a value too large for 64 bits.
  for (const char* bad : {"", "4x", "x", "99999999999999999999999"}) {
    EXPECT_FALSE(TryStrToInt(bad, i)) << bad;
    EXPECT_EQ(i, -42);
  }
  double d = 0;
  // Float parsing takes a comma as the separator, spaces around the number and a plus sign, but
  // rejects a second separator and blank text.
  EXPECT_TRUE(TryStrToFloat("1,5", d));
  EXPECT_DOUBLE_EQ(d, 1.5);
  EXPECT_FALSE(TryStrToFloat("1.5.", d));
  EXPECT_TRUE(TryStrToFloat(" +2.5 ", d));
  EXPECT_DOUBLE_EQ(d, 2.5);
  EXPECT_FALSE(TryStrToFloat("  ", d));
}

TEST(Streams, MemoryStreamReadWriteSeek) {
  TMemoryStream m;
  const char text[] = "OrLeK";
  m.WriteBuffer(text, 5);
  EXPECT_EQ(m.Size(), 5);
  m.SetPosition(2);
  char buf[8] = {};
  // From position 2 only three of the five bytes remain, so Read returns 3 though 8 were asked,
  // while ReadBuffer at the end throws instead of returning short.
  EXPECT_EQ(m.Read(buf, 8), 3);
  EXPECT_STREQ(buf, "LeK");
  EXPECT_THROW(m.ReadBuffer(buf, 1), EStreamError);
}

TEST(Streams, FilesRoundTripAndFailClearly) {
  const auto dir = std::filesystem::temp_directory_path() / "quorvant_streams_test";
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "a.bin").string();
  WriteFileAtomic(path, {1, 2, 3});
  TMemoryStream m;
  m.LoadFromFile(path);
  EXPECT_EQ(m.Bytes(), (std::vector<std::uint8_t>{1, 2, 3}));
  // No .tmp file is left next to the target after the atomic write.
  EXPECT_FALSE(FileExists(path + ".tmp"));
  try {
    TFileStream f((dir / "missing.bin").string(), fmOpenRead);
    FAIL();
  } catch (const EFOpenError& e) {
    // The open error's message names the missing file.
    EXPECT_NE(std::string(e.what()).find("missing.bin"), std::string::npos);
  }
  // Opening a directory for reading raises the same error.
  EXPECT_THROW(TFileStream(dir.string(), fmOpenRead), EFOpenError);
  EXPECT_TRUE(DeleteFile(path));
  // The second delete returns false because the file is already gone.
  EXPECT_FALSE(DeleteFile(path));
  std::filesystem::remove_all(dir);
}
