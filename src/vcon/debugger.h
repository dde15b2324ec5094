// The BIOS's debugger mode, started by the single byte $A0: a real NMOS 6502 runs the program
// under test on the inserted cartridge through the NES memory map, and the host drives it with
// one-byte commands (step, run to a breakpoint, interrupts, registers, memory, disassembly bytes,
// bank samples) until the next reset.
#pragma once

#include <cstdint>

#include "vcon/device_task.h"

namespace vcon {

class Console;

// The name the console's RunningProgram() gives the debugger mode.
inline constexpr const char* kDebuggerProgram = "debugger";

namespace debugger {
enum : uint8_t {
    kStart = 0xA0,  // to the BIOS
    kStep = 0x00,
    kSetRegisters = 0x01,
    kGetRegisters = 0x02,
    kDisassemble = 0x03,  // the undocumented opcodes count as one unknown byte
    kDump = 0x04,
    kGetPointer = 0x05,
    kSetPointer = 0x06,
    kDisassembleAll = 0x07,  // the undocumented opcodes by their real length
    kNmi = 0x08,
    kReset = 0x09,
    kIrq = 0x0A,
    kPoke = 0x0B,
    kBanks = 0x0C,
    kRun = 0x0D,
    kHalt = 0xAA,  // during a run
};
// Why a run stopped.
enum : uint8_t { kHaltOpcode = 1, kBreakpoint = 2, kHaltedByHost = 3 };
// The status byte's bit while the PPU renders (clear in the vertical blank).
inline constexpr uint8_t kRenderBit = 0x40;
}  // namespace debugger

DeviceTask RunDebugger(Console& console);

}  // namespace vcon
