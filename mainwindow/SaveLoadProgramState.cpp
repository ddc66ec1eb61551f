/*
 * Turns the main window's persistent state into one flat byte sequence and back again. StateBytes
 * reads the fields through TabbedForm in a fixed order: the language byte, four selector indexes,
 * a radio flag, seven number values as 32-bit integers, the chart's visibility, the O2 grid's own
 * stream, two zero-terminated texts and four single bytes. ApplyState reads them back in the same
 * order, so a field added, dropped or moved must change both functions alike. SaveProgramState
 * checks that an existing file may be replaced, then passes the finished buffer whole to
 * plat::WriteFileAtomic. LoadProgramState opens the file and applies it field by field, and both
 * show any exception in a message box.
 */
#include "mainwindow/SaveLoadProgramState.h"

#include <cmath>
#include <filesystem>
#include <limits>
#include <system_error>

#include "MyLib/Sw/Bluetooth/BTConfig.h"
#include "converter/StateStreamIo.h"
#include "converter/Tabgrid.h"
#include "mainwindow/TabbedTemplate.h"
#include "platform/Dialogs.h"
#include "platform/Format.h"
#include "platform/Log.h"

const std::string ConfigFileName = "config.cfg";

namespace fs = std::filesystem;

namespace {

// Prefixes of the message-box texts; the failure's own text is appended to them, except for
// kSaveError1 and kMissing, which stand alone.
const char* const kSaveError0 = "SaveLoadProgramState_SaveError_0:\n";
const char* const kSaveError1 =
    "SaveLoadProgramState_Save_Error_1:\n Can't delete file before saving";
const char* const kSaveError2 = "SaveLoadProgramState_Save_Error_2:\n";
const char* const kLoadError0 = "SaveLoadProgramState_LoadError_0:\n";
const char* const kMissing =
    "SaveLoadProgramState_SaveError_1:\nФайл конфигурации отсутствует\nConfig file does'n exist\n";
const char* const kLoadError2 = "SaveLoadProgramState_LoadError_2:\n";

// The selector index of a selector without a selection.
constexpr std::uint8_t kNoSelection = 255;

// The controls the file keeps, in the order of the file.
constexpr const char* kCombos[] = {"ComboBoxO2", "ComboBoxO2Output", "ComboBoxAutoCorrType",
                                   "ComboBoxTpsSetup"};
// Each box is stored as its value truncated toward zero into a 32-bit integer and restored with
// SetValue, so a fraction such as 2.5 comes back as 2.
constexpr const char* kNumberBoxes[] = {"MafPulsations_nbox", "Fast_nbox",          "Fine_nbox",
                                        "ForcedIdleRpm_nbox", "ForcedIdleTps_nbox", "O2Ref_numbox",
                                        "O2Offset_numbox"};

// Looks a control up by name and casts it to the expected type; an absent name or a control of
// another type throws, which abandons the whole save or load and reaches the catch in
// SaveProgramState or LoadProgramState.
template <class T>
T& Control(const char* name) {
  auto* c = dynamic_cast<T*>(TabbedForm->FindByName(name));
  if (!c) throw plat::Exception(std::string("The window has no control ") + name);
  return *c;
}

// The file exists; a failure of the question is shown with `prefix` and counts as missing.
bool Exists(const std::string& fileName, const char* prefix) {
  // The error_code overload keeps a filesystem failure from throwing, so it can be reported with
  // the caller's prefix instead.
  std::error_code ec;
  const bool exists = fs::exists(fileName, ec);
  // Treating the failure as missing means a save goes on to write without the replace check, while
  // a load shows a second, missing-file message.
  if (ec) {
    plat::ShowMessage(prefix + ec.message());
    return false;
  }
  return exists;
}

// A file the user made read-only (by its mode or its folder's rights) is not replaced: the rename
// would ignore the file's own mode, so this asks the way a deletion would have been refused.
bool MayReplace(const std::string& fileName) {
  // When the status can't be read, replacing is refused and the save stops with kSaveError1.
  std::error_code ec;
  const fs::perms p = fs::status(fileName, ec).permissions();
  if (ec) return false;
  constexpr fs::perms kWrite =
      fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  // Any one write bit is enough: for example, mode 0644 passes, while 0444 has none and blocks the
  // save.
  return (p & kWrite) != fs::perms::none;
}

// Truncates toward zero and saturates, so -2.7 gives -2, 3e9 gives INT32_MAX and NaN gives 0.
std::int32_t SaturatedInt32(double v) {
  if (std::isnan(v)) return 0;
  v = std::trunc(v);
  // The bounds are compared as doubles before the cast, because casting a double outside the int32
  // range is undefined behaviour.
  if (v >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  if (v <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
    return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}

// The whole file is built in memory first, so a missing control or a missing grid throws before
// anything on disk is touched.
std::vector<std::uint8_t> StateBytes() {
  TTabbedForm& f = *TabbedForm;
  plat::TMemoryStream s;
  WriteByte(s, f.Language);
  for (const char* name : kCombos) WriteComboIndex(s, Control<plat::TComboBox>(name));
  WriteRadioChecked(s, Control<plat::TRadioButton>("VFall_rb"));
  for (const char* name : kNumberBoxes)
    WriteNumberValue(s, Control<plat::TCustomNumberBox>(name).Value());
  // The chart's visibility takes a 32-bit field of 1 or 0 rather than a single byte; ApplyState
  // reads it with ReadInt32 to match.
  WriteInt32(s, Control<plat::TControl>("DashChart").Visible() ? 1 : 0);
  if (!f.O2Grid) throw plat::Exception("The O2-reference grid does not exist");
  // The grid writes its own layout, and LoadFromStream must consume exactly that many bytes, or
  // every later field is read from the wrong place.
  f.O2Grid->SaveToStream(s);
  // Without a Bluetooth method, a placeholder text still fills the field, so LastFolder and the
  // cell bytes keep their positions.
  WriteText(s, f.BTMethod ? f.BTMethod->DeviceAddress.load() : std::string("UNKNOWN_ADDRESS"));
  WriteText(s, f.LastFolder);
  WriteByte(s, f.MinCorrCell);
  WriteByte(s, f.MaxCorrCell);
  WriteByte(s, f.KickDownCell);
  // MeterChannel is stored in one byte, which holds the channel values 1 to 6.
  WriteByte(s, static_cast<std::uint8_t>(f.MeterChannel));
  return s.Bytes();
}

// Every field is applied as soon as it is read, so an exception partway through leaves the earlier
// fields applied and the rest as they were.
void ApplyState(plat::TStream& s) {
  TTabbedForm& f = *TabbedForm;
  f.Language = ReadByte(s);
  for (const char* name : kCombos) ReadComboIndex(s, Control<plat::TComboBox>(name));
  ReadRadioChecked(s, Control<plat::TRadioButton>("VFall_rb"));
  for (const char* name : kNumberBoxes)
    Control<plat::TCustomNumberBox>(name).SetValue(ReadInt32(s));
  Control<plat::TControl>("DashChart").SetVisible(ReadInt32(s) != 0);
  if (!f.O2Grid) throw plat::Exception("The O2-reference grid does not exist");
  f.O2Grid->LoadFromStream(s);
  // The TPS labels are rebuilt from the grid's just-loaded Min and Max.
  Control<plat::TLabel>("TpsMin_lbl").SetText("Min=" + plat::IntToStr(f.O2Grid->Min));
  Control<plat::TLabel>("TpsMax_lbl").SetText("Max=" + plat::IntToStr(f.O2Grid->Max));
  // The address is read even when there is no Bluetooth method, so the stream stays aligned for
  // LastFolder.
  const std::string address = ReadText(s);
  if (f.BTMethod) f.BTMethod->DeviceAddress.store(address);
  f.LastFolder = ReadText(s);
  f.MinCorrCell = ReadByte(s);
  f.MaxCorrCell = ReadByte(s);
  f.KickDownCell = ReadByte(s);
  // The channel byte is applied as read, with no range check here.
  f.MeterChannel = ReadByte(s);
}

}  // namespace

void WriteByte(plat::TStream& s, std::uint8_t b) {
  s.WriteBuffer(&b, 1);
}

void WriteComboIndex(plat::TStream& s, const plat::TComboBox& combo) {
  const int i = combo.ItemIndex();
  // Any index outside 0 to Count-1, including -1 for no selection, is written as 255; a valid
  // index such as 2 is written as 2.
  WriteByte(s, i < 0 || i >= combo.Count() ? kNoSelection : static_cast<std::uint8_t>(i));
}

void WriteRadioChecked(plat::TStream& s, const plat::TRadioButton& radio) {
  WriteByte(s, radio.IsChecked() ? 1 : 0);
}

void WriteNumberValue(plat::TStream& s, double value) {
  WriteInt32(s, SaturatedInt32(value));
}

void WriteText(plat::TStream& s, const std::string& text) {
  // The size is cast to the signed 64-bit count that WriteBuffer takes, and the terminator follows
  // as its own byte.
  s.WriteBuffer(text.data(), static_cast<std::int64_t>(text.size()));
  WriteByte(s, 0);
}

std::uint8_t ReadByte(plat::TStream& s) {
  std::uint8_t b = 0;
  // The zero start value matters only when ReadBuffer returns without throwing; the header relies
  // on a short stream raising the read error, which propagates to LoadProgramState's catch.
  s.ReadBuffer(&b, 1);
  return b;
}

void ReadComboIndex(plat::TStream& s, plat::TComboBox& combo) {
  const int i = ReadByte(s);
  // A byte at or past the item count clears the selection: 255 does so for any list of up to 255
  // items, and byte 3 does so for a list of 3 items.
  combo.SetItemIndex(i < combo.Count() ? i : -1);
}

void ReadRadioChecked(plat::TStream& s, plat::TRadioButton& radio) {
  radio.SetIsChecked(ReadByte(s) != 0);
}

std::string ReadText(plat::TStream& s) {
  std::string text;
  // The text is read one byte at a time until the terminator, so a stream that ends before any
  // zero byte raises the read error from ReadByte.
  for (;;) {
    const std::uint8_t b = ReadByte(s);
    if (b == 0) return text;
    // The limit is checked before each append, so exactly kStateTextLimit bytes are accepted and
    // the next non-zero byte throws.
    if (text.size() >= kStateTextLimit)
      throw plat::EStreamError("Text field longer than " + std::to_string(kStateTextLimit) +
                               " bytes");
    text.push_back(static_cast<char>(b));
  }
}

void SaveProgramState(const std::string& fileName) {
  // With no window nothing is saved, and no message is shown.
  if (!TabbedForm) return;
  // An existing file without any write bit is kept untouched and only reported; a file whose
  // existence check failed is written anyway.
  if (Exists(fileName, kSaveError0) && !MayReplace(fileName)) {
    plat::ShowMessage(kSaveError1);
    return;
  }
  try {
    // StateBytes is evaluated before the write starts, so an exception while gathering fields
    // leaves the file as it was.
    plat::WriteFileAtomic(fileName, StateBytes());
  } catch (const std::exception& e) {
    // The failure is both logged and shown to the user.
    plat::log::Warning(plat::log::TCategory::Window,
                       "state not saved: " + fileName + ": " + e.what());
    plat::ShowMessage(kSaveError2 + std::string(e.what()));
  }
}

bool LoadProgramState(const std::string& fileName) {
  // Without a window the load fails silently.
  if (!TabbedForm) return false;
  if (!Exists(fileName, kLoadError0)) {
    plat::ShowMessage(kMissing);
    return false;
  }
  try {
    // The stream is closed when the try block is left, whether it succeeds or throws.
    plat::TFileStream s(fileName, plat::fmOpenRead);
    ApplyState(s);
    // True only when every field has been read and applied.
    return true;
  } catch (const std::exception& e) {
    plat::log::Warning(plat::log::TCategory::Window,
                       "state not loaded: " + fileName + ": " + e.what());
    plat::ShowMessage(kLoadError2 + std::string(e.what()));
    return false;
  }
}
