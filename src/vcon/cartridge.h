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

class Cartridge {
  public:
    // Reads an iNES image. Null with `error` set when it is no usable image; `note` tells about
    // what was read differently (an unknown mapper read as a flat image).
    static std::unique_ptr<Cartridge> FromImage(const std::vector<uint8_t>& image,
                                                std::string* error, std::string* note);
    static std::unique_ptr<Cartridge> FromFile(const std::string& path, std::string* error,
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

    const std::vector<uint8_t>& Prg() const { return prg_; }
    const std::vector<uint8_t>& Chr() const { return chr_; }  // CHR ROM, or the CHR RAM
    std::vector<uint8_t>& Wram() { return wram_; }            // empty without WRAM

    // The buses: CPU $4020-$FFFF, PPU $0000-$1FFF.
    uint8_t CpuRead(uint16_t address);
    void CpuWrite(uint16_t address, uint8_t value);
    uint8_t PpuRead(uint16_t address);
    void PpuWrite(uint16_t address, uint8_t value);
    // Back to the state after power-on.
    void PowerOn();

    // For the mapper models.
    std::vector<uint8_t> prg_, chr_, wram_;

  private:
    Cartridge() = default;
    int mapperNumber_ = 0;
    int modelNumber_ = 0;
    bool battery_ = false;
    bool chrRam_ = false;
    Mirroring mirroring_ = Mirroring::Horizontal;
    bool verticalBit_ = false;
    std::unique_ptr<Mapper> mapper_;
};

}  // namespace vcon
