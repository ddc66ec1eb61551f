#pragma once
// The file browser reaches the main window through this (language, remembered folder,
// broadcaster, the browser's texts).

#include "datalog/File.h"

TFileBrowserHost& MainWindowFileHost();
