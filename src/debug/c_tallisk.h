// Tallisk, the bank watcher: the plugin "tallisk.bin" serves byte commands on the cartridge's
// buses while the dialog reads and pokes addresses (mapper registers), dumps ranges, labels the
// PRG windows with bank numbers and draws the bank map: what every CHR and PRG window shows now.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/dialog_template.h"
#include "platform/ui/ui.h"

namespace tallisk {
// --- the tool's state, for the whole program run ---
extern ui::Window bankWnd;  // the dialog; kNoWindow while none is open
extern int ShowBanks;       // bank information is fetched after every change
extern int BigBanks;        // high resolution: 32 tiles per CHR window, all ten PRG slots
extern int UseCRC;          // PRG slots as CRC-32s
extern uint16_t Addr;       // Read, Write and Run
extern uint8_t Data;        // Write
extern uint16_t DumpFrom, DumpTo;
extern unsigned Count1, Count2, Count3;  // custom functions sent since their counter's reset
extern int NumBanks;                     // entries of Checksums; 0: no bank numbers loaded
extern uint32_t Checksums[256];
// Whether the checksums are CRC-32s (else sums of 32 bytes): only slot values of the same kind
// are compared with them.
extern int ChecksumsCRC;
extern uint8_t CHRbuffer[4096];  // 8 windows of 512 bytes, window i at 512 * i
extern uint8_t PRGbuffer[320];   // 10 slots of 32 bytes, slot s at 32 * s
// Back to the state of a program that has not run the tool yet.
void ResetState();
}  // namespace tallisk

// The main window's Tallisk command: 0 when the plugin could not be loaded or started, else the
// dialog's result (1 after Exit, 0 when a link failure closed it).
int CMD_TALLISK();
bool DLG_Tallisk(ui::Window window, const ui::Message& message);
const ui::DialogTemplate& TalliskTemplate();
// Fetches the bank information and shows it (nothing while ShowBanks is off).
void GetBanks();
// The dialog's progress bar, shown at once; nothing while no dialog is open.
void BankPercent(int percent);
// Draws the bank map from the buffers and shows it.
void RedrawBanks();

namespace tallisk_ids {
enum : int {
    kResource = 109,
    kExit = 1,
    kHistory = 1053,
    kClearHistory = 1054,
    kAddress = 1055,
    kData = 1056,
    kRead = 1057,
    kWrite = 1058,
    kRun = 1059,
    kReset = 1060,
    kMirror0 = 1061,  // to 1064: bits 0 to 3 of the mirroring byte
    kShowBanks = 1065,
    kBigBanks = 1066,
    kUseCrc = 1067,
    kDump = 1068,
    kDumpFrom = 1069,
    kDumpTo = 1070,
    kReceive = 1071,
    kLoadBanks = 1072,
    kForgetBanks = 1073,
    kCustom1 = 1074,  // each custom function's count button follows it: 1075, 1077, 1079
    kCustom2 = 1076,
    kCustom3 = 1078,
    kMap = 1080,
    kProgress = 1081,
};
}  // namespace tallisk_ids

// The bank map's picture: its size, and the geometry the drawing uses (pixels).
namespace tallisk_map {
// The map area (384 by 84 dialog units) at the standard 8-point dialog font of 96-dpi screens,
// where a dialog unit is 1.5 by 1.625 pixels. The picture keeps this size whatever the font.
inline constexpr int kWidth = 576;
inline constexpr int kHeight = 137;
inline constexpr int kRow = 13;        // row r spans y = 13 r to 13 r + 12
inline constexpr int kLineOffset = 1;  // its rule line is at y = 13 r + 1
inline constexpr int kTileOffset = 3;  // tiles start this far below the rule line
inline constexpr int kTileX = 35;
inline constexpr int kChrLineEnd = 163;  // 291 in high resolution; the end is not drawn
inline constexpr int kChrLineEndHigh = 291;
inline constexpr int kPrgLabelX = 298;
inline constexpr int kSlotTextX = 333;
inline constexpr int kPrgLineEnd = 557;
// The text of a PRG slot's record under the current options and bank numbers.
std::string SlotText(const uint8_t* record);
}  // namespace tallisk_map
