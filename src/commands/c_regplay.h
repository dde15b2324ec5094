// "Play Regdump": a text log of sound-register writes (NES APU or VRC7) streamed to its plugin
// frame by frame, each write as a two-byte pair.
#pragma once

#include <cstdint>
#include <string>

// What the register player asks, answered by korvane-cli by its text.
inline constexpr const char* kAskRegisterDump = "Select a file...";
inline constexpr const char* kAskDumpType =
    "What type of register dump is this?\nYES => Standard NES\nNO => VRC7";

// 1 when the whole dump was played and the user pressed OK, else 0.
int RegPlayNES(const std::string& path);
int RegPlayVRC7(const std::string& path);

// The wire form of one register write: bit 7 set, the value's top bit in bit 6 and the register's
// low five bits in bits 0-4; then the value's low seven bits.
struct RegPair {
    uint8_t first;
    uint8_t second;
};
RegPair EncodeRegWrite(unsigned reg, unsigned value);
