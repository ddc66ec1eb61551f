/*
 * Converts between numbers and text for display: a decimal separator taken from the locale,
 * general and fixed float formats, half-to-even rounding, strict and lenient integer reading, and
 * UTF-8 encoding of code points. TFormatSettings carries only the separator. FromEnvironment picks
 * a locale name from the environment, and ForLocaleName maps its language to ',' or '.'. The
 * formatters build C-locale text and then swap '.' for that separator, while float parsing turns
 * ',' into '.' before reading.
 */
#include "platform/Format.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace plat {

TFormatSettings TFormatSettings::ForLocaleName(const std::string& name) {
  TFormatSettings fs;
  if (name.empty() || name == "C" || name == "POSIX") return fs;
  // The language is the text before the first '_', '.' or '@': "de_DE.UTF-8" gives "de" and so
  // ',', and "en_US" gives "en" and so '.'. A name with none of these characters is used whole.
  const std::string lang = name.substr(0, name.find_first_of("_.@"));
  static const char* const kComma[] = {"ru", "uk", "be", "de", "fr", "es", "it", "pt", "pl", "cs",
                                       "sk", "nl", "sv", "fi", "da", "nb", "nn", "tr", "el", "bg",
                                       "ro", "hu", "hr", "sr", "sl", "lt", "lv", "et", "kk", "id"};
  for (const char* c : kComma)
    if (lang == c) fs.DecimalSeparator = ',';
  return fs;
}

TFormatSettings TFormatSettings::FromEnvironment() {
  // The first variable that is set and non-empty wins, in this order; with none of them set, the
  // separator stays '.'.
  for (const char* var : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
    const char* v = std::getenv(var);
    if (v && *v) return ForLocaleName(v);
  }
  return {};
}

std::string FloatToStr(double value, const TFormatSettings& fs) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  // Negative zero compares equal to zero, so it also prints as "0".
  if (value == 0) return "0";
  // Worked on in a char buffer: GCC 12 warns falsely on string concatenation here at -O3.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15g", value);
  char* e = std::strchr(buf, 'e');
  char expText[16] = "";
  if (e) {
    // The exponent is rewritten without '+' or leading zeros: 1.5e-7 prints as "1.5e-07" and ends
    // as "1.5E-7", and 1e20 ends as "1E20".
    std::snprintf(expText, sizeof expText, "E%d", std::atoi(e + 1));
    *e = '\0';
  }
  // Trailing zeros and a bare point are dropped only from a mantissa that has a point, so "100"
  // keeps its zeros.
  if (std::strchr(buf, '.')) {
    std::size_t n = std::strlen(buf);
    while (n > 0 && buf[n - 1] == '0') buf[--n] = '\0';
    if (n > 0 && buf[n - 1] == '.') buf[--n] = '\0';
  }
  // The separator is swapped last, after the exponent has been split off and the zeros trimmed.
  for (char* c = buf; *c; ++c)
    if (*c == '.') *c = fs.DecimalSeparator;
  std::string out(buf);
  out.append(expText);
  return out;
}

std::string FloatToStr(double value) {
  return FloatToStr(value, TFormatSettings::FromEnvironment());
}

std::string IntToStr(std::int64_t value) {
  return std::to_string(value);
}

// Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
std::int64_t RoundHalfEven(double value) {
  return static_cast<std::int64_t>(std::nearbyint(value));  // default rounding mode: to even
}

double RoundHalfEvenTo(double value, int decimals) {
  const double scale = std::pow(10.0, decimals);
  // Scales, rounds and scales back: 0.125 to 2 decimals is 12.5, which rounds to 12 and gives
  // 0.12.
  return std::nearbyint(value * scale) / scale;
}

bool TryStrToInt(const std::string& text, std::int64_t& value) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  // Rejects overflow (errno), text with no digits, and anything after the number. strtoll itself
  // still skips leading white space and takes a sign, so " -42" is accepted but "42 " is not.
  if (errno != 0 || end == text.c_str() || *end != '\0') return false;
  value = v;
  return true;
}

bool TryStrToFloat(const std::string& text, double& value) {
  // Only spaces are trimmed, and all-blank text fails.
  std::size_t b = text.find_first_not_of(' ');
  std::size_t e = text.find_last_not_of(' ');
  if (b == std::string::npos) return false;
  std::string t = text.substr(b, e - b + 1);
  // Every comma becomes a point, so "1,5" reads as 1.5. "1,000.5" fails, because parsing stops at
  // the second point and leaves text unread.
  for (char& c : t)
    if (c == ',') c = '.';
  // from_chars takes a leading '-' but not '+', so one '+' is skipped.
  const char* first = t.c_str() + (t[0] == '+' ? 1 : 0);
  const char* last = t.c_str() + t.size();
  double v = 0;
  // from_chars reads the same in every C locale.
  const auto r = std::from_chars(first, last, v);
  if (r.ec != std::errc() || r.ptr != last) return false;
  value = v;
  return true;
}

std::string FloatToStrF(double value, int decimals, const TFormatSettings& fs) {
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed,
                               decimals < 0 ? 0 : (decimals > 15 ? 15 : decimals));
  std::string s(buf, r.ptr);
  // No "-0" for a value that shows as zero.
  if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
  for (char& c : s)
    if (c == '.') c = fs.DecimalSeparator;
  return s;
}

void AppendUtf8(std::string& s, char32_t c) {
  // Uses one to four bytes by range, with six payload bits in each continuation byte: U+00E9
  // becomes 0xC3 0xA9.
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x110000) {
    s += static_cast<char>(0xF0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::int32_t LeadingInt32(const std::string& text) {
  // strtoll saturates at the 64-bit limits; the clamp takes that to 32 bits.
  const long long v = std::strtoll(text.c_str(), nullptr, 10);
  // Text with no digits gives 0, and "99999999999" clamps to 2147483647.
  return static_cast<std::int32_t>(std::clamp<long long>(
      v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

}  // namespace plat
