#pragma once
// The emulated converter: a passive object that takes the bytes the program sends and yields the
// bytes the converter answers, each with the clock time at which it is on the wire.
//
//   emu::Converter c;                       // settings start at kPresetOldStandard
//   c.Receive(bytes, nowMs);                // the program's bytes (any chunking)
//   emu::Bytes out = c.TakeOutput(nowMs);   // what the converter has sent by nowMs
//   c.NextOutputMs();                       // when more comes by itself (storing progress, stream)
//
// Every byte received is recorded (Received) and so is every command with its payload
// (Commands). Faults are set with SetFaults. All members are safe to call from any thread.
//
// Framing: the words are "fiu" + a letter; the 8-byte words are "fius" + a 4-byte word. "fius"
// stops a stream at once; when the next four bytes make "fiu" + one of v l r w g z k without a
// silence of kFrameGapMs before them, the recorded "fius" becomes that 8-byte word. "fiub" carries
// 34, 2 or 1 payload bytes: after 1 or 2 bytes its payload ends when the bytes that follow form a
// command word or when the next byte comes after a silence of kFrameGapMs.

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace emu {

using Bytes = std::vector<std::uint8_t>;

constexpr int kSettingsCount = 17;
constexpr int kImageSize = 2 * kSettingsCount;
constexpr int kFrameSize = 19;
using Settings = std::array<std::int16_t, kSettingsCount>;

extern const Settings kPresetNewStandard;
extern const Settings kPresetOldStandard;

// The 34-byte image, each value high byte first.
Bytes SettingsImage(const Settings& s);
// CRC-8 of the live frame (polynomial 0x07, initial 0xF3, no reflection, no final XOR).
std::uint8_t FrameCrc(const std::uint8_t* data, std::size_t n);
// A live frame of nine little-endian words and the check byte.
Bytes MakeFrame(const std::array<std::uint16_t, 9>& words);

constexpr std::int64_t kNever = INT64_MAX;
// The record keeps the newest bytes received and sent, and the newest commands, up to these
// bounds, so that a long session cannot fill the memory.
constexpr std::size_t kRecordLimitBytes = std::size_t{1} << 20;
constexpr std::size_t kRecordLimitCommands = std::size_t{1} << 14;
// A "fiub" payload of 1 or 2 bytes ends at a silence this long.
constexpr std::int64_t kFrameGapMs = 30;
// A block write that has had its first byte, or a firmware load, is abandoned when no byte comes
// for this long (the program purges for 500 ms or more between the word and the first byte).
constexpr std::int64_t kWriteAbortMs = 500;
constexpr std::int64_t kFirmwareIdleMs = 3000;

struct Command {
  std::string word;  // "" for bytes that form no command
  Bytes payload;     // for "block": the firmware block with its length field
  std::int64_t atMs = 0;
  bool operator==(const Command& o) const { return word == o.word && payload == o.payload; }
};

enum class EchoFault { None, Missing, Wrong };

struct Faults {
  // Block write ("fiusfiuw"): payload byte echoFaultAt (0..33) gets no echo or a wrong one
  // (the byte sent XOR 0xFF); the converter then waits for the next byte as before.
  int echoFaultAt = -1;
  EchoFault echoFault = EchoFault::None;
  // Words the converter takes without any reaction: no reply, no echo, no mode change ("fius"
  // here: a stream that no word stops).
  std::vector<std::string> silentAfter;
  // Bytes of the "fiusfiur" reply (0..34); -1 for the whole image.
  int settingsReplyBytes = -1;
  // The "fiusfiur" reply drips: one byte each settingsReplyDripMs, the first that long after the
  // word; 0 sends it at once.
  std::int64_t settingsReplyDripMs = 0;
  // Every "fiusfiur" reply shows readbackValue at readbackIndex instead of the stored value.
  int readbackIndex = -1;
  std::int16_t readbackValue = 0;
  // The link drops when payload byte dropAtWriteByte (0..33) of a block write arrives.
  int dropAtWriteByte = -1;
  // The link drops when this word arrives (recorded, not answered); empty for never.
  std::string dropAtWord;

  // Live stream, by frame index (frames counted from the converter's creation, across streams).
  // Frames corruptFrom .. corruptFrom + corruptCount - 1 go out with a wrong check byte;
  // corruptCount -1: every frame from corruptFrom on.
  std::int64_t corruptFrom = -1;
  std::int64_t corruptCount = 1;
  // Only the first cutBytes of frame cutFrame go out; the stream goes on with the next frame.
  std::int64_t cutFrame = -1;
  int cutBytes = 7;
  // From frame silentFrom on nothing goes out until a stream word starts the stream again.
  std::int64_t silentFrom = -1;
  // The link drops when frame dropAtFrame is due; a new connection works again.
  std::int64_t dropAtFrame = -1;
};

struct Timing {
  // Storing progress after the 34th echo: progressCount bytes, one each progressIntervalMs;
  // the block is stored when the last one is sent.
  int progressCount = 17;
  std::int64_t progressIntervalMs = 10;
  // Live frames while streaming.
  std::int64_t frameIntervalMs = 20;
  // Time the converter takes to answer a firmware block once it has the whole block.
  std::int64_t firmwareAnswerMs = 0;
};

// The answer to one firmware block: a byte, or silence (nullopt).
using FirmwareAnswer = std::optional<std::uint8_t>;

class Converter {
 public:
  Converter();
  explicit Converter(const Settings& initial);
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // ---- wire
  // A new link: queued output and partial words are dropped; a stream goes on. `listener` is
  // called (outside the lock) when output or a drop appears without a Receive, so that a waiting
  // reader looks again. Returns the link's number; a new Connect ends the previous link and calls
  // that link's listener.
  std::uint64_t Connect(std::int64_t nowMs, std::function<void()> listener = {});
  // Ends that link (nothing when a newer one has replaced it).
  void Disconnect(std::uint64_t link);
  // The link is the current one.
  bool LinkLive(std::uint64_t link) const;
  void Receive(const Bytes& data, std::int64_t nowMs);
  Bytes TakeOutput(std::int64_t nowMs);
  // Clock time of the next byte not yet taken; kNever when the converter will send nothing more
  // without being asked.
  std::int64_t NextOutputMs();
  // The converter has dropped the link (fault or DropLink).
  bool LinkDropped() const;

  // ---- set-up
  // Identify reply: [id low, id high, firmware byte].
  void SetIdentify(std::uint16_t id, std::uint8_t firmware);
  // Any reply of 0 to 3 bytes; empty means silence. Older firmware answers [firmware byte] or
  // [firmware byte, second byte].
  void SetIdentifyReply(const Bytes& reply);
  void SetSettings(const Settings& s);
  Settings GetSettings() const;
  void SetFaults(const Faults& f);
  void SetTiming(const Timing& t);
  // Starts the live stream as if "fiusfiul" had come at nowMs.
  void StartStreaming(std::int64_t nowMs);
  bool Streaming() const;
  void SetFrameSource(std::function<Bytes(std::int64_t index)> source);
  // Answer to each firmware block (0x11 accepts).
  void SetFirmwareAnswer(std::uint8_t answer);
  // Answers to the next firmware blocks in order, one each; after the script the answer of
  // SetFirmwareAnswer.
  void SetFirmwareScript(std::vector<FirmwareAnswer> answers);
  // Unsolicited bytes, sent at nowMs.
  void InjectOutput(const Bytes& data, std::int64_t nowMs);
  void DropLink();

  // ---- record
  Bytes Received() const;
  Bytes Sent() const;
  std::vector<Command> Commands() const;
  std::vector<std::string> Words() const;
  // Every firmware block received since "fiud", with its length field and the time it was
  // complete (word "block").
  std::vector<Command> FirmwareBlocks() const;
  void ClearRecord();

 private:
  // Ends the link as a lost connection does; m_ is held.
  void DropLocked();
  enum class Mode { Idle, Payload, Fiub, Write, Firmware };

  void ParseLocked(std::int64_t now);
  bool ParseIdleLocked(std::int64_t now);
  void StartWordLocked(const std::string& word, std::int64_t now);
  void FinishCommandLocked(std::int64_t now);
  void WriteByteLocked(std::uint8_t b, std::int64_t now);
  bool FirmwareStepLocked(std::int64_t now);
  void SendLocked(const Bytes& data, std::int64_t dueMs);
  void AdvanceLocked(std::int64_t now);
  void EmitFramesLocked(std::int64_t upTo);
  // The next frame with the stream faults applied (empty when none goes out).
  Bytes NextFrameLocked();
  void StartStreamLocked(std::int64_t now);
  bool SilentLocked(const std::string& word) const;
  bool StartsWordLocked(std::size_t from) const;
  Command& Current() { return commands_.back(); }
  // Keeps the record within kRecordLimitBytes and kRecordLimitCommands, dropping the oldest.
  void TrimRecordLocked();
  void Notify();

  mutable std::mutex m_;
  std::function<void()> listener_;
  std::uint64_t link_ = 0;
  bool linkOpen_ = false;

  Settings settings_;
  Bytes identify_;
  Faults faults_;
  Timing timing_;
  std::uint8_t firmwareAnswer_ = 0x11;
  std::deque<FirmwareAnswer> firmwareScript_;
  std::function<Bytes(std::int64_t)> frameSource_;

  // Parser.
  std::deque<std::uint8_t> pending_;
  Mode mode_ = Mode::Idle;
  std::size_t payloadLeft_ = 0;
  bool stopRecorded_ = false;  // the "fius" at the front of pending_ is already recorded
  std::int64_t lastByteMs_ = 0;
  Settings writeBuf_{};
  int writeIndex_ = 0;

  // Output: bytes in time order.
  struct Out {
    std::int64_t due;
    std::uint8_t byte;
  };
  std::deque<Out> out_;
  bool dropped_ = false;

  // Storing after a block write.
  bool storePending_ = false;
  std::int64_t storeAtMs_ = 0;
  Settings storeValue_{};

  // Stream.
  bool streaming_ = false;
  std::int64_t nextFrameMs_ = 0;
  std::int64_t frameIndex_ = 0;
  bool muted_ = false;  // fallen silent until the stream is started again

  // Record.
  Bytes received_;
  Bytes sent_;
  std::vector<Command> commands_;
};

}  // namespace emu
