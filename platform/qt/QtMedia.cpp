/*
 * Wraps one Qt media player and audio output that are built on the first successful Open and
 * reused after it. Open and Play both check the file or the output device before touching the
 * player, and the volume is kept in the object so that an output created later starts with it.
 */
#include "platform/qt/QtMedia.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>

#include "platform/Exception.h"

namespace plat::qt {

QtSound::QtSound(std::function<bool()> hasOutput) : hasOutput_(std::move(hasOutput)) {
  // With no function given, the output list is queried instead, so CheckOutput can always call
  // hasOutput_.
  if (!hasOutput_) hasOutput_ = [] { return !QMediaDevices::audioOutputs().isEmpty(); };
}

QtSound::~QtSound() {
  // The player is stopped and destroyed before the output, since it was given the output's raw
  // pointer.
  if (player_) player_->stop();
  player_.reset();
  output_.reset();
}

void QtSound::CheckOutput() const {
  if (!hasOutput_()) throw Exception("No audio output device");
}

void QtSound::Open(const std::string& file) {
  const QFileInfo info(QString::fromStdString(file));
  if (file.empty() || !info.isFile() || !info.isReadable())
    throw Exception("Cannot open the sound file \"" + file + "\"");
  CheckOutput();
  // Only the first Open that passes the checks builds the pair; later opens reuse it.
  if (!player_) {
    output_ = std::make_unique<QAudioOutput>();
    output_->setVolume(volume_);
    player_ = std::make_unique<QMediaPlayer>();
    player_->setAudioOutput(output_.get());
  }
  player_->stop();
  player_->setSource(QUrl::fromLocalFile(info.absoluteFilePath()));
  file_ = file;
}

void QtSound::Play() {
  if (!player_ || file_.empty()) throw Exception("No sound file is open");
  CheckOutput();  // the output may have gone since Open
  // Decoding errors come later and asynchronously; they only end the sound.
  player_->setPosition(0);
  player_->play();
}

void QtSound::Stop() {
  if (player_) player_->stop();
}

bool QtSound::Playing() const {
  return player_ && player_->playbackState() == QMediaPlayer::PlayingState;
}

std::int64_t QtSound::DurationMs() const {
  return player_ ? player_->duration() : 0;
}

void QtSound::SetVolume(float volume) {
  // Clamped to 0..1: 1.5 becomes 1, and -0.2 becomes 0.
  volume_ = volume < 0 ? 0 : volume > 1 ? 1 : volume;
  if (output_) output_->setVolume(volume_);
}

}  // namespace plat::qt
