/*
 * Converts the data log's channels to and from .log bytes, and reads and writes whole files.
 * Encoding writes the 15-byte header of throttle bounds, magic and version, then fixed 15-byte
 * records. Decoding picks the layout from the header and passes the records to SizeChannels and
 * then DecodeRecords or ReadRecords. Both saves run through SaveRecords, which reaches the
 * channels directly or under their lock and writes in chunks.
 */
#include "datalog/LogFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <new>

#include "converter/SaveFile.h"
#include "datalog/LogDecode.h"
#include "platform/RegularFile.h"

namespace logfile {

namespace {

// Keeps the low eight bits: -1 gives 255 and 300 gives 44.
std::uint8_t Low(std::int32_t v) {
  return static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) & 0xFF);
}

// Writes a magnitude byte, then a sign byte: -5 gives {5, kNegative} and 5 gives {5, 0}.
// Magnitudes over 255 keep only their low byte. Negating as unsigned avoids overflow for the most
// negative int.
void PutSigned(std::uint8_t* p, std::int32_t v) {
  const bool negative = v < 0;
  p[0] = Low(negative ? static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(v)) : v);
  p[1] = negative ? kNegative : 0;
}

}  // namespace

// With the magic at offset 2, the version byte at offset 10 picks Current or MagicOldVersion.
TLogLayout LayoutOf(std::span<const std::uint8_t, kHeaderLen> header) {
  if (std::memcmp(header.data() + kMagicOffset, kMagic.data(), kMagic.size()) != 0)
    return TLogLayout::NoMagic;
  return header[kVersionOffset] == kVersion ? TLogLayout::Current : TLogLayout::MagicOldVersion;
}

// NoMagic files take the 15-byte header but, as RecordLength shows, 8-byte records.
std::size_t HeaderLength(TLogLayout layout) {
  return layout == TLogLayout::MagicOldVersion ? kOldHeaderLen : kHeaderLen;
}

std::size_t RecordLength(TLogLayout layout) {
  return layout == TLogLayout::Current ? kRecordLen : kOldRecordLen;
}

// The shortest channel bounds the count, so EncodeRecords never indexes past a channel's end.
std::size_t RecordCount(const TChannelData& log) {
  std::size_t n = log.R[logch::kRawAngle].size();
  for (std::size_t c : kStoredChannels) n = std::min(n, log.C[c].size());
  return n;
}

std::array<std::uint8_t, kHeaderLen> EncodeHeader(std::int32_t tpsClosedRaw,
                                                  std::int32_t tpsOpenRaw) {
  std::array<std::uint8_t, kHeaderLen> h{};
  h[0] = Low(tpsClosedRaw);
  h[1] = Low(tpsOpenRaw);
  std::memcpy(h.data() + kMagicOffset, kMagic.data(), kMagic.size());
  h[kVersionOffset] = kVersion;
  return h;
}

// Bytes 0 to 4 are channels kWord0Low to kTps (index equals offset). Bytes 5 and 6 are the
// raw-angle word, high byte first (0x1234 gives 0x12, 0x34). Then 7 is O2, 8 and 9 Corr signed, 10
// IAT, 11 ECT, 12 smoothed O2, and 13 and 14 LogCorr signed.
void EncodeRecords(const TChannelData& log, std::size_t first, std::size_t n, std::uint8_t* out) {
  using namespace logch;
  const auto& c = log.C;
  const auto& word16 = log.R[kRawAngle];
  std::uint8_t* p = out;
  for (std::size_t i = first; i < first + n; ++i, p += kRecordLen) {
    for (std::size_t k = kWord0Low; k <= kTps; ++k) p[k] = Low(c[k][i]);  // bytes 0..4
    const auto word = static_cast<std::uint32_t>(word16[i]);
    p[5] = static_cast<std::uint8_t>((word >> 8) & 0xFF);
    p[6] = static_cast<std::uint8_t>(word & 0xFF);
    p[7] = Low(c[kO2][i]);
    PutSigned(p + 8, c[kCorr][i]);
    p[10] = Low(c[kIat][i]);
    p[11] = Low(c[kEct][i]);
    p[12] = Low(c[kO2Smooth][i]);
    PutSigned(p + 13, c[kLogCorr][i]);
  }
}

std::vector<std::uint8_t> EncodeLog(const TFileSamples& log) {
  const std::size_t n = RecordCount(log);
  std::vector<std::uint8_t> out(kHeaderLen + kRecordLen * n);
  const auto header = EncodeHeader(log.TpsClosedRaw, log.TpsOpenRaw);
  std::copy(header.begin(), header.end(), out.begin());
  EncodeRecords(log, 0, n, out.data() + kHeaderLen);
  return out;
}

// The clamp gives n = 0 for a file that has the magic but fewer than 24 bytes. Integer division
// drops a trailing partial record, so 15 + 31 bytes of the current layout give 2 records.
bool DecodeLog(std::span<const std::uint8_t> bytes, TFileSamples& log) {
  if (bytes.size() < kHeaderLen) {
    log.Clear();
    return false;
  }
  log.TpsClosedRaw = bytes[0];
  log.TpsOpenRaw = bytes[1];
  const TLogLayout layout = LayoutOf(bytes.first<kHeaderLen>());
  const std::size_t start = std::min(bytes.size(), HeaderLength(layout));
  const std::size_t n = (bytes.size() - start) / RecordLength(layout);
  SizeChannels(n, log);
  DecodeRecords(bytes.data() + start, n, layout, log);
  return true;
}

