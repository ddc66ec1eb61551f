/*
 * Emulates the converter's side of the serial link. Bytes from Receive gather in pending_ and are
 * parsed by a mode state machine into words and payloads. Replies and stream frames go into out_,
 * sorted by due time, and TakeOutput releases the bytes already due. Time moves only when a caller
 * passes nowMs: AdvanceLocked then queues the frames that are due and commits a finished settings
 * store. Every member is guarded by m_, and the listener is always called with m_ released.
 * Received bytes, sent bytes and parsed commands are kept in a bounded record, and Faults and
 * Timing alter the replies.
 */
#include "emulator/Converter.h"

#include <algorithm>
#include <cstring>

namespace emu {

// The default Converter starts from kPresetOldStandard. Each entry becomes two image bytes, high
// byte first.
const Settings kPresetNewStandard = {0,   1000, 0,  250, 1000, 0,   900,  150, 899,
                                     900, 900,  20, 224, 0,    850, 1023, 0};
const Settings kPresetOldStandard = {30,  931, 0,  225, 992, 0,   814,  144, 800,
                                     900, 938, 20, 224, 0,   850, 1023, 0};

namespace {

constexpr char kWord4Letters[] = "skbtcgd";  // "fius" and the other 4-byte words
constexpr char kWord8Letters[] = "vlrwgzk";  // the 8-byte words "fiusfiu?"
constexpr char kFiu[] = "fiu";

// The zero check matters because strchr also finds the string's terminating NUL, so a zero byte
// would otherwise count as a letter.
bool In(const char* set, std::uint8_t c) {
  return c != 0 && std::strchr(set, c) != nullptr;
}

// For example, index 100 gives angle 500, out1 568, at 141 and a fifth word of 455. The angle
// wraps every 180 frames.
Bytes DefaultFrame(std::int64_t index) {
  // A slow sweep of the throttle with outputs that follow it.
  const auto angle = static_cast<std::uint16_t>((index * 5) % 900);
  const auto out1 = static_cast<std::uint16_t>(angle * 1023 / 900);
  const auto at = static_cast<std::uint16_t>(angle * 255 / 900);
  return MakeFrame({0, angle, 400, at, out1, static_cast<std::uint16_t>(1023 - out1), 0, 0, 0});
}

}  // namespace

// Each value goes out high byte first, with negative values in two's complement through the uint16
// cast; for example, -2 becomes FF FE.
Bytes SettingsImage(const Settings& s) {
  Bytes b;
  b.reserve(kImageSize);
  for (std::int16_t v : s) {
    const auto u = static_cast<std::uint16_t>(v);
    b.push_back(static_cast<std::uint8_t>(u >> 8));
    b.push_back(static_cast<std::uint8_t>(u & 0xFF));
  }
  return b;
}

// Bitwise CRC-8, most significant bit first, with polynomial 0x07, starting value 0xF3 and no
// final XOR.
std::uint8_t FrameCrc(const std::uint8_t* data, std::size_t n) {
  std::uint8_t crc = 0xF3;
  for (std::size_t i = 0; i < n; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit)
      crc = static_cast<std::uint8_t>((crc & 0x80) ? (crc << 1) ^ 0x07 : crc << 1);
  }
  return crc;
}

// Each word goes out low byte first; for example, 500 (0x01F4) becomes F4 01. The CRC of those 18
// bytes is appended as the last byte.
Bytes MakeFrame(const std::array<std::uint16_t, 9>& words) {
  Bytes f;
  f.reserve(kFrameSize);
  for (std::uint16_t w : words) {
    f.push_back(static_cast<std::uint8_t>(w & 0xFF));
    f.push_back(static_cast<std::uint8_t>(w >> 8));
  }
  f.push_back(FrameCrc(f.data(), f.size()));
  return f;
}

Converter::Converter() : Converter(kPresetOldStandard) {}

Converter::Converter(const Settings& initial)
    : settings_(initial), identify_{0x04, 0x00, 0x11}, frameSource_(DefaultFrame) {}

// ---- wire

