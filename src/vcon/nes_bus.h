// The NES's CPU memory map, as the program under the debugger sees it: 2 KiB of RAM mirrored to
// $1FFF, the PPU registers mirrored to $3FFF, the APU and controller registers at $4000-$4017,
// and the cartridge from $4020 on (WRAM, the mapper's PRG windows and registers).
//
// Frame timing comes from the CPU's cycle counter: the owner tells the bus the count before each
// instruction, and the PPU status register's vertical-blank flag follows it, so that the usual
// wait loops on $2002 end.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "vcon/cpu/cpu6502.h"

namespace vcon {

class Cartridge;

class NesBus : public CpuBus {
  public:
    // The cartridge in the slot, asked at every access (null: an empty slot, read as open bus).
    using Slot = std::function<Cartridge*()>;

    // A frame of the NTSC PPU in CPU cycles: rendering (the visible and post-render lines), then
    // the vertical blank, which ends when the next frame's rendering begins.
    static constexpr uint32_t kFrameCycles = 29781;
    static constexpr uint32_t kRenderCycles = 27507;

    NesBus(uint8_t* ram, Slot slot);

    uint8_t Read(uint16_t address) override;
    void Write(uint16_t address, uint8_t value) override;

    // What a read would return, without what reading does to a register (the vertical-blank
    // flag, the PPU's read buffer and address, the controllers' shift registers).
    uint8_t Peek(uint16_t address) const;
    // A write from outside the program (the debugger's memory write): never taken for the second
    // write of a read-modify-write.
    void Poke(uint16_t address, uint8_t value);

    // The CPU cycle count that the next accesses happen at.
    void SetCycles(uint64_t cycles) { cycles_ = cycles; }
    // Cycles the CPU was stalled by sprite DMA since the last call.
    uint32_t TakeStallCycles();

    // Frame timing at the current cycle count: whether the PPU is rendering, and the cycles left
    // until rendering or the vertical blank ends.
    bool Rendering() const;
    uint32_t CyclesLeftInPhase() const;
    bool VblankFlag() const;

  private:
    uint8_t PpuStatus() const;
    uint8_t PpuMemory(uint16_t address) const;
    void SetPpuMemory(uint16_t address, uint8_t value);
    uint16_t NametableIndex(uint16_t address) const;
    uint8_t ReadPpuRegister(uint16_t reg);
    void WritePpuRegister(uint16_t reg, uint8_t value);
    void WriteIo(uint16_t address, uint8_t value);
    uint8_t ReadController(int pad) const;
    uint64_t Frame() const { return cycles_ / kFrameCycles; }

    uint8_t* ram_;
    Slot slot_;
    uint64_t cycles_ = 0;
    bool lastWasWrite_ = false;  // the access before this one was a write
    uint32_t stall_ = 0;

    // PPU registers and memory.
    uint8_t ctrl_ = 0, oamAddress_ = 0, latch_ = 0, readBuffer_ = 0;
    uint16_t vramAddress_ = 0;
    bool secondWrite_ = false;               // $2005/$2006 take two writes
    uint64_t vblankReadFrame_ = UINT64_MAX;  // the frame whose flag a $2002 read cleared
    std::array<uint8_t, 256> oam_{};
    std::array<uint8_t, 0x1000> nametables_{};  // four screens; mirrored as the header says
    std::array<uint8_t, 32> palette_{};

    // The controllers (none of their buttons pressed).
    bool strobe_ = false;
    uint8_t shifts_[2] = {0, 0};  // reads since the strobe, per controller
};

}  // namespace vcon
