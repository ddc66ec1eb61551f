#pragma once
// The program's state between runs, "config.cfg" in the working folder. Reading and writing the
// file come later; until then a start finds no state and a close writes none.

#include <string>

// The name of the state file.
extern const std::string ConfigFileName;

// Reports the state file as missing and returns false (the window then uses its defaults).
bool LoadProgramState(const std::string& fileName);
// Writes nothing yet.
void SaveProgramState(const std::string& fileName);
