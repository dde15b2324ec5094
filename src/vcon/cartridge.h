// The virtual cartridge in the console's slot: PRG, CHR (ROM or RAM), optional battery WRAM and a
// mapper model that answers the CPU and PPU buses, so bank switching is real.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vcon {

enum class Mirroring { Horizontal, Vertical, FourScreen };

class Mapper;
class WritableBoard;
class ContactNoise;

class Cartridge {
  public:
    // Reads an iNES image. Null with `error` set when it is no usable image; `note` tells about
    // what was read differently (an unknown mapper read as a flat image).
    static std::unique_ptr<Cartridge> FromImage(const std::vector<uint8_t>& image,
                                                std::string* error, std::string* note);
    static std::unique_ptr<Cartridge> FromFile(const std::string& path, std::string* error,
                                               std::string* note);
    // A Game Action Replay: its program code lives in 2 KiB of RAM of its own (CPU $6000-$7FFF,
    // mirrored), which the GAR plugins read and write; PRG is an empty 16 KiB, CHR is RAM.
    static std::unique_ptr<Cartridge> GameActionReplay();
    // A board from its parts, as a writable cartridge presents what it was loaded with: `chr`
    // empty means 8 KiB of CHR RAM. `note` as for FromImage.
    static std::unique_ptr<Cartridge> FromParts(int mapper, std::vector<uint8_t> prg,
                                                std::vector<uint8_t> chr, Mirroring mirroring,
                                                std::string* note);
    ~Cartridge();

    int MapperNumber() const { return mapperNumber_; }
    // The mapper model in use: the number, or 0 for an unknown mapper read flat.
    int ModelNumber() const { return modelNumber_; }
    bool HasBattery() const { return battery_; }
    bool HasChrRam() const { return chrRam_; }
    Mirroring HeaderMirroring() const { return mirroring_; }
    // The header's vertical-mirroring bit as it stands, four-screen or not.
    bool HeaderVerticalBit() const { return verticalBit_; }
    // Mirroring is switched by the mapper at run time (MMC1, MMC3, AxROM).
    bool MapperControlsMirroring() const;
    // The nametable layout the board sets now (Mapper::NametablePages).
    uint8_t NametablePages() const;

    const std::vector<uint8_t>& Prg() const { return prg_; }
    const std::vector<uint8_t>& Chr() const { return chr_; }  // CHR ROM, or the CHR RAM
    std::vector<uint8_t>& Wram() { return wram_; }            // empty without WRAM
    bool IsGameActionReplay() const { return !garRam_.empty(); }
    std::vector<uint8_t>& GarRam() { return garRam_; }  // 2 KiB; empty but for a GAR
    // The file that keeps a Game Action Replay's RAM between runs; "" for none.
    std::string garSaveFile;

    // The buses: CPU $4020-$FFFF, PPU $0000-$1FFF.
    uint8_t CpuRead(uint16_t address);
    void CpuWrite(uint16_t address, uint8_t value);
    uint8_t PpuRead(uint16_t address);
    void PpuWrite(uint16_t address, uint8_t value);
    // Where an address maps with the mapper's current banks: the offset into PRG of a CPU
    // address $8000-$FFFF, the offset into CHR of a PPU address $0000-$1FFF.
    uint32_t PrgOffsetOf(uint16_t address) const;
    uint32_t ChrOffsetOf(uint16_t address) const;
    // Back to the state after power-on.
    void PowerOn();

    // The memories and switches of a writable cartridge, which its loader programs rewrite;
    // null for a cartridge of ROMs.
    std::shared_ptr<WritableBoard> writable;
    // The slot's contact that every read passes through (the console's); null: a clean one.
    ContactNoise* contact = nullptr;

    // For the mapper models.
    std::vector<uint8_t> prg_, chr_, wram_, garRam_;

  private:
    Cartridge() = default;
    // What the cartridge drives onto the CPU bus, before the contact.
    uint8_t CpuBusValue(uint16_t address) const;
    int mapperNumber_ = 0;
    int modelNumber_ = 0;
    bool battery_ = false;
    bool chrRam_ = false;
    Mirroring mirroring_ = Mirroring::Horizontal;
    bool verticalBit_ = false;
    std::unique_ptr<Mapper> mapper_;
};

}  // namespace vcon