std::uint64_t Converter::Connect(std::int64_t nowMs, std::function<void()> listener) {
  // The replaced listener is taken out under the lock but called only after it is released,
  // because it may call back into methods that lock m_.
  std::function<void()> previous;
  std::uint64_t link;
  {
    std::lock_guard lk(m_);
    // Frames sent while nobody listened are lost: none is made for the time in between.
    if (streaming_) nextFrameMs_ = nowMs + timing_.frameIntervalMs;
    // Store commits still happen here. No frame is queued, because the next frame time was just
    // moved past now.
    AdvanceLocked(nowMs);
    if (linkOpen_) previous = std::move(listener_);
    listener_ = std::move(listener);
    linkOpen_ = true;
    // Parse state and unsent output belong to a single connection. Clearing dropped_ lets a new
    // connection revive a dropped converter. streaming_ is left as it was, so a stream continues
    // across a reconnect.
    out_.clear();
    pending_.clear();
    mode_ = Mode::Idle;
    stopRecorded_ = false;
    dropped_ = false;
    // Once this id increments, LinkLive fails for every earlier id.
    link = ++link_;
  }
  // The reader of the link that just ended looks again and finds it gone.
  if (previous) previous();
  return link;
}

void Converter::Disconnect(std::uint64_t link) {
  std::lock_guard lk(m_);
  // A stale id is ignored, so a peer that closes after being superseded cannot end the newer
  // connection.
  if (link != link_ || !linkOpen_) return;
  linkOpen_ = false;
  listener_ = nullptr;
  out_.clear();
  pending_.clear();
  mode_ = Mode::Idle;
  stopRecorded_ = false;
}

void Converter::Receive(const Bytes& data, std::int64_t nowMs) {
  // Empty input does not advance time. Input on a dropped link is neither recorded nor parsed.
  if (data.empty()) return;
  std::lock_guard lk(m_);
  // Frames due before these bytes are queued first, so they precede any reply the bytes cause.
  AdvanceLocked(nowMs);
  if (dropped_) return;
  // Only a byte received earlier leaves a mode other than Idle, so lastByteMs_ is set then
  // (whether or not the record has been cleared since).
  const std::int64_t gap = nowMs - lastByteMs_;
  // A fiub payload of 1 or 2 bytes followed by a pause ends there, and the bytes after the pause
  // are parsed as a new word.
  if (mode_ == Mode::Fiub && Current().payload.size() <= 2 && !Current().payload.empty() &&
      gap >= kFrameGapMs)
    mode_ = Mode::Idle;
  // The writer purges after the word (500 ms or more) before its first block byte.
  if (mode_ == Mode::Write && writeIndex_ > 0 && gap >= kWriteAbortMs) mode_ = Mode::Idle;
  // A pause abandons a half-received firmware block: its bytes are discarded and parsing starts
  // again in Idle.
  if (mode_ == Mode::Firmware && gap >= kFirmwareIdleMs) {
    mode_ = Mode::Idle;
    pending_.clear();
  }
  // An 8-byte word comes in one write: a stop word followed by a silence stands alone, and a
  // later "fiuk" or "fiug" is a word of its own.
  if (stopRecorded_ && pending_.size() >= 4 && gap >= kFrameGapMs) {
    pending_.erase(pending_.begin(), pending_.begin() + 4);
    stopRecorded_ = false;
  }
  received_.insert(received_.end(), data.begin(), data.end());
  pending_.insert(pending_.end(), data.begin(), data.end());
  lastByteMs_ = nowMs;
  ParseLocked(nowMs);
  TrimRecordLocked();
}

// out_ is sorted by due time, so this stops at the first byte not yet due; later bytes stay queued
// in order.
Bytes Converter::TakeOutput(std::int64_t nowMs) {
  std::lock_guard lk(m_);
  AdvanceLocked(nowMs);
  Bytes b;
  while (!out_.empty() && out_.front().due <= nowMs) {
    b.push_back(out_.front().byte);
    out_.pop_front();
  }
  sent_.insert(sent_.end(), b.begin(), b.end());
  TrimRecordLocked();
  return b;
}

