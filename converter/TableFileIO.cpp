// Table files: the save and load of the settings block.

#include <cstring>
#include <exception>

#include "converter/SaveFile.h"
#include "converter/TableFile.h"
#include "converter/Table_IAT_ECT_CORR.h"
#include "platform/Dialogs.h"
#include "platform/Log.h"
#include "platform/RegularFile.h"

// The boxes are read into the settings first, so the file holds what is shown. A throw there, such
// as bad smooth-TPS text, is caught below and nothing is saved. An empty failure text means the
// file was written.
void Table::SaveToFile(const std::string& path) {
  try {
    const std::string name = files::WithExtension(path, tabfile::kExtension);
    ControlsToSettings();
    const std::string failure = files::SaveFile(name, tabfile::EncodeTableFile(Tab.Values()));
    if (failure.empty()) return;
    plat::log::Warning(plat::log::TCategory::Converter, "table file not saved: " + failure);
    plat::ShowMessage(failure);
  } catch (const std::exception& e) {
    plat::log::Warning(plat::log::TCategory::Converter,
                       std::string("table file not saved: ") + e.what());
    plat::ShowMessage(e.what());
  }
}

// At most kReadLimit bytes are read from the start of the file. The count actually read decides in
// DecodeTableFile whether IAT and ECT cells are cleared and whether MAF settings reset.
void Table::LoadFromFile(const std::string& path) {
  try {
    std::string message;
    plat::TReadFd f = plat::OpenRegularFile(path, message);
    if (!f) {
      plat::log::Warning(plat::log::TCategory::Converter, "table file not loaded: " + message);
      plat::ShowMessage(message);
      return;
    }
    std::uint8_t buf[tabfile::kReadLimit];
    int err = 0;
    const std::size_t n = plat::ReadAt(f.Get(), buf, sizeof buf, 0, err);
    if (err != 0) {
      const std::string text = "Cannot read file \"" + path + "\". " + std::strerror(err);
      plat::log::Warning(plat::log::TCategory::Converter, "table file not loaded: " + text);
      plat::ShowMessage(text);
      return;
    }
    // Releases the file handle before the table is changed.
    f = {};
    const tabfile::TTableFileLoad load = tabfile::DecodeTableFile({buf, n});
    Tab.Assign(load.Settings);
    if (load.ClearIatEct) ClearIatEctCells();
    // Runs after Assign, so the defaults replace any MAF values loaded from a short file.
    if (load.DefaultMaf) SetDefaultSettings();
    SettingsToControls();
    RedrawTableChart();
    StartHistory();
  } catch (const std::exception& e) {
    plat::log::Warning(plat::log::TCategory::Converter,
                       std::string("table file not loaded: ") + e.what());
    plat::ShowMessage(e.what());
  }
}
