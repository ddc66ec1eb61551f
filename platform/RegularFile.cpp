/*
 * Opens only regular files for reading and reads from them by offset. OpenRegularFile checks the
 * path with stat, opens it non-blocking, and checks the descriptor again with fstat. It returns a
 * TReadFd carrying the size fstat saw. ReadAt repeats pread until the count is reached, the file
 * ends or a read fails.
 */
#include "platform/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace plat {

// The moved-from object is left with -1, so only one of the two closes the descriptor.
TReadFd::TReadFd(TReadFd&& o) noexcept : fd_(std::exchange(o.fd_, -1)), size_(o.size_) {}

TReadFd& TReadFd::operator=(TReadFd&& o) noexcept {
  if (this != &o) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(o.fd_, -1);
    size_ = o.size_;
  }
  return *this;
}

TReadFd::~TReadFd() {
  if (fd_ >= 0) ::close(fd_);
}

int TReadFd::Release() {
  return std::exchange(fd_, -1);
}

TReadFd OpenRegularFile(const std::string& path, std::string& message) {
  const std::string prefix = "Cannot open file \"" + path + "\". ";
  // Checked before the open, which has effects of its own on a device; and again on what was
  // opened, without blocking, in case the name changed hands in between.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    message = prefix + std::strerror(errno);
    return {};
  }
  if (!S_ISREG(st.st_mode)) {
    message = prefix + "Not a file";
    return {};
  }
  // Size 0 for now; the real size comes from the fstat below.
  TReadFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK), 0);
  if (!fd) {
    message = prefix + std::strerror(errno);
    return {};
  }
  if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    message = prefix + "Not a file";
    return {};
  }
  // Release hands the descriptor over so that the local fd's destructor does not close it.
  return TReadFd(fd.Release(), static_cast<std::uint64_t>(st.st_size));
}

std::size_t ReadAt(int fd, std::uint8_t* buf, std::size_t want, std::uint64_t offset, int& err) {
  std::size_t got = 0;
  while (got < want) {
    const ssize_t r = ::pread(fd, buf + got, want - got, static_cast<off_t>(offset + got));
    // An interrupted read is retried, and a short positive read continues at offset plus got.
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) err = errno;
    // A return of 0 is end of file: got stays below want and err is left unchanged.
    if (r <= 0) break;
    got += static_cast<std::size_t>(r);
  }
  return got;
}

}  // namespace plat
