// The music plugins' device programs and what they received.
//
// "rdump1" and "rdump2" (register dumps, NES APU and VRC7) take two-byte register writes: a first
// byte with bit 7 set (bit 6: the value's top bit, bits 0-4: the register) and a second with bit
// 7 clear (the value's low seven bits). "rdump1" also takes the frame marker 0xFF, which ends a
// frame. "rdump2" has no marker (its host pauses between frames): a pause of at least
// kRegDumpFrameGapUs before a write ends the frame before it.
//
// "regtest" (the VRC7 tuner) takes messages: 0x55 0xAA, the eight patch bytes, then 0xFF (Stop)
// or the instrument number and the octave/channel byte (Play).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vcon {

class Console;

inline constexpr uint64_t kRegDumpFrameGapUs = 8000;

struct RegWrite {
    uint8_t reg = 0;  // 0x00-0x1F
    uint8_t value = 0;
    bool operator==(const RegWrite&) const = default;
};

struct RegDumpFrame {
    std::vector<RegWrite> writes;
    uint64_t firstUs = 0;  // arrival of the frame's first byte (a marker alone counts)
    uint64_t lastUs = 0;   // arrival of its last byte (for "rdump1" its marker)
};

struct RegDumpRecord {
    std::string program;               // "rdump1" or "rdump2"
    std::vector<RegDumpFrame> frames;  // frames that ended
    RegDumpFrame open;                 // the writes after the last frame's end
    uint64_t strayBytes = 0;           // bytes that were no part of a write or marker

    // The end of a dump, register 0x15 and value 0, was the last write received.
    bool Ended() const;
    // Every write received, in order.
    std::vector<RegWrite> AllWrites() const;
};

struct TunerMessage {
    bool play = false;  // false: Stop
    std::array<uint8_t, 8> patch{};
    uint8_t inst = 0;  // Play only
    uint8_t oct = 0;   // Play only
    uint64_t firstUs = 0, lastUs = 0;
};

struct TunerRecord {
    std::vector<TunerMessage> messages;
    uint64_t strayBytes = 0;  // bytes outside a message
};

// What the last run of a register-dump program received; nullptr when none has run. A run of a
// program starts a new record, which stays after the reset that ends the run.
const RegDumpRecord* RegDumpOf(Console& console);
const TunerRecord* TunerOf(Console& console);

void RegisterMusicPrograms();

}  // namespace vcon
