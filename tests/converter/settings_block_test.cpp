// The settings block without a converter: images, presets, backup, build tables, refusals.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "converter/BuildVariant.h"
#include "converter/Commands.h"
#include "converter/Presets.h"
#include "converter/RXTX.h"
#include "converter/Table_IAT_ECT_CORR.h"
#include "platform/Runtime.h"

namespace {

// Fills the settings array from index 0 in list order and leaves the rest zero. Writing goes
// through at(), so a list longer than the array fails the test instead of writing past its end.
cmd::TSettingsValues Values(std::initializer_list<std::int16_t> v) {
  cmd::TSettingsValues out{};
  std::size_t i = 0;
  for (std::int16_t x : v) out.at(i++) = x;
  return out;
}

}  // namespace

// The block image holds two bytes per value, high byte first. 1000 is 0x03E8, so bytes 0 and 1 are
// 03 E8. Value 16 (-10, which is 0xFFF6) lands at bytes 32 and 33. The low-byte image keeps one
// byte per value. FromBytes sign-extends, so 80 00 gives -32768.
TEST(SettingsImages, HighByteFirstBlockLowByteImageAndSignedDecode) {
  cmd::TSettingsValues v{};
  v[0] = 1000;
  v[1] = 0x80;
  v[16] = -10;
  const cmd::TBlockImage block = cmd::BlockImage(v);
  EXPECT_EQ(block[0], 0x03);
  EXPECT_EQ(block[1], 0xE8);
  EXPECT_EQ(block[2], 0x00);
  EXPECT_EQ(block[3], 0x80);
  EXPECT_EQ(block[32], 0xFF);
  EXPECT_EQ(block[33], 0xF6);
  const cmd::TLowByteImage low = cmd::LowByteImage(v);
  EXPECT_EQ(low[0], 0xE8);
  EXPECT_EQ(low[16], 0xF6);
  EXPECT_EQ(cmd::DecodeBlock(block.data()), v);
  EXPECT_EQ(cmd::FromBytes(0xFF, 0xF6), -10);
  EXPECT_EQ(cmd::FromBytes(0x03, 0xE8), 1000);
  EXPECT_EQ(cmd::FromBytes(0x80, 0x00), -32768);
}

// A preset item shown for an id that the identify never accepts could never be seen.
TEST(BuildVariants, EachBuildShowsItsFiatStiloPresetForAnIdItAccepts) {
  // Each build's Fiat Stilo preset id must appear among the ids that build accepts.
  for (const TBuildVariant* v : {&kBuildVariant1, &kBuildVariant2}) {
    SCOPED_TRACE(v->Number);
    EXPECT_NE(std::find(v->AcceptedIds.begin(), v->AcceptedIds.end(), v->FiatStiloPresetId),
              v->AcceptedIds.end());
  }
}

TEST(BuildVariants, TheActiveTableIsTheOneOfTheBuildCompiled) {
  // A macro value of 2 selects table 2 and any other value selects table 1. The address comparison
  // rejects a copy of the right table. The Number check then fails for a macro value that is
  // neither 1 nor 2.
  const TBuildVariant& expected = QUORVANT_BUILD_VARIANT == 2 ? kBuildVariant2 : kBuildVariant1;
  EXPECT_EQ(&ActiveBuildVariant(), &expected);
  EXPECT_EQ(ActiveBuildVariant().Number, QUORVANT_BUILD_VARIANT);
}

class SettingsBlock : public ::testing::Test {
 protected:
  plat::TestRuntime rt;
  plat::TComponent owner;
  Table* table = new Table(&owner);
  // These collect the callback texts in the order the table reports them.
  std::vector<std::string> status, done;

  void SetUp() override {
    table->OnStatus = [this](const std::string& t) { status.push_back(t); };
    table->OnDone = [this](const std::string& t) { done.push_back(t); };
  }
};

