#pragma once
// The one way the program opens a file for reading: only regular files, since a FIFO or a
// device would block the program or never end, with the program's failure text.

#include <cstddef>
#include <cstdint>
#include <string>

namespace plat {

// A file descriptor open for reading, closed when it goes.
class TReadFd {
 public:
  TReadFd() = default;
  TReadFd(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  TReadFd(TReadFd&& o) noexcept;
  TReadFd& operator=(TReadFd&& o) noexcept;
  TReadFd(const TReadFd&) = delete;
  TReadFd& operator=(const TReadFd&) = delete;
  ~TReadFd();

  explicit operator bool() const { return fd_ >= 0; }
  int Get() const { return fd_; }
  // The file's size when it was opened.
  std::uint64_t Size() const { return size_; }
  // Hands the descriptor over; this no longer closes it.
  int Release();

 private:
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

// The regular file at path, opened; or an empty TReadFd and, in message, "Cannot open file
// \"<path>\". " with the reason ("Not a file" or the system's text).
[[nodiscard]] TReadFd OpenRegularFile(const std::string& path, std::string& message);

// Reads want bytes at offset, fewer only when the file ends or a read fails (errno in err).
[[nodiscard]] std::size_t ReadAt(int fd, std::uint8_t* buf, std::size_t want, std::uint64_t offset,
                                 int& err);

}  // namespace plat
