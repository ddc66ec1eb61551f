/*
 * Reads a firmware image written as hex text and checks its block layout before anything is sent.
 * ReadHexImage fills a caller's buffer from ReadHexByte until a non-hex character, end of file or
 * a full buffer, and reports when more bytes followed. CheckImage then walks the blocks, each led
 * by a two-byte high-first length that BlockLength extends by the header size, and returns the
 * first fault with the offset of its block. ImageFaultText turns that result into an English and
 * Russian message.
 */
#include "converter/FirmwareImage.h"

namespace fw {

namespace {

int HexValue(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The white space the C library's formatted read skips.
bool IsBlank(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

// Skips blanks, then takes one or two hex digits: "3f" gives 63, while a lone "A" before a blank
// gives 10. A non-hex character is pushed back, so the next call returns nothing and the image
// read stops there.
std::optional<std::uint8_t> ReadHexByte(std::FILE* file) {
  int c = std::fgetc(file);
  while (c != EOF && IsBlank(c)) c = std::fgetc(file);
  const int high = HexValue(c);
  if (high < 0) {
    if (c != EOF) std::ungetc(c, file);
    return std::nullopt;
  }
  c = std::fgetc(file);
  const int low = HexValue(c);
  if (low < 0) {
    if (c != EOF) std::ungetc(c, file);
    return static_cast<std::uint8_t>(high);
  }
  return static_cast<std::uint8_t>(high * 16 + low);
}

// A byte read while into is already full sets overflow and is dropped; the return counts only the
// bytes stored.
std::size_t ReadHexImage(std::FILE* file, std::span<std::uint8_t> into, bool& overflow) {
  overflow = false;
  std::size_t n = 0;
  while (const auto b = ReadHexByte(file)) {
    if (n == into.size()) {
      overflow = true;
      break;
    }
    into[n++] = *b;
  }
  return n;
}

// Header bytes 0x01 0x02 give 258 plus kBlockHeaderBytes. Needs two bytes at offset, which
// CheckImage checks first.
std::size_t BlockLength(std::span<const std::uint8_t> image, std::size_t offset) {
  return static_cast<std::size_t>(image[offset]) * 256 + image[offset + 1] + kBlockHeaderBytes;
}

TImageCheck CheckImage(std::span<const std::uint8_t> image, bool overflow) {
  // Size is judged before emptiness, so an overflowing read reports TooLarge at offset 0.
  if (overflow || image.size() > kImageMaxBytes) return {TImageFault::TooLarge, 0};
  if (image.empty()) return {TImageFault::Empty, 0};
  std::size_t offset = 0;
  while (offset < image.size()) {
    if (image.size() - offset < kBlockHeaderBytes) return {TImageFault::TruncatedHeader, offset};
    const std::size_t len = BlockLength(image, offset);
    // Comparing with the bytes left, not offset + len, keeps the sum from wrapping on a large
    // length.
    if (len > image.size() - offset) return {TImageFault::BlockPastEnd, offset};
    offset += len;
  }
  return {};
}

// A check with no fault gives an empty string; each structural fault names the offset of the
// failing block.
std::string ImageFaultText(const TImageCheck& check) {
  const std::string at = std::to_string(check.Offset);
  switch (check.Fault) {
    case TImageFault::None:
      return {};
    case TImageFault::Empty:
      return "Error: the firmware file holds no image. Nothing was sent.\n\n"
             "Ошибка: файл прошивки не содержит образа. Ничего не отправлено.";
    case TImageFault::TooLarge:
      return "Error: the firmware image is larger than " + std::to_string(kImageMaxBytes) +
             " bytes. Nothing was sent.\n\nОшибка: образ прошивки больше " +
             std::to_string(kImageMaxBytes) + " байт. Ничего не отправлено.";
    case TImageFault::TruncatedHeader:
      return "Error: the firmware image is damaged: the block at byte " + at +
             " has no complete length. Nothing was sent.\n\nОшибка: образ прошивки повреждён: у "
             "блока с байта " +
             at + " неполная длина. Ничего не отправлено.";
    case TImageFault::BlockPastEnd:
      return "Error: the firmware image is damaged: the block at byte " + at +
             " runs past the end of the image. Nothing was sent.\n\nОшибка: образ прошивки "
             "повреждён: блок с байта " +
             at + " выходит за конец образа. Ничего не отправлено.";
  }
  return {};
}

}  // namespace fw
