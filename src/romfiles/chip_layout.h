// The chip layout that a dump plugin carries after its code: six-character records that say how
// the UNIF writer cuts the PRG and CHR files into numbered chunks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct LayoutRecord {
    bool chr = false;    // 'C': from the CHR file; 'P': from the PRG file
    int number = 0;      // the chunk number, 0-9
    uint32_t bytes = 0;  // the size field (four hexadecimal digits) times 256
};

struct ChipLayout {
    // In text order. Empty when the text holds no complete record: the writer then uses the
    // single PRG0/CHR0 form.
    std::vector<LayoutRecord> records;
    // The first record that is not 'P' or 'C', a decimal digit and four hexadecimal digits;
    // empty when every record reads.
    std::string bad;
};

// Records are read back to back; a tail shorter than a record is ignored.
ChipLayout ReadChipLayout(std::string_view text);
