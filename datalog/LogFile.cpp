#include "datalog/LogFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "converter/SaveFile.h"

namespace logfile {

namespace {

// Channels a record carries.
enum : std::size_t { C0, C1, C2, C3, C4, C5, C6, C7, C8, C9, C10, C11, C12, C13 };
constexpr std::size_t R1 = 1;

std::uint8_t Low(std::int32_t v) {
  return static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) & 0xFF);
}

void PutSigned(std::uint8_t* p, std::int32_t v) {
  const bool negative = v < 0;
  p[0] = Low(negative ? static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(v)) : v);
  p[1] = negative ? kNegative : 0;
}

std::int32_t GetSigned(const std::uint8_t* p) {
  return p[1] != 0 ? -static_cast<std::int32_t>(p[0]) : p[0];
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

void TLogChannels::Clear() {
  for (auto& c : C) c.clear();
  for (auto& r : R) r.clear();
}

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

std::size_t RecordCount(const TLogChannels& log) {
  std::size_t n = log.R[R1].size();
  for (std::size_t c : {C0, C1, C2, C3, C4, C6, C7, C8, C9, C12, C13})
    n = std::min(n, log.C[c].size());
  return n;
}

std::vector<std::uint8_t> EncodeLog(const TLogChannels& log) {
  const std::size_t n = RecordCount(log);
  std::vector<std::uint8_t> out(kHeaderLen + kRecordLen * n, 0);
  out[0] = Low(log.TpsClosedRaw);
  out[1] = Low(log.TpsOpenRaw);
  std::memcpy(out.data() + kMagicOffset, kMagic.data(), kMagic.size());
  out[kVersionOffset] = kVersion;
  const auto& c = log.C;
  const auto& r1 = log.R[R1];
  std::uint8_t* p = out.data() + kHeaderLen;
  for (std::size_t i = 0; i < n; ++i, p += kRecordLen) {
    for (std::size_t k = C0; k <= C4; ++k) p[k] = Low(c[k][i]);
    const auto word = static_cast<std::uint32_t>(r1[i]);
    p[5] = static_cast<std::uint8_t>((word >> 8) & 0xFF);
    p[6] = static_cast<std::uint8_t>(word & 0xFF);
    p[7] = Low(c[C6][i]);
    PutSigned(p + 8, c[C7][i]);
    p[10] = Low(c[C8][i]);
    p[11] = Low(c[C9][i]);
    p[12] = Low(c[C12][i]);
    PutSigned(p + 13, c[C13][i]);
  }
  return out;
}

bool DecodeLog(std::span<const std::uint8_t> bytes, TLogChannels& log) {
  log.Clear();
  if (bytes.size() < kHeaderLen) return false;
  log.TpsClosedRaw = bytes[0];
  log.TpsOpenRaw = bytes[1];
  const TLogLayout layout = LayoutOf(bytes.first<kHeaderLen>());
  const std::size_t start = std::min(bytes.size(), HeaderLength(layout));
  const std::size_t len = RecordLength(layout);
  const std::size_t n = (bytes.size() - start) / len;
  std::vector<std::int32_t>* filled[] = {
      &log.C[C0], &log.C[C1], &log.C[C2], &log.C[C3],  &log.C[C4],  &log.C[C5], &log.C[C6],
      &log.C[C7], &log.C[C8], &log.C[C9], &log.C[C12], &log.C[C13], &log.R[R1]};
  for (auto* c : filled) c->reserve(n);
  // One channel at a time through raw pointers (writing thirteen channels at once in one pass is
  // several times slower), over blocks of records small enough to stay in the cache for all the
  // channel passes; each block grows the channels just before it overwrites them.
  constexpr std::size_t kBlock = 2048;
  for (std::size_t first = 0; first < n; first += kBlock) {
    const std::size_t count = std::min(kBlock, n - first);
    for (auto* c : filled) c->resize(first + count);
    const std::uint8_t* recs = bytes.data() + start + first * len;
    auto unsignedTo = [&](std::size_t channel, std::size_t offset) {
      std::int32_t* out = log.C[channel].data() + first;
      const std::uint8_t* p = recs + offset;
      for (std::size_t i = 0; i < count; ++i, p += len) out[i] = *p;
    };
    auto signedTo = [&](std::size_t channel, std::size_t offset) {
      std::int32_t* out = log.C[channel].data() + first;
      const std::uint8_t* p = recs + offset;
      for (std::size_t i = 0; i < count; ++i, p += len) out[i] = GetSigned(p);
    };
    // The first eight bytes are the same in every layout.
    for (std::size_t k = C0; k <= C4; ++k) unsignedTo(k, k);
    {
      std::int32_t* c5 = log.C[C5].data() + first;
      std::int32_t* r1 = log.R[R1].data() + first;
      const std::uint8_t* p = recs + 5;
      for (std::size_t i = 0; i < count; ++i, p += len) c5[i] = r1[i] = p[0] * 256 + p[1];
    }
    unsignedTo(C6, 7);
    if (layout != TLogLayout::Current) continue;
    signedTo(C7, 8);
    unsignedTo(C8, 10);
    unsignedTo(C9, 11);
    unsignedTo(C12, 12);
    signedTo(C13, 13);
  }
  return true;
}

TLogFileResult SaveLogFile(const std::string& name, const TLogChannels& log) {
  TLogFileResult res;
  if (log.C[C0].empty()) {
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

TLogFileResult LoadLogFile(const std::string& name, TLogChannels& log, bool recording) {
  TLogFileResult res;
  if (recording) {
    res.Message = kRecordingText;
    return res;
  }
  const std::string prefix = "Cannot open file \"" + name + "\". ";
  // A FIFO or device would block or never end: only regular files are opened.
  struct stat st {};
  if (::stat(name.c_str(), &st) != 0) {
    res.Message = prefix + std::strerror(errno);
    return res;
  }
  if (!S_ISREG(st.st_mode)) {
    res.Message = prefix + "Not a file";
    return res;
  }
  std::unique_ptr<std::FILE, FileCloser> f(std::fopen(name.c_str(), "rb"));
  if (!f || ::fstat(::fileno(f.get()), &st) != 0 || !S_ISREG(st.st_mode)) {
    res.Message = prefix + (f ? "Not a file" : std::strerror(errno));
    return res;
  }
  log.Clear();
  res.Opened = true;
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (size > kMaxFileBytes) {
    res.Message = std::string(kTooLargeText) + name;
    return res;
  }
  try {
    // Not zeroed first: the read fills it.
    const std::unique_ptr<std::uint8_t[]> bytes(new std::uint8_t[static_cast<std::size_t>(size)]);
    const std::size_t got = std::fread(bytes.get(), 1, static_cast<std::size_t>(size), f.get());
    if (std::ferror(f.get())) {
      res.Message = prefix + std::strerror(errno);
      return res;
    }
    if (!DecodeLog({bytes.get(), got}, log)) {
      res.Code = 1;
      return res;
    }
  } catch (const std::bad_alloc&) {
    log.Clear();
    res.Message = std::string(kTooLargeText) + name;
    return res;
  }
  res.FileName = name;
  res.Loaded = true;
  return res;
}

}  // namespace logfile
