// The virtual console's 6502 core on its own: the golden nestest log line by line, the 6502
// functional test, and the interrupt, addressing, timing and bus-access cases those two do not
// reach (the unstable undocumented opcodes among them).
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "m6502/opcodes.h"
#include "vcon/cpu/cpu6502.h"

using vcon::Cpu6502;
using vcon::CpuRegisters;
namespace flag = vcon::cpu_flag;

namespace {

// With KORVANE_TEST_DATA_DIR defined, the build names the data root. Without it the root comes
// from this source file's own path: two parent_path() steps go from tests/unit/cpu6502_test.cpp up
// to tests, so moving this file to another depth breaks the lookup.
std::filesystem::path DataDir() {
#ifdef KORVANE_TEST_DATA_DIR
    return std::filesystem::path(KORVANE_TEST_DATA_DIR) / "cpu";
#else
    return std::filesystem::path(__FILE__).parent_path().parent_path() / "data" / "cpu";
#endif
}

// A file that can't be opened gives an empty vector and no error, because the iterator of a failed
// stream already equals the end. Callers therefore check the size before they use the bytes.
std::vector<uint8_t> ReadData(const char* name) {
    std::ifstream in(DataDir() / name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// 64 KiB of plain memory.
class FlatBus : public vcon::CpuBus {
  public:
    uint8_t Read(uint16_t a) override { return mem[a]; }
    void Write(uint16_t a, uint8_t v) override { mem[a] = v; }
    void Load(uint16_t at, const std::vector<uint8_t>& bytes) {
        // The mask lets a block that runs past $FFFF go on at $0000 instead of leaving the array.
        for (size_t i = 0; i < bytes.size(); ++i) mem[(at + i) & 0xFFFF] = bytes[i];
    }
    void SetWord(uint16_t at, uint16_t value) {
        mem[at] = static_cast<uint8_t>(value);
        // Low byte first, as the 6502 reads its vectors. The cast matters for a word at $FFFF: at
        // + 1 is computed as an int and would index one past the end, while the cast brings it
        // back to $0000.
        mem[static_cast<uint16_t>(at + 1)] = static_cast<uint8_t>(value >> 8);
    }
    // Starts as all zeros, and the tests count on it: a stack byte that still reads 0 was not
    // pushed. The 64 KiB lie inside the object, so a bus held as a local variable would take that
    // much stack; the tests here create theirs with make_unique.
    std::array<uint8_t, 0x10000> mem{};
};

// A flat bus that keeps every access in order.
struct Access {
    bool write;
    uint16_t address;
    uint8_t value;
    // Lets a whole log be compared with the expected vector in one EXPECT_EQ.
    bool operator==(const Access&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Access. A write of $42 to $8000 prints as "W 8000 42", which makes a failed comparison of two
// logs readable.
void PrintTo(const Access& a, std::ostream* os) {
    char text[16];
    std::snprintf(text, sizeof text, "%c %04X %02X", a.write ? 'W' : 'R', a.address, a.value);
    *os << text;
}

// Logs what goes through Read and Write. Load, SetWord and direct use of mem bypass the log, so a
// test can set up memory without adding entries.
class RecordingBus : public FlatBus {
  public:
    uint8_t Read(uint16_t a) override {
        log.push_back({false, a, mem[a]});
        return mem[a];
    }
    void Write(uint16_t a, uint8_t v) override {
        log.push_back({true, a, v});
        mem[a] = v;
    }
    std::vector<Access> log;
};

// The NES map as far as nestest needs it: 2 KiB RAM mirrored to $1FFF, one 16 KiB PRG bank at
// $8000 and $C000 that writes do not change.
class NestestBus : public FlatBus {
  public:
    uint8_t Read(uint16_t a) override {
        // Folds the mirrors onto the first 2 KiB: $0802 and $1802 both reach mem[$0002]. Since
        // writes fold the same way, a test can look at RAM directly in mem below $0800.
        if (a < 0x2000) return mem[a & 0x07FF];
        // Both halves of the upper 32 KiB show the same bank: $8000 and $C000 give prg[0], $FFFC
        // gives prg[$3FFC]. The index isn't checked, so prg must hold its 16 KiB before the CPU's
        // first read.
        if (a >= 0x8000) return prg[a & 0x3FFF];
        return mem[a];
    }
    void Write(uint16_t a, uint8_t v) override {
        if (a < 0x2000)
            mem[a & 0x07FF] = v;
        else if (a < 0x8000)
            mem[a] = v;
    }
    std::vector<uint8_t> prg;
};

// The text has the field layout of the golden log, for example "C000 A:00 X:00 Y:00 P:24 SP:FD
// CYC:7". Comparing one string instead of seven numbers shows the complete state when a test
// fails.
std::string State(const CpuRegisters& r, uint64_t cycles) {
    char text[80];
    std::snprintf(text, sizeof text, "%04X A:%02X X:%02X Y:%02X P:%02X SP:%02X CYC:%llu", r.pc, r.a,
                  r.x, r.y, r.p, r.s, static_cast<unsigned long long>(cycles));
    return text;
}

// The log line's state in the form of State().
std::string LogState(const std::string& line) {
    size_t regs = line.find("A:");
    size_t cyc = line.find("CYC:");
    // A line without the expected fields is returned whole. It then can't equal a State() text, so
    // the comparison fails and shows the line.
    if (line.size() < 4 || regs == std::string::npos || cyc == std::string::npos) return line;
    // Joins the PC in the first 4 characters, the registers and the cycle count, and drops the
    // disassembly and whatever stands between SP and CYC. The 25 characters are exactly "A:00 X:00
    // Y:00 P:24 SP:FD".
    return line.substr(0, 4) + " " + line.substr(regs, 25) + " " + line.substr(cyc);
}

TEST(Cpu6502, NestestMatchesTheGoldenLogOnEveryLine) {
    std::vector<uint8_t> rom = ReadData("nestest.nes");
    // A 16-byte iNES header, 16 KiB of PRG and 8 KiB of CHR. The check must come before the copy
    // of the PRG below, which would read past the end of a short or missing file.
    ASSERT_EQ(rom.size(), 16u + 0x4000 + 0x2000) << DataDir();
    std::ifstream log(DataDir() / "nestest.log");
    ASSERT_TRUE(log) << DataDir();

    auto bus = std::make_unique<NestestBus>();
    bus->prg.assign(rom.begin() + 16, rom.begin() + 16 + 0x4000);
    Cpu6502 cpu(*bus);
    CpuRegisters start;
    // nestest's entry for a run without a screen. The reset vector leads to its menu instead,
    // which is why the registers are set by hand and Reset() isn't called.
    start.pc = 0xC000;
    start.s = 0xFD;
    start.p = 0x24;
    cpu.SetRegisters(start);
    // The golden log starts at cycle 7, the cost of the reset sequence that this run skips.
    cpu.SetCycles(7);

    int lines = 0;
    uint64_t before = cpu.Cycles();
    int lastStep = 0;
    for (std::string line; std::getline(log, line);) {
        ++lines;
        // A log line describes the state before its instruction runs, so the comparison comes
        // first and Step() after it. ASSERT stops at the first difference, since later lines would
        // differ as a consequence.
        ASSERT_EQ(State(cpu.Registers(), cpu.Cycles()), LogState(line))
            << "log line " << lines << ": " << line;
        // Checks that the count Step() returned for the previous instruction equals the advance of
        // the counter. On the first line both are 0.
        ASSERT_EQ(cpu.Cycles() - before, static_cast<uint64_t>(lastStep))
            << "Step's count disagrees with the counter before line " << lines;
        before = cpu.Cycles();
        lastStep = cpu.Step();
        ASSERT_FALSE(cpu.Halted()) << "line " << lines;
    }
    // Without this count an empty or shortened log would pass, as the loop would simply run fewer
    // times.
    EXPECT_EQ(lines, 8991);
    // nestest leaves its own results in $02 and $03, where zero means that no test failed.
    EXPECT_EQ(bus->mem[0x02], 0x00) << "documented opcodes failed";
    EXPECT_EQ(bus->mem[0x03], 0x00) << "undocumented opcodes failed";
}

// While trapped is false, pc and test mean nothing: the image had the wrong size or the step cap
// was reached.
struct Trap {
    uint16_t pc = 0;
    uint8_t test = 0;
    bool trapped = false;
};

// Runs the functional test until it branches or jumps to itself.
Trap RunFunctionalTest(bool decimal) {
    Trap trap;
    std::vector<uint8_t> image = ReadData("6502_functional_test.bin");
    // An ASSERT can't be used in a function that returns a value, so the failure is recorded with
    // EXPECT and the next line leaves with an untrapped result.
    EXPECT_EQ(image.size(), 0x10000u) << DataDir();
    if (image.size() != 0x10000u) return trap;
    auto bus = std::make_unique<FlatBus>();
    bus->Load(0, image);
    Cpu6502 cpu(*bus);
    cpu.SetDecimalMode(decimal);
    CpuRegisters start;
    // The program is entered at its start address directly and not through the reset vector.
    start.pc = 0x0400;
    cpu.SetRegisters(start);
    // The cap ends a run in which a faulty core wanders about without ever trapping.
    for (long step = 0; step < 100'000'000; ++step) {
        uint16_t pc = cpu.Registers().pc;
        cpu.Step();
        // The test program ends, in success as in failure, on an instruction that jumps to itself,
        // so an unchanged PC means the end. A halted CPU also keeps its PC and stops the loop
        // here. The caller tells the outcomes apart by the address.
        if (cpu.Registers().pc == pc) {
            // The program keeps the number of the test in progress at $0200, which tells which
            // test a failing run got to.
            trap = {pc, bus->mem[0x0200], true};
            break;
        }
    }
    return trap;
}

TEST(Cpu6502, FunctionalTestPassesWithDecimalModeOn) {
    Trap trap = RunFunctionalTest(true);
    ASSERT_TRUE(trap.trapped) << "no end within the step cap";
    char where[48];
    std::snprintf(where, sizeof where, "trap at $%04X in test $%02X", trap.pc, trap.test);
    // The address of the success trap in this binary; a stop anywhere else is a failure. An image
    // assembled with other options may place it elsewhere.
    EXPECT_EQ(trap.pc, 0x3469) << where;
}

TEST(Cpu6502, FunctionalTestWithoutDecimalModeStopsOnlyAtTheDecimalTest) {
    // As on the NES: every binary test passes, the first decimal addition fails.
    Trap trap = RunFunctionalTest(false);
    ASSERT_TRUE(trap.trapped) << "no end within the step cap";
    EXPECT_EQ(trap.test, 0x2A);
    // The bound lies above the success trap at $3469, so a run that got through to the end would
    // fail here too.
    EXPECT_GE(trap.pc, 0x346F);  // inside chkdad, the decimal add/subtract check
}

// A CPU on plain memory with the vectors set: NMI $9000, RESET $8000, IRQ/BRK $A000.
struct Machine {
    Machine() : bus(std::make_unique<FlatBus>()), cpu(*bus) {
        bus->SetWord(Cpu6502::kNmiVector, 0x9000);
        bus->SetWord(Cpu6502::kResetVector, 0x8000);
        bus->SetWord(Cpu6502::kIrqVector, 0xA000);
    }
    void Set(uint16_t pc, uint8_t p = 0x24, uint8_t s = 0xFD) {
        CpuRegisters r = cpu.Registers();
        r.pc = pc;
        r.p = p;
        r.s = s;
        cpu.SetRegisters(r);
    }
    uint8_t At(uint16_t a) const { return bus->mem[a]; }
    // Must stay declared before cpu: members are initialized in this order, and cpu is built from
    // *bus.
    std::unique_ptr<FlatBus> bus;
    Cpu6502 cpu;
};

TEST(Cpu6502, ResetGoesThroughItsVectorWithoutTouchingTheStack) {
    Machine m;
    CpuRegisters r;
    r.a = 0x11;
    r.x = 0x22;
    r.y = 0x33;
    r.s = 0x00;  // as at power-on
    r.p = 0x20 | flag::kDecimal | flag::kCarry;
    r.pc = 0x1234;
    m.cpu.SetRegisters(r);
    m.cpu.Reset();
    const CpuRegisters& after = m.cpu.Registers();
    EXPECT_EQ(after.pc, 0x8000);
    // Reset lowers S by 3 as an interrupt would, but writes nothing: $00 - 3 wraps to $FD.
    EXPECT_EQ(after.s, 0xFD);
    EXPECT_EQ(after.p, 0x20 | flag::kDecimal | flag::kCarry | flag::kInterrupt);
    EXPECT_EQ(after.a, 0x11);
    EXPECT_EQ(after.x, 0x22);
    EXPECT_EQ(after.y, 0x33);
    EXPECT_EQ(m.cpu.Cycles(), 7u);
    // The old PC of $1234 and the nonzero P would show up in this page had they been pushed.
    for (int a = 0x100; a < 0x200; ++a) ASSERT_EQ(m.At(static_cast<uint16_t>(a)), 0) << a;
}

TEST(Cpu6502, InterruptsPushPcThenPAndLoadTheirVector) {
    struct Case {
        const char* name;
        bool nmi;
        uint16_t vector;
    };
    for (const Case& c : {Case{"NMI", true, 0x9000}, Case{"IRQ", false, 0xA000}}) {
        SCOPED_TRACE(c.name);
        Machine m;
        m.Set(0x1234, 0x20 | flag::kNegative | flag::kOverflow | flag::kDecimal | flag::kCarry);
        m.bus->mem[0xA000] = m.bus->mem[0x9000] = 0x40;  // RTI
        int cycles = c.nmi ? m.cpu.Nmi() : m.cpu.Irq();
        EXPECT_EQ(cycles, 7);
        EXPECT_EQ(m.cpu.Cycles(), 7u);
        EXPECT_EQ(m.cpu.Registers().pc, c.vector);
        // Three pushes take S from $FD to $FA: PC high at $01FD, PC low at $01FC, P at $01FB.
        EXPECT_EQ(m.cpu.Registers().s, 0xFA);
        EXPECT_EQ(m.At(0x01FD), 0x12);
        EXPECT_EQ(m.At(0x01FC), 0x34);
        EXPECT_EQ(m.At(0x01FB), 0xE9);          // B clear, bit 5 set
        EXPECT_EQ(m.cpu.Registers().p, 0xEDu);  // I set, D left alone
        // RTI comes back to the interrupted instruction with P as it was.
        EXPECT_EQ(m.cpu.Step(), 6);
        EXPECT_EQ(m.cpu.Registers().pc, 0x1234);
        EXPECT_EQ(m.cpu.Registers().p, 0xE9);
        EXPECT_EQ(m.cpu.Registers().s, 0xFD);
    }
}

TEST(Cpu6502, IrqIsIgnoredWhileIIsSet) {
    Machine m;
    m.Set(0x1234, 0x24);
    // A result of 0 cycles tells the caller that the interrupt was not taken.
    EXPECT_EQ(m.cpu.Irq(), 0);
    EXPECT_EQ(m.cpu.Registers().pc, 0x1234);
    EXPECT_EQ(m.cpu.Registers().s, 0xFD);
    EXPECT_EQ(m.cpu.Cycles(), 0u);
    EXPECT_EQ(m.At(0x01FD), 0);
    EXPECT_EQ(m.cpu.Nmi(), 7);  // NMI is not masked
    EXPECT_EQ(m.cpu.Registers().pc, 0x9000);
}

TEST(Cpu6502, BrkPushesTheAddressAfterItsPaddingByteWithB) {
    Machine m;
    m.bus->Load(0x0400, {0x00, 0xFF, 0xEA});  // BRK, padding, NOP
    m.bus->mem[0xA000] = 0x40;                // RTI
    m.Set(0x0400, 0x20 | flag::kCarry);
    EXPECT_EQ(m.cpu.Step(), 7);
    EXPECT_EQ(m.cpu.Registers().pc, 0xA000);
    EXPECT_EQ(m.At(0x01FD), 0x04);
    // The pushed address is $0400 + 2 = $0402, not the $0401 of the padding byte, so the RTI below
    // returns to the NOP.
    EXPECT_EQ(m.At(0x01FC), 0x02);
    EXPECT_EQ(m.At(0x01FB), 0x31);  // B and bit 5 set
    // P was $21 and gains I, giving $25. B exists in the pushed copy, $31, but not in the
    // register.
    EXPECT_EQ(m.cpu.Registers().p, 0x25);
    EXPECT_EQ(m.cpu.Step(), 6);
    EXPECT_EQ(m.cpu.Registers().pc, 0x0402);
    EXPECT_EQ(m.cpu.Registers().p, 0x21);  // B is no flag: not loaded back
    EXPECT_EQ(m.cpu.Cycles(), 13u);
}

TEST(Cpu6502, PhpPushesBAndPlpLoadsWithoutIt) {
    Machine m;
    m.bus->Load(0x0400, {0x08, 0x28});  // PHP, PLP
    m.Set(0x0400, 0x00);                // P as a register write left it
    EXPECT_EQ(m.cpu.Registers().p, 0x00);
    EXPECT_EQ(m.cpu.Step(), 3);
    // Bits 4 and 5 are added to the pushed byte, although the register itself holds 0 in both.
    EXPECT_EQ(m.At(0x01FD), 0x30);
    // Replaces the byte that PLP is about to pull. Of $FF all bits but B arrive in P, hence $EF.
    m.bus->mem[0x01FD] = 0xFF;
    EXPECT_EQ(m.cpu.Step(), 4);
    EXPECT_EQ(m.cpu.Registers().p, 0xEF);
}

// One instruction from a chosen state: its cycles, PC after it and the registers it leaves.
struct StepCase {
    const char* name;
    uint16_t pc;
    std::vector<uint8_t> code;
    std::vector<std::pair<uint16_t, uint8_t>> memory;
    CpuRegisters in;  // pc ignored
    int cycles;
    uint16_t pcAfter;
    CpuRegisters out;     // pc ignored
    // Since 0 stands for "no check", a case can't check a store to $0000.
    uint16_t stored = 0;  // when not 0: this address must hold `value` afterwards
    uint8_t value = 0;
    bool decimal = false;
};

CpuRegisters Regs(uint8_t a, uint8_t x, uint8_t y, uint8_t p, uint8_t s = 0xFD) {
    CpuRegisters r;
    r.a = a;
    r.x = x;
    r.y = y;
    r.p = p;
    r.s = s;
    return r;
}

// Each case gets a Machine of its own, so neither memory nor cycles carry over from the one
// before.
void RunCases(const std::vector<StepCase>& cases) {
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        m.bus->Load(c.pc, c.code);
        for (auto [address, value] : c.memory) m.bus->mem[address] = value;
        CpuRegisters in = c.in;
        in.pc = c.pc;
        m.cpu.SetRegisters(in);
        m.cpu.SetDecimalMode(c.decimal);
        EXPECT_EQ(m.cpu.Step(), c.cycles);
        // The counter of a new CPU starts at 0, so after one step it must equal the count that
        // Step() returned.
        EXPECT_EQ(m.cpu.Cycles(), static_cast<uint64_t>(c.cycles));
        CpuRegisters want = c.out;
        want.pc = c.pcAfter;
        // Cycles are passed as 0 on both sides because they were checked above; this compares PC
        // and registers.
        EXPECT_EQ(State(m.cpu.Registers(), 0), State(want, 0));
        if (c.stored) {
            EXPECT_EQ(m.At(c.stored), c.value);
        }
    }
}

// Several cases plant a decoy where a core that fails to wrap would read. In the JMP case a
// pointer high byte taken from $0300 gives $5634 instead of $1234, and in the LDA $F0,X case $0110
// holds $A5 while the right address, $0010, holds $5A.
TEST(Cpu6502, AddressingWrapsAndPageCrossings) {
    const uint8_t p = 0x24;
    // Page crossings are judged from the address after the instruction. The branch at $04FE ends
    // at $0500, so offset 0 stays in that page and takes 3 cycles; the one at $0400 with offset
    // $FC goes from $0402 to $03FE and takes 4. For LDA ($FF),Y the pointer $02F0 plus $20 gives
    // $0310, a crossing that makes 6 cycles out of 5.
    RunCases({
        {"JMP ($02FF) takes the high byte from $0200",
         0x0400,
         {0x6C, 0xFF, 0x02},
         {{0x02FF, 0x34}, {0x0200, 0x12}, {0x0300, 0x56}},
         Regs(0, 0, 0, p),
         5,
         0x1234,
         Regs(0, 0, 0, p)},
        {"LDA $F0,X wraps within zero page",
         0x0400,
         {0xB5, 0xF0},
         {{0x0010, 0x5A}, {0x0110, 0xA5}},
         Regs(0, 0x20, 0, p),
         4,
         0x0402,
         Regs(0x5A, 0x20, 0, p)},
        {"LDX $F0,Y wraps within zero page",
         0x0400,
         {0xB6, 0xF0},
         {{0x0001, 0x80}, {0x0101, 0x01}},
         Regs(0, 0, 0x11, p),
         4,
         0x0402,
         Regs(0, 0x80, 0x11, p | flag::kNegative)},
        {"LDA ($FE,X) takes the pointer from $FF and $00",
         0x0400,
         {0xA1, 0xFE},
         {{0x00FF, 0x00}, {0x0000, 0x03}, {0x0100, 0x07}, {0x0300, 0x77}, {0x0700, 0x66}},
         Regs(0, 0x01, 0, p),
         6,
         0x0402,
         Regs(0x77, 0x01, 0, p)},
        {"LDA ($FF),Y takes the pointer from $FF and $00, crossing a page",
         0x0400,
         {0xB1, 0xFF},
         {{0x00FF, 0xF0}, {0x0000, 0x02}, {0x0100, 0x07}, {0x0310, 0x42}},
         Regs(0, 0, 0x20, p),
         6,
         0x0402,
         Regs(0x42, 0, 0x20, p)},
        {"LDA $02F0,X crossing a page takes 5",
         0x0400,
         {0xBD, 0xF0, 0x02},
         {{0x0310, 0x01}},
         Regs(0, 0x20, 0, p),
         5,
         0x0403,
         Regs(0x01, 0x20, 0, p)},
        {"LDA $0200,Y within the page takes 4",
         0x0400,
         {0xB9, 0x00, 0x02},
         {{0x02FF, 0x00}},
         Regs(0x55, 0, 0xFF, p),
         4,
         0x0403,
         Regs(0x00, 0, 0xFF, p | flag::kZero)},
        {"STA $02F0,X takes 5 crossing or not",
         0x0400,
         {0x9D, 0xF0, 0x02},
         {},
         Regs(0x99, 0x20, 0, p),
         5,
         0x0403,
         Regs(0x99, 0x20, 0, p),
         0x0310,
         0x99},
        {"STA $0200,X takes 5 crossing or not",
         0x0400,
         {0x9D, 0x00, 0x02},
         {},
         Regs(0x98, 0x01, 0, p),
         5,
         0x0403,
         Regs(0x98, 0x01, 0, p),
         0x0201,
         0x98},
        {"ASL $02F0,X takes 7",
         0x0400,
         {0x1E, 0xF0, 0x02},
         {{0x0310, 0x81}},
         Regs(0, 0x20, 0, p),
         7,
         0x0403,
         Regs(0, 0x20, 0, p | flag::kCarry),
         0x0310,
         0x02},
        {"BNE not taken takes 2",
         0x0400,
         {0xD0, 0x10},
         {},
         Regs(0, 0, 0, p | flag::kZero),
         2,
         0x0402,
         Regs(0, 0, 0, p | flag::kZero)},
        {"BNE taken within the page takes 3",
         0x0400,
         {0xD0, 0x10},
         {},
         Regs(0, 0, 0, p),
         3,
         0x0412,
         Regs(0, 0, 0, p)},
        {"BNE taken forward across a page takes 4",
         0x04F0,
         {0xD0, 0x10},
         {},
         Regs(0, 0, 0, p),
         4,
         0x0502,
         Regs(0, 0, 0, p)},
        {"BNE taken backward across a page takes 4",
         0x0400,
         {0xD0, 0xFC},
         {},
         Regs(0, 0, 0, p),
         4,
         0x03FE,
         Regs(0, 0, 0, p)},
        {"a branch to the page of its own operand byte counts no crossing",
         0x04FE,
         {0x90, 0x00},
         {},
         Regs(0, 0, 0, p),
         3,
         0x0500,
         Regs(0, 0, 0, p)},
        {"JSR pushes the address of its last byte",
         0x0400,
         {0x20, 0x00, 0x12},
         {},
         Regs(0, 0, 0, p),
         6,
         0x1200,
         Regs(0, 0, 0, p, 0xFB),
         0x01FC,
         0x02},
    });
}

TEST(Cpu6502, DecimalFlagIsStoredButIgnoredUnlessDecimalModeIsOn) {
    const uint8_t pd = 0x24 | flag::kDecimal;
    // In decimal mode N and V come from the sum before its high digit is corrected. For 55 + 55
    // the low digits give 0 and carry 1, the high digits 5 + 5 + 1 = $B, so $B0 sets N and V; the
    // correction then leaves $10 with C set. For 00 - 1 the result is $99, and C clear marks the
    // borrow.
    RunCases({
        {"NES: ADC with D set adds in binary",
         0x0400,
         {0x69, 0x55},
         {},
         Regs(0x55, 0, 0, pd),
         2,
         0x0402,
         Regs(0xAA, 0, 0, pd | flag::kNegative | flag::kOverflow)},
        {"NES: SBC with D set subtracts in binary",
         0x0400,
         {0xE9, 0x01},
         {},
         Regs(0x10, 0, 0, pd | flag::kCarry),
         2,
         0x0402,
         Regs(0x0F, 0, 0, pd | flag::kCarry)},
        {"NES: PHP pushes D",
         0x0400,
         {0x08},
         {},
         Regs(0, 0, 0, pd),
         3,
         0x0401,
         Regs(0, 0, 0, pd, 0xFC),
         0x01FD,
         pd | flag::kBreak},
        {"decimal mode: 55 + 55 = 110",
         0x0400,
         {0x69, 0x55},
         {},
         Regs(0x55, 0, 0, pd),
         2,
         0x0402,
         Regs(0x10, 0, 0, pd | flag::kCarry | flag::kOverflow | flag::kNegative),
         0,
         0,
         true},
        {"decimal mode: 10 - 1 = 09",
         0x0400,
         {0xE9, 0x01},
         {},
         Regs(0x10, 0, 0, pd | flag::kCarry),
         2,
         0x0402,
         Regs(0x09, 0, 0, pd | flag::kCarry),
         0,
         0,
         true},
        {"decimal mode: 00 - 1 = 99 with a borrow",
         0x0400,
         {0xE9, 0x01},
         {},
         Regs(0x00, 0, 0, pd | flag::kCarry),
         2,
         0x0402,
         Regs(0x99, 0, 0, pd | flag::kNegative),
         0,
         0,
         true},
        {"decimal mode leaves D clear arithmetic binary",
         0x0400,
         {0x69, 0x55},
         {},
         Regs(0x55, 0, 0, 0x24),
         2,
         0x0402,
         Regs(0xAA, 0, 0, 0x24 | flag::kNegative | flag::kOverflow),
         0,
         0,
         true},
    });
}

// The undocumented opcodes nestest does not run: the immediate ones and the unstable ones, with
// the usual approximations (ANE and LXA mix in $EE; SHA, SHX, SHY and SHS store the value ANDed
// with the base's high byte + 1, which also becomes the high byte on a page crossing).
TEST(Cpu6502, UndocumentedImmediateAndUnstableOpcodes) {
    const uint8_t p = 0x24;
    const uint8_t n = flag::kNegative, v = flag::kOverflow, z = flag::kZero, c = flag::kCarry;
    // Some results worked out. ANE: ($00 | $EE) & $7F & $FF = $6E. ARR #$3F: $60 & $3F = $20,
    // shifted right to $10, with the old C as bit 7 gives $90; bits 6 and 5 are 0, so C and V are
    // clear. SHY $02F0,X: the value is $01 & ($02 + 1) = $01, and the crossing turns the target
    // $0310 into $0110.
    RunCases({
        {"ANC #$80",
         0x0400,
         {0x0B, 0x80},
         {},
         Regs(0xFF, 0, 0, p),
         2,
         0x0402,
         Regs(0x80, 0, 0, p | n | c)},
        {"ANC #$01 ($2B)",
         0x0400,
         {0x2B, 0x01},
         {},
         Regs(0xFE, 0, 0, p | c),
         2,
         0x0402,
         Regs(0x00, 0, 0, p | z)},
        {"ASR #$FF",
         0x0400,
         {0x4B, 0xFF},
         {},
         Regs(0x03, 0, 0, p),
         2,
         0x0402,
         Regs(0x01, 0, 0, p | c)},
        {"ARR #$FF: bit 6 to C, bit 6 ^ bit 5 to V",
         0x0400,
         {0x6B, 0xFF},
         {},
         Regs(0xFF, 0, 0, p),
         2,
         0x0402,
         Regs(0x7F, 0, 0, p | c)},
        {"ARR #$FF, V set",
         0x0400,
         {0x6B, 0xFF},
         {},
         Regs(0x80, 0, 0, p),
         2,
         0x0402,
         Regs(0x40, 0, 0, p | c | v)},
        {"ARR #$3F rotates C in",
         0x0400,
         {0x6B, 0x3F},
         {},
         Regs(0x60, 0, 0, p | c),
         2,
         0x0402,
         Regs(0x90, 0, 0, p | n)},
        {"SBX #$10: X = (A & X) - $10",
         0x0400,
         {0xCB, 0x10},
         {},
         Regs(0xF0, 0x3F, 0, p),
         2,
         0x0402,
         Regs(0xF0, 0x20, 0, p | c)},
        {"SBX with a borrow",
         0x0400,
         {0xCB, 0x31},
         {},
         Regs(0xF0, 0x3F, 0, p | c),
         2,
         0x0402,
         Regs(0xF0, 0xFF, 0, p | n)},
        {"SBC #$EB",
         0x0400,
         {0xEB, 0x01},
         {},
         Regs(0x01, 0, 0, p | c),
         2,
         0x0402,
         Regs(0x00, 0, 0, p | z | c)},
        {"ANE #$FF",
         0x0400,
         {0x8B, 0xFF},
         {},
         Regs(0x00, 0x7F, 0, p),
         2,
         0x0402,
         Regs(0x6E, 0x7F, 0, p)},
        {"LXA #$0F",
         0x0400,
         {0xAB, 0x0F},
         {},
         Regs(0x01, 0x55, 0, p),
         2,
         0x0402,
         Regs(0x0F, 0x0F, 0, p)},
        {"LAS $0200,Y crossing a page",
         0x0400,
         {0xBB, 0x80, 0x02},
         {{0x0300, 0x3C}},
         Regs(0, 0, 0x80, p, 0xF0),
         5,
         0x0403,
         Regs(0x30, 0x30, 0x80, p, 0x30)},
        {"SHX $0200,Y",
         0x0400,
         {0x9E, 0x00, 0x02},
         {},
         Regs(0, 0xFF, 0x10, p),
         5,
         0x0403,
         Regs(0, 0xFF, 0x10, p),
         0x0210,
         0x03},
        {"SHY $02F0,X crossing: the value becomes the high byte",
         0x0400,
         {0x9C, 0xF0, 0x02},
         {},
         Regs(0, 0x20, 0x01, p),
         5,
         0x0403,
         Regs(0, 0x20, 0x01, p),
         0x0110,
         0x01},
        {"SHA $0200,Y",
         0x0400,
         {0x9F, 0x00, 0x02},
         {},
         Regs(0xFF, 0x3E, 0x01, p),
         5,
         0x0403,
         Regs(0xFF, 0x3E, 0x01, p),
         0x0201,
         0x02},
        {"SHA ($10),Y",
         0x0400,
         {0x93, 0x10},
         {{0x10, 0x00}, {0x11, 0x06}},
         Regs(0xFF, 0xFF, 0x02, p),
         6,
         0x0402,
         Regs(0xFF, 0xFF, 0x02, p),
         0x0602,
         0x07},
        {"SHS $0200,Y sets S = A & X",
         0x0400,
         {0x9B, 0x00, 0x02},
         {},
         Regs(0xF7, 0x7F, 0x05, p),
         5,
         0x0403,
         Regs(0xF7, 0x7F, 0x05, p, 0x77),
         0x0205,
         0x03},
        {"NOP #imm ($89)", 0x0400, {0x89, 0xFF}, {}, Regs(1, 2, 3, p), 2, 0x0402, Regs(1, 2, 3, p)},
        {"NOP abs,X crossing a page",
         0x0400,
         {0x1C, 0xF0, 0x02},
         {},
         Regs(0, 0x20, 0, p),
         5,
         0x0403,
         Regs(0, 0x20, 0, p)},
        {"NOP zp,X", 0x0400, {0x14, 0xF0}, {}, Regs(0, 0x20, 0, p), 4, 0x0402, Regs(0, 0x20, 0, p)},
        {"DCP abs,Y takes 7",
         0x0400,
         {0xDB, 0x00, 0x02},
         {{0x0201, 0x11}},
         Regs(0x10, 0, 1, p),
         7,
         0x0403,
         Regs(0x10, 0, 1, p | z | c),
         0x0201,
         0x10},
        {"ISB (zp),Y takes 8",
         0x0400,
         {0xF3, 0x10},
         {{0x10, 0xFF}, {0x11, 0x02}, {0x0300, 0x00}},
         Regs(0x05, 0, 1, p | c),
         8,
         0x0402,
         Regs(0x04, 0, 1, p | c),
         0x0300,
         0x01},
    });
}

// Every opcode that does not jump moves PC by the length the disassembler gives it, and the
// halting ones stop with PC on the opcode.
TEST(Cpu6502, EveryOpcodeHasTheDisassemblersLength) {
    for (int op = 0; op < 256; ++op) {
        if (op == 0x00 || op == 0x20 || op == 0x40 || op == 0x60 || op == 0x4C || op == 0x6C)
            continue;  // BRK, JSR, RTI, RTS, JMP
        SCOPED_TRACE(TraceArr[op]);
        SCOPED_TRACE(op);
        Machine m;
        // A branch by 0 lands on the next instruction either way; other operands point at $0200.
        m.bus->Load(0x0400, {static_cast<uint8_t>(op), 0x00, 0x02});
        m.Set(0x0400);
        int cycles = m.cpu.Step();
        // Halting opcodes are recognized by the disassembler's mnemonic, so renaming that table
        // entry would make this test expect them to run on.
        bool jam = std::string(TraceArr[op]) == "*HLT";
        EXPECT_EQ(m.cpu.Halted(), jam);
        if (jam) {
            EXPECT_EQ(cycles, 0);
            EXPECT_EQ(m.cpu.Registers().pc, 0x0400);
        } else {
            EXPECT_GE(cycles, 2);
            // Two lookups: the opcode gives the addressing mode, the mode gives the length. The
            // length has to count the opcode byte too, so a three-byte instruction ends at $0403.
            EXPECT_EQ(m.cpu.Registers().pc, 0x0400 + TraceAddrBytes[TraceAddrMode[op]]);
        }
    }
}

TEST(Cpu6502, JamHaltsUntilResetOrARegisterWrite) {
    Machine m;
    m.bus->Load(0x0400, {0xEA, 0x02, 0xEA});
    m.bus->mem[0x8000] = 0xEA;
    m.Set(0x0400, 0x20);
    EXPECT_EQ(m.cpu.Step(), 2);
    EXPECT_EQ(m.cpu.Step(), 0);
    EXPECT_TRUE(m.cpu.Halted());
    EXPECT_EQ(m.cpu.Registers().pc, 0x0401);
    EXPECT_EQ(m.cpu.Step(), 0);
    EXPECT_EQ(m.cpu.Irq(), 0);
    EXPECT_EQ(m.cpu.Nmi(), 0);
    EXPECT_EQ(m.cpu.Registers().pc, 0x0401);
    // Still the 2 cycles of the first NOP: neither the jam nor the refused interrupts add time.
    EXPECT_EQ(m.cpu.Cycles(), 2u);

    m.cpu.Reset();
    EXPECT_FALSE(m.cpu.Halted());
    EXPECT_EQ(m.cpu.Step(), 2);
    EXPECT_EQ(m.cpu.Registers().pc, 0x8001);

    m.Set(0x0401);  // back onto the jam: halts again
    EXPECT_EQ(m.cpu.Step(), 0);
    EXPECT_TRUE(m.cpu.Halted());
    m.Set(0x0402);  // a debugger moving PC past it
    EXPECT_FALSE(m.cpu.Halted());
    EXPECT_EQ(m.cpu.Step(), 2);
    EXPECT_EQ(m.cpu.Registers().pc, 0x0403);
}

// The bus cycles of one instruction, in order.
TEST(Cpu6502, BusAccessesIncludeDummyReadsAndTheDoubleWrite) {
    using A = Access;
    struct Case {
        const char* name;
        std::vector<uint8_t> code;
        uint8_t x, y;
        std::vector<Access> want;
    };
    // Indexed addresses are first formed without the carry into the high byte. $7FF0 + $20 reads
    // $7F10 before $8010, and the pointer $1FF7 + $10 reads $1F07 before $2007. On a NES such
    // extra accesses matter, because reading or writing a hardware register can have side effects.
    const std::vector<Case> cases = {
        {"INC abs writes the old value, then the new",
         {0xEE, 0x00, 0x80},
         0,
         0,
         {A{false, 0x0400, 0xEE}, A{false, 0x0401, 0x00}, A{false, 0x0402, 0x80},
          A{false, 0x8000, 0x41}, A{true, 0x8000, 0x41}, A{true, 0x8000, 0x42}}},
        {"ASL abs,X crossing reads the unfixed address first",
         {0x1E, 0xF0, 0x7F},
         0x20,
         0,
         {A{false, 0x0400, 0x1E}, A{false, 0x0401, 0xF0}, A{false, 0x0402, 0x7F},
          A{false, 0x7F10, 0x00}, A{false, 0x8010, 0x00}, A{true, 0x8010, 0x00},
          A{true, 0x8010, 0x00}}},
        {"DCP zp double-writes too",
         {0xC7, 0x20},
         0,
         0,
         {A{false, 0x0400, 0xC7}, A{false, 0x0401, 0x20}, A{false, 0x0020, 0x00},
          A{true, 0x0020, 0x00}, A{true, 0x0020, 0xFF}}},
        {"STA abs,Y reads the target before writing, even without a crossing",
         {0x99, 0x00, 0x20},
         0,
         0x07,
         {A{false, 0x0400, 0x99}, A{false, 0x0401, 0x00}, A{false, 0x0402, 0x20},
          A{false, 0x2007, 0x00}, A{true, 0x2007, 0x00}}},
        {"LDA abs,X without a crossing reads once",
         {0xBD, 0x00, 0x20},
         0x02,
         0,
         {A{false, 0x0400, 0xBD}, A{false, 0x0401, 0x00}, A{false, 0x0402, 0x20},
          A{false, 0x2002, 0x00}}},
        {"LDA (zp),Y crossing reads the unfixed address first",
         {0xB1, 0x10},
         0,
         0x10,
         {A{false, 0x0400, 0xB1}, A{false, 0x0401, 0x10}, A{false, 0x0010, 0xF7},
          A{false, 0x0011, 0x1F}, A{false, 0x1F07, 0x00}, A{false, 0x2007, 0x00}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto bus = std::make_unique<RecordingBus>();
        bus->Load(0x0400, c.code);
        // Shared by all cases, though few use it: $41 is the operand of the INC case, and $10/$11
        // hold the pointer $1FF7 of the LDA (zp),Y case. Set through mem, these bytes stay out of
        // the log, which thus begins with the opcode fetch.
        bus->mem[0x8000] = 0x41;
        bus->mem[0x0010] = 0xF7;
        bus->mem[0x0011] = 0x1F;
        Cpu6502 cpu(*bus);
        // A isn't set, and the STA case expects $00 to be written, so it relies on A being 0 in
        // new CpuRegisters.
        CpuRegisters r;
        r.pc = 0x0400;
        r.x = c.x;
        r.y = c.y;
        cpu.SetRegisters(r);
        cpu.Step();
        // Compares the complete sequence, so an additional, absent or swapped access fails as well
        // as a wrong value.
        EXPECT_EQ(bus->log, c.want);
    }
}

}  // namespace
