#pragma once
// Where the program's sounds are. The working folder's Sound/ comes first, as the program has
// always looked there; a start from another folder finds the Sound/ beside the program, or the
// one of its installed data folder (<prefix>/share/quorvant beside <prefix>/bin).

#include <filesystem>
#include <string>
#include <string_view>

// The folder that holds Sound/, of working, programDir and the installed data folder, in that
// order; empty when it is the working folder or none holds one.
std::filesystem::path FindSoundBase(const std::filesystem::path& working,
                                    const std::filesystem::path& programDir);

// A path of the sounds (like "Sound/Good.mp3" or the prefix "Sound/Ru/en") as the program opens
// it: unchanged when the working folder holds Sound/ (or nothing does).
std::string SoundPath(std::string_view relative);
