#include "vcon/writable_cartridge.h"

#include <algorithm>

#include "vcon/console.h"
#include "vcon/slot_save.h"

namespace vcon {

namespace {

constexpr size_t kKiB = 1024;
constexpr size_t kPrgBank = 16 * kKiB;
constexpr size_t kChrBank = 8 * kKiB;

struct KindRow {
    WritableKind kind;
    const char* name;
    const char* label;
    size_t prgBytes;   // RAM or flash behind the CPU bus
    size_t chrBytes;   // CHR RAM
    BoardShape empty;  // what the board is before anything is loaded
};

// The RAM cartridges have room for the largest game a RAM-cart loader sends (256 KiB PRG,
// 128 KiB CHR); their kind is the wiring they come with. The flash boards hold their chip and
// 8 KiB of CHR RAM, and bank it like UNROM; the 4 MiB board's latch takes all eight bits.
constexpr KindRow kKinds[] = {
    {WritableKind::RamNrom,
     "ram-nrom",
     "RAM cartridge, NROM",
     256 * kKiB,
     128 * kKiB,
     {0, 2 * kPrgBank, kChrBank}},
    {WritableKind::RamCnrom,
     "ram-cnrom",
     "RAM cartridge, CNROM",
     256 * kKiB,
     128 * kKiB,
     {3, 2 * kPrgBank, 4 * kChrBank}},
    {WritableKind::FlashUnrom,
     "flash-unrom",
     "Flash cartridge, UNROM 256 KiB",
     256 * kKiB,
     kChrBank,
     {2, 256 * kKiB, 0}},
    {WritableKind::Flash4M,
     "flash-4m",
     "Flash cartridge, 4 MiB",
     4096 * kKiB,
     kChrBank,
     {2, 4096 * kKiB, 0}},
};

constexpr const char* kGar = "gar";

const KindRow& RowOf(WritableKind kind) {
    for (const KindRow& row : kKinds)
        if (row.kind == kind) return row;
    return kKinds[0];
}

}  // namespace

std::vector<std::string> SlotChoices() {
    std::vector<std::string> out = {""};
    for (const KindRow& row : kKinds) out.emplace_back(row.name);
    out.emplace_back(kGar);
    return out;
}

std::string SlotChoiceLabel(std::string_view choice) {
    if (choice.empty()) return "None: the cartridge image";
    if (choice == kGar) return "Game Action Replay";
    for (const KindRow& row : kKinds)
        if (choice == row.name) return row.label;
    return {};
}

std::unique_ptr<Cartridge> MakeSlotCartridge(std::string_view choice, std::string* error,
                                             const std::string& saveDirectory) {
    error->clear();
    if (choice.empty()) return nullptr;
    if (choice == kGar) {
        std::unique_ptr<Cartridge> gar = Cartridge::GameActionReplay();
        if (!saveDirectory.empty()) {
            gar->garSaveFile = SlotSavePath(saveDirectory, choice);
            RestoreGarRam(&gar->GarRam(), gar->garSaveFile);
        }
        return gar;
    }
    for (const KindRow& row : kKinds) {
        if (choice != row.name) continue;
        auto board = std::make_shared<WritableBoard>(row.kind);
        if (saveDirectory.empty()) return board->Present(row.empty);
        board->saveFile = SlotSavePath(saveDirectory, choice);
        RestoreBoard(board.get(), board->saveFile);
        return board->Present(board->Shape());
    }
    *error = "no writable cartridge is called \"" + std::string(choice) + "\"";
    return nullptr;
}

std::string SlotChoiceOf(Console& console) {
    Cartridge* cart = console.Cart();
    if (!cart) return {};
    if (cart->IsGameActionReplay()) return kGar;
    if (cart->writable) return cart->writable->Name();
    return {};
}

WritableBoard::WritableBoard(WritableKind kind) : kind_(kind) {
    const KindRow& row = RowOf(kind);
    // Flash comes erased; static RAM is taken as cleared.
    prg_.assign(row.prgBytes, IsFlash() ? 0xFF : 0x00);
    chr_.assign(row.chrBytes, 0x00);
    shape_ = row.empty;
}

const char* WritableBoard::Name() const {
    return RowOf(kind_).name;
}

void WritableBoard::StorePrg(size_t offset, uint8_t value) {
    if (IsFlash() || writeProtected) return;
    prg_[offset % prg_.size()] = value;
}

void WritableBoard::StoreChr(size_t offset, uint8_t value) {
    if (IsFlash() || writeProtected) return;
    chr_[offset % chr_.size()] = value;
}

bool WritableBoard::EraseSector(size_t sector) {
    if (!IsFlash() || writeProtected || faults.eraseFails || sector >= Sectors()) return false;
    auto first = prg_.begin() + static_cast<long>(sector * SectorBytes());
    std::fill(first, first + static_cast<long>(SectorBytes()), 0xFF);
    return true;
}

bool WritableBoard::Program(size_t offset, uint8_t value) {
    if (!IsFlash() || offset >= prg_.size()) return false;
    const bool fails = writeProtected || (faults.writeFailsAt >= 0 &&
                                          offset >= static_cast<size_t>(faults.writeFailsAt));
    if (!fails) prg_[offset] &= value;
    return prg_[offset] == value;
}

std::unique_ptr<Cartridge> WritableBoard::Present(const BoardShape& shape) {
    shape_ = shape;
    // A game uses whole banks of what the board has, and at least one PRG bank.
    const size_t prgBytes = std::clamp(shape.prgBytes, kPrgBank, prg_.size());
    const size_t chrBytes = std::min(shape.chrBytes, chr_.size());
    std::vector<uint8_t> prg(prg_.begin(), prg_.begin() + static_cast<long>(prgBytes));
    std::vector<uint8_t> chr(chr_.begin(), chr_.begin() + static_cast<long>(chrBytes));
    std::string note;
    std::unique_ptr<Cartridge> cart =
        Cartridge::FromParts(shape.mapper, std::move(prg), std::move(chr), mirroring, &note);
    cart->writable = shared_from_this();
    return cart;
}

void WritableBoard::PresentIn(Console& console, const BoardShape& shape) {
    if (WritableIn(console) != this) return;
    console.InsertCartridge(Present(shape));
    // The load has been taken either way; a file that cannot be written only means the next
    // run starts blank.
    if (!saveFile.empty()) SaveBoard(*this, saveFile);
}

void WritableBoard::Restore(const BoardShape& shape, Mirroring position, std::vector<uint8_t> prg,
                            std::vector<uint8_t> chr) {
    if (prg.size() != prg_.size() || chr.size() != chr_.size()) return;
    shape_ = shape;
    mirroring = position;
    prg_ = std::move(prg);
    chr_ = std::move(chr);
}

WritableBoard* WritableIn(Console& console) {
    Cartridge* cart = console.Cart();
    return cart ? cart->writable.get() : nullptr;
}

}  // namespace vcon
