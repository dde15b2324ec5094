// The cartridge the Dump Cart benchmarks dump (in-process and over USB): MMC3 with 512 KiB PRG,
// 256 KiB CHR and 8 KiB battery WRAM, 776 KiB in all, and the check of the files a dump of it
// wrote, made before any figure is reported.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "harness.h"

namespace bench {

inline constexpr size_t kPrgBytes = 32 * 0x4000;
// Bytes of the stream: mirroring byte, three blocks with their headers, the end block.
inline constexpr size_t kStreamBytes = 1 + 3 + 512 * 1024 + 3 + 256 * 1024 + 3 + 8 * 1024 + 3;

// The iNES image: mapper 4, 32 x 16 KiB PRG, 32 x 8 KiB CHR, battery.
std::vector<uint8_t> DumpImage();
// What the cartridge's WRAM holds.
std::vector<uint8_t> DumpWram();
// The program directory of a dump of it: raw files, CRC report and images into out/, a catalogue
// with one MMC3 dump plugin, the cartridge with its WRAM in the console's slot, and the user's
// answers (the plugin, the name "bench", OK, the battery). What went wrong, or "".
std::string PrepareDump(harness::Harness& h);

// What is wrong with the files of a dump named "bench" into out/, or "" when they hold the
// cartridge.
std::string CheckDumpFiles(harness::Harness& h, const std::vector<uint8_t>& image);

}  // namespace bench