namespace {

// Drops the oldest part once the limit is passed, down to half of it, so that the copying is
// paid once for every half limit of new bytes.
template <typename T>
void KeepNewest(std::vector<T>& v, std::size_t limit) {
  // For example, with a limit of 1000, the 1001st element cuts the vector to its newest 500.
  if (v.size() <= limit) return;
  v.erase(v.begin(), v.end() - static_cast<std::ptrdiff_t>(limit / 2));
}

}  // namespace

void Converter::TrimRecordLocked() {
  KeepNewest(received_, kRecordLimitBytes);
  KeepNewest(sent_, kRecordLimitBytes);
  KeepNewest(commands_, kRecordLimitCommands);
  // Bytes that form no command gather in one record entry; no command's payload is longer than
  // a firmware block, far below the limit.
  if (!commands_.empty() && commands_.back().word.empty())
    KeepNewest(commands_.back().payload, kRecordLimitBytes);
}

// Frames are not queued until some call advances time. A reader that waits for this time must then
// call TakeOutput to get them.
std::int64_t Converter::NextOutputMs() {
  std::lock_guard lk(m_);
  if (dropped_) return kNever;
  std::int64_t next = out_.empty() ? kNever : out_.front().due;
  if (streaming_) next = std::min(next, nextFrameMs_);
  return next;
}

bool Converter::LinkLive(std::uint64_t link) const {
  std::lock_guard lk(m_);
  return linkOpen_ && link == link_;
}

bool Converter::LinkDropped() const {
  std::lock_guard lk(m_);
  return dropped_;
}

// ---- parser

void Converter::ParseLocked(std::int64_t now) {
  // Each pass lets the current mode consume what it can. The loop ends when a step makes no
  // progress, meaning the mode needs more bytes.
  for (;;) {
    if (dropped_) {
      pending_.clear();
      return;
    }
    bool progressed = false;
    switch (mode_) {
      case Mode::Idle:
        progressed = ParseIdleLocked(now);
        break;
      case Mode::Payload:
        // The payload of a fixed-length word, one byte per pass, taken until payloadLeft_ reaches
        // 0.
        if (!pending_.empty()) {
          Current().payload.push_back(pending_.front());
          pending_.pop_front();
          if (--payloadLeft_ == 0) mode_ = Mode::Idle;
          progressed = true;
        }
        break;
      case Mode::Fiub: {
        if (pending_.empty()) break;
        // While the payload holds 1 or 2 bytes, a complete word at the front ends it. Pending
        // bytes fewer than four that still match "fiu" are held back. For example, with one
        // payload byte, pending "fi" waits, while pending "fiut" returns to Idle, where fiut is
        // parsed. The first byte, and any byte after the second, is always payload.
        const std::size_t k = Current().payload.size();
        if (k == 1 || k == 2) {
          if (StartsWordLocked(0)) {
            mode_ = Mode::Idle;
            progressed = true;
            break;
          }
          // Too few bytes yet to tell a following word from payload.
          bool maybeWord = pending_.size() < 4;
          for (std::size_t i = 0; maybeWord && i < pending_.size() && i < 3; ++i)
            maybeWord = pending_[i] == static_cast<std::uint8_t>(kFiu[i]);
          if (maybeWord) break;
        }
        Current().payload.push_back(pending_.front());
        pending_.pop_front();
        // The payload also ends once it reaches the image size.
        if (Current().payload.size() == kImageSize) mode_ = Mode::Idle;
        progressed = true;
        break;
      }
      case Mode::Write:
        if (!pending_.empty()) {
          const std::uint8_t b = pending_.front();
          pending_.pop_front();
          // In Write mode every byte is handled by WriteByteLocked, which echoes it.
          WriteByteLocked(b, now);
          progressed = true;
        }
        break;
      case Mode::Firmware:
        progressed = FirmwareStepLocked(now);
        break;
    }
    if (!progressed) return;
  }
}

