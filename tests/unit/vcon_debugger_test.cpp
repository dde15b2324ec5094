// The virtual console's debugger mode, byte for byte over the link: the start byte, the
// exchanges of the client, the stops of a run, the interrupts, the NES memory map with its frame
// timing and the bank sample; and the NES bus on its own.
#include <gtest/gtest.h>

#include "harness.h"
#include "link/io.h"
#include "platform/sys/clock.h"
#include "vcon/cartridge.h"
#include "vcon/debugger.h"
#include "vcon/nes_bus.h"
#include "vorpex_testkit.h"

using harness::Harness;
using namespace vorpex_test;

namespace {

class DebuggerTest : public ::testing::Test {
  protected:
    void Start(const Cart& cart) {
        Insert(h, cart.Image());
        ASSERT_EQ(OpenPort(), 1);
        ResetNES(0);
        ASSERT_EQ(WriteByte(0xA0), 1);
        ASSERT_EQ(h.console().RunningProgram(), vcon::kDebuggerProgram);
    }
    uint8_t Step() { return Answer({0x00}, 1)[0]; }
    uint8_t Run() {
        EXPECT_EQ(WriteByte(0x0D), 1);
        uint8_t result = 0;
        EXPECT_EQ(ReadByte(&result), 1);
        return result;
    }
    void Poke(uint16_t address, uint8_t value) {
        for (int b : {0x0B, address & 0xFF, address >> 8, int{value}}) ASSERT_EQ(WriteByte(b), 1);
    }
    Bytes Dump(uint16_t address, int count) {
        return Answer({0x04, address & 0xFF, address >> 8, count}, static_cast<size_t>(count));
    }
    // Number of the 8 KiB PRG bank in a window ($8000, $A000, $C000, $E000) from a bank sample.
    static unsigned PrgBank(const Bytes& sample, int window) {
        return sample[window * 8] | sample[window * 8 + 1] << 8;
    }

