// The bank watcher ("tallisk.bin"): it serves one-byte commands of the host on the cartridge's
// buses, through the cartridge's mapper model, so that a write to a mapper register really
// switches banks. 16-bit values go low byte first.
//
//   $01 lo hi value $00 $00   write the value to the CPU address
//   $02 lo hi                 read the CPU address: 1 byte
//   $03 flag / $04 flag       bank information ($04: high resolution; flag 1: CRC-32s):
//                             per 1 KiB CHR window (PPU $0000, $0400, ... $1C00) its first 16
//                             tiles (256 bytes), or 32 tiles in high resolution; then one
//                             32-byte record per 4 KiB PRG slot of CPU $6000-$FFFF (only the
//                             slots at $6000, $8000, ... $E000 at normal resolution): the slot's
//                             first 32 bytes, or with the flag the slot's CRC-32 followed by its
//                             first 28 bytes; then the nametable layout byte (bit n: nametable n
//                             uses the console's second page)
//   $05 lo hi size-lo size-hi the bytes from the address upward (size 0: 65536), wrapping at $FFFF
//   $06 $07 $08               custom functions 1 to 3: counted, no answer
//   $09                       the number of PRG banks (4 KiB each, at most 256) minus 1
//   $0A bank                  that bank's 32-byte record, in the form of the slot records of the
//                             last bank information asked for (first 32 bytes before any)
//   $0B                       the custom data block: its length (3 bytes), then its bytes
// Anything else is ignored.
#pragma once

#include <cstdint>
#include <vector>

#include "vcon/device_task.h"

namespace vcon {

class Console;

// PRG banks as the bank watcher counts them: one 4 KiB slot each.
inline constexpr uint32_t kTalliskBankBytes = 0x1000;
// The name RunningProgram() gives cartridge code that the run frame started.
inline constexpr const char* kCartridgeCodeProgram = "cartridge code";

// What the bank watcher keeps across resets of the console, for tests and demos.
struct TalliskRecord {
    std::vector<uint8_t> customData;  // what $0B sends; empty unless set
    unsigned customCalls[3] = {};     // how often $06, $07 and $08 came
};
TalliskRecord& TalliskOf(Console& console);

// The BIOS's run frame with an address outside the console's RAM runs the cartridge's own code
// there on the console's CPU, until the next reset. The addresses it was started at, in order.
std::vector<uint16_t>& CodeStartsOf(Console& console);
DeviceTask RunCartridgeCode(Console& console, uint16_t address);

void RegisterTalliskPrograms();

}  // namespace vcon
