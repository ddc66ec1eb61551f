#pragma once
// The ".log" file: a 15-byte header and one 15-byte record per sample (the current layout), and
// the two older layouts with 8-byte records that are still read. Pure conversions between bytes
// and the log's channels, plus the file rules (extension, atomic replace, what a load may open).

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "datalog/LogChannels.h"

namespace logfile {

inline constexpr std::size_t kHeaderLen = 15;
inline constexpr std::size_t kRecordLen = 15;
inline constexpr std::size_t kOldHeaderLen = 24;  // the magic with another version
inline constexpr std::size_t kOldRecordLen = 8;
inline constexpr std::string_view kMagic = "OrLeK";
inline constexpr std::size_t kMagicOffset = 2;
inline constexpr std::size_t kVersionOffset = 10;
inline constexpr std::uint8_t kVersion = 1;
inline constexpr std::uint8_t kNegative = 0x80;
inline constexpr std::string_view kExtension = ".log";
// The channels a record stores besides the 16-bit word of R1; the shortest of them all gives the
// number of records a save writes.
inline constexpr logch::TDerived kStoredChannels[] = {
    logch::kWord0Low, logch::kMarker,   logch::kEnrichment, logch::kCurveIndex,
    logch::kTps,      logch::kO2,       logch::kCorr,       logch::kIat,
    logch::kEct,      logch::kO2Smooth, logch::kLogCorr};
// Records a save encodes and writes at once (2 MB).
inline constexpr std::size_t kSaveChunkRecords = 1 << 17;
// Larger files are refused before they are read: their channels would not fit in memory.
inline constexpr std::uint64_t kMaxFileBytes = 256ull << 20;

inline constexpr std::string_view kRecordingText =
    "Идёт запись лога, остановите её перед открытием файла/"
    "A log is being recorded; stop it before opening a file";
inline constexpr std::string_view kTooLargeText = "Файл слишком большой/File too large: ";

// The log's samples (the data log's own channels, one entry per sample) and the throttle bounds
// the file's header keeps.
struct TFileSamples : TChannelData {
  std::int32_t TpsClosedRaw = 0;
  std::int32_t TpsOpenRaw = 0;
};

enum class TLogLayout { Current, MagicOldVersion, NoMagic };

// Chosen from the first 15 bytes.
TLogLayout LayoutOf(std::span<const std::uint8_t, kHeaderLen> header);
std::size_t HeaderLength(TLogLayout layout);
std::size_t RecordLength(TLogLayout layout);

// The shortest of the stored channels: the number of records a save writes.
std::size_t RecordCount(const TChannelData& log);
std::array<std::uint8_t, kHeaderLen> EncodeHeader(std::int32_t tpsClosedRaw,
                                                  std::int32_t tpsOpenRaw);
// Records [first, first + n) of log, kRecordLen bytes each, into out.
void EncodeRecords(const TChannelData& log, std::size_t first, std::size_t n, std::uint8_t* out);
// The whole file.
std::vector<std::uint8_t> EncodeLog(const TFileSamples& log);
// Replaces log with the file's samples. False (and an empty log) for fewer than 15 bytes. A
// trailing partial record is dropped. Channels the file does not store stay empty.
bool DecodeLog(std::span<const std::uint8_t> bytes, TFileSamples& log);

struct TLogFileResult {
  std::int32_t Code = 0;  // the log's result code: 1 nothing written / file too short
  std::string Message;    // to show; empty for none
  std::string FileName;   // the name written or read, when that succeeded
  bool Loaded = false;    // the channels now hold the file (plot them)
  bool Opened = false;    // the file was opened: the old samples are gone
};

// Appends ".log" when needed and replaces the file atomically. An empty log writes nothing.
// Either is written in chunks of kSaveChunkRecords records, never whole in memory.
[[nodiscard]] TLogFileResult SaveLogFile(const std::string& name, const TFileSamples& log);
// The records the channels hold when it starts, while a run that records may go on appending;
// each chunk is read under the channels' lock.
[[nodiscard]] TLogFileResult SaveLogFile(const std::string& name, const TLogChannels& channels,
                                         std::int32_t tpsClosedRaw, std::int32_t tpsOpenRaw);
// Opens the file first: one that cannot be opened (or is no regular file, or too large) leaves
// log as it was, except a file too large, which leaves an empty log. Refused while recording.
[[nodiscard]] TLogFileResult LoadLogFile(const std::string& name, TFileSamples& log,
                                         bool recording);

}  // namespace logfile
