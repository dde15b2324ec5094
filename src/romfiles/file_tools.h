// The off-line file tools of the main window: build images from raw files, take images apart,
// cut files into banks. None of them talks to the console.
#pragma once

#include <string>

// What the file tools ask and how they ask it; korvane-cli answers each by its text.
inline constexpr const char* kAskPrgSegment = "Select PRG segment";
inline constexpr const char* kAskMapperNumber = "Enter mapper number:";
inline constexpr const char* kAskBattery = "Battery-backed RAM?";
inline constexpr const char* kAskVertical = "Vertical mirroring?";
inline constexpr const char* kAskFourScreen = "4-screen VRAM?";
inline constexpr const char* kAskMapperMirroring = "Mapper-controlled mirroring?";
inline constexpr const char* kAskImageToSplit = "Select a ROM";
inline constexpr const char* kAskFileToSplit = "Select a file to split...";
inline constexpr const char* kAskBankSize = "Enter bank size (in bytes)";

// Make .UNIF: a .unf image for a chosen board from a chosen PRG file and its CHR file. Returns 0.
int CMD_MAKEUNIF();
// Split .NES: 1 after a split, 0 when cancelled or on an error.
int CMD_SPLITNES();
// Split .UNIF: 1 after the walk through the chunks, 0 when cancelled or not a UNIF file.
int CMD_SPLITUNIF();
// Break Banks: 1 after the file was cut, 0 when cancelled or on an error.
int CMD_BREAKBANK();

// The worker of Split .NES: cuts the iNES image at `path` into Path_PRG + base + ".prg" and
// Path_CHR + base + ".chr". 1 after a split, 0 on any error (reported in a box).
int SplitIt(const std::string& path, const std::string& base);
