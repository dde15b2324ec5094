// Small cartridge fixtures for the tests over USB: images with distinct bytes everywhere (so that a
// wrong bank shows) and a program directory with the dump catalogue and plugins.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "harness.h"

namespace usbtest {

struct Board {
    const char* name;
    int mapper;
    int prg16;  // 16 KiB units
    int chr8;   // 8 KiB units; 0 = CHR RAM
    bool battery;
    int row;  // the dump plugin's row in the catalogue of PrepareDumps
};

inline constexpr Board kNrom{"NROM-256", 0, 2, 1, false, 0};
inline constexpr Board kMmc1Battery{"MMC1 256K+128K battery", 1, 16, 16, true, 1};
inline constexpr Board kMmc3Battery{"MMC3 256K+256K battery", 4, 16, 32, true, 2};

std::vector<uint8_t> Image(const Board& board, uint32_t seed = 1);
// 8 KiB of battery RAM with a pattern of its own.
std::vector<uint8_t> WramPattern();

// Output folders and settings for Dump Cart, the catalogue (NROM, MMC1, MMC3 dumpers), the
// plugins, and `image` in the console's slot (with `wram` as its battery RAM when not empty).
void PrepareDump(harness::Harness& h, const std::vector<uint8_t>& image,
                 const std::vector<uint8_t>& wram = {});
// The user's answers for one Dump Cart of `board` into "game".
void ScriptDump(harness::Harness& h, const Board& board);

}  // namespace usbtest
