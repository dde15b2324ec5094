// The virtual console's CPU: an NMOS 6502 as in the NES (no decimal arithmetic unless switched
// on), executing one whole instruction per Step with exact cycle counts. It knows nothing of the
// NES memory map: every access goes through the bus it is given.
//
// Bus accesses. Besides the operand and data accesses, the core makes the extra accesses that
// can reach a device register:
// - indexed reads (abs,X  abs,Y  (zp),Y) that cross a page first read the address before the
//   high byte is fixed;
// - indexed stores and read-modify-writes always make that read, crossing or not;
// - a read-modify-write reads the value, writes it back unchanged, then writes the result.
// It leaves out the dummy accesses that on the NES only ever touch RAM or ROM: the operand byte
// read of implied and accumulator instructions, the zero-page base read of zp,X and (zp,X), the
// stack reads of RTS, RTI, PLA, PLP and JSR, the next-opcode read of a taken branch, the padding
// byte of BRK and the opening reads of RESET, NMI and IRQ. So two Write calls follow each other
// with no Read between them only in a read-modify-write (same address, on consecutive cycles) and
// in stack pushes; a bus can use that to model a register that ignores the second of two
// back-to-back writes.
#pragma once

#include <cstdint>

namespace vcon {

// The memory the CPU runs on. Read and Write are the bus cycles; the core calls nothing else.
class CpuBus {
  public:
    virtual ~CpuBus() = default;
    virtual uint8_t Read(uint16_t address) = 0;
    virtual void Write(uint16_t address, uint8_t value) = 0;
};

// Bits of the status register P.
namespace cpu_flag {
enum : uint8_t {
    kCarry = 0x01,
    kZero = 0x02,
    kInterrupt = 0x04,
    kDecimal = 0x08,
    kBreak = 0x10,   // no flag: set in the copy of P pushed by PHP and BRK
    kUnused = 0x20,  // no flag: always set in a pushed copy and in P loaded from the stack
    kOverflow = 0x40,
    kNegative = 0x80,
};
}  // namespace cpu_flag

struct CpuRegisters {
    uint8_t a = 0;
    uint8_t x = 0;
    uint8_t y = 0;
    uint8_t s = 0xFD;
    uint8_t p = 0x24;
    uint16_t pc = 0;
};

class Cpu6502 {
  public:
    static constexpr uint16_t kNmiVector = 0xFFFA;
    static constexpr uint16_t kResetVector = 0xFFFC;
    static constexpr uint16_t kIrqVector = 0xFFFE;  // IRQ and BRK

    explicit Cpu6502(CpuBus& bus) : bus_(bus) {}

    // The RESET sequence: S goes down by 3 with nothing written, I is set, PC is loaded from
    // $FFFC; A, X, Y and the other flags keep their values. Ends a halt. 7 cycles.
    void Reset();
    // The NMI sequence: pushes PC and P (B clear), sets I, loads PC from $FFFA. Returns the
    // cycles taken: 7, or 0 while halted.
    int Nmi();
    // The IRQ sequence through $FFFE, as Nmi. Ignored (0 cycles, nothing changes) while I is set
    // or the CPU is halted.
    int Irq();
    // Executes one instruction. Returns its cycles, page-crossing and branch penalties included.
    // A halting (jam) opcode stops the CPU with PC left on it and returns 0; while halted, Step
    // does nothing and returns 0.
    int Step();

    // Stopped by a halting opcode; Reset and SetRegisters resume.
    bool Halted() const { return halted_; }

    const CpuRegisters& Registers() const { return r_; }
    // Sets the registers as given; P keeps bits 4 and 5 as written, so it reads back unchanged
    // (they are no flags: PLP and RTI load P with bit 4 clear and bit 5 set, as the hardware
    // shows it). Ends a halt, since the program is being taken over.
    void SetRegisters(const CpuRegisters& registers) {
        r_ = registers;
        halted_ = false;
    }