namespace {

// Runs fn on the channels, under their lock when they have one.
using TReadChannels = std::function<void(const std::function<void(const TChannelData&)>& fn)>;

// Writes the records there are now, in chunks: the count is taken once, and each chunk is encoded
// in one read of the channels (under their lock for a run that records), then written outside
// it. A run that records only appends, so the records before the count stay as they were.
TLogFileResult SaveRecords(const std::string& name, const TReadChannels& read,
                           std::int32_t tpsClosedRaw, std::int32_t tpsOpenRaw) {
  TLogFileResult res;
  std::size_t n = 0;
  bool empty = true;
  read([&](const TChannelData& d) {
    empty = d.C[logch::kWord0Low].empty();
    n = RecordCount(d);
  });
  // A log whose first channel is empty writes nothing and gives Code 1.
  if (empty) {
    res.Code = 1;
    return res;
  }
  const std::string path = files::WithExtension(name, kExtension);
  res.Message = files::SaveFileChunks(path, [&](const plat::TChunkWriter& write) {
    // The header goes out only with the first chunk. With n = 300000, the chunks hold 131072,
    // 131072 and 37856 records.
    std::vector<std::uint8_t> chunk(kHeaderLen + std::min(n, kSaveChunkRecords) * kRecordLen);
    const auto header = EncodeHeader(tpsClosedRaw, tpsOpenRaw);
    std::copy(header.begin(), header.end(), chunk.begin());
    std::size_t at = kHeaderLen;  // the header goes out with the first records
    std::size_t first = 0;
    do {
      const std::size_t count = std::min(kSaveChunkRecords, n - first);
      bool kept = true;
      read([&](const TChannelData& d) {
        kept = RecordCount(d) >= first + count;
        if (kept) EncodeRecords(d, first, count, chunk.data() + at);
      });
      // A chunk the channels no longer hold, or a failed write, stops the save by returning false
      // to the writer.
      if (!kept || !write(chunk.data(), at + count * kRecordLen)) return false;
      first += count;
      at = 0;
    } while (first < n);
    return true;
  });
  if (!res.Message.empty()) {
    res.Code = 1;
    return res;
  }
  res.FileName = path;
  return res;
}

}  // namespace

TLogFileResult SaveLogFile(const std::string& name, const TFileSamples& log) {
  return SaveRecords(
      name, [&log](const auto& fn) { fn(log); }, log.TpsClosedRaw, log.TpsOpenRaw);
}

TLogFileResult SaveLogFile(const std::string& name, const TLogChannels& channels,
                           std::int32_t tpsClosedRaw, std::int32_t tpsOpenRaw) {
  return SaveRecords(
      name, [&channels](const auto& fn) { channels.Read(fn); }, tpsClosedRaw, tpsOpenRaw);
}

// A load is refused while recording, before anything is opened, so the log stays as it was. Once
// the file is open, every failure empties the log, and the throttle bounds are set only on
// success.
TLogFileResult LoadLogFile(const std::string& name, TFileSamples& log, bool recording) {
  TLogFileResult res;
  if (recording) {
    res.Message = kRecordingText;
    return res;
  }
  const plat::TReadFd fd = plat::OpenRegularFile(name, res.Message);
  if (!fd) return res;
  const std::string prefix = "Cannot open file \"" + name + "\". ";
  res.Opened = true;
  const std::uint64_t size = fd.Size();
  if (size > kMaxFileBytes) {
    log.Clear();
    res.Message = std::string(kTooLargeText) + name;
    return res;
  }
  // Not cleared before the records are read: the channels are sized to the file, so a reused
  // log keeps its memory.
  std::uint8_t header[kOldHeaderLen];
  int err = 0;
  // Up to 24 bytes are read, enough for the older header, though only the first 15 choose the
  // layout.
  const std::size_t got = plat::ReadAt(fd.Get(), header, sizeof header, 0, err);
  if (err != 0) {
    log.Clear();
    res.Message = prefix + std::strerror(err);
    return res;
  }
  if (got < kHeaderLen) {
    log.Clear();
    res.Code = 1;
    return res;
  }
  const TLogLayout layout = LayoutOf(std::span<const std::uint8_t, kHeaderLen>(header, kHeaderLen));
  const std::uint64_t start = std::min<std::uint64_t>(size, HeaderLength(layout));
  const auto n = static_cast<std::size_t>((size - start) / RecordLength(layout));
  try {
    SizeChannels(n, log);
    const TReadResult read = ReadRecords(fd.Get(), start, n, layout, log);
    if (!read.Error.empty()) {
      log.Clear();
      res.Message = prefix + read.Error;
      return res;
    }
    // A file that shrank while it was read keeps the records read whole before the gap.
    if (read.Records < n) SizeChannels(read.Records, log);
  } catch (const std::bad_alloc&) {
    log.Clear();
    res.Message = std::string(kTooLargeText) + name;
    return res;
  }
  log.TpsClosedRaw = header[0];
  log.TpsOpenRaw = header[1];
  res.FileName = name;
  res.Loaded = true;
  return res;
}

}  // namespace logfile
