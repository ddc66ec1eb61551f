// After every reconnect the converter runs the block the dashboard shows: a run resumed behind
// the window's back, or a start that came before the reconnect's read, gets the block live; a
// change the lost link cut short is kept only for the reconnect and the converter it was meant
// for; the range check after the reconnect's read looks at what was read; and "Mine" keeps the
// tuner's kept change.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "converter/Presets.h"
#include "mainwindow/SettingsRules.h"
#include "tests/mainwindow/SettingsFixture.h"

namespace {

class ReconnectBlock : public mwtest::HeldBoxSettingsTest {
 protected:
  void StartStop() { form->StartStop_rectClick(form->StartStop_rect); }
  void Plus() {
    Press(form->PlusBtn);
    Release(form->PlusBtn);
  }
  void Write() { form->ReadTab_aniFinish(form->DashWriteTab_ani); }
  // "+" on the angle offset, then the converter restarts and the write of the change fails: it
  // is kept. Returns the tuner's block.
  cmd::TSettingsValues PlusThenWriteToARestartedConverter() {
    form->RbAlpha->SetIsChecked(true);
    Plus();
    const cmd::TSettingsValues tuners = Tab();
    RestartConverter();
    Write();
    return tuners;
  }
  void ChoosePreset(std::size_t item) { form->SettingsCombo->SetItemIndex(static_cast<int>(item)); }
  // The search found the converter again and the window has settled after it.
  void WaitForTheReconnect() {
    RunUntil([this] {
      return form->Link->IsConnected() && !form->TimerBT->Enabled() && !form->Table->WriteRunning();
    });
    rt.Loop().RunFor(3000);
  }
  // The settings blocks the converter got live since its record was last cleared.
  std::vector<emu::Bytes> LiveBlocks() {
    std::vector<emu::Bytes> out;
    for (const emu::Command& c : CommandsOf("fiub")) out.push_back(c.payload);
    return out;
  }
};

// ---- a run resumed after the converter restarted -----------------------------------------------

TEST_F(ReconnectBlock, RunResumedAfterARestartGetsTheBlockShown) {
  Connect();
  StartStop();
  rt.Loop().RunFor(1000);
  form->RbAlpha->SetIsChecked(true);
  Plus();
  const cmd::TSettingsValues tuners = Tab();
  ASSERT_EQ(LiveBlocks(), std::vector<emu::Bytes>{LiveImage(tuners)});
  RestartConverter();
  RunUntil([this] { return converter->Streaming() && !LiveBlocks().empty(); });
  rt.Loop().RunFor(2000);

  EXPECT_TRUE(Messages().empty());
  EXPECT_TRUE(form->Stop_img->Visible());
  EXPECT_EQ(LiveBlocks(), std::vector<emu::Bytes>{LiveImage(tuners)});
  EXPECT_EQ(Tab(), tuners);
  // The block went after the run's start, and no read met the stream.
  const std::vector<std::string> w = converter->Words();
  const auto start = std::find(w.begin(), w.end(), "fiusfiul");
  ASSERT_NE(start, w.end());
  EXPECT_NE(std::find(start, w.end(), "fiub"), w.end());
  EXPECT_EQ(std::find(w.begin(), w.end(), "fiusfiur"), w.end());
  StartStop();
  EXPECT_FALSE(converter->Streaming());
}

// "+" during a run on a link that died unnoticed: its box says the settings go once the converter
// is connected, and the resume sends them, once.
TEST_F(ReconnectBlock, ChangeCutDuringARunGoesWithTheResume) {
  Connect();
  StartStop();
  rt.Loop().RunFor(1000);
  form->RbAlpha->SetIsChecked(true);
  boxes_->HoldFor(10000);
  // It dies under the block's word, before the run's reader can notice.
  const std::shared_ptr<emu::Converter> c = converter;
  auto dropped = std::make_shared<std::atomic<bool>>(false);
  sent->Set([c, dropped](const plat::bt::TBytes& bytes) {
    if (std::string(bytes.begin(), bytes.end()) != "fiub" || dropped->exchange(true)) return;
    c->DropLink();
    c->ClearRecord();
  });
  Plus();  // the box stays up while the run is resumed behind it
  sent->Set({});
  const cmd::TSettingsValues tuners = Tab();
  boxes_->HoldFor(0);
  RunUntil([this] { return converter->Streaming() && !LiveBlocks().empty(); });
  rt.Loop().RunFor(2000);

  EXPECT_EQ(Messages(), std::vector<std::string>{std::string(TRXTX::kLiveLinkLostText)});
  EXPECT_EQ(LiveBlocks(), std::vector<emu::Bytes>{LiveImage(tuners)});
  EXPECT_FALSE(form->Table->TakeKeptBlock());
}

// A write cut by the lost link, then a start tapped inside the reconnect's read animation: the
// read is left out for the stream, and the kept block goes live instead.
TEST_F(ReconnectBlock, StartInsideTheReconnectsReadSendsTheKeptBlock) {
  Connect();
  const cmd::TSettingsValues tuners = PlusThenWriteToARestartedConverter();
  RunUntil([this] { return form->ReadTab_ani->Running(); });
  StartStop();
  WaitForTheReconnect();

  EXPECT_EQ(Messages(), std::vector<std::string>{std::string(TRXTX::kWriteLinkLostText)});
  EXPECT_TRUE(converter->Streaming());
  EXPECT_EQ(CommandsOf("fiusfiur").size(), 0u);
  EXPECT_EQ(LiveBlocks(), std::vector<emu::Bytes>{LiveImage(tuners)});
  EXPECT_EQ(Tab(), tuners);
  StartStop();
}

// ---- whose block the converter gets
// --------------------------------------------------------------

// A read the user asks for ends the kept change: the reconnect's read then shows the converter's
// block and sends nothing back.
TEST_F(ReconnectBlock, ReadTappedWhileSearchingEndsTheKeptChange) {
  Connect();
  const cmd::TSettingsValues converters = converter->GetSettings();
  form->RbAlpha->SetIsChecked(true);
  RestartConverter();
  Plus();                                          // cut by the dead link: kept
  form->ReadTab_aniFinish(form->DashReadTab_ani);  // refused: the search runs
  WaitForTheReconnect();

  EXPECT_EQ(Messages(), (std::vector<std::string>{std::string(TRXTX::kLiveLinkLostText),
                                                  std::string(TRXTX::kNotConnectedText)}));
  EXPECT_EQ(Tab(), converters);
  EXPECT_TRUE(LiveBlocks().empty());
}

// A mark is consumed by the reconnect it was set for: a read cut short on that reconnect does not
// leave it for a later one.
TEST_F(ReconnectBlock, KeptChangeOutlivesOnlyItsOwnReconnect) {
  Connect();
  const cmd::TSettingsValues converters = converter->GetSettings();
  form->RbAlpha->SetIsChecked(true);
  RestartConverter();
  emu::Faults f;
  f.dropAtWord = "fiusfiur";  // the reconnect's read is cut
  converter->SetFaults(f);
  Plus();
  RunUntil([this] { return !CommandsOf("fiusfiur").empty(); });
  converter->SetFaults({});
  WaitForTheReconnect();

  EXPECT_EQ(Tab(), converters);
  EXPECT_TRUE(LiveBlocks().empty());
}

class TwoConverters : public ReconnectBlock {
 protected:
  static constexpr const char* kOtherAddress = "02:51:55:4F:52:57";
  std::shared_ptr<plat::bt::IBluetoothBackend> MakeBackend() override {
    plat::bt::TInProcessDevice first;
    first.Name = plat::bt::kEmulatorDeviceName;
    first.Address = plat::bt::kEmulatorDeviceAddress;
    first.Services = {plat::bt::TBluetoothService{"Serial Port", plat::bt::kSerialPortUuid}};
    first.Factory = [c = converter] { return emu::MakePeer(c); };
    plat::bt::TInProcessDevice second = first;
    second.Name = "another converter";
    second.Address = kOtherAddress;
    second.Factory = [c = other] { return emu::MakePeer(c); };
    return plat::bt::MakeInProcessBackend({first, second});
  }
  // The paired converter that answers once the first stays silent.
  std::shared_ptr<emu::Converter> other = std::make_shared<emu::Converter>(emu::kPresetNewStandard);
};

TEST_F(TwoConverters, KeptChangeIsDroppedOnAnotherConverter) {
  Connect();
  form->RbAlpha->SetIsChecked(true);
  RestartConverter();
  converter->SetIdentifyReply({});  // the first converter is gone for good
  Plus();
  WaitForTheReconnect();
  ASSERT_EQ(form->BTMethod->DeviceAddress.load(), kOtherAddress);

  const cmd::TSettingsValues others = other->GetSettings();
  EXPECT_EQ(Tab(), others);
  EXPECT_EQ(form->Table->TabBackup.Values(), others);
  EXPECT_EQ(form->SettingsCombo->ItemIndex(), static_cast<int>(kMinePresetItem));
  for (const emu::Command& c : other->Commands()) EXPECT_NE(c.word, "fiub");
}

TEST_F(TwoConverters, ResumedRunOnAnotherConverterGetsNoBlock) {
  Connect();
  StartStop();
  rt.Loop().RunFor(1000);
  converter->SetIdentifyReply({});
  RestartConverter();
  RunUntil([this] { return other->Streaming(); });
  rt.Loop().RunFor(2000);

  for (const emu::Command& c : other->Commands()) EXPECT_NE(c.word, "fiub");
  StartStop();
}

// ---- the range check and "Mine" after a kept change
// ------------------------------------------------

// Table files whose values above 255 come back as their low bytes: a block the tuner has that
// the steps cannot make.
struct OutOfRangeFile {
  const char* name;
  std::string_view bytes;
};

class RangeAfterKeptBlock : public ReconnectBlock,
                            public ::testing::WithParamInterface<OutOfRangeFile> {};

TEST_P(RangeAfterKeptBlock, ReadOfAnInRangeBlockBlamesNobody) {
  Connect();
  const std::filesystem::path file = WorkFolder() / "car.tab";
  std::ofstream(file, std::ios::binary)
      .write(GetParam().bytes.data(), static_cast<std::streamsize>(GetParam().bytes.size()));
  Choose(false, "tab", file.string());
  const settings::TTable& rows = settings::kSettingsTable;
  ASSERT_FALSE(settings::OutOfRange(rows, Tab()).empty());
  ASSERT_TRUE(settings::OutOfRange(rows, converter->GetSettings()).empty());
  const cmd::TSettingsValues tuners = Tab();
  RestartConverter();
  Write();
  WaitForTheReconnect();

  EXPECT_EQ(Messages(), std::vector<std::string>{std::string(TRXTX::kWriteLinkLostText)});
  EXPECT_EQ(Tab(), tuners);
}

using namespace std::string_view_literals;
INSTANTIATE_TEST_SUITE_P(
    Files, RangeAfterKeptBlock,
    ::testing::Values(
        // OUT2's angles fall below their neighbours.
        OutOfRangeFile{"out2_angles",
                       "\x1e\xa3\x00\xe1\xe0\x00\x2e\x90\x20\x84\xaa\x14\xe0\x00\x52\xff\x00"sv},
        // OUT1 alpha-min lies above its alpha-hyst; the angle offset is -12.8°, past its limit.
        OutOfRangeFile{"out1_angles_and_offset",
                       "\x1e\xa3\xf0\x20\xe0\x00\x2e\x10\x20\x84\xaa\x14\xe0\x00\x52\xff\x80"sv}),
    [](const auto& info) { return std::string(info.param.name); });

// The converter holds values out of range and the tuner's change was kept through a reconnect:
// the box after the reconnect's read names the converter's values, and says that the block shown
// is the tuner's, which the write stores in their place.
TEST_F(ReconnectBlock, RangeBoxOverAKeptChangeSaysTheTunersBlockIsShown) {
  Connect();
  emu::Settings stored = converter->GetSettings();
  stored[settings::kAtMin] = 300;
  converter->SetSettings(stored);
  form->ReadTab_aniFinish(form->DashReadTab_ani);
  const settings::TTable& rows = settings::kSettingsTable;
  const std::vector<std::size_t> named = {settings::kAtMin};
  ASSERT_EQ(Messages(), std::vector<std::string>{settings::OutOfRangeWarning(rows, named)});
  rt.Headless().ClearMessages();
  const cmd::TSettingsValues tuners = PlusThenWriteToARestartedConverter();
  WaitForTheReconnect();

  EXPECT_EQ(Messages(), (std::vector<std::string>{std::string(TRXTX::kWriteLinkLostText),
                                                  settings::OutOfRangeWarning(rows, named, true)}));
  EXPECT_EQ(Tab(), tuners);
  // The write the box speaks of stores the tuner's block.
  Write();
  RunUntil([this] { return !form->Table->WriteRunning(); });
  EXPECT_EQ(converter->GetSettings(), tuners);
}

TEST_F(ReconnectBlock, MineBringsBackTheKeptChange) {
  Connect();
  const cmd::TSettingsValues tuners = PlusThenWriteToARestartedConverter();
  WaitForTheReconnect();
  ChoosePreset(kFiatStiloPresetItem);
  ASSERT_NE(Tab(), tuners);
  ChoosePreset(kMinePresetItem);

  EXPECT_EQ(Tab(), tuners);
}

// With a preset chosen, "Mine" stays what the converter holds: the preset is no edit of the
// user's own.
TEST_F(ReconnectBlock, MineAfterAKeptPresetIsTheConvertersBlock) {
  Connect();
  const cmd::TSettingsValues converters = converter->GetSettings();
  RestartConverter();
  ChoosePreset(kFiatStiloPresetItem);  // cut by the dead link: kept
  WaitForTheReconnect();
  ChoosePreset(kMinePresetItem);

  EXPECT_EQ(Tab(), converters);
}

}  // namespace
