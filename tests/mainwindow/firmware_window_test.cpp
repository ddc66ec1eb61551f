// The window's side of the firmware transfer: msgFileChosen for "enc", the controls it locks, the
// busy indicator and its label, and closing the window while a transfer runs.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WindowFixture.h"
#include "converter/FirmwareFiles.h"
#include "converter/UpdateThread.h"
#include "datalog/File.h"

using fwtest::Block;
using fwtest::HexText;
using fwtest::WriteText;

namespace {

// Copied into std::string so they compare directly with entries of Messages().
const std::string kSuccess(UpdateThread::kSuccessText);
const std::string kBusy(TRXTX::kBusyText);

// Each block is made by Block from its index and 0x42; the long-transfer test counts 4 image bytes
// per block.
std::vector<std::uint8_t> Blocks(int count) {
  std::vector<std::uint8_t> image;
  for (int i = 0; i < count; ++i) {
    const auto b = Block({static_cast<std::uint8_t>(i), 0x42});
    image.insert(image.end(), b.begin(), b.end());
  }
  return image;
}

class FirmwareWindow : public mwtest::ShownWindowTest {
 protected:
  // Unread receive bytes are drained first so leftovers do not reach the transfer. Then a socket
  // to the first paired device is connected and adopted, and the link is marked connected. image
  // is the path of a two-block file.
  void SetUp() override {
    ShownWindowTest::SetUp();
    std::vector<std::uint8_t> drop(static_cast<std::size_t>(RxStream.Unread()) + 1);
    RxStream.Take(drop.data(), static_cast<int>(RxStream.Unread()));
    auto socket = form->BTMethod->Bluetooth->PairedDevices()->front()->CreateClientSocket(
        plat::bt::kSerialPortUuid, false);
    socket->Connect();
    form->BTMethod->AdoptSocket(socket);
    form->Link->MarkConnected();
    image = WriteText(files, "fw.enc", HexText(Blocks(2)));
  }

  // Both controls must be enabled; the transfer locks both.
  bool ControlsEnabled() const { return form->Layout22->Enabled() && form->Rectangle16->Enabled(); }

