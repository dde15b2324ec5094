// The settings and shared state that every command reads.
#pragma once

#include <string>

#include "platform/ui/ui.h"

// Directory settings: full paths that end with the platform's separator, so that a file name is
// formed by plain concatenation of directory, base name and extension.
extern std::string Path_MAIN;
extern std::string Path_PRG;
extern std::string Path_CHR;
extern std::string Path_WRAM;
extern std::string Path_NES;
extern std::string Path_CRC;
extern std::string Path_NSF;
extern std::string Path_PLUG;

extern int SaveCRC;
extern int SaveFiles;
extern int MakeUnif;

// BIOS version of the connected console, 0-255; 0 when none answered.
extern unsigned HWVer;

// The text after the code block of the plugin file last loaded: its chip-layout records.
// At most 255 characters.
extern std::string ROMstring;

// The main window: owner of every box, status window and dialog; kNoWindow until it exists.
extern ui::Window topHWnd;
