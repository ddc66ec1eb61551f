#pragma once
// Sound output with Qt Multimedia. Starting a sound returns at once; a missing file or a machine
// without an audio output raises, before Qt's player is touched (some of its back ends crash
// without an output).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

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

}  // namespace plat::qt
