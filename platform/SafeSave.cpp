#include "platform/SafeSave.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <string_view>

namespace plat {

namespace {

// A temporary is "." + the target's name + "." + this many letters or digits.
constexpr std::size_t kTempSuffixLength = 6;
constexpr int kTempNameTries = 100;

bool WriteAll(int fd, const std::uint8_t* p, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

bool IsTempSuffix(std::string_view s) {
  if (s.size() != kTempSuffixLength) return false;
  for (const char c : s)
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  return true;
}

// Temporaries of this target left by a save that was killed. A save in progress holds a lock on
// its temporary, so only abandoned ones are taken.
void RemoveAbandonedTemporaries(const std::filesystem::path& folder, const std::string& name) {
  const std::string prefix = "." + name + ".";
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view entry(e->d_name);
    if (entry.size() <= prefix.size() || entry.substr(0, prefix.size()) != prefix) continue;
    if (!IsTempSuffix(entry.substr(prefix.size()))) continue;
    const int fd =
        ::openat(::dirfd(dir), e->d_name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0)
      ::unlinkat(::dirfd(dir), e->d_name, 0);
    ::close(fd);
  }
  ::closedir(dir);
}

// A new temporary beside the target, locked while the save runs. Created with 0666 so that the
// process's umask applies without being changed (umask() is process-wide).
int CreateTemporary(const std::filesystem::path& folder, const std::string& name,
                    std::string& tmp) {
  static constexpr std::string_view kLetters =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device seed;
  std::mt19937 gen(seed());
  std::uniform_int_distribution<std::size_t> pick(0, kLetters.size() - 1);
  for (int attempt = 0; attempt < kTempNameTries; ++attempt) {
    std::string suffix(kTempSuffixLength, ' ');
    for (char& c : suffix) c = kLetters[pick(gen)];
    tmp = (folder / ("." + name + "." + suffix)).string();
    const int fd = ::open(tmp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return fd;
    // Another save's clean-up may have taken it before the lock: then try another name.
    struct stat mine {
    }, named{};
    if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &mine) == 0 && ::stat(tmp.c_str(), &named) == 0 &&
        mine.st_ino == named.st_ino && mine.st_dev == named.st_dev)
      return fd;
    ::close(fd);
  }
  errno = EEXIST;
  return -1;
}

// Makes the rename itself survive a power loss.
void SyncFolder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

TSaveResult SaveReplacing(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  return SaveReplacingChunks(
      path, [&bytes](const TChunkWriter& write) { return write(bytes.data(), bytes.size()); });
}

TSaveResult SaveReplacingChunks(const std::string& path, const TChunkProducer& produce) {
  namespace fs = std::filesystem;
  const fs::path target(path);
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  const std::string name = target.filename().string();
  RemoveAbandonedTemporaries(folder, name);
  std::string tmp;
  const int fd = CreateTemporary(folder, name, tmp);
  if (fd < 0) return {TSaveOutcome::CannotCreate, std::strerror(errno)};
  // The file it replaces keeps its permissions.
  struct stat old {};
  if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) ::fchmod(fd, old.st_mode & 07777);
  // The bytes reach the disk before the rename, so a power loss leaves the old file or the new.
  int writeErr = ECANCELED;  // the producer gave up
  bool produced = false;
  try {
    produced = produce([fd, &writeErr](const std::uint8_t* data, std::size_t n) {
      if (WriteAll(fd, data, n)) return true;
      writeErr = errno;
      return false;
    });
  } catch (...) {
    ::unlink(tmp.c_str());
    ::close(fd);
    throw;
  }
  const bool written = produced && ::fsync(fd) == 0;
  if (produced && !written) writeErr = errno;
  if (!written) {
    ::unlink(tmp.c_str());
    ::close(fd);
    return {TSaveOutcome::WriteFailed, std::strerror(writeErr)};
  }
  // Renamed while still open, so the lock keeps other saves' clean-up away until then.
  const bool renamed = ::rename(tmp.c_str(), path.c_str()) == 0;
  const int renameErr = errno;
  if (!renamed) ::unlink(tmp.c_str());
  ::close(fd);
  if (!renamed) return {TSaveOutcome::CannotReplace, std::strerror(renameErr)};
  SyncFolder(folder);
  return {};
}

}  // namespace plat
