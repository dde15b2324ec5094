/*
 * Gives the shared settings their storage; all start empty or zero, with no main window.
 */
#include "state/settings.h"

std::string Path_MAIN;
std::string Path_PRG;
std::string Path_CHR;
std::string Path_WRAM;
std::string Path_NES;
std::string Path_CRC;
std::string Path_NSF;
std::string Path_PLUG;
int SaveCRC = 0;
int SaveFiles = 0;
int MakeUnif = 0;
unsigned HWVer = 0;
ui::Window topHWnd = ui::kNoWindow;
std::string ROMstring;
