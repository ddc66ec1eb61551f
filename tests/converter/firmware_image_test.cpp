// Reading the firmware image from its hexadecimal text, and the check before anything is sent.

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "FirmwareFiles.h"
#include "converter/FirmwareImage.h"
#include "converter/UpdateThread.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct FileCloser {
  // With this deleter the temporary file is closed when its FilePtr leaves scope.
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// The text is written to an anonymous temporary file, which is rewound so the reader starts at its
// first byte.
FilePtr FileWith(const std::string& text) {
  FilePtr f(std::tmpfile());
  std::fwrite(text.data(), 1, text.size(), f.get());
  std::rewind(f.get());
  return f;
}

// The 64-byte buffer holds every case here, so the overflow flag is not looked at. Only the n
// bytes that ReadHexImage reports are returned.
Bytes ReadAll(const std::string& text) {
  FilePtr f = FileWith(text);
  std::array<std::uint8_t, 64> buf{};
  bool overflow = false;
  const std::size_t n = fw::ReadHexImage(f.get(), buf, overflow);
  return Bytes(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(n));
}

struct HexCase {
  const char* text;
  Bytes bytes;
};

class HexReader : public ::testing::TestWithParam<HexCase> {};

// Blanks between and around values are skipped, and letter case does not matter. A value takes at
// most two digits, so "ABC" gives AB then 0C, and a newline ends a one-digit value. The first
// character that is neither hex nor blank ends the read: "Z0A" yields nothing, "0A Z 1B" yields
// 0A, and "0x1B" yields only 00.
TEST_P(HexReader, TakesHexDigitsOnlyTwoAtMostPerValue) {
  EXPECT_EQ(ReadAll(GetParam().text), GetParam().bytes) << '"' << GetParam().text << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HexReader,
    ::testing::Values(HexCase{"0A1B", {0x0A, 0x1B}}, HexCase{"0A 1B\n", {0x0A, 0x1B}},
                      HexCase{"0a1b", {0x0A, 0x1B}}, HexCase{"ABC", {0xAB, 0x0C}},
                      HexCase{"0A\nB", {0x0A, 0x0B}}, HexCase{" \t\r\n\v\f7f", {0x7F}},
                      HexCase{"", {}}, HexCase{"   \n", {}}, HexCase{"Z0A", {}},
                      HexCase{"0A Z 1B", {0x0A}}, HexCase{"0x1B", {0x00}}, HexCase{"+1B", {}},
                      HexCase{"-1", {}}, HexCase{"0A,1B", {0x0A}}));

// With room for two bytes, "0102" fits exactly and "010203" also returns 2 but sets the flag,
// keeping 01 02. The flag starts opposite to the expected value, which shows it is written in both
// cases.
TEST(HexReader, MoreValuesThanRoomIsAnOverflowAndKeepsWhatFits) {
  std::array<std::uint8_t, 2> buf{};
  for (const auto& [text, overflow] :
       std::vector<std::pair<std::string, bool>>{{"0102", false}, {"010203", true}}) {
    FilePtr f = FileWith(text);
    bool over = !overflow;
    EXPECT_EQ(fw::ReadHexImage(f.get(), buf, over), 2u) << text;
    EXPECT_EQ(over, overflow) << text;
    EXPECT_EQ(buf, (std::array<std::uint8_t, 2>{1, 2})) << text;
  }
}

struct CheckCase {
  const char* name;
  Bytes image;
  bool overflow;
  fw::TImageFault fault;
  std::size_t offset;
};

class ImageCheck : public ::testing::TestWithParam<CheckCase> {};

TEST_P(ImageCheck, FindsTheFirstFault) {
  const CheckCase& c = GetParam();
  const fw::TImageCheck check = fw::CheckImage(c.image, c.overflow);
  EXPECT_EQ(check.Fault, c.fault) << c.name;
  if (c.fault != fw::TImageFault::None) {
    // The offset is compared only when a fault is expected, since a clean image carries no
    // meaningful offset.
    EXPECT_EQ(check.Offset, c.offset) << c.name;
  }
}

