#pragma once
// Decoding a ".log" file's records into the log's channels: straight from bytes in memory, or
// read from the file by several threads at once, each over its own records.

#include <cstddef>
#include <cstdint>
#include <string>

#include "datalog/LogFile.h"

namespace logfile {

// Logs of this many records or more are decoded by more than one thread.
inline constexpr std::size_t kRecordsPerThread = 1 << 17;
inline constexpr std::size_t kMaxDecodeThreads = 8;
// The threads that decode a log of this many records (the calling one included).
std::size_t DecodeThreads(std::size_t records);

// Sizes the channels a file fills to n records and empties the others. When they grow, all their
// elements are left unset for the decoding threads, each the first to touch its own records'
// memory: nothing is copied or zero-filled. When they shrink, the first n stay. A reused log
// keeps its memory.
void SizeChannels(std::size_t n, TFileSamples& log);

// Decodes n records that follow each other in memory into channels sized for them.
void DecodeRecords(const std::uint8_t* records, std::size_t n, TLogLayout layout,
                   TFileSamples& log);

// Reads n records from the open file fd, starting at offset start, into channels sized for them.
// A read that fails gives its error text; a file that shrank meanwhile keeps the records before
// the first one missing.
struct TReadResult {
  std::size_t Records = 0;  // decoded, from the first on
  std::string Error;        // empty when every read succeeded
};
TReadResult ReadRecords(int fd, std::uint64_t start, std::size_t n, TLogLayout layout,
                        TFileSamples& log);

}  // namespace logfile