    // Cycles since power-on: added to by every Step, Reset and taken interrupt.
    uint64_t Cycles() const { return cycles_; }
    void SetCycles(uint64_t cycles) { cycles_ = cycles; }

    // BCD arithmetic for ADC, SBC, RRA and ISB while D is set, as on a stock NMOS 6502. Off by
    // default: the NES's CPU has no decimal arithmetic, D is only stored and pushed.
    void SetDecimalMode(bool on) { decimal_ = on; }

  private:
    uint8_t Read(uint16_t a) { return bus_.Read(a); }
    void Write(uint16_t a, uint8_t v) { bus_.Write(a, v); }
    uint8_t Fetch() { return Read(r_.pc++); }
    uint16_t Fetch16() {
        uint16_t lo = Fetch();
        return static_cast<uint16_t>(lo | (Fetch() << 8));
    }
    void Push(uint8_t v) { Write(static_cast<uint16_t>(0x100 | r_.s--), v); }
    uint8_t Pull() { return Read(static_cast<uint16_t>(0x100 | ++r_.s)); }
    void Interrupt(uint16_t vector, bool brk);

    // Effective addresses. `store` marks stores and read-modify-writes, which always make the
    // read before the high byte is fixed and take no page-crossing cycle.
    uint16_t ZeroPageX() { return static_cast<uint8_t>(Fetch() + r_.x); }
    uint16_t ZeroPageY() { return static_cast<uint8_t>(Fetch() + r_.y); }
    uint16_t Indexed(uint16_t base, uint8_t index, bool store);
    uint16_t AbsoluteX(bool store) { return Indexed(Fetch16(), r_.x, store); }
    uint16_t AbsoluteY(bool store) { return Indexed(Fetch16(), r_.y, store); }
    uint16_t IndirectX();
    uint16_t IndirectYBase();
    uint16_t IndirectY(bool store) { return Indexed(IndirectYBase(), r_.y, store); }

    void SetNZ(uint8_t v) {
        r_.p = static_cast<uint8_t>((r_.p & ~(cpu_flag::kNegative | cpu_flag::kZero)) |
                                    (v & cpu_flag::kNegative) | (v ? 0 : cpu_flag::kZero));
    }
    void SetFlag(uint8_t flag, bool on) {
        r_.p = static_cast<uint8_t>(on ? (r_.p | flag) : (r_.p & ~flag));
    }
    void Branch(bool taken);

    // Operations on a value; the read-modify-write ones return the value to write.
    void Adc(uint8_t v);
    void Sbc(uint8_t v);
    void Compare(uint8_t reg, uint8_t v);
    void Bit(uint8_t v);
    uint8_t Asl(uint8_t v);
    uint8_t Lsr(uint8_t v);
    uint8_t Rol(uint8_t v);
    uint8_t Ror(uint8_t v);
    uint8_t Inc(uint8_t v);
    uint8_t Dec(uint8_t v);
    uint8_t Slo(uint8_t v);
    uint8_t Rla(uint8_t v);
    uint8_t Sre(uint8_t v);
    uint8_t Rra(uint8_t v);
    uint8_t Dcp(uint8_t v);
    uint8_t Isb(uint8_t v);
    // Read, write back unchanged, write the result of Op.
    template <uint8_t (Cpu6502::*Op)(uint8_t)>
    void Modify(uint16_t a) {
        uint8_t v = Read(a);
        Write(a, v);
        Write(a, (this->*Op)(v));
    }
    // SHA, SHX, SHY, SHS: store value & (high byte of base + 1); on a page crossing the
    // stored value also replaces the high byte of the address.
    void StoreHigh(uint16_t base, uint8_t index, uint8_t value);

    CpuBus& bus_;
    CpuRegisters r_;
    uint64_t cycles_ = 0;
    int extra_ = 0;  // penalty cycles of the instruction being executed
    bool halted_ = false;
    bool decimal_ = false;
};

}  // namespace vcon
