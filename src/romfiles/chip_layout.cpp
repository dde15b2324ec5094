/*
 * Splits the layout text into fixed six-character records and returns them all in text order or,
 * at the first malformed one, drops the rest and returns that record as the bad one.
 */
#include "romfiles/chip_layout.h"

namespace {

constexpr size_t kRecordChars = 6;

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool ReadRecord(std::string_view r, LayoutRecord* out) {
    if (r[0] != 'P' && r[0] != 'C') return false;
    if (r[1] < '0' || r[1] > '9') return false;
    uint32_t units = 0;
    for (size_t i = 2; i < kRecordChars; ++i) {
        int v = HexValue(r[i]);
        if (v < 0) return false;
        units = units * 16 + static_cast<uint32_t>(v);
    }
    out->chr = r[0] == 'C';
    out->number = r[1] - '0';
    // Four digits give at most 0xFFFF, so the product stays within 32 bits: "C10020" is CHR chunk
    // 1 of 0x20 * 256 = 8192 bytes.
    out->bytes = units * 256;
    return true;
}

}  // namespace

ChipLayout ReadChipLayout(std::string_view text) {
    ChipLayout layout;
    for (size_t at = 0; at + kRecordChars <= text.size(); at += kRecordChars) {
        std::string_view r = text.substr(at, kRecordChars);
        LayoutRecord record;
        if (!ReadRecord(r, &record)) {
            layout.bad = std::string(r);
            layout.records.clear();
            return layout;
        }
        layout.records.push_back(record);
    }
    return layout;
}
