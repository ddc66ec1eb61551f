#pragma once
// Number formatting and rounding as the program shows numbers: the general format (shortest text,
// up to 15 significant digits, no trailing zeros) with the user's decimal separator.

#include <cstdint>
#include <string>

namespace plat {

struct TFormatSettings {
  char DecimalSeparator = '.';
  // From LC_ALL, LC_NUMERIC or LANG, as the C library would choose: ',' for the locales that
  // write one (ru, de, fr...), '.' otherwise.
  static TFormatSettings FromEnvironment();
  static TFormatSettings ForLocaleName(const std::string& name);
};

std::string FloatToStr(double value, const TFormatSettings& fs);
std::string FloatToStr(double value);  // with the environment's settings
std::string IntToStr(std::int64_t value);
// Fixed number of decimals (0 to 15), rounded as printf rounds; never "-0".
std::string FloatToStrF(double value, int decimals, const TFormatSettings& fs);

// Rounding half to even, where the program rounds; other conversions truncate toward zero.
std::int64_t RoundHalfEven(double value);
double RoundHalfEvenTo(double value, int decimals);

// Text to number: false (and value untouched) when the text is not a whole number.
bool TryStrToInt(const std::string& text, std::int64_t& value);
// Accepts either decimal separator and blanks around the number; any C locale.
bool TryStrToFloat(const std::string& text, double& value);

// Reads like the C library's atoi (leading white space, a sign, digits, anything after ignored)
// but saturates at the 32-bit range instead of overflowing; no digits read as 0.
std::int32_t LeadingInt32(const std::string& text);

// Appends one code point as UTF-8 (nothing for a value past U+10FFFF).
void AppendUtf8(std::string& s, char32_t c);

}  // namespace plat
