#pragma once
// Media player model. Setting FileName opens the file: a missing file (or one the backend cannot
// play) raises plat::Exception and leaves no file open. Play plays the open file. The playing
// itself is a pluggable backend: headless by default (records what it would play); a renderer
// installs a real one with SetBackend.

#include <memory>
#include <string>
#include <vector>

#include "platform/Controls.h"

namespace plat {

class IMediaBackend {
 public:
  virtual ~IMediaBackend() = default;
  // Throws plat::Exception when the file cannot be played.
  virtual void Open(const std::string& path) = 0;
  virtual void Play() = 0;
  virtual void Stop() = 0;
  virtual void Close() = 0;
  virtual void SetVolume(float volume) = 0;  // 0..1
};

class THeadlessMediaBackend : public IMediaBackend {
 public:
  void Open(const std::string& path) override { open_ = path; }
  void Play() override { played_.push_back(open_); }
  void Stop() override {}  // nothing plays: Play only records the file
  void Close() override { open_.clear(); }
  void SetVolume(float) override {}  // no sound, so no volume
  const std::vector<std::string>& Played() const { return played_; }

 private:
  std::string open_;
  std::vector<std::string> played_;
};

enum class TMediaState { Unavailable, Stopped, Playing };

class TMediaPlayer : public TFmxObject {
 public:
  explicit TMediaPlayer(TComponent* owner);
  ~TMediaPlayer() override;
  PLAT_KIND("MediaPlayer")

  const std::string& FileName() const { return fileName_; }
  // Empty closes. Relative names are taken from the current folder.
  void SetFileName(const std::string& path);
  void Play();
  void Stop();
  TMediaState State() const { return state_; }
  float Volume() const { return volume_; }
  void SetVolume(float v);

  // Every file Play was called for, in order (whatever the backend).
  const std::vector<std::string>& PlayHistory() const { return history_; }

  IMediaBackend& Backend() { return *backend_; }
  void SetBackend(std::unique_ptr<IMediaBackend> b);

  bool ApplyProperty(const TPropValue& v) override;

 private:
  std::unique_ptr<IMediaBackend> backend_;
  std::string fileName_;
  TMediaState state_ = TMediaState::Unavailable;
  float volume_ = 1;
  std::vector<std::string> history_;
};

}  // namespace plat
