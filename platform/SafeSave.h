#pragma once
// Saving a file so that a failure never costs the old one: the bytes go to a fresh temporary
// file in the target's folder, every byte is checked and flushed to disk, and only then is it
// renamed over the target (which keeps its permissions). On any failure the temporary file goes
// and the target is as it was; temporaries left by a save that was killed go at the next save.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace plat {

enum class TSaveOutcome {
  Saved,
  // Nothing could be created in the folder (missing folder, no permission).
  CannotCreate,
  // The bytes were written but the existing target could not be replaced (a folder of that
  // name, a read-only folder entry).
  CannotReplace,
  // Writing or closing failed (a full disk, a size limit).
  WriteFailed,
};

struct TSaveResult {
  TSaveOutcome Outcome = TSaveOutcome::Saved;
  std::string Detail;  // the system's reason, for the message
  bool Ok() const { return Outcome == TSaveOutcome::Saved; }
};

TSaveResult SaveReplacing(const std::string& path, const std::vector<std::uint8_t>& bytes);

// The same for a file made piece by piece, so that it never has to be whole in memory: produce
// hands the file's bytes to write in order, any number at a time, and returns true once all are
// written. It stops when write returns false (the write failed), and may itself return false to
// give up (the save then fails as a write does).
using TChunkWriter = std::function<bool(const std::uint8_t* data, std::size_t n)>;
using TChunkProducer = std::function<bool(const TChunkWriter& write)>;
TSaveResult SaveReplacingChunks(const std::string& path, const TChunkProducer& produce);

}  // namespace plat