// True when the pending bytes at from hold "fiu" followed by one of the 4-byte word letters.
bool Converter::StartsWordLocked(std::size_t from) const {
  if (pending_.size() < from + 4) return false;
  for (std::size_t i = 0; i < 3; ++i)
    if (pending_[from + i] != static_cast<std::uint8_t>(kFiu[i])) return false;
  return In(kWord4Letters, pending_[from + 3]);
}

// Pending bytes fewer than four that match the start of "fiu" make this return false, to wait for
// more. For example, pending "fi" waits, while "fx" is taken as a stray byte.
bool Converter::ParseIdleLocked(std::int64_t now) {
  const std::size_t n = pending_.size();
  if (n == 0) return false;
  bool prefix = true;
  for (std::size_t i = 0; prefix && i < n && i < 3; ++i)
    prefix = pending_[i] == static_cast<std::uint8_t>(kFiu[i]);
  if (prefix && n >= 4) prefix = In(kWord4Letters, pending_[3]);
  if (!prefix) {
    // A byte that starts no command: kept in the record, otherwise ignored.
    if (commands_.empty() || !commands_.back().word.empty() || stopRecorded_)
      commands_.push_back(Command{"", {}, now});
    // Consecutive stray bytes share one record entry with an empty word. A recorded word, or a
    // stop word still pending, first starts a new entry.
    commands_.back().payload.push_back(pending_.front());
    pending_.pop_front();
    return true;
  }
  if (n < 4) return false;
  const char x = static_cast<char>(pending_[3]);
  if (x != 's') {
    // Every 4-byte word other than fius consumes its four bytes here.
    pending_.erase(pending_.begin(), pending_.begin() + 4);
    StartWordLocked(std::string("fiu") + x, now);
    return true;
  }
  // "fius": stops a stream at once, whatever follows.
  if (!stopRecorded_) {
    // The flag keeps a stop from being recorded and acted on twice. This function returns false
    // below while it waits for bytes 4 to 7, and it sees the same "fius" again on the next
    // Receive.
    stopRecorded_ = true;
    commands_.push_back(Command{"fius", {}, now});
    // Frames due by now are queued first, then the frame in flight goes out at now, and only then
    // does the stream stop. When fius is listed in silentAfter, the stream goes on.
    if (streaming_ && !SilentLocked("fius")) {
      EmitFramesLocked(now);
      // The frame on the wire when the word came still goes out whole.
      SendLocked(NextFrameLocked(), now);
      streaming_ = false;
    }
  }
  // For example, pending "fiusfi" waits for more bytes, while "fiusx" lets fius stand alone.
  bool longWord = true;
  for (std::size_t i = 4; longWord && i < n && i < 7; ++i)
    longWord = pending_[i] == static_cast<std::uint8_t>(kFiu[i - 4]);
  if (longWord && n < 8) return false;
  stopRecorded_ = false;
  if (longWord && In(kWord8Letters, pending_[7])) {
    const std::string word = std::string("fiusfiu") + static_cast<char>(pending_[7]);
    pending_.erase(pending_.begin(), pending_.begin() + 8);
    // The stop record is replaced by the 8-byte word's record. The stop itself has already taken
    // effect, so "fiusfiul" first stops the stream and then starts it again.
    commands_.pop_back();
    StartWordLocked(word, now);
  } else {
    pending_.erase(pending_.begin(), pending_.begin() + 4);
  }
  return true;
}

bool Converter::SilentLocked(const std::string& word) const {
  return std::find(faults_.silentAfter.begin(), faults_.silentAfter.end(), word) !=
         faults_.silentAfter.end();
}

