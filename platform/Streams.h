#pragma once
// Byte streams: memory and files.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/Exception.h"

namespace plat {

class EStreamError : public Exception {
 public:
  using Exception::Exception;
};
class EFOpenError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};
class EFCreateError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};

enum class TSeekOrigin { Beginning, Current, End };

class TStream {
 public:
  virtual ~TStream() = default;
  // Returns the bytes read (fewer at the end).
  virtual std::int64_t Read(void* buf, std::int64_t count) = 0;
  // Returns the bytes written.
  virtual std::int64_t Write(const void* buf, std::int64_t count) = 0;
  virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;
  virtual std::int64_t Size() = 0;
  std::int64_t Position() { return Seek(0, TSeekOrigin::Current); }
  void SetPosition(std::int64_t p) { Seek(p, TSeekOrigin::Beginning); }
  // All or an EStreamError.
  void ReadBuffer(void* buf, std::int64_t count);
  void WriteBuffer(const void* buf, std::int64_t count);
  std::int64_t CopyFrom(TStream& src, std::int64_t count);  // count 0: all of src from its start
};

class TMemoryStream : public TStream {
 public:
  std::int64_t Read(void* buf, std::int64_t count) override;
  std::int64_t Write(const void* buf, std::int64_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  std::int64_t Size() override { return static_cast<std::int64_t>(data_.size()); }
  void SetSize(std::int64_t size);
  void Clear();
  const std::uint8_t* Memory() const { return data_.data(); }
  std::uint8_t* Memory() { return data_.data(); }
  const std::vector<std::uint8_t>& Bytes() const { return data_; }
  void LoadFromFile(const std::string& path);
  void SaveToFile(const std::string& path) const;

 private:
  std::vector<std::uint8_t> data_;
  std::int64_t pos_ = 0;
};

enum TFileMode : unsigned {
  fmOpenRead = 0x0000,
  fmOpenWrite = 0x0001,
  fmOpenReadWrite = 0x0002,
  fmCreate = 0xFF00,
};

class TFileStream : public TStream {
 public:
  // Throws EFOpenError / EFCreateError with a message that names the file.
  TFileStream(const std::string& path, unsigned mode);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;
  std::int64_t Read(void* buf, std::int64_t count) override;
  std::int64_t Write(const void* buf, std::int64_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  std::int64_t Size() override;
  const std::string& FileName() const { return path_; }

 private:
  std::string path_;
  std::FILE* f_ = nullptr;
};

// File helpers.
bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);
bool DeleteFile(const std::string& path);
// Writes through a temporary file in the same folder and renames it over the target, so a crash
// or a full disk never leaves a half-written file in place.
void WriteFileAtomic(const std::string& path, const std::vector<std::uint8_t>& data);
std::vector<std::string> ListDirectory(const std::string& path);  // names, sorted; throws

}  // namespace plat
