#pragma once
// Sound output with Qt Multimedia. Starting a sound returns at once; a missing file or a machine
// without an audio output raises, before Qt's player is touched (some of its back ends crash
// without an output).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/Media.h"

class QMediaPlayer;
class QAudioOutput;

namespace plat::qt {

class QtSound {
 public:
  // hasOutput tells whether an audio output exists; by default Qt's list of outputs is asked.
  explicit QtSound(std::function<bool()> hasOutput = {});
  ~QtSound();
  QtSound(const QtSound&) = delete;
  QtSound& operator=(const QtSound&) = delete;

  // Raises plat::Exception for a missing file or no audio output.
  void Open(const std::string& file);
  // Plays the opened file from the start. Raises as Open when nothing usable is open.
  void Play();
  void Stop();
  bool Playing() const;
  // Length in ms once Qt knows it, else 0.
  std::int64_t DurationMs() const;
  const std::string& FileName() const { return file_; }
  void SetVolume(float volume);  // 0..1

 private:
  void CheckOutput() const;

  std::function<bool()> hasOutput_;
  std::string file_;
  float volume_ = 1.0f;
  std::unique_ptr<QAudioOutput> output_;
  std::unique_ptr<QMediaPlayer> player_;
};

// The media player model's backend that really plays.
class QtMediaBackend : public IMediaBackend {
 public:
  explicit QtMediaBackend(std::function<bool()> hasOutput = {}) : sound_(std::move(hasOutput)) {}
  void Open(const std::string& path) override { sound_.Open(path); }
  void Play() override { sound_.Play(); }
  void Stop() override { sound_.Stop(); }
  void Close() override { sound_.Stop(); }
  void SetVolume(float volume) override { sound_.SetVolume(volume); }
  QtSound& Sound() { return sound_; }

 private:
  QtSound sound_;
};

}  // namespace plat::qt
