// Mapper models: how a board maps PRG and CHR into the CPU and PPU address spaces.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace vcon {

class Cartridge;

// Nametable layouts as Mapper::NametablePages gives them: bit n set when nametable n uses the
// second page.
inline constexpr uint8_t kOneScreenLow = 0x00;
inline constexpr uint8_t kOneScreenHigh = 0x0F;
inline constexpr uint8_t kVerticalPages = 0x0A;
inline constexpr uint8_t kHorizontalPages = 0x0C;

class Mapper {
  public:
    explicit Mapper(Cartridge& cart) : cart_(cart) {}
    virtual ~Mapper() = default;
    virtual void Reset() {}
    // Offset into PRG for a CPU address $8000-$FFFF.
    virtual uint32_t PrgOffset(uint16_t address) const = 0;
    // Offset into CHR for a PPU address $0000-$1FFF.
    virtual uint32_t ChrOffset(uint16_t address) const { return address & 0x1FFF; }
    // A CPU write to $8000-$FFFF (the mapper's registers).
    virtual void Write(uint16_t, uint8_t) {}
    virtual bool ControlsMirroring() const { return false; }
    // Which of the console's two nametable pages each nametable ($2000, $2400, $2800, $2C00)
    // uses as the board sets it now: bit n set for the second page of nametable n.
    virtual uint8_t NametablePages() const;
    // WRAM at $6000-$7FFF is enabled.
    virtual bool WramEnabled() const { return true; }

  protected:
    uint32_t PrgBanks16() const;
    uint32_t ChrBanks4() const;
    Cartridge& cart_;
};

// The model for a mapper number; NROM-like for numbers without a model of their own (`known`
// false then).
std::unique_ptr<Mapper> MakeMapper(int number, Cartridge& cart, bool* known);
// The mapper numbers that have a model of their own, in increasing order.
std::vector<int> ModelledMappers();

}  // namespace vcon
