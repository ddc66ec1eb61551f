#include "datalog/LogFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "converter/SaveFile.h"
#include "datalog/LogDecode.h"
#include "platform/RegularFile.h"

namespace logfile {

namespace {

std::uint8_t Low(std::int32_t v) {
  return static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) & 0xFF);
}

void PutSigned(std::uint8_t* p, std::int32_t v) {
  const bool negative = v < 0;
  p[0] = Low(negative ? static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(v)) : v);
  p[1] = negative ? kNegative : 0;
}

}  // namespace

TLogLayout LayoutOf(std::span<const std::uint8_t, kHeaderLen> header) {
  if (std::memcmp(header.data() + kMagicOffset, kMagic.data(), kMagic.size()) != 0)
    return TLogLayout::NoMagic;
  return header[kVersionOffset] == kVersion ? TLogLayout::Current : TLogLayout::MagicOldVersion;
}

std::size_t HeaderLength(TLogLayout layout) {
  return layout == TLogLayout::MagicOldVersion ? kOldHeaderLen : kHeaderLen;
}

std::size_t RecordLength(TLogLayout layout) {
  return layout == TLogLayout::Current ? kRecordLen : kOldRecordLen;
}

std::size_t RecordCount(const TFileSamples& log) {
  std::size_t n = log.R[logch::kRawAngle].size();
  for (std::size_t c : kStoredChannels) n = std::min(n, log.C[c].size());
  return n;
}

std::vector<std::uint8_t> EncodeLog(const TFileSamples& log) {
  const std::size_t n = RecordCount(log);
  std::vector<std::uint8_t> out(kHeaderLen + kRecordLen * n, 0);
  out[0] = Low(log.TpsClosedRaw);
  out[1] = Low(log.TpsOpenRaw);
  std::memcpy(out.data() + kMagicOffset, kMagic.data(), kMagic.size());
  out[kVersionOffset] = kVersion;
  using namespace logch;
  const auto& c = log.C;
  const auto& word16 = log.R[kRawAngle];
  std::uint8_t* p = out.data() + kHeaderLen;
  for (std::size_t i = 0; i < n; ++i, p += kRecordLen) {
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
  return out;
}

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

TLogFileResult SaveLogFile(const std::string& name, const TFileSamples& log) {
  TLogFileResult res;
  if (log.C[logch::kWord0Low].empty()) {
    res.Code = 1;
    return res;
  }
  const std::string path = files::WithExtension(name, kExtension);
  res.Message = files::SaveFile(path, EncodeLog(log));
  if (!res.Message.empty()) {
    res.Code = 1;
    return res;
  }
  res.FileName = path;
  return res;
}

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
