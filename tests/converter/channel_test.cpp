// The byte channel over an emulated converter.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "EmulatedLink.h"
#include "platform/Exception.h"

using testlink::EmulatedLink;
using testlink::Word;

using Channel = EmulatedLink;

// Twenty bytes numbered 1 to 20 are pending, but Read asks for 34. It returns the 20 that came
// after one pull that brought nothing. buf[19] being 20 shows that all of them were copied in
// order.
TEST_F(Channel, ShortReadConsumesNothingAndPurgeDropsItThenEndsAfterOneEmptyPull) {
  emu::Bytes twenty(20);
  for (std::size_t i = 0; i < twenty.size(); ++i) twenty[i] = static_cast<std::uint8_t>(i + 1);
  conv->InjectOutput(twenty, plat::NowMs());

  std::uint8_t buf[34] = {};
  const std::int64_t t0 = plat::NowMs();
  EXPECT_EQ(link->Read(buf, 34), 20);
  EXPECT_EQ(plat::NowMs() - t0, cmd::kReadTimeoutMs);  // one pull that brought nothing
  EXPECT_EQ(buf[19], 20);
  // A short read copies the bytes out but leaves them in RxStream, so all 20 stay unread until
  // something takes them.
  EXPECT_EQ(RxStream.Unread(), 20);

  const std::int64_t t1 = plat::NowMs();
  link->Purge();
  EXPECT_EQ(RxStream.Unread(), 0);
  // Purge drains the 20 bytes and then ends after one empty pull, which costs exactly
  // kPurgeTimeoutMs of virtual time.
  EXPECT_EQ(plat::NowMs() - t1, cmd::kPurgeTimeoutMs);
  // The channel is still usable after the purge: Write reports the 8 bytes of kReadSettings, and
  // the converter records exactly those.
  EXPECT_EQ(link->Write(cmd::kReadSettings), 8);
  EXPECT_EQ(conv->Received(), Word("fiusfiur"));
}

// A converter that keeps sending fails the purge with our text at whichever bound comes first,
// so that no exchange runs on top of its stream.
TEST_F(Channel, PurgeFailsAtItsBoundOnAConverterThatKeepsSending) {
  struct Case {
    const char* name;
    bool stream;         // live frames, one every 20 ms: the time bound comes first
    std::size_t burst;   // bytes pending at once: the byte bound comes first
    std::int64_t minMs;  // virtual time the purge takes at least
    std::int64_t maxMs;  // ... and less than this
  };
  // For "stream", the frames never let the buffer run dry, so the purge must last at least
  // kPurgeMaxMs. For "burst", more than kPurgeMaxBytes are pending, so the byte bound stops it
  // within 100 ms of virtual time.
  const Case cases[] = {
      {"stream", true, 0, cmd::kPurgeMaxMs, cmd::kPurgeMaxMs + 100},
      {"burst", false, cmd::kPurgeMaxBytes + 100, 0, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.stream) conv->StartStreaming(plat::NowMs());
    if (c.burst) conv->InjectOutput(emu::Bytes(c.burst, 0x55), plat::NowMs());
    const std::int64_t t0 = plat::NowMs();
    try {
      link->Purge();
      ADD_FAILURE() << "the purge ended as if the converter were quiet";
    } catch (const plat::Exception& e) {
      EXPECT_EQ(e.what(), TRXTX::kKeepsSendingText);
    }
    const std::int64_t spent = plat::NowMs() - t0;
    EXPECT_GE(spent, c.minMs);
    EXPECT_LT(spent, c.maxMs);
    // The stream is stopped and the loop runs 100 ms so in-flight bytes arrive. They are then
    // dropped so the next case starts with an empty buffer.
    link->Write(cmd::kStop);
    rt.Loop().RunFor(100);
    // The +1 keeps the vector non-empty, so data() points to storage even when nothing is unread.
    std::vector<std::uint8_t> drop(static_cast<std::size_t>(RxStream.Unread()) + 1);
    RxStream.Take(drop.data(), static_cast<int>(RxStream.Unread()));
  }
}

// Only the exception type selects a message. EConverterNoAnswer shows the no-answer text with
// counts[0] of counts[1] ("5 of/из 17") and drops the Bluetooth connection, while the link itself
// stays marked connected. EVerificationFailed shows its own text. Each TWriterTextError adds no
// message, even when its text looks like an error key.
TEST_F(Channel, ReportErrorByType) {
  const std::int32_t counts[2] = {5, 17};
  link->ReportError(EConverterNoAnswer(), counts);
  EXPECT_FALSE(bt->IsConnected());
  EXPECT_TRUE(link->IsConnected());
  // Adopting the same socket again marks bt connected, so the later reports run against a live
  // link and the final IsConnected check holds.
  bt->AdoptSocket(bt->Socket.load());
  link->ReportError(EVerificationFailed(), counts);
  link->ReportError(TWriterTextError("Something else"), counts);
  link->ReportError(TWriterTextError(""), counts);
  // The text alone tells nothing: only the type does.
  link->ReportError(TWriterTextError("ErrorConnect="), counts);
  link->ReportError(TWriterTextError("VerificationError"), counts);
  EXPECT_TRUE(bt->IsConnected());
  EXPECT_EQ(Messages(),
            (std::vector<std::string>{
                "Converter doesn't respond. Please check supply voltage,COM port cable, Bluetooth "
                "adapter.\n\nКонвертер не отвечает. Проверьте наличие питания, кабель COM порта, "
                "адаптер Bluetooth\n\n\n5 of/из 17 Recieved/Получено",
                "Verification error.\n\nОшибка верификации.\n\n\n"}));
}