void Converter::StartWordLocked(const std::string& word, std::int64_t now) {
  // The word is recorded before anything else, so a word that drops the link still shows up in the
  // record.
  commands_.push_back(Command{word, {}, now});
  if (word == faults_.dropAtWord) {
    DropLocked();
    return;
  }
  const bool silent = SilentLocked(word);
  if (word == "fiub") {
    mode_ = Mode::Fiub;
  } else if (word == "fiut") {
    // Words with a fixed-length payload take exactly that many bytes in Payload mode before
    // parsing returns to Idle.
    mode_ = Mode::Payload, payloadLeft_ = kSettingsCount;
  } else if (word == "fiuc" || word == "fiug") {
    mode_ = Mode::Payload, payloadLeft_ = 2;
  } else if (word == "fiud") {
    // When fiud is silent, it is only recorded, and the bytes after it are parsed as words or
    // stray bytes.
    if (!silent) mode_ = Mode::Firmware;
  } else if (word == "fiusfiuv") {
    if (!silent) SendLocked(identify_, now);
  } else if (word == "fiusfiul") {
    if (!silent) StartStreamLocked(now);
  } else if (word == "fiusfiur") {
    if (silent) return;
    // A read during a pending store answers with the values being stored, at the time the store
    // ends. A readback fault replaces one entry, and a reply-size fault cuts the image short.
    Settings s = storePending_ ? storeValue_ : settings_;
    if (faults_.readbackIndex >= 0 && faults_.readbackIndex < kSettingsCount)
      s[static_cast<std::size_t>(faults_.readbackIndex)] = faults_.readbackValue;
    Bytes image = SettingsImage(s);
    if (faults_.settingsReplyBytes >= 0 && faults_.settingsReplyBytes < kImageSize)
      image.resize(static_cast<std::size_t>(faults_.settingsReplyBytes));
    // While it stores a block the converter answers once it is done.
    const std::int64_t at = storePending_ ? std::max(now, storeAtMs_) : now;
    if (faults_.settingsReplyDripMs <= 0) {
      SendLocked(image, at);
      return;
    }
    // In drip mode, byte i is due (i+1) drip periods after the reply time. For example, with a 10
    // ms drip and a reply time of 1000, the bytes are due at 1010, 1020 and so on.
    for (std::size_t i = 0; i < image.size(); ++i)
      SendLocked({image[i]}, at + static_cast<std::int64_t>(i + 1) * faults_.settingsReplyDripMs);
  } else if (word == "fiusfiuw") {
    if (silent) return;
    mode_ = Mode::Write;
    writeIndex_ = 0;
    writeBuf_ = {};
  }
  // "fiuk", "fiusfiug", "fiusfiuz", "fiusfiuk": recorded only.
}

void Converter::WriteByteLocked(std::uint8_t b, std::int64_t now) {
  // The byte is recorded before the drop fault is checked, so the byte that triggers a drop still
  // appears in the command's payload.
  const int i = writeIndex_++;
  Current().payload.push_back(b);
  if (i == faults_.dropAtWriteByte) {
    dropped_ = true;
    out_.clear();
    mode_ = Mode::Idle;
    return;
  }
  // A Wrong echo fault sends the byte inverted. Any other fault kind set at this index sends no
  // echo. Every other byte is echoed as is.
  if (i == faults_.echoFaultAt && faults_.echoFault == EchoFault::Wrong)
    SendLocked({static_cast<std::uint8_t>(b ^ 0xFF)}, now);
  else if (i != faults_.echoFaultAt || faults_.echoFault == EchoFault::None)
    SendLocked({b}, now);
  // Bytes at even indices fill the high half of a value and bytes at odd indices the low half; for
  // example, 03 then E8 make 1000.
  auto& v = writeBuf_[static_cast<std::size_t>(i / 2)];
  auto u = static_cast<std::uint16_t>(v);
  u = (i % 2 == 0) ? static_cast<std::uint16_t>((b << 8) | (u & 0xFF))
                   : static_cast<std::uint16_t>((u & 0xFF00) | b);
  v = static_cast<std::int16_t>(u);
  if (writeIndex_ < kImageSize) return;
  mode_ = Mode::Idle;
  // For example, with 3 progress bytes at 100 ms intervals and now at 5000, bytes 1, 2 and 3 are
  // due at 5100, 5200 and 5300, and the store commits at 5300. With a count of 0, the call below
  // commits it at once.
  const int count = std::max(0, timing_.progressCount);
  for (int k = 1; k <= count; ++k)
    SendLocked({static_cast<std::uint8_t>(k)}, now + k * timing_.progressIntervalMs);
  storePending_ = true;
  storeAtMs_ = now + count * timing_.progressIntervalMs;
  storeValue_ = writeBuf_;
  AdvanceLocked(now);
}

