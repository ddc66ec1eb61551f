/*
 * Turns the outcome of the platform's replacing save into the program's text: empty when the file
 * was saved, otherwise a reason the user can read.
 */
#include "converter/SaveFile.h"

#include <sys/stat.h>

#include "platform/SafeSave.h"

namespace files {

namespace {

std::string FailureText(const std::string& path, const plat::TSaveResult& r) {
  switch (r.Outcome) {
    case plat::TSaveOutcome::Saved:
      return {};
    // If lstat finds the path, an old file is there, which gives the delete text; if not, the
    // permission text is shown.
    case plat::TSaveOutcome::CannotCreate: {
      // An old file that stays because the folder refuses changes could not be replaced.
      struct stat st {};
      return std::string(::lstat(path.c_str(), &st) == 0 ? kCantDeleteText : kNoPermissionText);
    }
    case plat::TSaveOutcome::CannotReplace:
      return std::string(kCantDeleteText);
    case plat::TSaveOutcome::WriteFailed:
      break;
  }
  // A failed write shows the platform's detail between the English and Russian texts.
  return "Cannot write file \"" + path + "\". " + r.Detail + std::string(kNotSavedText) +
         "Не удалось записать файл \"" + path + "\". " + std::string(kNotSavedTextRu);
}

}  // namespace

std::string SaveFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  return FailureText(path, plat::SaveReplacing(path, bytes));
}

std::string SaveFileChunks(const std::string& path, const plat::TChunkProducer& produce) {
  return FailureText(path, plat::SaveReplacingChunks(path, produce));
}

// The comparison is case-sensitive: "a.TAB" with ".tab" gives "a.TAB.tab".
std::string WithExtension(const std::string& path, std::string_view ext) {
  if (path.size() >= ext.size() && path.compare(path.size() - ext.size(), ext.size(), ext) == 0)
    return path;
  return path + std::string(ext);
}

}  // namespace files