TEST_F(SettingsBlock, StartsAtZeroAndBackupRestoresEditedValues) {
  // Restoring before any backup has been taken yields all zeros.
  table->RestoreTab();
  EXPECT_EQ(table->Tab.Values(), cmd::TSettingsValues{});
  EXPECT_EQ(Table::GetTabSize(), 17u);

  // The checks below confirm that item 0 restores the backup: index 16 keeps -10 and index 1 keeps
  // 1000, even after the BMW 3-pin preset overwrote them.
  table->InitSettings(table->OnStatus, table->OnDone);  // loads the default preset
  EXPECT_EQ(table->Tab.Get(1), 1000);
  table->Tab.Set(16, -10);
  table->BackupTab();
  table->LoadPresetBmw3Pin();
  table->ApplyPresetItem(0);
  EXPECT_EQ(table->Tab.Get(16), -10);
  EXPECT_EQ(table->Tab.Get(1), 1000);
  // Index 17 is one past the 17 values, so Get must throw rather than read outside.
  EXPECT_THROW(table->Tab.Get(17), std::out_of_range);
}

TEST_F(SettingsBlock, PresetItemsLoadTheirValuesWithReserved1023AndZeroOffset) {
  // Row k is the values for preset item k+1, listed in the same order as ops below. Every row has
  // 1023 at index 15 and 0 at index 16.
  const cmd::TSettingsValues expected[] = {
      Values({0, 1000, 0, 250, 1000, 0, 900, 150, 899, 900, 900, 20, 224, 0, 850, 1023, 0}),
      Values({30, 931, 0, 225, 992, 0, 814, 144, 800, 900, 938, 20, 224, 0, 850, 1023, 0}),
      Values({76, 995, 0, 247, 995, 0, 964, 134, 880, 900, 993, 0, 0, 0, 850, 1023, 0}),
      Values({162, 860, 0, 875, 860, 0, 1, 0, 899, 900, 1, 0, 0, 0, 850, 1023, 0}),
      Values({922, 102, 0, 875, 102, 102, 922, 0, 875, 876, 922, 0, 0, 0, 850, 1023, 0}),
  };
  Table& t = *table;
  const std::function<void()> ops[] = {
      [&] { t.LoadPresetNewStandard(); }, [&] { t.LoadPresetOldStandard(); },
      [&] { t.LoadPresetBmw4Pin(); }, [&] { t.LoadPresetBmw3Pin(); },
      [&] { t.LoadPresetFiatStilo(); }};
  for (int item = 1; item <= 5; ++item) {
    SCOPED_TRACE(kPresetItemTexts[static_cast<std::size_t>(item)]);
    // Index 16 is dirtied to 55 before each load, so the comparison proves the preset writes 0
    // there rather than leaving the old value.
    table->Tab.Set(16, 55);
    ops[item - 1]();
    EXPECT_EQ(table->Tab.Values(), expected[item - 1]);
    // Zeroing first shows that ApplyPresetItem alone produces the whole row, not a leftover from
    // the direct load.
    table->Tab.Assign({});
    table->ApplyPresetItem(item);
    EXPECT_EQ(table->Tab.Values(), expected[item - 1]);
  }
  const cmd::TSettingsValues before = table->Tab.Values();
  // Items outside 0..5 (6 and -1) must change nothing.
  table->ApplyPresetItem(6);
  table->ApplyPresetItem(-1);
  EXPECT_EQ(table->Tab.Values(), before);
  EXPECT_EQ(kPresetItemTexts[0], "Мои/Mine");
  EXPECT_EQ(kPresetItemTexts[5], "Fiat Stilo");
}

TEST_F(SettingsBlock, WithoutAByteChannelReadAndWriteRefuseAndLiveSendsDoNothing) {
  table->ReadFromConverter();
  table->WriteToConverter();
  table->SendLive();
  table->SendFiub(0x80);
  EXPECT_FALSE(table->SendBlockLive());
  // Only the read and the write show a box: two identical messages. The three live sends stay
  // silent, and no status or done callback runs.
  EXPECT_EQ(rt.Headless().Messages(),
            (std::vector<std::string>{"Converter is not connected", "Converter is not connected"}));
  EXPECT_TRUE(status.empty());
  EXPECT_TRUE(done.empty());
  EXPECT_FALSE(table->WriteRunning());
}
