/*
 * Implements memory-backed and file-backed byte streams, plus small file helpers. ReadBuffer and
 * WriteBuffer turn a short Read or Write into an EStreamError. CopyFrom moves data through them in
 * 64 KiB pieces, so a copy between any two streams either completes or throws. TFileStream wraps a
 * stdio FILE and opens read-only files through OpenRegularFile. WriteFileAtomic maps
 * SaveReplacing's outcomes onto the stream exceptions.
 */
#include "platform/Streams.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/RegularFile.h"
#include "platform/SafeSave.h"

namespace plat {
namespace fs = std::filesystem;

void TStream::ReadBuffer(void* buf, std::int64_t count) {
  if (Read(buf, count) != count) throw EStreamError("Stream read error");
}

void TStream::WriteBuffer(const void* buf, std::int64_t count) {
  if (Write(buf, count) != count) throw EStreamError("Stream write error");
}

std::int64_t TStream::CopyFrom(TStream& src, std::int64_t count) {
  // A count of 0 means everything: the source is rewound and its whole size is copied, wherever
  // its position was.
  if (count == 0) {
    src.SetPosition(0);
    count = src.Size();
  }
  std::vector<std::uint8_t> chunk(64 * 1024);
  std::int64_t left = count;
  while (left > 0) {
    // Each pass copies at most 65536 bytes, so 150000 bytes go as 65536, 65536 and 18928.
    const std::int64_t n = std::min<std::int64_t>(left, static_cast<std::int64_t>(chunk.size()));
    src.ReadBuffer(chunk.data(), n);
    WriteBuffer(chunk.data(), n);
    left -= n;
  }
  return count;
}

std::int64_t TMemoryStream::Read(void* buf, std::int64_t count) {
  // n is clamped between 0 and the bytes left after pos_, so a read at or past the end returns 0.
  // With 10 bytes, pos_ 7 and count 5, n is 3.
  const std::int64_t n =
      std::clamp<std::int64_t>(Size() - pos_, 0, std::max<std::int64_t>(count, 0));
  if (n > 0) std::memcpy(buf, data_.data() + pos_, static_cast<std::size_t>(n));
  pos_ += n;
  return n;
}

std::int64_t TMemoryStream::Write(const void* buf, std::int64_t count) {
  if (count <= 0) return 0;
  // Writing past the end grows the buffer to pos_ + count. A gap left by seeking beyond the end is
  // filled with zeros by resize.
  if (pos_ + count > Size()) data_.resize(static_cast<std::size_t>(pos_ + count));
  std::memcpy(data_.data() + pos_, buf, static_cast<std::size_t>(count));
  pos_ += count;
  return count;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  std::int64_t base = origin == TSeekOrigin::Beginning ? 0
                      : origin == TSeekOrigin::Current ? pos_
                                                       : Size();
  // Positions below 0 are held at 0. A seek beyond the end is allowed and only grows the data on a
  // later write.
  pos_ = std::max<std::int64_t>(0, base + offset);
  return pos_;
}

void TMemoryStream::SetSize(std::int64_t size) {
  data_.resize(static_cast<std::size_t>(std::max<std::int64_t>(size, 0)));
  pos_ = std::min(pos_, Size());
}

void TMemoryStream::Clear() {
  data_.clear();
  pos_ = 0;
}

void TMemoryStream::LoadFromFile(const std::string& path) {
  TFileStream f(path, fmOpenRead);
  std::vector<std::uint8_t> d(static_cast<std::size_t>(f.Size()));
  f.ReadBuffer(d.data(), static_cast<std::int64_t>(d.size()));
  // The file is read into a local vector first, so a failed read throws before data_ or pos_
  // changes.
  data_ = std::move(d);
  pos_ = 0;
}

void TMemoryStream::SaveToFile(const std::string& path) const {
  TFileStream f(path, fmCreate);
  f.WriteBuffer(data_.data(), static_cast<std::int64_t>(data_.size()));
}

TFileStream::TFileStream(const std::string& path, unsigned mode) : path_(path) {
  const char* m = "rb";
  // fmCreate's low two bits are 0, the same as fmOpenRead, so it is tested as a whole value before
  // the low bits pick "r+b" for write access or "rb" for reading.
  if (mode == fmCreate)
    m = "w+b";
  else if ((mode & 3) == fmOpenWrite || (mode & 3) == fmOpenReadWrite)
    m = "r+b";
  if (!(mode == fmCreate) && DirectoryExists(path))
    throw EFOpenError("Cannot open file \"" + path + "\". Is a directory");
  if ((mode & 3) == fmOpenRead && mode != fmCreate) {
    // A FIFO or a device named like the file would block the open or the reads for good.
    std::string message;
    TReadFd fd = OpenRegularFile(path, message);
    if (!fd) throw EFOpenError(message);
    f_ = ::fdopen(fd.Get(), m);
    // The descriptor is released from fd only once fdopen has given it to the FILE.
    if (f_) fd.Release();
  } else {
    f_ = std::fopen(path.c_str(), m);
  }
  if (!f_) {
    const std::string why = std::strerror(errno);
    if (mode == fmCreate) throw EFCreateError("Cannot create file \"" + path + "\". " + why);
    throw EFOpenError("Cannot open file \"" + path + "\". " + why);
  }
}

TFileStream::~TFileStream() {
  if (f_) std::fclose(f_);
}

std::int64_t TFileStream::Read(void* buf, std::int64_t count) {
  if (count <= 0) return 0;
  return static_cast<std::int64_t>(std::fread(buf, 1, static_cast<std::size_t>(count), f_));
}

std::int64_t TFileStream::Write(const void* buf, std::int64_t count) {
  if (count <= 0) return 0;
  const auto n =
      static_cast<std::int64_t>(std::fwrite(buf, 1, static_cast<std::size_t>(count), f_));
  // Each write is flushed at once. A failed flush reports 0 bytes, so WriteBuffer throws.
  if (std::fflush(f_) != 0) return 0;
  return n;
}

std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  const int whence = origin == TSeekOrigin::Beginning ? SEEK_SET
                     : origin == TSeekOrigin::Current ? SEEK_CUR
                                                      : SEEK_END;
  if (std::fseek(f_, offset, whence) != 0) throw EStreamError("Seek error in \"" + path_ + "\"");
  return std::ftell(f_);
}

