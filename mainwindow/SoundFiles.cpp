/*
 * Resolves the program's sound paths. SoundPath asks FindSoundBase for a base folder that holds a
 * Sound directory, trying the working folder first, then the executable's folder read from
 * /proc/self/exe, then a data folder relative to it, and prefixes the relative path with that
 * base. An empty base leaves the path relative to the working folder.
 */
#include "mainwindow/SoundFiles.h"

#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSoundDir = "Sound";
constexpr std::string_view kInstalledData = "../share/quorvant";

bool HoldsSounds(const fs::path& base) {
  std::error_code ec;
  return !base.empty() && fs::is_directory(base / kSoundDir, ec);
}

fs::path ProgramDir() {
  std::error_code ec;
  // Linux exposes the running executable's path through this link; on failure programDir is empty,
  // and FindSoundBase returns an empty base.
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : exe.parent_path();
}

}  // namespace

fs::path FindSoundBase(const fs::path& working, const fs::path& programDir) {
  // An empty base means that the working folder itself holds the sounds, or that there is no
  // program folder to search.
  if (HoldsSounds(working) || programDir.empty()) return {};
  if (HoldsSounds(programDir)) return programDir;
  const fs::path installed = (programDir / kInstalledData).lexically_normal();
  if (HoldsSounds(installed)) return installed;
  return {};
}

std::string SoundPath(std::string_view relative) {
  std::error_code ec;
  const fs::path base = FindSoundBase(fs::current_path(ec), ProgramDir());
  // Appended as text: the English prefix of the numbered sounds is no whole file name.
  return base.empty() ? std::string(relative) : base.string() + "/" + std::string(relative);
}
