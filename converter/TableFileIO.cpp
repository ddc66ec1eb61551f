// Table files: the save and load of the settings block.

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>

#include "converter/SaveFile.h"
#include "converter/TableFile.h"
#include "converter/Table_IAT_ECT_CORR.h"
#include "platform/Dialogs.h"

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

void Table::SaveToFile(const std::string& path) {
  try {
    const std::string name = files::WithExtension(path, tabfile::kExtension);
    ControlsToSettings();
    const std::string failure = files::SaveFile(name, tabfile::EncodeTableFile(Tab.Values()));
    if (!failure.empty()) plat::ShowMessage(failure);
  } catch (const std::exception& e) {
    plat::ShowMessage(e.what());
  }
}

void Table::LoadFromFile(const std::string& path) {
  try {
    // Only regular files: a FIFO would block the window for good.
    const std::string prefix = "Cannot open file \"" + path + "\". ";
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
      plat::ShowMessage(prefix + std::strerror(errno));
      return;
    }
    if (!S_ISREG(st.st_mode)) {
      plat::ShowMessage(prefix + "Not a file");
      return;
    }
    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
    if (!f) {
      plat::ShowMessage(prefix + std::strerror(errno));
      return;
    }
    std::uint8_t buf[tabfile::kReadLimit];
    const std::size_t n = std::fread(buf, 1, sizeof buf, f.get());
    if (std::ferror(f.get())) {
      plat::ShowMessage("Cannot read file \"" + path + "\". " + std::strerror(errno));
      return;
    }
    f.reset();
    const tabfile::TTableFileLoad load = tabfile::DecodeTableFile({buf, n});
    Tab.Assign(load.Settings);
    if (load.ClearIatEct) ClearIatEctCells();
    if (load.DefaultMaf) SetDefaultSettings();
    SettingsToControls();
    RedrawTableChart();
    StartHistory();
  } catch (const std::exception& e) {
    plat::ShowMessage(e.what());
  }
}