  TempFolder files;
  std::string image;
};

// Only a lowercase enc chosen for opening starts a transfer, and that case comes last, so a single
// transfer runs and its success is the only message.
TEST_F(FirmwareWindow, OnlyAnEncFileChosenForOpeningStartsATransfer) {
  struct Case {
    const char* ext;
    bool save;
    bool starts;
  };
  for (const Case& c : {Case{"enc", true, false}, Case{"ENC", false, false},
                        Case{"tab", false, false}, Case{"enc", false, true}}) {
    SCOPED_TRACE(std::string(c.ext) + (c.save ? " save" : " open"));
    Choose(c.save, c.ext, image);
    EXPECT_EQ(form->FirmwareUpdateRuns(), c.starts);
  }
  RunUntil([this] { return !form->FirmwareUpdateRuns(); });
  EXPECT_EQ(Messages(), std::vector<std::string>{kSuccess});
}

// The hook records each BtTime_lbl invalidation. Two blocks give 0%, 50% and 100%. The busy
// indicator is checked from the second label on, and at the end the controls and indicators are
// restored.
TEST_F(FirmwareWindow, LocksTheBarAndTheMorePageAndShowsProgressUntilTheEnd) {
  std::vector<std::string> labels;
  bool lockedDuring = true, busyShown = true;
  form->OnInvalidate = [&](plat::TFmxObject* what) {
    if (what != form->BtTime_lbl) return;
    labels.push_back(form->BtTime_lbl->Text());
    lockedDuring = lockedDuring && !ControlsEnabled();
    if (labels.size() > 1) busyShown = busyShown && form->BtAniIndicator->Visible();
  };
  form->StartFirmwareUpdate(image);
  RunUntil([this] { return !form->FirmwareUpdateRuns(); });
  EXPECT_EQ(labels, (std::vector<std::string>{"0%", "50%", "100%"}));
  EXPECT_TRUE(lockedDuring);
  EXPECT_TRUE(busyShown);
  EXPECT_TRUE(ControlsEnabled());
  EXPECT_FALSE(form->BtAniIndicator->Visible());
  EXPECT_FALSE(form->CalibrationAniRect->Visible());
  EXPECT_EQ(Messages(), std::vector<std::string>{kSuccess});
}

// The second start is refused with the busy text while the first still sends both of its blocks.
TEST_F(FirmwareWindow, ASecondTransferWhileOneRunsIsRefused) {
  form->StartFirmwareUpdate(image);
  form->StartFirmwareUpdate(image);
  RunUntil([this] { return !form->FirmwareUpdateRuns(); });
  EXPECT_EQ(Messages(), (std::vector<std::string>{kBusy, kSuccess}));
  EXPECT_EQ(converter->FirmwareBlocks().size(), 2u);
}

// From the moment a transfer starts (before its thread has claimed the link), streaming and the
// converter commands refuse, and the transfer goes through whole.
struct OtherOperation {
  const char* name;
  void (*run)(TTabbedForm& f);
};

class FirmwareWindowOther : public FirmwareWindow,
                            public ::testing::WithParamInterface<OtherOperation> {};

// The operation runs straight after the start. Start_img staying visible shows streaming did not
// begin, and the converter receives only transfer words.
TEST_P(FirmwareWindowOther, RefusesWhileATransferRuns) {
  form->StartFirmwareUpdate(image);
  GetParam().run(*form);
  EXPECT_TRUE(form->Start_img->Visible());
  RunUntil([this] { return !form->FirmwareUpdateRuns(); });
  EXPECT_EQ(Messages(), (std::vector<std::string>{kBusy, kSuccess}));
  EXPECT_EQ(converter->FirmwareBlocks().size(), 2u);
  for (const std::string& w : converter->Words())
    EXPECT_TRUE(w == "fiud" || w == "block" || w.empty()) << w;
}

// The generator names each instance after its operation.
INSTANTIATE_TEST_SUITE_P(
    Operations, FirmwareWindowOther,
    ::testing::Values(
        OtherOperation{"streaming",
                       [](TTabbedForm& f) { f.StartStop_rectClick(f.StartStop_rect); }},
        OtherOperation{"calibration",
                       [](TTabbedForm& f) { f.Calibrate_btnClick(f.Calibrate_btn); }},
        OtherOperation{"reset", [](TTabbedForm& f) { f.TabReset_aniFinish(f.TabReset_ani); }}),
    [](const ::testing::TestParamInfo<OtherOperation>& i) { return std::string(i.param.name); });

// The test waits for the calibration timer to stop so that the countdown does not outlive the
// test.
TEST_F(FirmwareWindow, WhileACalibrationCountsDownTheTransferIsRefused) {
  form->Calibrate_btnClick(form->Calibrate_btn);
  ASSERT_TRUE(form->TimerCalibration->Enabled());
  converter->ClearRecord();
  form->StartFirmwareUpdate(image);
  RunUntil([this] { return !form->FirmwareUpdateRuns(); });
  EXPECT_EQ(Messages(), std::vector<std::string>{kBusy});
  EXPECT_TRUE(converter->FirmwareBlocks().empty());
  RunUntil([this] { return !form->TimerCalibration->Enabled(); });
}

// Showing Stop_img in place of Start_img puts the window in the streaming state without a
// converter stream.
TEST_F(FirmwareWindow, WhileStreamingRunsTheTransferIsRefusedWithNothingSent) {
  form->Start_img->SetVisible(false);
  form->Stop_img->SetVisible(true);
  form->StartFirmwareUpdate(image);
  RunUntil([this] { return !form->FirmwareUpdateRuns(); });
  EXPECT_EQ(Messages(), std::vector<std::string>{kBusy});
  EXPECT_TRUE(converter->Received().empty());
  EXPECT_TRUE(ControlsEnabled());
}

// The window is destroyed after the first block arrives; a two-block transfer still completes and
// reports success.
TEST_F(FirmwareWindow, ClosingTheWindowLetsAShortTransferFinish) {
  form->StartFirmwareUpdate(image);
  RunUntil([this] { return !converter->FirmwareBlocks().empty(); });
  form.reset();
  EXPECT_EQ(Messages(), std::vector<std::string>{kSuccess});
  EXPECT_EQ(converter->FirmwareBlocks().size(), 2u);
}

// Closing stops the transfer part way through: more than one block and fewer than 200 have been
// sent.
TEST_F(FirmwareWindow, ClosingTheWindowStopsALongTransferBetweenTwoBlocks) {
  // About half a second a block: far longer than the window waits.
  const auto blocks = Blocks(200);
  form->StartFirmwareUpdate(WriteText(files, "long.enc", HexText(blocks)));
  RunUntil([this] { return !converter->FirmwareBlocks().empty(); });
  form.reset();
  const auto sent = converter->FirmwareBlocks();
  EXPECT_GT(sent.size(), 1u);
  EXPECT_LT(sent.size(), 200u);
  // Every block that went out went out whole.
  emu::Bytes expected(std::string_view("fiud").begin(), std::string_view("fiud").end());
  // Each sent block takes 4 bytes of the image, so Received must be fiud followed by exactly that
  // prefix, with no partial block.
  expected.insert(expected.end(), blocks.begin(),
                  blocks.begin() + static_cast<std::ptrdiff_t>(4 * sent.size()));
  EXPECT_EQ(converter->Received(), expected);
  EXPECT_EQ(Messages(), std::vector<std::string>{std::string(UpdateThread::kStoppedText)});
}

}  // namespace
