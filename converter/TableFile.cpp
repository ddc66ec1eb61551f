// Table files: the byte layout and the save and load of the settings block.

#include "converter/TableFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>

#include "converter/SaveFile.h"
#include "converter/Table_IAT_ECT_CORR.h"
#include "platform/Dialogs.h"

namespace tabfile {

std::vector<std::uint8_t> EncodeTableFile(const cmd::TSettingsValues& values) {
  std::vector<std::uint8_t> out(values.size());
  for (std::size_t i = 0; i < values.size(); ++i)
    out[i] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(values[i]) & 0xFF);
  return out;
}

TTableFileLoad DecodeTableFile(std::span<const std::uint8_t> bytes) {
  if (bytes.size() > kReadLimit) bytes = bytes.first(kReadLimit);
  TTableFileLoad load;
  const std::size_t n = bytes.size();
  for (std::size_t i = 0; i < load.Settings.size() && i < n; ++i) load.Settings[i] = bytes[i];
  // The offset is signed: -5 is stored as 0xFB and must come back as -5, not 251.
  if (n > kAngleOffsetIndex)
    load.Settings[kAngleOffsetIndex] = static_cast<std::int8_t>(bytes[kAngleOffsetIndex]);
  load.ClearIatEct = n < load.Settings.size() || n == kClearsCellsSize;
  load.DefaultMaf = n < kKeepsMafFrom;
  return load;
}

}  // namespace tabfile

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
    ClearHistory();
    PushUndo();
  } catch (const std::exception& e) {
    plat::ShowMessage(e.what());
  }
}
