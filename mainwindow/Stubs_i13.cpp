// Stand-ins until the language texts land.
#include <string>

#include "mainwindow/Language.h"

std::string DefaultsText;