// The size is taken by seeking to the end and then back, which leaves the current position as it
// was.
std::int64_t TFileStream::Size() {
  const long here = std::ftell(f_);
  std::fseek(f_, 0, SEEK_END);
  const long size = std::ftell(f_);
  std::fseek(f_, here, SEEK_SET);
  return size;
}

bool FileExists(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

bool DirectoryExists(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

bool DeleteFile(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec) && fs::remove(path, ec);
}

void WriteFileAtomic(const std::string& path, const std::vector<std::uint8_t>& data) {
  const TSaveResult r = SaveReplacing(path, data);
  // Only CannotCreate becomes EFCreateError; CannotReplace and WriteFailed both become a plain
  // EStreamError carrying the system's detail.
  if (r.Outcome == TSaveOutcome::CannotCreate)
    throw EFCreateError("Cannot create file \"" + path + "\". " + r.Detail);
  if (!r.Ok()) throw EStreamError("Cannot write file \"" + path + "\". " + r.Detail);
}

std::vector<std::string> ListDirectory(const std::string& path) {
  std::vector<std::string> names;
  std::error_code ec;
  // The error code ends the loop at the first failure, including a folder that cannot be opened,
  // and the throw below reports it. Names are sorted afterwards because directory order is
  // unspecified.
  for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec))
    names.push_back(it->path().filename().string());
  if (ec) throw EStreamError("Cannot list folder \"" + path + "\". " + ec.message());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace plat
