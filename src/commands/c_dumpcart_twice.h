// Dump Cart's proof of its own dump: the cartridge read a second time and compared with the
// first read chip by chip, and a third read that settles the bytes that differ.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// The question after two reads that differ, answered by korvane-cli by its text; the box goes
// on with the differing bytes.
inline constexpr const char* kAskThirdRead =
    "The two reads of the cartridge differ. Read the cartridge a third time and settle each "
    "differing byte by the two reads that agree?";

// What the first read of a dump left on disk.
struct FirstRead {
    std::string plugin;
    std::string base;
    uint8_t mirroring = 0;
    // By block type: 1 PRG, 2 CHR, 3 WRAM.
    bool wrote[4] = {};
    std::string paths[4];
};

enum class TwiceVerdict {
    kOff,        // one read only
    kIdentical,  // the dump goes on as after one read
    kSettled,    // the reads differed; a third read settled every byte into the raw files
    kDiffer,     // the reads differ and were not settled: no image may be made
    kFailed,     // a later read broke off or a file could not be written; already reported
};

struct TwiceResult {
    TwiceVerdict verdict = TwiceVerdict::kOff;
    std::string line;       // the status line just before "Dump complete!"
    std::string warning;    // the text of the warning box after the dump; empty: none
    uint8_t mirroring = 0;  // the mirroring byte the images take
};

// A raw file that the comparison wrote: its extension after the base name and its CRC-32.
using ReportRawFile = std::function<void(const std::string& extension, uint32_t crc)>;

// Reads again and compares when ReadTwice is on; the status window stays open (closed when the
// verdict is kFailed).
TwiceResult ReadTwiceAndCompare(const FirstRead& first, const ReportRawFile& report);