bool Converter::FirmwareStepLocked(std::int64_t now) {
  if (pending_.size() < 2) return false;
  // A block is a two-byte length, high byte first, followed by that many bytes. For example, 00 03
  // followed by three bytes makes a 5-byte block.
  const std::size_t len = pending_[0] * 256u + pending_[1] + 2u;
  if (pending_.size() < len) return false;
  Bytes block(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(len));
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(len));
  commands_.push_back(Command{"block", std::move(block), now});
  // Scripted answers are used first, in order, then the fixed answer. An empty answer sends
  // nothing. A negative delay counts as 0.
  FirmwareAnswer answer = firmwareAnswer_;
  if (!firmwareScript_.empty()) {
    answer = firmwareScript_.front();
    firmwareScript_.pop_front();
  }
  if (answer) SendLocked({*answer}, now + std::max<std::int64_t>(0, timing_.firmwareAnswerMs));
  return true;
}

// ---- output and time

void Converter::SendLocked(const Bytes& data, std::int64_t dueMs) {
  if (dropped_) return;
  // The bytes go after every queued byte due at or before dueMs, so equal due times keep their
  // send order, and the bytes of one call stay together.
  auto pos = std::upper_bound(out_.begin(), out_.end(), dueMs,
                              [](std::int64_t d, const Out& o) { return d < o.due; });
  for (std::uint8_t b : data) pos = std::next(out_.insert(pos, Out{dueMs, b}));
}

void Converter::EmitFramesLocked(std::int64_t upTo) {
  while (streaming_ && !dropped_ && nextFrameMs_ <= upTo) {
    const std::int64_t due = nextFrameMs_;
    // The interval is at least 1 ms, so a zero or negative interval cannot loop forever. For
    // example, with a 20 ms interval, nextFrameMs_ at 1000 and upTo 1045, frames are due at 1000,
    // 1020 and 1040, and the next one at 1060.
    nextFrameMs_ += std::max<std::int64_t>(1, timing_.frameIntervalMs);
    // The faulted frame index is used up, and the link drops instead of sending that frame.
    if (frameIndex_ == faults_.dropAtFrame) {
      ++frameIndex_;
      DropLocked();
      return;
    }
    SendLocked(NextFrameLocked(), due);
  }
}

Bytes Converter::NextFrameLocked() {
  const std::int64_t index = frameIndex_++;
  // From silentFrom on, frames are empty until StartStreamLocked unmutes them. The index keeps
  // counting either way.
  if (index == faults_.silentFrom) muted_ = true;
  if (muted_) return {};
  Bytes f = frameSource_(index);
  // A negative corruptCount corrupts every frame from corruptFrom on. Corruption inverts the last
  // byte, which is the CRC for frames built by MakeFrame.
  const bool corrupt =
      faults_.corruptFrom >= 0 && index >= faults_.corruptFrom &&
      (faults_.corruptCount < 0 || index < faults_.corruptFrom + faults_.corruptCount);
  if (corrupt && !f.empty()) f.back() ^= 0xFF;
  if (index == faults_.cutFrame)
    f.resize(std::min(f.size(), static_cast<std::size_t>(std::max(faults_.cutBytes, 0))));
  return f;
}

void Converter::StartStreamLocked(std::int64_t now) {
  // A stream that is already running is unmuted but keeps its schedule.
  muted_ = false;
  if (streaming_) return;
  streaming_ = true;
  nextFrameMs_ = now + timing_.frameIntervalMs;
}

void Converter::AdvanceLocked(std::int64_t now) {
  EmitFramesLocked(now);
  // Output that is due is queued before a finished store is committed.
  if (storePending_ && now >= storeAtMs_) {
    settings_ = storeValue_;
    storePending_ = false;
  }
}

// ---- set-up

void Converter::SetIdentify(std::uint16_t id, std::uint8_t firmware) {
  // The id goes out low byte first, then the firmware byte; for example, id 0x0102 with firmware 5
  // gives 02 01 05.
  SetIdentifyReply(
      {static_cast<std::uint8_t>(id & 0xFF), static_cast<std::uint8_t>(id >> 8), firmware});
}

