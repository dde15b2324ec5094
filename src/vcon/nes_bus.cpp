#include "vcon/nes_bus.h"

#include "vcon/cartridge.h"

namespace vcon {

namespace {
// What an address without a device reads: the high byte of the address, the last byte the CPU
// put on the bus for an absolute access.
uint8_t OpenBus(uint16_t address) {
    return static_cast<uint8_t>(address >> 8);
}

// The four palette entries $3F10, $3F14, $3F18 and $3F1C are those at $3F00, $3F04, ...
uint16_t PaletteIndex(uint16_t address) {
    uint16_t i = address & 0x1F;
    return (i & 0x13) == 0x10 ? static_cast<uint16_t>(i & 0x0F) : i;
}

constexpr uint32_t kDmaCycles = 513;
}  // namespace

NesBus::NesBus(uint8_t* ram, Slot slot) : ram_(ram), slot_(std::move(slot)) {}

bool NesBus::Rendering() const {
    return cycles_ % kFrameCycles < kRenderCycles;
}

uint32_t NesBus::CyclesLeftInPhase() const {
    const uint32_t position = static_cast<uint32_t>(cycles_ % kFrameCycles);
    return position < kRenderCycles ? kRenderCycles - position : kFrameCycles - position;
}

bool NesBus::VblankFlag() const {
    return !Rendering() && vblankReadFrame_ != Frame();
}

uint32_t NesBus::TakeStallCycles() {
    uint32_t stall = stall_;
    stall_ = 0;
    return stall;
}

uint8_t NesBus::Read(uint16_t a) {
    lastWasWrite_ = false;
    if (a < 0x2000) return ram_[a & 0x07FF];
    if (a < 0x4000) return ReadPpuRegister(a & 7);
    if (a == 0x4016 || a == 0x4017) {
        const int pad = a & 1;
        const uint8_t value = ReadController(pad);
        if (!strobe_ && shifts_[pad] < 8) ++shifts_[pad];
        return value;
    }
    return Peek(a);  // the rest has no read side effects
}

uint8_t NesBus::Peek(uint16_t a) const {
    if (a < 0x2000) return ram_[a & 0x07FF];
    if (a < 0x4000) {
        switch (a & 7) {
            case 2:
                return PpuStatus();
            case 4:
                return oam_[oamAddress_];
            case 7:
                return (vramAddress_ & 0x3FFF) >= 0x3F00 ? PpuMemory(vramAddress_) : readBuffer_;
            default:
                return latch_;
        }
    }
    if (a < 0x4020) {
        if (a == 0x4015) return 0x00;  // no sound channel playing, no interrupt pending
        if (a == 0x4016 || a == 0x4017) return ReadController(a & 1);
        return OpenBus(a);
    }
    Cartridge* cart = slot_();
    return cart ? cart->CpuRead(a) : OpenBus(a);
}

void NesBus::Write(uint16_t a, uint8_t v) {
    const bool backToBack = lastWasWrite_;
    lastWasWrite_ = true;
    if (a < 0x2000) {
        ram_[a & 0x07FF] = v;
        return;
    }
    if (a < 0x4000) {
        WritePpuRegister(a & 7, v);
        return;
    }
    if (a < 0x4020) {
        WriteIo(a, v);
        return;
    }
    Cartridge* cart = slot_();
    if (!cart) return;
    // MMC1 boards ignore a write on the cycle right after another. The CPU writes to $8000-$FFFF
    // back to back only in a read-modify-write, so of its two writes only the first (the value as
    // read) reaches the serial register.
    if (a >= 0x8000 && backToBack && cart->ModelNumber() == 1) return;
    cart->CpuWrite(a, v);
}

void NesBus::Poke(uint16_t a, uint8_t v) {
    lastWasWrite_ = false;
    Write(a, v);
    lastWasWrite_ = false;
}

uint8_t NesBus::ReadController(int pad) const {
    // Eight button bits (none pressed), then 1s; bits 5-7 are open bus ($40 of the address).
    const uint8_t bit = !strobe_ && shifts_[pad] >= 8 ? 1 : 0;
    return static_cast<uint8_t>(0x40 | bit);
}

uint8_t NesBus::PpuStatus() const {
    // Bits 0-4 are what was last on the PPU's data bus.
    return static_cast<uint8_t>((VblankFlag() ? 0x80 : 0) | (latch_ & 0x1F));
}

uint16_t NesBus::NametableIndex(uint16_t address) const {
    const uint16_t offset = (address - 0x2000) & 0x0FFF;
    uint16_t table = offset / 0x400;
    const Cartridge* cart = slot_();
    const Mirroring mirroring = cart ? cart->HeaderMirroring() : Mirroring::Horizontal;
    if (mirroring == Mirroring::Vertical) table &= 1;
    if (mirroring == Mirroring::Horizontal) table >>= 1;
    return static_cast<uint16_t>(table * 0x400 + (offset & 0x3FF));
}

uint8_t NesBus::PpuMemory(uint16_t address) const {
    address &= 0x3FFF;
    if (address < 0x2000) {
        Cartridge* cart = slot_();
        return cart ? cart->PpuRead(address) : 0;
    }
    if (address < 0x3F00) return nametables_[NametableIndex(address)];
    return palette_[PaletteIndex(address)];
}

void NesBus::SetPpuMemory(uint16_t address, uint8_t value) {
    address &= 0x3FFF;
    if (address < 0x2000) {
        if (Cartridge* cart = slot_()) cart->PpuWrite(address, value);
    } else if (address < 0x3F00) {
        nametables_[NametableIndex(address)] = value;
    } else {
        palette_[PaletteIndex(address)] = value;
    }
}

uint8_t NesBus::ReadPpuRegister(uint16_t reg) {
    switch (reg) {
        case 2: {
            const uint8_t status = PpuStatus();
            if (VblankFlag()) vblankReadFrame_ = Frame();
            secondWrite_ = false;
            return status;
        }
        case 4:
            latch_ = oam_[oamAddress_];
            return latch_;
        case 7: {
            const uint16_t address = vramAddress_ & 0x3FFF;
            uint8_t value;
            if (address >= 0x3F00) {
                // Palette reads come at once; the buffer takes the nametable byte beneath.
                value = PpuMemory(address);
                readBuffer_ = PpuMemory(static_cast<uint16_t>(address - 0x1000));
            } else {
                value = readBuffer_;
                readBuffer_ = PpuMemory(address);
            }
            vramAddress_ =
                static_cast<uint16_t>((vramAddress_ + ((ctrl_ & 0x04) ? 32 : 1)) & 0x7FFF);
            latch_ = value;
            return value;
        }
        default:
            return latch_;  // write-only registers read back the last value on the PPU's bus
    }
}

void NesBus::WritePpuRegister(uint16_t reg, uint8_t v) {
    latch_ = v;
    switch (reg) {
        case 0:
            ctrl_ = v;
            break;
        case 3:
            oamAddress_ = v;
            break;
        case 4:
            oam_[oamAddress_++] = v;
            break;
        case 5:  // the scroll position is not modelled; it takes two writes all the same
            secondWrite_ = !secondWrite_;
            break;
        case 6:
            if (!secondWrite_)
                vramAddress_ = static_cast<uint16_t>((vramAddress_ & 0x00FF) | ((v & 0x3F) << 8));
            else
                vramAddress_ = static_cast<uint16_t>((vramAddress_ & 0xFF00) | v);
            secondWrite_ = !secondWrite_;
            break;
        case 7:
            SetPpuMemory(vramAddress_, v);
            vramAddress_ =
                static_cast<uint16_t>((vramAddress_ + ((ctrl_ & 0x04) ? 32 : 1)) & 0x7FFF);
            break;
        default:  // $2001 (rendering switches) changes nothing here; $2002 is read-only
            break;
    }
}

void NesBus::WriteIo(uint16_t a, uint8_t v) {
    if (a == 0x4014) {
        // Sprite DMA: 256 bytes from the page into OAM; the CPU waits 513 cycles, 514 when the
        // write ends on an odd cycle.
        const uint16_t from = static_cast<uint16_t>(v << 8);
        for (int i = 0; i < 256; ++i)
            oam_[static_cast<uint8_t>(oamAddress_ + i)] = Read(static_cast<uint16_t>(from + i));
        stall_ += kDmaCycles + static_cast<uint32_t>(cycles_ & 1);
    } else if (a == 0x4016) {
        strobe_ = v & 1;
        if (strobe_) shifts_[0] = shifts_[1] = 0;
    }
    // The sound registers take their writes without a sound to show for them.
}

}  // namespace vcon
