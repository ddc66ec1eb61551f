// The connection log's lines on an adapter that cannot be used: a Russian line, then an English
// one, each saying that no device can be searched for.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/bluetooth/Bluetooth.h"

namespace {

using namespace plat::bt;

bool Ascii(std::string_view s) {
  return std::all_of(s.begin(), s.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string UnknownBackendLine() {
  TBluetooth bt(nullptr, MakeBackendFor("nonsense"));
  bt.SetEnabled(true);
  return bt.AdapterProblem();
}

TEST(AdapterTexts, EachIsARussianLineThenAnEnglishOne) {
  const std::string texts[] = {kNoServiceText, kNoAdapterText, kAdapterOffText, kNotEnabledText,
                               UnknownBackendLine()};
  for (const std::string_view text : texts) {
    SCOPED_TRACE(std::string(text));
    const std::size_t split = text.find('\n');
    ASSERT_NE(split, std::string_view::npos);
    const std::string_view russian = text.substr(0, split), english = text.substr(split + 1);
    EXPECT_FALSE(Ascii(russian));
    EXPECT_TRUE(Ascii(english));
    EXPECT_EQ(english.find('\n'), std::string_view::npos);
    EXPECT_NE(russian.find("невозможен"), std::string_view::npos);
    EXPECT_NE(english.find("no device can be searched for"), std::string_view::npos);
  }
}

TEST(AdapterTexts, ADisabledAdapterSaysSo) {
  TBluetooth bt(nullptr, MakeBackendFor("nonsense"));
  bt.SetEnabled(false);
  EXPECT_EQ(bt.AdapterProblem(), kNotEnabledText);
}

}  // namespace