void Converter::SetIdentifyReply(const Bytes& reply) {
  std::lock_guard lk(m_);
  identify_ = reply;
}

void Converter::SetSettings(const Settings& s) {
  std::lock_guard lk(m_);
  settings_ = s;
  // A store still pending is dropped, so it cannot later overwrite these settings.
  storePending_ = false;
}

Settings Converter::GetSettings() const {
  std::lock_guard lk(m_);
  return settings_;
}

void Converter::SetFaults(const Faults& f) {
  std::lock_guard lk(m_);
  faults_ = f;
}

void Converter::SetTiming(const Timing& t) {
  std::lock_guard lk(m_);
  timing_ = t;
}

void Converter::StartStreaming(std::int64_t nowMs) {
  {
    std::lock_guard lk(m_);
    StartStreamLocked(nowMs);
  }
  // The listener is woken with the lock released, so the reader can call NextOutputMs to learn
  // when the first frame is due.
  Notify();
}

bool Converter::Streaming() const {
  std::lock_guard lk(m_);
  return streaming_;
}

void Converter::SetFrameSource(std::function<Bytes(std::int64_t)> source) {
  std::lock_guard lk(m_);
  // An empty function restores the default throttle sweep.
  frameSource_ = source ? std::move(source) : DefaultFrame;
}

void Converter::SetFirmwareAnswer(std::uint8_t answer) {
  std::lock_guard lk(m_);
  firmwareAnswer_ = answer;
}

void Converter::SetFirmwareScript(std::vector<FirmwareAnswer> answers) {
  std::lock_guard lk(m_);
  firmwareScript_.assign(answers.begin(), answers.end());
}

void Converter::InjectOutput(const Bytes& data, std::int64_t nowMs) {
  {
    std::lock_guard lk(m_);
    SendLocked(data, nowMs);
  }
  Notify();
}

// streaming_ is left set, but while dropped no frames are queued and NextOutputMs reports kNever.
// Only a new Connect clears dropped_.
void Converter::DropLocked() {
  dropped_ = true;
  out_.clear();
  pending_.clear();
  mode_ = Mode::Idle;
}

void Converter::DropLink() {
  {
    std::lock_guard lk(m_);
    DropLocked();
  }
  Notify();
}

void Converter::Notify() {
  std::function<void()> l;
  {
    std::lock_guard lk(m_);
    // The listener is copied under the lock and called outside it, because it may call back into
    // locking methods.
    l = listener_;
  }
  if (l) l();
}

// ---- record

Bytes Converter::Received() const {
  std::lock_guard lk(m_);
  return received_;
}

Bytes Converter::Sent() const {
  std::lock_guard lk(m_);
  return sent_;
}

std::vector<Command> Converter::Commands() const {
  std::lock_guard lk(m_);
  return commands_;
}

// Stray bytes appear as empty words, and firmware blocks appear as "block".
std::vector<std::string> Converter::Words() const {
  std::lock_guard lk(m_);
  std::vector<std::string> w;
  for (const auto& c : commands_) w.push_back(c.word);
  return w;
}

std::vector<Command> Converter::FirmwareBlocks() const {
  std::lock_guard lk(m_);
  std::vector<Command> blocks;
  for (const auto& c : commands_)
    if (c.word == "block") blocks.push_back(c);
  return blocks;
}

void Converter::ClearRecord() {
  std::lock_guard lk(m_);
  received_.clear();
  sent_.clear();
  // A command still taking its payload stays, so that the rest of it has a place to go. Firmware
  // blocks are recorded whole, so none is open.
  if ((mode_ != Mode::Idle && mode_ != Mode::Firmware) || stopRecorded_) {
    // For example, a fiut payload that is half received keeps its entry, so the rest of its bytes
    // go to that entry.
    Command open = commands_.back();
    commands_.assign(1, open);
  } else {
    commands_.clear();
  }
}

}  // namespace emu
