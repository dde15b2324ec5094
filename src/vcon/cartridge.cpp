/*
 * Builds a virtual cartridge from an iNES image, a file or loose parts, and answers the console's
 * CPU and PPU buses from it. Each factory fills the memories first, then makes the mapper model
 * and resets it through PowerOn, so a cartridge is ready for the buses when it is handed out.
 * Reads of PRG and CHR ask the mapper for an offset under its current banks, then pass through the
 * slot's contact if one is set.
 */
#include "vcon/cartridge.h"

#include <iterator>

#include "platform/sys/files.h"
#include "vcon/dirty_contact.h"
#include "vcon/mapper.h"

namespace vcon {

namespace {
constexpr size_t kHeader = 16;
constexpr size_t kTrainer = 512;
constexpr size_t kWramBytes = 0x2000;
constexpr size_t kChrRamBytes = 0x2000;
constexpr size_t kGarRamBytes = 0x800;
// Larger images are not cartridges this console can hold.
constexpr size_t kMaxImage = 64u << 20;
}  // namespace

Cartridge::~Cartridge() = default;

// On failure the half-built cartridge is dropped and null returned. On success `error` is left as
// it was, so callers must test the pointer and not the text.
std::unique_ptr<Cartridge> Cartridge::FromImage(const std::vector<uint8_t>& image,
                                                std::string* error, std::string* note) {
    note->clear();
    if (image.size() < kHeader || image[0] != 'N' || image[1] != 'E' || image[2] != 'S' ||
        image[3] != 0x1A) {
        *error = "not an iNES image";
        return nullptr;
    }
    std::unique_ptr<Cartridge> c(new Cartridge);
    const uint8_t flags6 = image[6], flags7 = image[7];
    size_t prgBytes = static_cast<size_t>(image[4]) * 0x4000;
    size_t chrBytes = static_cast<size_t>(image[5]) * 0x2000;
    // The low four bits of the mapper number sit in the high half of byte 6, the high four in the
    // high half of byte 7: 0x41 and 0x10 give 4 | 0x10 = 20.
    c->mapperNumber_ = (flags6 >> 4) | (flags7 & 0xF0);
    c->battery_ = flags6 & 0x02;
    c->verticalBit_ = flags6 & 0x01;
    // The four-screen bit wins over the vertical bit, which is why verticalBit_ keeps the latter
    // separately.
    c->mirroring_ = (flags6 & 0x08)   ? Mirroring::FourScreen
                    : (flags6 & 0x01) ? Mirroring::Vertical
                                      : Mirroring::Horizontal;
    // A trainer is stepped over and not kept; without this step PRG would start 512 bytes too
    // early.
    size_t offset = kHeader + ((flags6 & 0x04) ? kTrainer : 0);
    if (prgBytes == 0) {
        *error = "the image has no PRG ROM";
        return nullptr;
    }
    if (offset + prgBytes > image.size()) {
        *error = "the image is shorter than its header says (PRG)";
        return nullptr;
    }
    c->prg_.assign(image.begin() + static_cast<long>(offset),
                   image.begin() + static_cast<long>(offset + prgBytes));
    offset += prgBytes;
    if (chrBytes == 0) {
        c->chrRam_ = true;
        c->chr_.assign(kChrRamBytes, 0);
    } else {
        if (offset + chrBytes > image.size()) {
            *error = "the image is shorter than its header says (CHR)";
            return nullptr;
        }
        c->chr_.assign(image.begin() + static_cast<long>(offset),
                       image.begin() + static_cast<long>(offset + chrBytes));
    }
    if (c->battery_) c->wram_.assign(kWramBytes, 0);
    bool known = false;
    // The model is handed this cartridge, so PRG, CHR and WRAM are set up before it is made.
    c->mapper_ = MakeMapper(c->mapperNumber_, *c, &known);
    c->modelNumber_ = known ? c->mapperNumber_ : 0;
    if (!known)
        *note = "mapper " + std::to_string(c->mapperNumber_) +
                " has no model in the virtual console; the cartridge is read as a flat image";
    c->PowerOn();
    return c;
}

std::unique_ptr<Cartridge> Cartridge::FromFile(const std::string& path, std::string* error,
                                               std::string* note) {
    // Read as the client reads its files: a FIFO or a device in the slot is refused at once
    // instead of waiting for a writer or reading without end.
    std::string bytes;
    switch (sys::ReadRegularFile(path, kMaxImage, &bytes)) {
        case sys::ReadStatus::kOk:
            break;
        case sys::ReadStatus::kTooLarge:
            *error = path + " is too large for a cartridge image";
            return nullptr;
        // Every other status gets the same message, whatever the cause.
        default:
            *error = "cannot open " + path;
            return nullptr;
    }
    std::vector<uint8_t> image(bytes.begin(), bytes.end());
    return FromImage(image, error, note);
}

std::unique_ptr<Cartridge> Cartridge::GameActionReplay() {
    std::unique_ptr<Cartridge> c(new Cartridge);
    c->prg_.assign(0x4000, 0xFF);
    c->chrRam_ = true;
    c->chr_.assign(kChrRamBytes, 0);
    c->garRam_.assign(kGarRamBytes, 0);
    bool known = false;
    c->mapper_ = MakeMapper(0, *c, &known);
    c->PowerOn();
    return c;
}

std::unique_ptr<Cartridge> Cartridge::FromParts(int mapper, std::vector<uint8_t> prg,
                                                std::vector<uint8_t> chr, Mirroring mirroring,
                                                std::string* note) {
    note->clear();
    std::unique_ptr<Cartridge> c(new Cartridge);
    c->mapperNumber_ = mapper;
    c->mirroring_ = mirroring;
    c->verticalBit_ = mirroring == Mirroring::Vertical;
    c->prg_ = std::move(prg);
    // PRG must not stay empty, because InRange divides by its size. A missing one becomes 16 KiB
    // of 0xFF.
    if (c->prg_.empty()) c->prg_.assign(0x4000, 0xFF);
    // Taken before the move on the next line, which gives `chr` away.
    c->chrRam_ = chr.empty();
    c->chr_ = std::move(chr);
    if (c->chrRam_) c->chr_.assign(kChrRamBytes, 0);
    bool known = false;
    c->mapper_ = MakeMapper(mapper, *c, &known);
    c->modelNumber_ = known ? mapper : 0;
    if (!known)
        *note = "mapper " + std::to_string(mapper) +
                " has no model in the virtual console; the cartridge is read as a flat image";
    c->PowerOn();
    return c;
}

uint8_t Cartridge::NametablePages() const {
    return mapper_->NametablePages();
}

bool Cartridge::MapperControlsMirroring() const {
    return mapper_->ControlsMirroring();
}

void Cartridge::PowerOn() {
    mapper_->Reset();
}

namespace {
// Mapper offsets stay in range but for boards smaller than one of their banks.
size_t InRange(size_t offset, size_t size) {
    // Wraps an offset past the end, so a small board repeats: 0x5000 in 0x4000 bytes reads 0x1000.
    // A size of 0 must not get here.
    return offset < size ? offset : offset % size;
}
}  // namespace

uint8_t Cartridge::CpuRead(uint16_t a) {
    const uint8_t value = CpuBusValue(a);
    return contact ? contact->Read(CartBus::Cpu, a, value) : value;
}

uint8_t Cartridge::CpuBusValue(uint16_t a) const {
    if (a >= 0x8000) return prg_[InRange(mapper_->PrgOffset(a), prg_.size())];
    // The 2 KiB repeat four times between $6000 and $7FFF: $6805 and $6005 both give index 5. This
    // RAM is tested before WRAM and hides it.
    if (a >= 0x6000 && !garRam_.empty()) return garRam_[a % garRam_.size()];
    if (a >= 0x6000 && !wram_.empty() && mapper_->WramEnabled()) return wram_[a & 0x1FFF];
    // With nothing driving the bus, the address's high byte comes back: $5012 reads 0x50.
    return static_cast<uint8_t>(a >> 8);  // open bus
}

void Cartridge::CpuWrite(uint16_t a, uint8_t v) {
    // A write here reaches the mapper alone and leaves prg_ as it is, even on a board without
    // registers.
    if (a >= 0x8000) {
        mapper_->Write(a, v);
    } else if (a >= 0x6000 && !garRam_.empty()) {
        garRam_[a % garRam_.size()] = v;
    } else if (a >= 0x6000 && !wram_.empty() && mapper_->WramEnabled()) {
        wram_[a & 0x1FFF] = v;
    }
}

uint8_t Cartridge::PpuRead(uint16_t a) {
    const uint8_t value = chr_[InRange(mapper_->ChrOffset(a & 0x1FFF), chr_.size())];
    return contact ? contact->Read(CartBus::Ppu, a, value) : value;
}

void Cartridge::PpuWrite(uint16_t a, uint8_t v) {
    // Writes to CHR ROM are dropped. CHR RAM is banked through the same offset as in PpuRead, so a
    // byte reads back where it was written.
    if (chrRam_) chr_[InRange(mapper_->ChrOffset(a & 0x1FFF), chr_.size())] = v;
}

uint32_t Cartridge::PrgOffsetOf(uint16_t a) const {
    return static_cast<uint32_t>(InRange(mapper_->PrgOffset(a), prg_.size()));
}

uint32_t Cartridge::ChrOffsetOf(uint16_t a) const {
    return static_cast<uint32_t>(InRange(mapper_->ChrOffset(a & 0x1FFF), chr_.size()));
}

}  // namespace vcon
