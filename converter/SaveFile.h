#pragma once
// The one way table and log files are saved: atomically, with the program's failure texts.

#include <cstdint>
#include <string>

#include <string_view>
#include <vector>
#include "platform/SafeSave.h"

namespace files {

inline constexpr std::string_view kCantDeleteText = "Can't delete file before saving";
inline constexpr std::string_view kNoPermissionText =
    "Error: You don't have permissions to write files in this directory.";
// After the reason of a failed write, in each language.
inline constexpr std::string_view kNotSavedText =
    "\nNothing was saved; the file that was there before is unchanged.\n\n";
inline constexpr std::string_view kNotSavedTextRu = "Ничего не сохранено; прежний файл не изменён.";

// Empty when the file now holds exactly the bytes; otherwise the text to show, and the file
// that was there before is unchanged.
[[nodiscard]] std::string SaveFile(const std::string& path, const std::vector<std::uint8_t>& bytes);
// The same for a file made piece by piece (plat::SaveReplacingChunks).
[[nodiscard]] std::string SaveFileChunks(const std::string& path,
                                         const plat::TChunkProducer& produce);

// path, with ext (".tab", ".log") appended unless its last four characters are exactly ext.
std::string WithExtension(const std::string& path, std::string_view ext);

}  // namespace files
