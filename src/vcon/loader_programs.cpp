// Each loader plugin's program is a short script over the same few steps: take a byte, take data
// into RAM or flash, erase, present the board in the shape the load gave it, wait for the run
// handshake, answer the result. One interpreter runs them all, as firmware sharing its routines.
#include "vcon/loader_programs.h"

#include <array>
#include <span>

#include "vcon/console.h"
#include "vcon/writable_cartridge.h"

namespace vcon {
namespace {

constexpr size_t kPrgBank = 0x4000;
constexpr size_t kChrBank = 0x2000;
constexpr size_t kBlock = 1024;
// The firmware takes time per byte in pages of this many.
constexpr size_t kPage = 256;

// The bytes a program has taken from the host that later steps use.
enum Reg { kMode, kPrgCount, kChrCount, kConfig1, kConfig2, kBank, kRegCount };
using Regs = std::array<uint8_t, kRegCount>;

enum class Op { Byte, Data, EraseSectors, EraseChip, Present, RunHandshake, Result };
enum class Memory { Prg, Chr, Flash };
using ShapeOf = BoardShape (*)(const Regs&, WritableBoard&);

struct Step {
    Op op;
    int reg = -1;  // Byte: where it goes; Data: the count of units (-1: `count`)
    Memory memory = Memory::Prg;
    size_t unit = 0;   // Data: bytes per unit
    size_t count = 0;  // Data: a fixed number of units; EraseSectors: the sectors
    ShapeOf shape = nullptr;
};

constexpr Step Byte(Reg reg) {
    return {Op::Byte, reg};
}
constexpr Step Data(Memory memory, size_t unit, Reg count) {
    return {Op::Data, count, memory, unit};
}
constexpr Step FixedData(Memory memory, size_t unit, size_t count) {
    return {Op::Data, -1, memory, unit, count};
}
constexpr Step Present(ShapeOf shape) {
    return {Op::Present, -1, Memory::Prg, 0, 0, shape};
}
constexpr Step Only(Op op, size_t count = 0) {
    return {op, -1, Memory::Prg, 0, count};
}

// --- the shapes the loads give the board ---

BoardShape NromNoChr(const Regs& r, WritableBoard&) {
    return {0, r[kPrgCount] * kPrgBank, 0};
}
BoardShape NromWithChr(const Regs& r, WritableBoard&) {
    return {0, r[kPrgCount] * kPrgBank, kChrBank};
}
BoardShape Cnrom(const Regs& r, WritableBoard&) {
    return {3, r[kPrgCount] * kPrgBank, r[kChrCount] * kChrBank};
}
// Configuration 1: bits 0-2 the mapper index, in the order of this table. Configuration 2: bit 4
// vertical mirroring, bit 5 no CHR data (the game's CHR is RAM).
constexpr int kConfiguredMappers[8] = {0, 1, 2, 3, 7, 11, 34, 66};
BoardShape Configured(const Regs& r, WritableBoard& board) {
    board.mirroring = (r[kConfig2] & 0x10) ? Mirroring::Vertical : Mirroring::Horizontal;
    const size_t chr = (r[kConfig2] & 0x20) ? 0 : r[kChrCount] * kChrBank;
    return {kConfiguredMappers[r[kConfig1] & 7], r[kPrgCount] * kPrgBank, chr};
}
BoardShape WholeFlash(const Regs&, WritableBoard& board) {
    return {2, board.PrgCapacity(), 0};
}

// --- the programs ---

// NROM RAM cartridge: mode byte (0: 32 KiB, 1: 16 KiB), PRG count and data, then 8 KiB of CHR
// when the game has it. Until CHR comes the board holds a game with CHR RAM.
constexpr Step kKetra[] = {
    Byte(kMode),
    Byte(kPrgCount),
    Data(Memory::Prg, kPrgBank, kPrgCount),
    Present(NromNoChr),
    FixedData(Memory::Chr, kChrBank, 1),
    Present(NromWithChr),
};
// CNROM RAM cartridge: CHR count and data, PRG count and data, then 0x55 0xAA starts the game.
constexpr Step kDovetta[] = {
    Byte(kChrCount), Data(Memory::Chr, kChrBank, kChrCount),
    Byte(kPrgCount), Data(Memory::Prg, kPrgBank, kPrgCount),
    Present(Cnrom),  Only(Op::RunHandshake),
};
// Configurable RAM cartridge: PRG, CHR, then the two configuration bytes.
constexpr Step kTrelliqLite[] = {
    Byte(kPrgCount),     Data(Memory::Prg, kPrgBank, kPrgCount),
    Byte(kChrCount),     Data(Memory::Chr, kChrBank, kChrCount),
    Byte(kConfig1),      Byte(kConfig2),
    Present(Configured),
};
// UNROM flashers: erase 256 KiB sector by sector with a progress byte each, take 256 KiB, answer.
constexpr size_t kUnromSectors = 256 * 1024 / WritableBoard::SectorBytes();
constexpr Step kUnromFlasher[] = {
    Only(Op::EraseSectors, kUnromSectors),
    Present(WholeFlash),
    FixedData(Memory::Flash, kBlock, 256),
    Present(WholeFlash),
    Only(Op::Result),
};
// 4 MiB flasher: the bank byte, a chip erase with one reply, 4 MiB, the result.
constexpr Step kFlasher4M[] = {
    Byte(kBank),         Only(Op::EraseChip),
    Present(WholeFlash), FixedData(Memory::Flash, kBlock, 4096),
    Present(WholeFlash), Only(Op::Result),
};

// The firmware's time per byte taken, and the chip's per byte programmed: only the cost model
// charges them, as it charges the bytes the device sends.
uint64_t ByteUs(Console& c, Memory memory) {
    if (!c.Costs().enabled) return 0;
    return c.Costs().deviceByteUs + (memory == Memory::Flash ? kByteProgramUs : 0);
}

DeviceTask RunLoader(Console& c, std::span<const Step> steps) {
    Device& d = c.AsDevice();
    Regs regs{};
    size_t flashAt = 0;
    bool erased = true;
    bool verified = true;
    for (const Step& step : steps) {
        switch (step.op) {
            case Op::Byte:
                regs[static_cast<size_t>(step.reg)] = co_await d.Receive();
                break;
            case Op::Data: {
                const size_t units =
                    step.reg >= 0 ? regs[static_cast<size_t>(step.reg)] : step.count;
                const size_t bytes = units * step.unit;
                const uint64_t perByte = ByteUs(c, step.memory);
                size_t pending = 0;
                for (size_t i = 0; i < bytes; ++i) {
                    const uint8_t byte = co_await d.Receive();
                    // Looked up for every byte: the slot may change under a running program.
                    WritableBoard* board = WritableIn(c);
                    if (step.memory == Memory::Flash) {
                        verified = board && board->Program(flashAt, byte) && verified;
                        ++flashAt;
                    } else if (board) {
                        if (step.memory == Memory::Prg)
                            board->StorePrg(i, byte);
                        else
                            board->StoreChr(i, byte);
                    }
                    if (++pending == kPage) {
                        co_await d.Delay(pending * perByte);
                        pending = 0;
                    }
                }
                co_await d.Delay(pending * perByte);
                break;
            }
            case Op::EraseSectors: {
                d.Send(static_cast<uint8_t>(step.count));
                for (size_t sector = 0; sector < step.count; ++sector) {
                    WritableBoard* board = WritableIn(c);
                    const bool late =
                        board && board->faults.lateProgressByte == static_cast<int>(sector);
                    co_await d.Delay(late ? kLateEraseUs : kSectorEraseUs);
                    board = WritableIn(c);
                    erased = board && board->EraseSector(sector) && erased;
                    d.Send(static_cast<uint8_t>(sector));
                }
                break;
            }
            case Op::EraseChip: {
                WritableBoard* board = WritableIn(c);
                const bool late = board && board->faults.lateProgressByte >= 0;
                co_await d.Delay(late ? kLateEraseUs : kChipEraseUs);
                board = WritableIn(c);
                erased = board && board->Sectors() > 0;
                for (size_t sector = 0; board && sector < board->Sectors(); ++sector)
                    erased = board->EraseSector(sector) && erased;
                d.Send(erased ? 0 : 1);
                break;
            }
            case Op::Present:
                if (WritableBoard* board = WritableIn(c))
                    board->PresentIn(c, step.shape(regs, *board));
                break;
            case Op::RunHandshake: {
                uint8_t previous = 0;
                for (;;) {
                    const uint8_t byte = co_await d.Receive();
                    if (previous == 0x55 && byte == 0xAA) break;
                    previous = byte;
                }
                break;
            }
            case Op::Result:
                d.Send(!erased ? kFlashEraseFailed : verified ? kFlashOk : kFlashVerifyFailed);
                break;
        }
    }
    // The game runs now; the program answers nothing until the next reset.
    for (;;) co_await d.Receive();
}

template <size_t N>
ProgramFactory Loader(const Step (&steps)[N]) {
    return [&steps](Console& c) { return RunLoader(c, std::span<const Step>(steps, N)); };
}

}  // namespace

void RegisterLoaderPrograms() {
    RegisterProgram("ketra", Loader(kKetra));
    RegisterProgram("dovetta", Loader(kDovetta));
    RegisterProgram("tqlite", Loader(kTrelliqLite));
    RegisterProgram("pellan", Loader(kUnromFlasher));
    RegisterProgram("tq", Loader(kUnromFlasher));
    RegisterProgram("sorvan", Loader(kUnromFlasher));
    RegisterProgram("nollet17", Loader(kFlasher4M));
}

}  // namespace vcon
