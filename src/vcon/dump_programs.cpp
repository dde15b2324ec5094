// The dump plugins' device programs: each reads the cartridge through its board's bank switching
// and sends the dump stream: a mirroring byte, then PRG, CHR and WRAM blocks, then the end block.
// The stream survives the resets that a reset interval asks for: after each one the restarted
// program sends the next interval and goes on where it stopped.
#include <memory>
#include <vector>

#include "vcon/console.h"
#include "vcon/dump_programs.h"

namespace vcon {
namespace {

enum BlockType : uint8_t { kEnd = 0, kPrg = 1, kChr = 2, kWram = 3, kInterval = 4 };

struct Event {
    enum Kind { KbDone, NewInterval } kind;
    size_t position;  // in the stream, just after the event's byte
    int value;
};

struct Session {
    std::vector<uint8_t> stream;
    std::vector<Event> events;  // in stream order
    size_t position = 0;
    size_t nextEvent = 0;
    int interval = 0;
    int counter = 0;
    bool awaitingReset = false;
};

constexpr const char* kSessionKey = "dump";

using Reader = std::vector<uint8_t> (*)(Cartridge&);

// A block header: the length in 256-byte units, low byte first, then the type.
void Header(std::vector<uint8_t>& stream, size_t kb, uint8_t type) {
    uint16_t length = static_cast<uint16_t>(kb * 4);
    stream.insert(stream.end(),
                  {static_cast<uint8_t>(length & 0xFF), static_cast<uint8_t>(length >> 8), type});
}

void Block(Session& s, uint8_t type, const std::vector<uint8_t>& data, const DumpHooks& hooks,
           int* blocks) {
    size_t kb = data.size() / 1024;
    size_t per = hooks.splitKB > 0 ? static_cast<size_t>(hooks.splitKB) : (kb ? kb : 1);
    size_t done = 0;
    do {
        if (hooks.unknownTypeAfterBlocks >= 0 && *blocks == hooks.unknownTypeAfterBlocks) {
            s.stream.insert(s.stream.end(), {0x04, 0x00, 0x09});
        }
        if (auto it = hooks.intervalBlocks.find(*blocks); it != hooks.intervalBlocks.end()) {
            Header(s.stream, static_cast<size_t>(it->second), kInterval);
            s.events.push_back({Event::NewInterval, s.stream.size(), it->second});
        }
        size_t n = std::min(per, kb - done);
        Header(s.stream, n, type);
        ++*blocks;
        for (size_t k = 0; k < n; ++k) {
            const uint8_t* kbData = data.data() + (done + k) * 1024;
            s.stream.insert(s.stream.end(), kbData, kbData + 1024);
            s.events.push_back({Event::KbDone, s.stream.size(), 0});
        }
        done += n;
    } while (done < kb);
}

std::shared_ptr<Session> BuildSession(Console& c, Reader prgReader, Reader chrReader,
                                      bool mapperMirroring) {
    auto s = std::make_shared<Session>();
    Cartridge* cart = c.Cart();
    const DumpHooks& hooks = c.Dump();
    if (!hooks.rawStream.empty()) {
        s->stream = hooks.rawStream;
        return s;
    }
    if (!cart) {
        // An empty slot reads as open bus: nothing but an end block.
        s->stream = {0x00, 0x00, 0x00, kEnd};
        return s;
    }
    uint8_t mirroring = 0;
    if (!cart->HeaderVerticalBit()) mirroring |= 0x01;
    if (cart->HeaderMirroring() == Mirroring::FourScreen) mirroring |= 0x02;
    if (mapperMirroring) mirroring |= 0x04;
    s->stream.push_back(mirroring);
    int blocks = 0;
    if (hooks.firstIntervalKB > 0) {
        Header(s->stream, static_cast<size_t>(hooks.firstIntervalKB), kInterval);
        s->events.push_back({Event::NewInterval, s->stream.size(), hooks.firstIntervalKB});
    }
    Block(*s, kPrg, prgReader(*cart), hooks, &blocks);
    if (!cart->HasChrRam()) Block(*s, kChr, chrReader(*cart), hooks, &blocks);
    if (cart->HasBattery() && !cart->Wram().empty()) {
        std::vector<uint8_t> wram(0x2000);
        for (uint16_t a = 0; a < 0x2000; ++a) wram[a] = cart->CpuRead(0x6000 + a);
        Block(*s, kWram, wram, hooks, &blocks);
    }
    Header(s->stream, 0, kEnd);
    return s;
}

DeviceTask RunDump(Console& c, Reader prgReader, Reader chrReader, bool mapperMirroring) {
    Device& d = c.AsDevice();
    std::shared_ptr<void>& slot = c.Persistent(kSessionKey);
    auto s = std::static_pointer_cast<Session>(slot);
    if (!s || !s->awaitingReset) {
        s = BuildSession(c, prgReader, chrReader, mapperMirroring);
        slot = s;
    } else {
        // Restarted after a reset that the interval asked for: the next interval first.
        s->awaitingReset = false;
        DumpHooks& hooks = c.Dump();
        if (!hooks.intervalsAfterReset.empty()) {
            s->interval = hooks.intervalsAfterReset.front();
            hooks.intervalsAfterReset.pop_front();
        }
        uint16_t length = static_cast<uint16_t>(s->interval * 4);
        d.Send(static_cast<uint8_t>(length & 0xFF));
        d.Send(static_cast<uint8_t>(length >> 8));
    }
    const int64_t stopAt = c.Dump().stopAtByte;
    while (s->position < s->stream.size()) {
        if (stopAt >= 0 && static_cast<int64_t>(s->position) >= stopAt) break;
        d.Send(s->stream[s->position++]);
        while (s->nextEvent < s->events.size() && s->events[s->nextEvent].position == s->position) {
            const Event& e = s->events[s->nextEvent++];
            if (e.kind == Event::NewInterval) {
                s->interval = e.value;
            } else if (s->interval > 0 && ++s->counter >= s->interval) {
                s->counter = 0;
                s->awaitingReset = true;
            }
        }
        if (s->awaitingReset) break;
    }
    for (;;) co_await d.Receive();  // silent until the next reset
}

std::vector<uint8_t> ReadCpu(Cartridge& cart, uint16_t from, size_t bytes) {
    std::vector<uint8_t> out(bytes);
    for (size_t i = 0; i < bytes; ++i) out[i] = cart.CpuRead(static_cast<uint16_t>(from + i));
    return out;
}

std::vector<uint8_t> ReadPpu(Cartridge& cart, uint16_t from, size_t bytes) {
    std::vector<uint8_t> out(bytes);
    for (size_t i = 0; i < bytes; ++i) out[i] = cart.PpuRead(static_cast<uint16_t>(from + i));
    return out;
}

void Append(std::vector<uint8_t>& to, const std::vector<uint8_t>& more) {
    to.insert(to.end(), more.begin(), more.end());
}

// How big the board's ROMs are is read from the cartridge, as if the plugin had been told.
size_t PrgSize(Cartridge& c) {
    return c.Prg().size();
}
size_t ChrSize(Cartridge& c) {
    return c.HasChrRam() ? 0 : c.Chr().size();
}

std::vector<uint8_t> NromPrg(Cartridge& c) {
    return ReadCpu(c, 0x8000, std::min<size_t>(PrgSize(c), 0x8000));
}
std::vector<uint8_t> NromChr(Cartridge& c) {
    return ReadPpu(c, 0, std::min<size_t>(ChrSize(c), 0x2000));
}

// A window of the CPU or PPU address space that a board switches banks into.
struct Window {
    bool ppu;
    uint16_t from;
    size_t bytes;
};

// The loop every banked dump makes: `select(bank)` switches bank 0, 1, ... `count` - 1 into the
// window, which is then read.
template <class Select>
std::vector<uint8_t> ReadBanks(Cartridge& c, size_t count, Window w, Select select) {
    std::vector<uint8_t> out;
    out.reserve(count * w.bytes);
    for (size_t bank = 0; bank < count; ++bank) {
        select(bank);
        Append(out, w.ppu ? ReadPpu(c, w.from, w.bytes) : ReadCpu(c, w.from, w.bytes));
    }
    return out;
}

// The latch boards take the bank number written anywhere in $8000-$FFFF.
void Latch(Cartridge& c, size_t bank) {
    c.CpuWrite(0x8000, static_cast<uint8_t>(bank));
}

std::vector<uint8_t> UnromPrg(Cartridge& c) {
    return ReadBanks(c, PrgSize(c) / 0x4000, {false, 0x8000, 0x4000},
                     [&](size_t bank) { Latch(c, bank); });
}

std::vector<uint8_t> CnromChr(Cartridge& c) {
    return ReadBanks(c, ChrSize(c) / 0x2000, {true, 0, 0x2000},
                     [&](size_t bank) { Latch(c, bank); });
}

std::vector<uint8_t> AxromPrg(Cartridge& c) {
    return ReadBanks(c, (PrgSize(c) + 0x7FFF) / 0x8000,
                     {false, 0x8000, std::min<size_t>(0x8000, PrgSize(c))},
                     [&](size_t bank) { Latch(c, bank); });
}

// MMC1 registers are written one bit at a time, five writes each.
void Mmc1Write(Cartridge& c, uint16_t reg, uint8_t value) {
    for (int bit = 0; bit < 5; ++bit) c.CpuWrite(reg, static_cast<uint8_t>((value >> bit) & 1));
}

std::vector<uint8_t> Mmc1Prg(Cartridge& c) {
    c.CpuWrite(0x8000, 0x80);
    Mmc1Write(c, 0x8000, 0x1C);  // 16 KiB PRG banks at $8000, 4 KiB CHR banks
    std::vector<uint8_t> out =
        ReadBanks(c, PrgSize(c) / 0x4000, {false, 0x8000, 0x4000}, [&](size_t bank) {
            Mmc1Write(c, 0xA000, bank >= 16 ? 0x10 : 0x00);  // the 256 KiB half of larger boards
            Mmc1Write(c, 0xE000, static_cast<uint8_t>(bank & 0x0F));
        });
    Mmc1Write(c, 0xE000, 0x00);  // WRAM enabled again
    return out;
}

std::vector<uint8_t> Mmc1Chr(Cartridge& c) {
    return ReadBanks(c, ChrSize(c) / 0x1000, {true, 0, 0x1000},
                     [&](size_t bank) { Mmc1Write(c, 0xA000, static_cast<uint8_t>(bank)); });
}

// MMC3: a bank register is chosen at $8000 and written at $8001.
void Mmc3Write(Cartridge& c, uint8_t reg, size_t bank) {
    c.CpuWrite(0x8000, reg);
    c.CpuWrite(0x8001, static_cast<uint8_t>(bank));
}

std::vector<uint8_t> Mmc3Prg(Cartridge& c) {
    // PRG mode 0: R6 is the bank at $8000.
    std::vector<uint8_t> out = ReadBanks(c, PrgSize(c) / 0x2000, {false, 0x8000, 0x2000},
                                         [&](size_t bank) { Mmc3Write(c, 6, bank); });
    c.CpuWrite(0xA001, 0x80);  // WRAM on for the save block
    return out;
}

std::vector<uint8_t> Mmc3Chr(Cartridge& c) {
    // CHR mode 0: R2 is the 1 KiB bank at PPU $1000.
    return ReadBanks(c, ChrSize(c) / 0x400, {true, 0x1000, 0x400},
                     [&](size_t bank) { Mmc3Write(c, 2, bank); });
}

}  // namespace

void RegisterDumpPrograms() {
    RegisterProgram("dump_nrom", [](Console& c) { return RunDump(c, NromPrg, NromChr, false); });
    RegisterProgram("dump_cnrom", [](Console& c) { return RunDump(c, NromPrg, CnromChr, false); });
    RegisterProgram("dump_unrom", [](Console& c) { return RunDump(c, UnromPrg, NromChr, false); });
    RegisterProgram("dump_axrom", [](Console& c) { return RunDump(c, AxromPrg, NromChr, true); });
    RegisterProgram("dump_mmc1", [](Console& c) { return RunDump(c, Mmc1Prg, Mmc1Chr, true); });
    RegisterProgram("dump_mmc3", [](Console& c) { return RunDump(c, Mmc3Prg, Mmc3Chr, true); });
}

void ClearDumpSession(Console& c) {
    c.Persistent(kSessionKey).reset();
}

}  // namespace vcon
