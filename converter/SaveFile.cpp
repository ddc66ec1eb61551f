#include "converter/SaveFile.h"

#include <sys/stat.h>

#include "platform/SafeSave.h"

namespace files {

std::string SaveFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  const plat::TSaveResult r = plat::SaveReplacing(path, bytes);
  switch (r.Outcome) {
    case plat::TSaveOutcome::Saved:
      return {};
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
  return "Cannot write file \"" + path + "\". " + r.Detail;
}

std::string WithExtension(const std::string& path, std::string_view ext) {
  if (path.size() >= ext.size() && path.compare(path.size() - ext.size(), ext.size(), ext) == 0)
    return path;
  return path + std::string(ext);
}

}  // namespace files