// A broadcast msgConnected changes nothing on the link. Once the socket underneath is closed,
// Write and ReadOnce raise plat::Exception instead of returning a count.
TEST_F(Channel, SendErrorsAreThrownAndMessagesAreIgnored) {
  TOrlekMessage msg(msgConnected);
  broadcaster->Broadcast(&msg);
  EXPECT_TRUE(link->IsConnected());
  EXPECT_TRUE(link->LinkFree.load());

  bt->Socket.load()->Close();
  EXPECT_THROW(link->Write(cmd::kStop), plat::Exception);
  std::uint8_t b = 0;
  EXPECT_THROW(static_cast<void>(link->ReadOnce(&b, 1)), plat::Exception);
}

// While the link is claimed, a TryCommand lock fails and a TryLive lock succeeds, but only one
// live lock at a time. After Unclaim a command lock succeeds and itself makes the link Busy.
TEST_F(Channel, ExchangeLockClaimsKeepCommandsOutButLetLiveSendsThrough) {
  link->Claim();
  EXPECT_TRUE(link->Busy());
  {
    TExchangeLock command(*link, TExchangeLock::TMode::TryCommand);
    EXPECT_FALSE(command.OwnsLock());
  }
  {
    TExchangeLock live(*link, TExchangeLock::TMode::TryLive);
    EXPECT_TRUE(live.OwnsLock());
    TExchangeLock second(*link, TExchangeLock::TMode::TryLive);
    EXPECT_FALSE(second.OwnsLock());
  }
  link->Unclaim();
  EXPECT_FALSE(link->Busy());
  TExchangeLock command(*link, TExchangeLock::TMode::TryCommand);
  EXPECT_TRUE(command.OwnsLock());
  EXPECT_TRUE(link->Busy());
  // The same thread taking it again would wait for itself.
  EXPECT_THROW(link->LockExchange(), plat::Exception);
}

// OpenUserCommand refuses a null link, a disconnected link, a claimed link, and a link whose
// exchange lock is already held. Each refusal adds a message: "not connected" for the first two
// cases and kBusyText for the last two.
TEST_F(Channel, UserCommandGateRefusesWhenNotConnectedOrBusy) {
  std::optional<TExchangeLock> lock;
  EXPECT_FALSE(TRXTX::OpenUserCommand(nullptr, lock));
  link->MarkDisconnected();
  EXPECT_FALSE(TRXTX::OpenUserCommand(link, lock));
  link->MarkConnected();
  link->Claim();
  EXPECT_FALSE(TRXTX::OpenUserCommand(link, lock));
  link->Unclaim();
  ASSERT_TRUE(TRXTX::OpenUserCommand(link, lock));
  EXPECT_TRUE(lock->OwnsLock());
  std::optional<TExchangeLock> second;
  EXPECT_FALSE(TRXTX::OpenUserCommand(link, second));
  EXPECT_EQ(Messages(), (std::vector<std::string>{
                            "Converter is not connected", "Converter is not connected",
                            std::string(TRXTX::kBusyText), std::string(TRXTX::kBusyText)}));
  // Releasing the lock held in the optional ends the busy state.
  lock.reset();
  EXPECT_FALSE(link->Busy());
}

// A failure of an exchange shows what the lost link cut short, in English and then in Russian;
// any other failure shows its own text.
TEST(LinkLostTexts, SayWhatDidNotFinishInBothLanguages) {
  // Each link-lost text is an ASCII English part, a blank line, then a Russian part, and each part
  // contains a negation.
  const std::string_view texts[] = {TRXTX::kReadLinkLostText, TRXTX::kWriteLinkLostText,
                                    TRXTX::kLiveLinkLostText, TRXTX::kCommandLinkLostText};
  for (std::string_view text : texts) {
    SCOPED_TRACE(std::string(text));
    const std::size_t split = text.find("\n\n");
    ASSERT_NE(split, std::string_view::npos);
    const std::string_view english = text.substr(0, split), russian = text.substr(split + 2);
    EXPECT_TRUE(std::all_of(english.begin(), english.end(),
                            [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
    EXPECT_NE(english.find(" not "), std::string_view::npos);
    EXPECT_NE(russian.find("не "), std::string_view::npos);
    // An ELinkLost yields the supplied text whatever its own message says, whereas a plain
    // EBluetooth keeps its own message.
    EXPECT_EQ(TRXTX::FailureText(plat::bt::ELinkLost("The connection to X was lost"), text), text);
  }
  EXPECT_EQ(TRXTX::FailureText(plat::bt::EBluetooth("Socket is closed"), texts[0]),
            "Socket is closed");
}
