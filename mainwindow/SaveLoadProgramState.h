#pragma once
// The program's state between runs, "config.cfg" in the working folder: the language, the O2 and
// autocorrection settings, the O2-reference grid, the last device and folder, three correction
// cells and the multimeter channel. Reaches the window through TabbedForm; UI thread only.

#include <cstdint>
#include <string>

#include "platform/Controls.h"
#include "platform/Streams.h"

// The name of the state file.
extern const std::string ConfigFileName;

// Longest text field the file may hold; a longer one is a damaged file.
constexpr std::size_t kStateTextLimit = 64 * 1024;

// Writes the state through a temporary file renamed over the old one; every failure is shown in
// a message box and leaves the old file as it was.
void SaveProgramState(const std::string& fileName);
// Reads the state into the window, each field applied before the next is read. False (after a
// message box) when the file is missing or damaged; what was read before the damage stays.
bool LoadProgramState(const std::string& fileName);

// ---- field encodings of the file
void WriteByte(plat::TStream& s, std::uint8_t b);
// The selected index's low 8 bits: no selection is 255.
void WriteComboIndex(plat::TStream& s, const plat::TComboBox& combo);
void WriteRadioChecked(plat::TStream& s, const plat::TRadioButton& radio);
// A number box's value truncated toward zero, saturated to 32 bits; NaN is 0.
void WriteNumberValue(plat::TStream& s, double value);
// The UTF-8 bytes and one zero byte.
void WriteText(plat::TStream& s, const std::string& text);
std::uint8_t ReadByte(plat::TStream& s);
// An index that names no item leaves the selector with none.
void ReadComboIndex(plat::TStream& s, plat::TComboBox& combo);
void ReadRadioChecked(plat::TStream& s, plat::TRadioButton& radio);
// The bytes up to the first zero byte; a stream that ends first, or a text past
// kStateTextLimit, raises the stream's read error.
std::string ReadText(plat::TStream& s);
