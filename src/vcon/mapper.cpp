#include "vcon/mapper.h"

#include "vcon/cartridge.h"

namespace vcon {

uint32_t Mapper::PrgBanks16() const {
    uint32_t n = static_cast<uint32_t>(cart_.prg_.size() / 0x4000);
    return n ? n : 1;
}

uint8_t Mapper::NametablePages() const {
    // Soldered mirroring; a four-screen board passes the PPU's A10 on to its own RAM.
    return cart_.HeaderMirroring() == Mirroring::Horizontal ? kHorizontalPages : kVerticalPages;
}

uint32_t Mapper::ChrBanks4() const {
    uint32_t n = static_cast<uint32_t>(cart_.chr_.size() / 0x1000);
    return n ? n : 1;
}

namespace {

// NROM (0): 16 KiB mirrored or 32 KiB, 8 KiB CHR. Also how unknown boards are read: flat.
class Nrom : public Mapper {
  public:
    using Mapper::Mapper;
    uint32_t PrgOffset(uint16_t a) const override {
        return static_cast<uint32_t>(a - 0x8000) % static_cast<uint32_t>(PrgBanks16() * 0x4000);
    }
};

// MMC1 (1): a serial register written one bit at a time; 16/32 KiB PRG modes, 4/8 KiB CHR.
class Mmc1 : public Mapper {
  public:
    using Mapper::Mapper;
    void Reset() override {
        shift_ = 0x10;
        control_ = 0x0C;
        chr0_ = chr1_ = prg_ = 0;
    }
    void Write(uint16_t a, uint8_t v) override {
        if (v & 0x80) {
            shift_ = 0x10;
            control_ |= 0x0C;
            return;
        }
        bool full = shift_ & 1;
        shift_ = static_cast<uint8_t>((shift_ >> 1) | ((v & 1) << 4));
        if (!full) return;
        uint8_t value = shift_;
        shift_ = 0x10;
        switch ((a >> 13) & 3) {
            case 0:
                control_ = value;
                break;
            case 1:
                chr0_ = value;
                break;
            case 2:
                chr1_ = value;
                break;
            case 3:
                prg_ = value;
                break;
        }
    }
    uint32_t PrgOffset(uint16_t a) const override {
        // Boards with 512 KiB take the 256 KiB half from bit 4 of the first CHR register.
        uint32_t banks = PrgBanks16() > 16 ? 16 : PrgBanks16();
        uint32_t outer = PrgBanks16() > 16 && (chr0_ & 0x10) ? 16 : 0;
        uint32_t bank;
        uint32_t mode = (control_ >> 2) & 3;
        if (mode < 2) {
            bank = ((prg_ & 0x0E) + (a >= 0xC000 ? 1 : 0)) % banks;
        } else if (mode == 2) {
            bank = a < 0xC000 ? 0 : (prg_ & 0x0F) % banks;
        } else {
            bank = a < 0xC000 ? (prg_ & 0x0F) % banks : banks - 1;
        }
        return (outer + bank) * 0x4000 + (a & 0x3FFF);
    }
    uint32_t ChrOffset(uint16_t a) const override {
        uint32_t banks = ChrBanks4();
        uint32_t bank;
        if (control_ & 0x10)
            bank = (a < 0x1000 ? chr0_ : chr1_) % banks;
        else
            bank = ((chr0_ & 0x1E) + (a >= 0x1000 ? 1 : 0)) % banks;
        return bank * 0x1000 + (a & 0x0FFF);
    }
    bool ControlsMirroring() const override { return true; }
    uint8_t NametablePages() const override {
        static constexpr uint8_t kByMode[4] = {kOneScreenLow, kOneScreenHigh, kVerticalPages,
                                               kHorizontalPages};
        return kByMode[control_ & 3];
    }
    bool WramEnabled() const override { return !(prg_ & 0x10); }

  private:
    uint8_t shift_ = 0x10, control_ = 0x0C, chr0_ = 0, chr1_ = 0, prg_ = 0;
};

// Boards whose one register is a latch: any write to $8000-$FFFF stores the byte, which selects
// the bank(s) `Board` maps.
template <class Board>
class Latch : public Board {
  public:
    using Board::Board;
    void Reset() override { latch_ = 0; }
    void Write(uint16_t, uint8_t v) override { latch_ = v; }

