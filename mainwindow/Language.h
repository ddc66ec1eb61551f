#pragma once
// The user-interface texts of the main window in Russian or English (1 English, any other value
// Russian). Applies the texts the window's parts set so far: the folder of the numbered sounds.

#include <cstdint>
#include <string>

void SetLanguage(std::uint8_t language);
void SetSoundFolder(std::uint8_t language);

// The toast text of the table page's Defaults command; empty until the first SetLanguage.
extern std::string DefaultsText;