    Harness h;
};

TEST_F(DebuggerTest, StartsFromTheResetVectorAndStepsWithTheFrameTiming) {
    Start(Cart{}.At(0xC000, {0xA9, 0x05, 0xAA, 0xE8, 0x02}));  // LDA #5, TAX, INX, jam
    Regs r = GetRegs();
    EXPECT_EQ(r.a, 0);
    EXPECT_EQ(r.p, 0x24);
    EXPECT_EQ(r.s, 0xFD);
    EXPECT_EQ(r.pc, 0xC000);
    EXPECT_EQ(r.breakpoint, 0xC000);
    // The RESET sequence took 7 cycles of the first frame's rendering.
    EXPECT_EQ(r.status, vcon::debugger::kRenderBit);
    EXPECT_EQ(r.cycles, vcon::NesBus::kRenderCycles - 7);

    EXPECT_EQ(Step(), 0);
    r = GetRegs();
    EXPECT_EQ(r.a, 5);
    EXPECT_EQ(r.pc, 0xC002);
    EXPECT_EQ(r.cycles, vcon::NesBus::kRenderCycles - 9);
    Step();
    EXPECT_EQ(Step(), 0);
    EXPECT_EQ(GetRegs().x, 6);
    // The halting opcode stops the CPU on itself until the registers are written.
    EXPECT_EQ(Step(), 1);
    EXPECT_EQ(Step(), 1);
    r = GetRegs();
    EXPECT_EQ(r.pc, 0xC004);
    r.pc = 0xC000;
    SetRegs(r);
    EXPECT_EQ(Step(), 0);
    EXPECT_EQ(GetRegs().pc, 0xC002);
}

TEST_F(DebuggerTest, RunStopsAtTheBreakpointAHaltingOpcodeOrTheHostsHalt) {
    struct Case {
        const char* name;
        Bytes code;
        uint16_t breakpoint;
        bool hostHalts;
        uint8_t result;
        uint16_t pc;
    } cases[] = {
        // LDX #0; INX; CPX #$10; BNE to INX; NOP
        {"breakpoint after a loop",
         {0xA2, 0x00, 0xE8, 0xE0, 0x10, 0xD0, 0xFB, 0xEA},
         0xC007,
         false,
         2,
         0xC007},
        {"halting opcode", {0xEA, 0xEA, 0x02}, 0x9000, false, 1, 0xC002},
        // JMP $C000: at least one instruction runs before the breakpoint counts
        {"breakpoint on the start", {0x4C, 0x00, 0xC0}, 0xC000, false, 2, 0xC000},
        {"endless loop halted by the host", {0x4C, 0x00, 0xC0}, 0x9000, true, 3, 0xC000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(Cart{}.At(0xC000, c.code));
        Regs r = GetRegs();
        r.breakpoint = c.breakpoint;
        SetRegs(r);
        ASSERT_EQ(WriteByte(0x0D), 1);
        if (c.hostHalts) {
            sys::Sleep(50);  // the program runs on, for ever
            EXPECT_EQ(ReadByteReady(), 0);
            ASSERT_EQ(WriteByte(0xAA), 1);
        }
        uint8_t result = 0;
        ASSERT_EQ(ReadByte(&result), 1);
        EXPECT_EQ(result, c.result);
        r = GetRegs();
        EXPECT_EQ(r.pc, c.pc);
        if (c.result == 2 && c.code[0] == 0xA2) {
            EXPECT_EQ(r.x, 0x10);
        }
        ClosePort();
    }
}

TEST_F(DebuggerTest, InterruptsGoThroughTheirVectors) {
    Start(Cart{});
    ASSERT_EQ(WriteByte(0x0A), 1);  // IRQ while I is set: nothing
    Regs r = GetRegs();
    EXPECT_EQ(r.pc, 0xC000);
    r.p = 0x20;
    SetRegs(r);
    ASSERT_EQ(WriteByte(0x0A), 1);
    r = GetRegs();
    EXPECT_EQ(r.pc, 0xC200);
    EXPECT_EQ(r.s, 0xFA);
    EXPECT_EQ(r.p & 0x04, 0x04);
    EXPECT_EQ(Dump(0x01FB, 3), (Bytes{0x20, 0x00, 0xC0}));  // P with B clear, then PC
    ASSERT_EQ(WriteByte(0x08), 1);
    r = GetRegs();
    EXPECT_EQ(r.pc, 0xC100);
    EXPECT_EQ(r.s, 0xF7);
    ASSERT_EQ(WriteByte(0x09), 1);
    r = GetRegs();
    EXPECT_EQ(r.pc, 0xC000);
    EXPECT_EQ(r.s, 0xF4);
}

TEST_F(DebuggerTest, TheNesMemoryMap) {
    Cart cart;
    cart.battery = true;
    // BIT $2002; BPL back to it; NOP
    Start(cart.At(0xC000, {0x2C, 0x02, 0x20, 0x10, 0xFB, 0xEA}));
    Poke(0x0801, 0x42);  // RAM mirrors every 2 KiB up to $1FFF
    EXPECT_EQ(Dump(0x0001, 1)[0], 0x42);
    EXPECT_EQ(Dump(0x1801, 1)[0], 0x42);
    Poke(0x6000, 0x99);  // WRAM
    EXPECT_EQ(Dump(0x6000, 1)[0], 0x99);
    EXPECT_EQ(Dump(0xC000, 3), (Bytes{0x2C, 0x02, 0x20}));
    EXPECT_EQ(Dump(0x4016, 1)[0] & 0xE0, 0x40);  // controller: open bus bits

    // The wait for the vertical blank ends in the blank.
    Regs r = GetRegs();
    r.breakpoint = 0xC005;
    SetRegs(r);
    EXPECT_EQ(Run(), 2);
    r = GetRegs();
    EXPECT_EQ(r.status & vcon::debugger::kRenderBit, 0);
    EXPECT_LE(r.cycles, vcon::NesBus::kFrameCycles - vcon::NesBus::kRenderCycles);
    EXPECT_EQ(Dump(0x2002, 1)[0] & 0x80, 0);  // the loop's read cleared the flag
}

TEST_F(DebuggerTest, BankSampleFollowsBankSwitchingByTheProgram) {
    Cart cart;
    cart.mapper = 2;  // UNROM, 64 KiB
    cart.prg16 = 4;
    Start(cart.At(0xC000, {0xA9, 0x02, 0x8D, 0x00, 0x80, 0x02}));  // LDA #2; STA $8000; jam
    Bytes before = Answer({0x0C}, 64);
    EXPECT_EQ(PrgBank(before, 0), 0u);
    EXPECT_EQ(PrgBank(before, 1), 1u);
    EXPECT_EQ(PrgBank(before, 3), 7u);
    EXPECT_EQ(before[2], 0);  // the window's first byte: its chunk number
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(before[32 + k * 4] | before[33 + k * 4] << 8, k);
        EXPECT_EQ(before[34 + k * 4], k);
    }
    EXPECT_EQ(Run(), 1);
    Bytes after = Answer({0x0C}, 64);
    EXPECT_EQ(PrgBank(after, 0), 4u);
    EXPECT_EQ(PrgBank(after, 1), 5u);
    EXPECT_EQ(after[2], 4);
    EXPECT_EQ(Bytes(after.begin() + 16, after.end()), Bytes(before.begin() + 16, before.end()));
}

TEST_F(DebuggerTest, Mmc1TakesOnlyTheFirstWriteOfAReadModifyWrite) {
    Cart cart;
    cart.mapper = 1;  // MMC1, 128 KiB: $8000 switchable, $C000 the last bank
    cart.prg16 = 8;
    cart.At(0xE000, {0x01});  // the byte INC reads
    // INC $E000 writes $01 (bit 0 = 1) and then $02, which the board ignores; four stores give
    // bits 1-4 = 1, 0, 0, 0: PRG bank 3. Taking the $02 as well would make it bank 5.
    Start(cart.At(0xC000, {0xEE, 0x00, 0xE0, 0xA9, 0x01, 0x8D, 0x00, 0xE0, 0xA9, 0x00,
                           0x8D, 0x00, 0xE0, 0x8D, 0x00, 0xE0, 0x8D, 0x00, 0xE0, 0x02}));
    EXPECT_EQ(Run(), 1);
    Bytes sample = Answer({0x0C}, 64);
    EXPECT_EQ(PrgBank(sample, 0), 6u);  // 16 KiB bank 3
    EXPECT_EQ(PrgBank(sample, 1), 7u);
    EXPECT_EQ(PrgBank(sample, 2), 14u);  // the fixed last bank
}

TEST_F(DebuggerTest, DisassemblyBytesAroundThePointer) {
    // NOPs up to $C100, then LDA #1; STA $0200; INX; JMP $C100; LAX $10
    Start(Cart{}.At(0xC100, {0xA9, 0x01, 0x8D, 0x00, 0x02, 0xE8, 0x4C, 0x00, 0xC1, 0xA7, 0x10}));
    for (int b : {0x06, 0x09, 0xC1}) ASSERT_EQ(WriteByte(b), 1);
    // Eight instructions end at $C109: four NOPs, then the four of the program.
    Bytes head = Answer({0x03}, 14);
    EXPECT_EQ(head, (Bytes{13, 0xEA, 0xEA, 0xEA, 0xEA, 0xA9, 0x01, 0x8D, 0x00, 0x02, 0xE8, 0x4C,
                           0x00, 0xC1}));
    // Then eight instructions as opcode, length, operands; LAX counts one byte without the
    // invalid-opcode option; then the end byte.
    Bytes lines(2 + 3 + 6 * 2 + 1);
    for (uint8_t& b : lines) ASSERT_EQ(ReadByte(&b), 1);
    EXPECT_EQ(lines, (Bytes{0xA7, 1, 0x10, 2, 0xEA, 0xEA, 1, 0xEA, 1, 0xEA, 1, 0xEA, 1, 0xEA, 1,
                            0xEA, 1, 0}));
    EXPECT_EQ(Answer({0x05}, 2), (Bytes{0x12, 0xC1}));  // the pointer is after the eight

    for (int b : {0x06, 0x09, 0xC1}) ASSERT_EQ(WriteByte(b), 1);
    Bytes all = Answer({0x07}, 14 + 4);
    EXPECT_EQ(Bytes(all.begin() + 14, all.end()), (Bytes{0xA7, 2, 0x10, 0xEA}));
    uint8_t b = 0;
    while (ReadByteEx(&b, 0)) {
    }

    // Before $0004 the memory wraps round to the top of the address space.
    for (int v : {0x06, 0x04, 0x00}) ASSERT_EQ(WriteByte(v), 1);
    const uint8_t n = Answer({0x03}, 1)[0];
    Bytes memory(n);
    for (uint8_t& m : memory) ASSERT_EQ(ReadByte(&m), 1);
    while (ReadByteEx(&b, 0)) {
    }
    EXPECT_EQ(memory, Dump(static_cast<uint16_t>(4 - n), n));
}

TEST_F(DebuggerTest, TheHaltByteOutsideARunAndUnknownBytesAreIgnored) {
    Start(Cart{});
    for (int b : {0xAA, 0xFF, 0xA0}) ASSERT_EQ(WriteByte(b), 1);
    EXPECT_EQ(GetRegs().pc, 0xC000);
    ResetNES(0);  // a reset ends the debugger
    EXPECT_EQ(h.console().RunningProgram(), "bios");
}

// --- the bus alone ---

TEST(NesBus, VblankFlagFollowsTheFrameAndAReadClearsIt) {
    std::array<uint8_t, 0x800> ram{};
    vcon::NesBus bus(ram.data(), [] { return nullptr; });
    using B = vcon::NesBus;
    bus.SetCycles(B::kRenderCycles - 1);
    EXPECT_EQ(bus.Read(0x2002) & 0x80, 0);
    bus.SetCycles(B::kRenderCycles + 10);
    EXPECT_EQ(bus.Peek(0x2002) & 0x80, 0x80);  // a look does not clear it
    EXPECT_EQ(bus.Peek(0x3FFA) & 0x80, 0x80);  // mirrored every 8 bytes
    EXPECT_EQ(bus.Read(0x2002) & 0x80, 0x80);
    EXPECT_EQ(bus.Read(0x2002) & 0x80, 0);
    bus.SetCycles(B::kFrameCycles);  // the next frame renders
    EXPECT_EQ(bus.Read(0x2002) & 0x80, 0);
    EXPECT_TRUE(bus.Rendering());
    EXPECT_EQ(bus.CyclesLeftInPhase(), B::kRenderCycles);
    bus.SetCycles(B::kFrameCycles + B::kRenderCycles);
    EXPECT_EQ(bus.Read(0x2002) & 0x80, 0x80);
    EXPECT_EQ(bus.CyclesLeftInPhase(), B::kFrameCycles - B::kRenderCycles);
}

TEST(NesBus, ControllersPpuDataAndSpriteDma) {
    std::array<uint8_t, 0x800> ram{};
    Cart cart;
    cart.chr8 = 0;  // CHR RAM
    std::string error, note;
    auto c = vcon::Cartridge::FromImage(cart.Image(), &error, &note);
    ASSERT_TRUE(c) << error;
    vcon::NesBus bus(ram.data(), [&c] { return c.get(); });
    // No button pressed: eight 0 bits after the strobe, then 1s; a look does not shift.
    bus.Write(0x4016, 1);
    bus.Write(0x4016, 0);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(bus.Read(0x4016) & 1, 0) << i;
    EXPECT_EQ(bus.Peek(0x4016) & 1, 1);
    EXPECT_EQ(bus.Read(0x4017) & 1, 0);
    // PPU data through $2006/$2007 reaches CHR RAM; reads come one behind, from the buffer.
    bus.Write(0x2006, 0x00);
    bus.Write(0x2006, 0x10);
    bus.Write(0x2007, 0x5A);
    EXPECT_EQ(c->PpuRead(0x0010), 0x5A);
    bus.Read(0x2002);  // resets the address latch
    bus.Write(0x2006, 0x00);
    bus.Write(0x2006, 0x10);
    bus.Read(0x2007);
    EXPECT_EQ(bus.Read(0x2007), 0x5A);
    // Sprite DMA copies a page and stalls the CPU.
    ram[0x200] = 0x77;
    bus.SetCycles(100);
    bus.Write(0x4014, 0x02);
    EXPECT_EQ(bus.TakeStallCycles(), 513u);
    EXPECT_EQ(bus.TakeStallCycles(), 0u);
    bus.Write(0x2003, 0x00);
    EXPECT_EQ(bus.Read(0x2004), 0x77);
}

TEST(NesBus, OnlyMmc1DropsABackToBackWriteAndDebuggerWritesAlwaysCount) {
    std::array<uint8_t, 0x800> ram{};
    Cart cart;
    cart.mapper = 1;
    cart.prg16 = 8;
    std::string error, note;
    auto c = vcon::Cartridge::FromImage(cart.Image(), &error, &note);
    ASSERT_TRUE(c) << error;
    vcon::NesBus bus(ram.data(), [&c] { return c.get(); });
    // Five pokes of bit values 1, 1, 0, 0, 0: PRG bank 3 at $8000.
    for (uint8_t bit : {1, 1, 0, 0, 0}) bus.Poke(0xE000, bit);
    EXPECT_EQ(c->PrgOffsetOf(0x8000), 3u * 0x4000);
    // Back-to-back writes (a read-modify-write) reach the board once.
    bus.Read(0xC000);
    for (uint8_t bit : {0, 0, 0, 0, 0}) bus.Write(0xE000, bit);
    for (uint8_t bit : {0, 0, 0, 0}) {
        bus.Read(0xC000);
        bus.Write(0xE000, bit);
    }
    EXPECT_EQ(c->PrgOffsetOf(0x8000), 0u);
    // Another board takes every write.
    Cart unrom;
    unrom.mapper = 2;
    unrom.prg16 = 4;
    auto u = vcon::Cartridge::FromImage(unrom.Image(), &error, &note);
    ASSERT_TRUE(u) << error;
    vcon::NesBus other(ram.data(), [&u] { return u.get(); });
    other.Write(0x8000, 1);
    other.Write(0x8000, 2);
    EXPECT_EQ(u->PrgOffsetOf(0x8000), 2u * 0x4000);
}

}  // namespace