// The image is a run of blocks, each a two-byte big-endian length and then that many bytes. So
// {0,2,1,2,0,1,3} is a 2-byte block and a 1-byte block, and {1,0,1} announces 256 bytes. The
// offset is where the faulty header starts, 4 in both one-block-then-fault cases. The overflow
// flag gives TooLarge even when the image itself is well formed.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImageCheck,
    ::testing::Values(
        CheckCase{"empty", {}, false, fw::TImageFault::Empty, 0},
        CheckCase{"one empty block", {0, 0}, false, fw::TImageFault::None, 0},
        CheckCase{"two blocks", {0, 2, 1, 2, 0, 1, 3}, false, fw::TImageFault::None, 0},
        CheckCase{"lone length byte", {0, 2, 1, 2, 0}, false, fw::TImageFault::TruncatedHeader, 4},
        CheckCase{"single byte", {5}, false, fw::TImageFault::TruncatedHeader, 0},
        CheckCase{
            "block past end", {0, 2, 1, 2, 0, 3, 1, 2}, false, fw::TImageFault::BlockPastEnd, 4},
        CheckCase{
            "high length byte counts 256", {1, 0, 1}, false, fw::TImageFault::BlockPastEnd, 0},
        CheckCase{"file held more than the limit", {0, 0}, true, fw::TImageFault::TooLarge, 0}),
    [](const auto& info) {
      // Test names allow only letters, digits and underscores, so every other character becomes
      // '_'.
      std::string n = info.param.name;
      for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

TEST(ImageCheck, AnImageOfExactlyTheLimitPassesOneMoreByteIsTooLarge) {
  // Blocks of 65535 data bytes and a last one that fills the image to the limit.
  Bytes image;
  // Each whole block is 2 + 65535 = 65537 bytes, and the loop adds one only while it still fits
  // under the limit. The last header then announces rest = limit − size − 2, which is below 65535,
  // so the image ends exactly at kImageMaxBytes.
  while (image.size() + 65537 <= fw::kImageMaxBytes) {
    image.push_back(0xFF);
    image.push_back(0xFF);
    image.resize(image.size() + 0xFFFF, 0xA5);
  }
  const std::size_t rest = fw::kImageMaxBytes - image.size() - 2;
  image.push_back(static_cast<std::uint8_t>(rest >> 8));
  image.push_back(static_cast<std::uint8_t>(rest & 0xFF));
  image.resize(fw::kImageMaxBytes, 0x5A);
  EXPECT_TRUE(fw::CheckImage(image, false).Ok());
  // The extra byte would also be a lone length byte. TooLarge is reported instead, so the size is
  // judged before the block structure.
  image.push_back(0);
  EXPECT_EQ(fw::CheckImage(image, false).Fault, fw::TImageFault::TooLarge);
}

TEST(ImageCheck, EveryFaultHasABilingualText) {
  for (fw::TImageFault f : {fw::TImageFault::Empty, fw::TImageFault::TooLarge,
                            fw::TImageFault::TruncatedHeader, fw::TImageFault::BlockPastEnd}) {
    // The offset 7 is arbitrary. Each of the four faults must carry both sentences.
    const std::string text = fw::ImageFaultText({f, 7});
    EXPECT_NE(text.find("Nothing was sent."), std::string::npos) << text;
    EXPECT_NE(text.find("Ничего не отправлено."), std::string::npos) << text;
  }
}

struct ProgressCase {
  std::int64_t acked, imageLen;
  const char* text;
};

class Progress : public ::testing::TestWithParam<ProgressCase> {};

// ProgressText gives acked/imageLen as a percent rounded half to even: 125/1000 = 12.5 → 12,
// 135/1000 = 13.5 → 14, 5/1000 = 0.5 → 0, and 15/1000 = 1.5 → 2. 262143/262144 is 99.9996 and
// shows as 100.
TEST_P(Progress, RoundsHalfToEven) {
  EXPECT_EQ(UpdateThread::ProgressText(GetParam().acked, GetParam().imageLen), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Cases, Progress,
                         ::testing::Values(ProgressCase{125, 1000, "12%"},
                                           ProgressCase{135, 1000, "14%"},
                                           ProgressCase{5, 1000, "0%"},
                                           ProgressCase{15, 1000, "2%"}, ProgressCase{1, 3, "33%"},
                                           ProgressCase{2, 3, "67%"}, ProgressCase{0, 8, "0%"},
                                           ProgressCase{8, 8, "100%"},
                                           ProgressCase{262143, 262144, "100%"}));

}  // namespace
