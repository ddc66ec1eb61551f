#include "datalog/LogDecode.h"

#include "platform/Log.h"
#include "platform/RegularFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <system_error>
#include <thread>
#include <vector>

namespace logfile {

namespace {

// Records decoded per pass over the channels: small enough to stay in the cache for all of them.
constexpr std::size_t kBlock = 2048;
// Records a file reader reads at once.
constexpr std::size_t kReadRecords = 4 * kBlock;

// Every layout fills these; the older ones, with their shorter records, with zeros from C7 on.
bool Filled(std::size_t channel) {
  return channel <= logch::kEct || channel == logch::kO2Smooth || channel == logch::kLogCorr;
}

std::int32_t GetSigned(const std::uint8_t* p) {
  return p[1] != 0 ? -static_cast<std::int32_t>(p[0]) : p[0];
}

// Records [first, first + n), with p at record first. One channel at a time through raw pointers
// (writing thirteen channels in one pass is several times slower: their equally aligned vectors
// fight over the same cache sets), over blocks of records; the record length is a constant so
// that the reads compile to fixed offsets.
template <std::size_t Len>
void DecodeBlocks(const std::uint8_t* p, std::size_t first, std::size_t n, TFileSamples& log) {
  for (std::size_t done = 0; done < n; done += kBlock, p += kBlock * Len) {
    const std::size_t count = std::min(kBlock, n - done);
    const std::size_t at = first + done;
    auto unsignedTo = [&](std::size_t channel, std::size_t offset) {
      std::int32_t* out = log.C[channel].data() + at;
      for (std::size_t i = 0; i < count; ++i) out[i] = p[i * Len + offset];
    };
    auto signedTo = [&](std::size_t channel, std::size_t offset) {
      std::int32_t* out = log.C[channel].data() + at;
      for (std::size_t i = 0; i < count; ++i) out[i] = GetSigned(p + i * Len + offset);
    };
    using namespace logch;
    for (std::size_t k = kWord0Low; k <= kTps; ++k) unsignedTo(k, k);  // bytes 0..4
    std::int32_t* rpm = log.C[kRpm].data() + at;
    std::int32_t* angle = log.R[kRawAngle].data() + at;
    for (std::size_t i = 0; i < count; ++i)
      rpm[i] = angle[i] = p[i * Len + 5] * 256 + p[i * Len + 6];
    unsignedTo(kO2, 7);
    if constexpr (Len == kRecordLen) {
      signedTo(kCorr, 8);
      unsignedTo(kIat, 10);
      unsignedTo(kEct, 11);
      unsignedTo(kO2Smooth, 12);
      signedTo(kLogCorr, 13);
    } else {
      for (std::size_t k : {kCorr, kIat, kEct, kO2Smooth, kLogCorr})
        std::fill_n(log.C[k].data() + at, count, 0);
    }
  }
}

void Decode(const std::uint8_t* p, std::size_t first, std::size_t n, TLogLayout layout,
            TFileSamples& log) {
  if (layout == TLogLayout::Current)
    DecodeBlocks<kRecordLen>(p, first, n, log);
  else
    DecodeBlocks<kOldRecordLen>(p, first, n, log);
}

// Runs part(index, first, last) over [0, n) cut into parts, the first on this thread; all have
// ended when this returns. A part must not throw. The other parts run on threads of their own.
void ForEachPart(std::size_t n, std::size_t parts,
                 const std::function<void(std::size_t, std::size_t, std::size_t)>& part) {
  std::vector<std::jthread> workers;
  workers.reserve(parts);  // before any thread starts: no growth to fail with threads running
  for (std::size_t t = 1; t < parts; ++t) {
    const std::size_t first = n * t / parts;
    const std::size_t last = n * (t + 1) / parts;
    try {
      workers.emplace_back([&part, t, first, last] { part(t, first, last); });
    } catch (const std::system_error& e) {
      plat::log::Debug(plat::log::TCategory::DataLog,
                       std::string("log decoded without a helper thread: ") + e.what());
      part(t, first, last);  // no thread to be had: this one does it
    }
  }
  part(0, 0, n / parts);
}

}  // namespace

std::size_t DecodeThreads(std::size_t records) {
  const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  return std::clamp<std::size_t>(std::min(cores, records / kRecordsPerThread), 1,
                                 kMaxDecodeThreads);
}

void SizeChannels(std::size_t n, TFileSamples& log) {
  // A channel that grows is emptied first, so that nothing is copied into its new memory; one
  // that shrinks keeps its first records (a file that shrank while it was read).
  auto size = [n](TFileSamples::TChannel& c, bool filled) {
    const std::size_t want = filled ? n : 0;
    if (c.size() < want) c.clear();
    c.resize(want);
  };
  for (std::size_t k = 0; k < logch::kDerivedCount; ++k) size(log.C[k], Filled(k));
  for (std::size_t k = 0; k < logch::kRawCount; ++k) size(log.R[k], k == logch::kRawAngle);
}

void DecodeRecords(const std::uint8_t* records, std::size_t n, TLogLayout layout,
                   TFileSamples& log) {
  const std::size_t len = RecordLength(layout);
  ForEachPart(n, DecodeThreads(n), [&](std::size_t, std::size_t first, std::size_t last) {
    Decode(records + first * len, first, last - first, layout, log);
  });
}

TReadResult ReadRecords(int fd, std::uint64_t start, std::size_t n, TLogLayout layout,
                        TFileSamples& log) {
  const std::size_t len = RecordLength(layout);
  const std::size_t parts = DecodeThreads(n);
  // Allocated here, where running out of memory can be answered.
  std::vector<std::vector<std::uint8_t>> buffers(
      parts, std::vector<std::uint8_t>(std::min(n, kReadRecords) * len));
  std::vector<int> errors(parts, 0);
  std::atomic<std::size_t> firstMissing{n};
  ForEachPart(n, parts, [&](std::size_t t, std::size_t first, std::size_t last) {
    for (std::size_t at = first; at < last; at += kReadRecords) {
      const std::size_t want = std::min(kReadRecords, last - at) * len;
      const std::size_t got =
          plat::ReadAt(fd, buffers[t].data(), want, start + at * len, errors[t]);
      Decode(buffers[t].data(), at, got / len, layout, log);
      if (got == want) continue;
      std::size_t missing = firstMissing.load();
      while (at + got / len < missing &&
             !firstMissing.compare_exchange_weak(missing, at + got / len)) {
      }
      return;
    }
  });
  TReadResult r;
  r.Records = firstMissing.load();
  for (int err : errors)
    if (err != 0) r.Error = std::strerror(err);
  return r;
}

}  // namespace logfile
