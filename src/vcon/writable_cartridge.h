// Writable cartridges for the virtual console's slot: RAM cartridges that the RAM-cart loaders
// fill, and flash cartridges that the flashers erase and program. The board keeps its memories
// and switches; what the console reads through the slot is a Cartridge that the board presents
// after each load, in the shape the load gave it, so a Dump Cart of the slot reads the game back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vcon/cartridge.h"

namespace vcon {

class Console;

enum class WritableKind {
    RamNrom,     // "ram-nrom": RAM cartridge wired as NROM
    RamCnrom,    // "ram-cnrom": RAM cartridge wired as CNROM
    FlashUnrom,  // "flash-unrom": 256 KiB flash, UNROM
    Flash4M,     // "flash-4m": 4 MiB flash, UNROM-style 8-bit bank latch
};

// The setting's names of the slot's choices, in the order a chooser offers them: "" (the image
// of the Cartridge setting), the writable kinds, and "gar" (the Game Action Replay).
std::vector<std::string> SlotChoices();
// A short description of a choice for people ("RAM cartridge, NROM"); empty for none known.
std::string SlotChoiceLabel(std::string_view choice);
// The cartridge a writable choice puts into the slot ("ram-nrom", ..., "gar"). Null with `error`
// set for a name that is no such choice; null without error for "". With a `saveDirectory`, a
// RAM or flash board (or the Game Action Replay's RAM) comes back with what its file there kept
// (blank when the file is missing or unreadable), and every load into it is written back to that
// file.
std::unique_ptr<Cartridge> MakeSlotCartridge(std::string_view choice, std::string* error,
                                             const std::string& saveDirectory = {});
// The choice the slot holds now: a writable kind's name, "gar", or "" for an image or nothing.
std::string SlotChoiceOf(Console& console);

// What a test asks of a flash cartridge.
struct FlashFaults {
    bool eraseFails = false;    // the chip reports an erase error and keeps its contents
    int64_t writeFailsAt = -1;  // >= 0: from this flash offset on, bytes do not program
    int lateProgressByte = -1;  // >= 0: this progress byte of an erase comes past the time-out
};

// How a load left the board: the mapper it behaves as and how much of its memories the game uses.
struct BoardShape {
    int mapper = 0;
    size_t prgBytes = 0;
    size_t chrBytes = 0;  // 0: the game uses the CHR memory as RAM
};

class WritableBoard : public std::enable_shared_from_this<WritableBoard> {
  public:
    explicit WritableBoard(WritableKind kind);

    WritableKind Kind() const { return kind_; }
    const char* Name() const;
    bool IsFlash() const {
        return kind_ == WritableKind::FlashUnrom || kind_ == WritableKind::Flash4M;
    }
    size_t PrgCapacity() const { return prg_.size(); }
    size_t ChrCapacity() const { return chr_.size(); }
    const std::vector<uint8_t>& PrgMemory() const { return prg_; }
    const std::vector<uint8_t>& ChrMemory() const { return chr_; }
    const BoardShape& Shape() const { return shape_; }

    // --- the switches on the cartridge ---
    // The mirroring switch (or solder pads) that the loaders ask the user to set.
    Mirroring mirroring = Mirroring::Horizontal;
    // Writes reach neither RAM nor flash.
    bool writeProtected = false;
    FlashFaults faults;

    // --- what the loader programs do with it ---
    // RAM: stores a byte; address lines beyond the chip wrap. Nothing on a flash board or while
    // write-protected.
    void StorePrg(size_t offset, uint8_t value);
    void StoreChr(size_t offset, uint8_t value);
    // Flash: one sector of `SectorBytes()` back to 0xFF; false when the chip reports an error
    // (write-protected, a failing erase, a sector beyond the chip, or no flash at all).
    bool EraseSector(size_t sector);
    static constexpr size_t SectorBytes() { return 0x1000; }
    size_t Sectors() const { return IsFlash() ? prg_.size() / SectorBytes() : 0; }
    // Flash: programming can only clear bits. False when the byte does not read back as given.
    bool Program(size_t offset, uint8_t value);

    // The cartridge the slot then holds: the memories in `shape`, this board attached to it.
    std::unique_ptr<Cartridge> Present(const BoardShape& shape);
    // Presents the shape again, into the console's slot when the board is there, and keeps the
    // board in its save file.
    void PresentIn(Console& console, const BoardShape& shape);

    // The file that keeps the board's contents between runs; "" for none.
    std::string saveFile;
    // Contents read back from a save file; the memories must be of the board's own sizes.
    void Restore(const BoardShape& shape, Mirroring position, std::vector<uint8_t> prg,
                 std::vector<uint8_t> chr);

  private:
    WritableKind kind_;
    std::vector<uint8_t> prg_;
    std::vector<uint8_t> chr_;
    BoardShape shape_;
};

// The writable board in the console's slot, or null.
WritableBoard* WritableIn(Console& console);

}  // namespace vcon