  protected:
    uint8_t latch_ = 0;
};

// UNROM (2): a 16 KiB bank at $8000, the last bank fixed at $C000.
class Unrom : public Latch<Mapper> {
  public:
    using Latch::Latch;
    uint32_t PrgOffset(uint16_t a) const override {
        uint32_t banks = PrgBanks16();
        uint32_t bank = a < 0xC000 ? latch_ % banks : banks - 1;
        return bank * 0x4000 + (a & 0x3FFF);
    }
};

// CNROM (3): fixed PRG, an 8 KiB CHR bank.
class Cnrom : public Latch<Nrom> {
  public:
    using Latch::Latch;
    uint32_t ChrOffset(uint16_t a) const override {
        uint32_t banks8 = (ChrBanks4() + 1) / 2;
        return (latch_ % banks8) * 0x2000 + (a & 0x1FFF);
    }
};

// AxROM (7): a 32 KiB PRG bank, one-screen mirroring chosen by bit 4.
class Axrom : public Latch<Mapper> {
  public:
    using Latch::Latch;
    uint32_t PrgOffset(uint16_t a) const override {
        uint32_t banks32 = (PrgBanks16() + 1) / 2;
        return ((latch_ & 7) % banks32) * 0x8000 + (a & 0x7FFF);
    }
    bool ControlsMirroring() const override { return true; }
    uint8_t NametablePages() const override {
        return latch_ & 0x10 ? kOneScreenHigh : kOneScreenLow;
    }
};

// MMC3 (4): 8 KiB PRG banks (two switchable, the last two fixed, swappable by mode), 1 and
// 2 KiB CHR banks, WRAM enable. Its scanline IRQ plays no part in reading the cartridge.
class Mmc3 : public Mapper {
  public:
    using Mapper::Mapper;
    void Reset() override {
        select_ = 0;
        for (auto& r : regs_) r = 0;
        wram_ = 0x80;
        mirroring_ = 0;
    }
    void Write(uint16_t a, uint8_t v) override {
        switch (a & 0xE001) {
            case 0x8000:
                select_ = v;
                break;
            case 0x8001:
                regs_[select_ & 7] = v;
                break;
            case 0xA000:
                mirroring_ = v;
                break;
            case 0xA001:
                wram_ = v;
                break;
            default:
                break;
        }
    }
    uint32_t PrgOffset(uint16_t a) const override {
        uint32_t banks = PrgBanks16() * 2;
        uint32_t slot = (a - 0x8000) / 0x2000;
        uint32_t bank;
        bool swapped = select_ & 0x40;
        if (slot == 1)
            bank = regs_[7];
        else if (slot == 3)
            bank = banks - 1;
        else if ((slot == 0) != swapped)
            bank = regs_[6];
        else
            bank = banks - 2;
        return (bank % banks) * 0x2000 + (a & 0x1FFF);
    }
    uint32_t ChrOffset(uint16_t a) const override {
        uint32_t banks = ChrBanks4() * 4;
        uint32_t slot = (a / 0x400) ^ ((select_ & 0x80) ? 4 : 0);
        uint32_t bank;
        if (slot < 4)
            bank = (regs_[slot / 2] & 0xFE) + (slot & 1);
        else
            bank = regs_[slot - 2];
        return (bank % banks) * 0x400 + (a & 0x3FF);
    }
    bool ControlsMirroring() const override { return true; }
    uint8_t NametablePages() const override {
        if (cart_.HeaderMirroring() == Mirroring::FourScreen) return Mapper::NametablePages();
        return mirroring_ & 1 ? kHorizontalPages : kVerticalPages;
    }
    bool WramEnabled() const override { return wram_ & 0x80; }

  private:
    uint8_t mirroring_ = 0;
    uint8_t select_ = 0;
    uint8_t regs_[8] = {};
    uint8_t wram_ = 0x80;
};

template <class Model>
std::unique_ptr<Mapper> Make(Cartridge& cart) {
    return std::make_unique<Model>(cart);
}

// Every mapper number with a model of its own.
constexpr struct {
    int number;
    std::unique_ptr<Mapper> (*make)(Cartridge&);
} kModels[] = {
    {0, Make<Nrom>},  {1, Make<Mmc1>}, {2, Make<Unrom>},
    {3, Make<Cnrom>}, {4, Make<Mmc3>}, {7, Make<Axrom>},
};

}  // namespace

std::unique_ptr<Mapper> MakeMapper(int number, Cartridge& cart, bool* known) {
    for (const auto& model : kModels) {
        if (model.number == number) {
            *known = true;
            return model.make(cart);
        }
    }
    *known = false;
    return std::make_unique<Nrom>(cart);
}

std::vector<int> ModelledMappers() {
    std::vector<int> numbers;
    for (const auto& model : kModels) numbers.push_back(model.number);
    return numbers;
}

}  // namespace vcon
