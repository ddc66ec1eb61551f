/*
 * Keeps the player's file, state, volume and play history, and forwards each action to the
 * installed backend. SetFileName and SetBackend both close first and record a file only after the
 * backend's Open has returned.
 */
#include "platform/Media.h"

#include "platform/Streams.h"

namespace plat {

TMediaPlayer::TMediaPlayer(TComponent* owner)
    : TFmxObject(owner), backend_(std::make_unique<THeadlessMediaBackend>()) {}

TMediaPlayer::~TMediaPlayer() = default;

void TMediaPlayer::SetFileName(const std::string& path) {
  backend_->Close();
  fileName_.clear();
  // Reset before the checks, so an empty path, a missing file or a throwing Open leaves no file
  // and the state Unavailable.
  state_ = TMediaState::Unavailable;
  if (path.empty()) return;
  if (!FileExists(path)) throw Exception("Cannot open the media file \"" + path + "\"");
  backend_->Open(path);
  fileName_ = path;
  state_ = TMediaState::Stopped;
}

void TMediaPlayer::Play() {
  // With no open file, Play does nothing and adds nothing to the history.
  if (fileName_.empty()) return;
  history_.push_back(fileName_);
  backend_->Play();
  state_ = TMediaState::Playing;
}

void TMediaPlayer::Stop() {
  if (state_ != TMediaState::Playing) return;
  backend_->Stop();
  state_ = TMediaState::Stopped;
}

void TMediaPlayer::SetVolume(float v) {
  // Clamped to 0..1: 1.5 becomes 1 and -0.2 becomes 0.
  volume_ = v < 0 ? 0 : (v > 1 ? 1 : v);
  backend_->SetVolume(volume_);
}

void TMediaPlayer::SetBackend(std::unique_ptr<IMediaBackend> b) {
  if (!b) return;
  backend_->Close();
  backend_ = std::move(b);
  // The new backend gets the current volume before any file is opened on it.
  backend_->SetVolume(volume_);
  // The new backend has no file open yet.
  const std::string name = fileName_;
  fileName_.clear();
  state_ = TMediaState::Unavailable;
  if (!name.empty()) {
    // If this Open throws, the player is left with no file and the state Unavailable.
    backend_->Open(name);
    fileName_ = name;
    state_ = TMediaState::Stopped;
  }
}

bool TMediaPlayer::ApplyProperty(const TPropValue& v) {
  if (v.Key() == "Volume") {
    SetVolume(v.Flt());
    return true;
  }
  return TFmxObject::ApplyProperty(v);
}

}  // namespace plat
