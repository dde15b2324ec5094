/*
 * Interprets 6502 machine code one instruction at a time: Step fetches an opcode, and its case in
 * the switch works out an address, moves data through Read and Write and updates the registers in
 * r_. Cycle costs come from a table plus extra_, which the addressing and branch helpers raise
 * while the instruction runs, and both Step and the interrupt entries add to the running total
 * cycles_. Nmi and Irq push PC as the return address, so the caller must use them between steps,
 * not within one. A jam opcode sets halted_, after which Step, Nmi and Irq do nothing and return 0
 * until Reset.
 */
#include "vcon/cpu/cpu6502.h"

#include "m6502/opcodes.h"

namespace vcon {

namespace {

using namespace cpu_flag;

// The value the unstable ANE and LXA mix into A; chips differ, $EE is the common one.
constexpr uint8_t kMagic = 0xEE;

}  // namespace

void Cpu6502::Reset() {
    r_.s = static_cast<uint8_t>(r_.s - 3);
    r_.p |= kInterrupt;
    uint16_t lo = Read(kResetVector);
    r_.pc = static_cast<uint16_t>(lo | (Read(kResetVector + 1) << 8));
    halted_ = false;
    cycles_ += 7;
}

int Cpu6502::Nmi() {
    if (halted_) return 0;
    Interrupt(kNmiVector, false);
    cycles_ += 7;
    return 7;
}

int Cpu6502::Irq() {
    if (halted_ || (r_.p & kInterrupt)) return 0;
    Interrupt(kIrqVector, false);
    cycles_ += 7;
    return 7;
}

void Cpu6502::Interrupt(uint16_t vector, bool brk) {
    Push(static_cast<uint8_t>(r_.pc >> 8));
    Push(static_cast<uint8_t>(r_.pc));
    Push(static_cast<uint8_t>((r_.p & ~kBreak) | kUnused | (brk ? kBreak : 0)));
    r_.p |= kInterrupt;
    uint16_t lo = Read(vector);
    r_.pc = static_cast<uint16_t>(lo | (Read(static_cast<uint16_t>(vector + 1)) << 8));
}

// The CPU adds the index to the low byte first and may read at that unfinished address, which
// matters where a read has side effects. Base $20FF with index 1 gives $2100, after a read of
// $2000. A load does this only when the page changes, and pays one cycle for it. A store does it
// in either case and adds nothing to extra_, as its cost does not depend on the crossing.
uint16_t Cpu6502::Indexed(uint16_t base, uint8_t index, bool store) {
    uint16_t address = static_cast<uint16_t>(base + index);
    bool crossed = (address ^ base) & 0xFF00;
    if (crossed || store) Read(static_cast<uint16_t>((base & 0xFF00) | (address & 0x00FF)));
    if (crossed && !store) ++extra_;
    return address;
}

// Both the indexed pointer and its second byte stay in page zero. With operand $F0 and X = $0F the
// pointer is read from $00FF and $0000, not $0100; without the casts the sums would run into the
// stack page.
uint16_t Cpu6502::IndirectX() {
    uint8_t zp = static_cast<uint8_t>(Fetch() + r_.x);
    uint16_t lo = Read(zp);
    return static_cast<uint16_t>(lo | (Read(static_cast<uint8_t>(zp + 1)) << 8));
}

// Returns the pointer before Y is added, since Indexed needs the base to notice a page crossing
// and StoreHigh needs the base's high byte. The pointer wraps within page zero as in IndirectX.
uint16_t Cpu6502::IndirectYBase() {
    uint8_t zp = Fetch();
    uint16_t lo = Read(zp);
    return static_cast<uint16_t>(lo | (Read(static_cast<uint8_t>(zp + 1)) << 8));
}

// The offset is fetched even when the branch is not taken, so that PC moves past it. It counts
// from the next instruction: with PC = $80F0 after the operand, an offset of $20 leads to $8110.
// That is another page and costs 2 extra cycles; a taken branch within the page costs 1. The pages
// must be compared before PC is replaced.
void Cpu6502::Branch(bool taken) {
    int8_t offset = static_cast<int8_t>(Fetch());
    if (!taken) return;
    uint16_t target = static_cast<uint16_t>(r_.pc + offset);
    extra_ += ((target ^ r_.pc) & 0xFF00) ? 2 : 1;
    r_.pc = target;
}

// Decimal arithmetic needs both the D flag and decimal_; with decimal_ off, D may be set but has
// no effect here. V is set when both operands have the same sign and the sum has the other: $50 +
// $50 = $A0 sets V and N and leaves C clear.
void Cpu6502::Adc(uint8_t v) {
    unsigned a = r_.a;
    unsigned carry = r_.p & kCarry;
    unsigned sum = a + v + carry;
    if (!(decimal_ && (r_.p & kDecimal))) {
        SetFlag(kOverflow, ~(a ^ v) & (a ^ sum) & 0x80);
        SetFlag(kCarry, sum > 0xFF);
        r_.a = static_cast<uint8_t>(sum);
        SetNZ(r_.a);
        return;
    }
    // NMOS decimal: Z from the binary sum, N and V from the sum after the low digit's
    // adjustment, C from the adjusted high digit.
    unsigned lo = (a & 0x0F) + (v & 0x0F) + carry;
    // Worked example, $58 + $46 without carry: the low digits give $0E, adjusted to $14, that is
    // digit 4 and a ten carried into the high digit. Then r = $50 + $40 + $14 = $A4, which sets N
    // and V.
    if (lo >= 0x0A) lo = ((lo + 0x06) & 0x0F) + 0x10;
    unsigned r = (a & 0xF0) + (v & 0xF0) + lo;
    // Z can disagree with the result: $99 + $01 ends as $00 with carry, but the binary sum is $9A,
    // so Z is clear.
    SetFlag(kZero, (sum & 0xFF) == 0);
    SetFlag(kNegative, r & 0x80);
    SetFlag(kOverflow, ~(a ^ v) & (a ^ r) & 0x80);
    // Must come after N and V are taken. In the example $A4 becomes $104: C is set and A is $04,
    // as 58 + 46 = 104.
    if (r >= 0xA0) r += 0x60;
    SetFlag(kCarry, r > 0xFF);
    r_.a = static_cast<uint8_t>(r);
}

// Binary subtraction is addition of the complement, with C as "no borrow": $50 - $10 with C set is
// $50 + $EF + 1 = $140, so A = $40 and C stays set. With C clear on entry the result is one less.
void Cpu6502::Sbc(uint8_t v) {
    if (!(decimal_ && (r_.p & kDecimal))) {
        Adc(static_cast<uint8_t>(~v));
        return;
    }
    // NMOS decimal: all flags as in binary, only the result is adjusted.
    int a = r_.a;
    // A and the borrow are taken now because the call to Adc below changes both A and C.
    int borrow = (r_.p & kCarry) ? 0 : 1;
    int lo = (a & 0x0F) - (v & 0x0F) - borrow;
    // Example, $42 - $15 with C set: the low digit is -3, which becomes 7 - $10 = -9, and r = $30
    // - 9 = $27. For $00 - $01, r is -7, the next adjustment makes it -$67, and the cast leaves
    // $99.
    if (lo < 0) lo = ((lo - 0x06) & 0x0F) - 0x10;
    int r = (a & 0xF0) - (v & 0xF0) + lo;
    if (r < 0) r -= 0x60;
    // With decimal_ off Adc takes its binary path and sets all the flags. Its value for A is then
    // overwritten, so the decimal result has to be stored last.
    bool saved = decimal_;
    decimal_ = false;
    Adc(static_cast<uint8_t>(~v));
    decimal_ = saved;
    r_.a = static_cast<uint8_t>(r);
}

// C answers the unsigned question reg >= v. N is just bit 7 of the difference: $80 against $01
// gives $7F, so C is set and N clear. V is left alone, as is the register.
void Cpu6502::Compare(uint8_t reg, uint8_t v) {
    SetFlag(kCarry, reg >= v);
    SetNZ(static_cast<uint8_t>(reg - v));
}

// N and V are copied from bits 7 and 6 of the operand itself; only Z depends on the AND with A. A
// does not change.
void Cpu6502::Bit(uint8_t v) {
    r_.p = static_cast<uint8_t>((r_.p & ~(kNegative | kOverflow | kZero)) |
                                (v & (kNegative | kOverflow)) | ((r_.a & v) ? 0 : kZero));
}

// The shifts take and return a value instead of touching a register, so one function serves both
// the accumulator opcodes and, through Modify, the memory ones. The bit that falls out must go to
// C before the shift loses it.
uint8_t Cpu6502::Asl(uint8_t v) {
    SetFlag(kCarry, v & 0x80);
    v = static_cast<uint8_t>(v << 1);
    SetNZ(v);
    return v;
}

uint8_t Cpu6502::Lsr(uint8_t v) {
    SetFlag(kCarry, v & 0x01);
    v = static_cast<uint8_t>(v >> 1);
    SetNZ(v);
    return v;
}

// The old carry has to be saved before SetFlag replaces it, as it becomes bit 0. With C set, $80
// turns into $01 and C stays set.
uint8_t Cpu6502::Rol(uint8_t v) {
    uint8_t carry = r_.p & kCarry;
    SetFlag(kCarry, v & 0x80);
    v = static_cast<uint8_t>((v << 1) | carry);
    SetNZ(v);
    return v;
}

// Mirror image of Rol: the old carry enters at bit 7, so $01 with C set becomes $80 with C set.
uint8_t Cpu6502::Ror(uint8_t v) {
    uint8_t carry = (r_.p & kCarry) ? 0x80 : 0;
    SetFlag(kCarry, v & 0x01);
    v = static_cast<uint8_t>((v >> 1) | carry);
    SetNZ(v);
    return v;
}

// Wraps from $FF to $00 and sets Z then; C and V are not affected.
uint8_t Cpu6502::Inc(uint8_t v) {
    SetNZ(++v);
    return v;
}

uint8_t Cpu6502::Dec(uint8_t v) {
    SetNZ(--v);
    return v;
}

// This and the next five return the new memory value for Modify to write back, while the second
// half works on A. N and Z end up describing A, replacing those of the shift; C remains from the
// shift.
uint8_t Cpu6502::Slo(uint8_t v) {
    v = Asl(v);
    SetNZ(r_.a |= v);
    return v;
}

uint8_t Cpu6502::Rla(uint8_t v) {
    v = Rol(v);
    SetNZ(r_.a &= v);
    return v;
}

uint8_t Cpu6502::Sre(uint8_t v) {
    v = Lsr(v);
    SetNZ(r_.a ^= v);
    return v;
}

// The bit rotated out is the carry that Adc adds. With A = $10, C clear and $03 in memory, memory
// becomes $01, C is set, and A = $10 + $01 + 1 = $12.
uint8_t Cpu6502::Rra(uint8_t v) {
    v = Ror(v);
    Adc(v);
    return v;
}

// The decrement sets no flags of its own; they all come from the comparison with A.
uint8_t Cpu6502::Dcp(uint8_t v) {
    --v;
    Compare(r_.a, v);
    return v;
}

// The subtraction uses the carry as it stood before the instruction, and follows decimal mode like
// any other Sbc.
uint8_t Cpu6502::Isb(uint8_t v) {
    ++v;
    Sbc(v);
    return v;
}

// The value is ANDed with the base's high byte plus one, and when the index crosses a page the
// result also replaces the high byte of the address. Base $12FF, index 1, value $0F: $0F & $13 =
// $03 is written to $0300 instead of $1300. For a base in page $FF the mask is $100, so zero is
// stored.
void Cpu6502::StoreHigh(uint16_t base, uint8_t index, uint8_t value) {
    uint16_t address = Indexed(base, index, true);
    uint8_t stored = static_cast<uint8_t>(value & ((base >> 8) + 1));
    if ((address ^ base) & 0xFF00)
        address = static_cast<uint16_t>((stored << 8) | (address & 0x00FF));
    Write(address, stored);
}

// Runs one instruction and returns its cycles. A result of 0 means the CPU is jammed, so a loop
// that runs until enough cycles have passed must not wait for progress then.
int Cpu6502::Step() {
    if (halted_) return 0;
    uint16_t start = r_.pc;
    uint8_t op = Fetch();
    // Has to be cleared before any operand is worked out, or the last instruction's page crossing
    // would be charged again.
    extra_ = 0;
    uint16_t a;
    uint8_t v;
    // One line per opcode reads best here.
    // clang-format off
    switch (op) {
        // Loads.
        case 0xA9: SetNZ(r_.a = Fetch()); break;
        case 0xA5: SetNZ(r_.a = Read(Fetch())); break;
        case 0xB5: SetNZ(r_.a = Read(ZeroPageX())); break;
        case 0xAD: SetNZ(r_.a = Read(Fetch16())); break;
        case 0xBD: SetNZ(r_.a = Read(AbsoluteX(false))); break;
        case 0xB9: SetNZ(r_.a = Read(AbsoluteY(false))); break;
        case 0xA1: SetNZ(r_.a = Read(IndirectX())); break;
        case 0xB1: SetNZ(r_.a = Read(IndirectY(false))); break;
        case 0xA2: SetNZ(r_.x = Fetch()); break;
        case 0xA6: SetNZ(r_.x = Read(Fetch())); break;
        case 0xB6: SetNZ(r_.x = Read(ZeroPageY())); break;
        case 0xAE: SetNZ(r_.x = Read(Fetch16())); break;
        case 0xBE: SetNZ(r_.x = Read(AbsoluteY(false))); break;
        case 0xA0: SetNZ(r_.y = Fetch()); break;
        case 0xA4: SetNZ(r_.y = Read(Fetch())); break;
        case 0xB4: SetNZ(r_.y = Read(ZeroPageX())); break;
        case 0xAC: SetNZ(r_.y = Read(Fetch16())); break;
        case 0xBC: SetNZ(r_.y = Read(AbsoluteX(false))); break;

        // Stores.
        case 0x85: Write(Fetch(), r_.a); break;
        case 0x95: Write(ZeroPageX(), r_.a); break;
        case 0x8D: Write(Fetch16(), r_.a); break;
        case 0x9D: Write(AbsoluteX(true), r_.a); break;
        case 0x99: Write(AbsoluteY(true), r_.a); break;
        case 0x81: Write(IndirectX(), r_.a); break;
        case 0x91: Write(IndirectY(true), r_.a); break;
        case 0x86: Write(Fetch(), r_.x); break;
        case 0x96: Write(ZeroPageY(), r_.x); break;
        case 0x8E: Write(Fetch16(), r_.x); break;
        case 0x84: Write(Fetch(), r_.y); break;
        case 0x94: Write(ZeroPageX(), r_.y); break;
        case 0x8C: Write(Fetch16(), r_.y); break;

        // Transfers.
        case 0xAA: SetNZ(r_.x = r_.a); break;
        case 0xA8: SetNZ(r_.y = r_.a); break;
        case 0x8A: SetNZ(r_.a = r_.x); break;
        case 0x98: SetNZ(r_.a = r_.y); break;
        case 0xBA: SetNZ(r_.x = r_.s); break;
        // TXS is the one transfer that sets no flags.
        case 0x9A: r_.s = r_.x; break;

        // Stack.
        case 0x48: Push(r_.a); break;
        // B and the unused bit exist only in the pushed byte; the live status is not changed by
        // PHP.
        case 0x08: Push(r_.p | kBreak | kUnused); break;
        case 0x68: SetNZ(r_.a = Pull()); break;
        // B is dropped on the way back, so a status pushed by PHP or BRK does not leave it set in
        // r_.p.
        case 0x28: r_.p = static_cast<uint8_t>((Pull() & ~kBreak) | kUnused); break;

        // Logic and arithmetic.
        case 0x09: SetNZ(r_.a |= Fetch()); break;
        case 0x05: SetNZ(r_.a |= Read(Fetch())); break;
        case 0x15: SetNZ(r_.a |= Read(ZeroPageX())); break;
        case 0x0D: SetNZ(r_.a |= Read(Fetch16())); break;
        case 0x1D: SetNZ(r_.a |= Read(AbsoluteX(false))); break;
        case 0x19: SetNZ(r_.a |= Read(AbsoluteY(false))); break;
        case 0x01: SetNZ(r_.a |= Read(IndirectX())); break;
        case 0x11: SetNZ(r_.a |= Read(IndirectY(false))); break;
        case 0x29: SetNZ(r_.a &= Fetch()); break;
        case 0x25: SetNZ(r_.a &= Read(Fetch())); break;
        case 0x35: SetNZ(r_.a &= Read(ZeroPageX())); break;
        case 0x2D: SetNZ(r_.a &= Read(Fetch16())); break;
        case 0x3D: SetNZ(r_.a &= Read(AbsoluteX(false))); break;
        case 0x39: SetNZ(r_.a &= Read(AbsoluteY(false))); break;
        case 0x21: SetNZ(r_.a &= Read(IndirectX())); break;
        case 0x31: SetNZ(r_.a &= Read(IndirectY(false))); break;
        case 0x49: SetNZ(r_.a ^= Fetch()); break;
        case 0x45: SetNZ(r_.a ^= Read(Fetch())); break;
        case 0x55: SetNZ(r_.a ^= Read(ZeroPageX())); break;
        case 0x4D: SetNZ(r_.a ^= Read(Fetch16())); break;
        case 0x5D: SetNZ(r_.a ^= Read(AbsoluteX(false))); break;
        case 0x59: SetNZ(r_.a ^= Read(AbsoluteY(false))); break;
        case 0x41: SetNZ(r_.a ^= Read(IndirectX())); break;
        case 0x51: SetNZ(r_.a ^= Read(IndirectY(false))); break;
        case 0x69: Adc(Fetch()); break;
        case 0x65: Adc(Read(Fetch())); break;
        case 0x75: Adc(Read(ZeroPageX())); break;
        case 0x6D: Adc(Read(Fetch16())); break;
        case 0x7D: Adc(Read(AbsoluteX(false))); break;
        case 0x79: Adc(Read(AbsoluteY(false))); break;
        case 0x61: Adc(Read(IndirectX())); break;
        case 0x71: Adc(Read(IndirectY(false))); break;
        // $EB is an undocumented twin of the documented SBC immediate.
        case 0xE9:
        case 0xEB: Sbc(Fetch()); break;
        case 0xE5: Sbc(Read(Fetch())); break;
        case 0xF5: Sbc(Read(ZeroPageX())); break;
        case 0xED: Sbc(Read(Fetch16())); break;
        case 0xFD: Sbc(Read(AbsoluteX(false))); break;
        case 0xF9: Sbc(Read(AbsoluteY(false))); break;
        case 0xE1: Sbc(Read(IndirectX())); break;
        case 0xF1: Sbc(Read(IndirectY(false))); break;
        case 0xC9: Compare(r_.a, Fetch()); break;
        case 0xC5: Compare(r_.a, Read(Fetch())); break;
        case 0xD5: Compare(r_.a, Read(ZeroPageX())); break;
        case 0xCD: Compare(r_.a, Read(Fetch16())); break;
        case 0xDD: Compare(r_.a, Read(AbsoluteX(false))); break;
        case 0xD9: Compare(r_.a, Read(AbsoluteY(false))); break;
        case 0xC1: Compare(r_.a, Read(IndirectX())); break;
        case 0xD1: Compare(r_.a, Read(IndirectY(false))); break;
        case 0xE0: Compare(r_.x, Fetch()); break;
        case 0xE4: Compare(r_.x, Read(Fetch())); break;
        case 0xEC: Compare(r_.x, Read(Fetch16())); break;
        case 0xC0: Compare(r_.y, Fetch()); break;
        case 0xC4: Compare(r_.y, Read(Fetch())); break;
        case 0xCC: Compare(r_.y, Read(Fetch16())); break;
        case 0x24: Bit(Read(Fetch())); break;
        case 0x2C: Bit(Read(Fetch16())); break;

        // Increments and decrements.
        case 0xE8: SetNZ(++r_.x); break;
        case 0xC8: SetNZ(++r_.y); break;
        case 0xCA: SetNZ(--r_.x); break;
        case 0x88: SetNZ(--r_.y); break;
        case 0xE6: Modify<&Cpu6502::Inc>(Fetch()); break;
        case 0xF6: Modify<&Cpu6502::Inc>(ZeroPageX()); break;
        case 0xEE: Modify<&Cpu6502::Inc>(Fetch16()); break;
        case 0xFE: Modify<&Cpu6502::Inc>(AbsoluteX(true)); break;
        case 0xC6: Modify<&Cpu6502::Dec>(Fetch()); break;
        case 0xD6: Modify<&Cpu6502::Dec>(ZeroPageX()); break;
        case 0xCE: Modify<&Cpu6502::Dec>(Fetch16()); break;
        case 0xDE: Modify<&Cpu6502::Dec>(AbsoluteX(true)); break;

        // Shifts and rotates.
        case 0x0A: r_.a = Asl(r_.a); break;
        case 0x06: Modify<&Cpu6502::Asl>(Fetch()); break;
        case 0x16: Modify<&Cpu6502::Asl>(ZeroPageX()); break;
        case 0x0E: Modify<&Cpu6502::Asl>(Fetch16()); break;
        case 0x1E: Modify<&Cpu6502::Asl>(AbsoluteX(true)); break;
        case 0x4A: r_.a = Lsr(r_.a); break;
        case 0x46: Modify<&Cpu6502::Lsr>(Fetch()); break;
        case 0x56: Modify<&Cpu6502::Lsr>(ZeroPageX()); break;
        case 0x4E: Modify<&Cpu6502::Lsr>(Fetch16()); break;
        case 0x5E: Modify<&Cpu6502::Lsr>(AbsoluteX(true)); break;
        case 0x2A: r_.a = Rol(r_.a); break;
        case 0x26: Modify<&Cpu6502::Rol>(Fetch()); break;
        case 0x36: Modify<&Cpu6502::Rol>(ZeroPageX()); break;
        case 0x2E: Modify<&Cpu6502::Rol>(Fetch16()); break;
        case 0x3E: Modify<&Cpu6502::Rol>(AbsoluteX(true)); break;
        case 0x6A: r_.a = Ror(r_.a); break;
        case 0x66: Modify<&Cpu6502::Ror>(Fetch()); break;
        case 0x76: Modify<&Cpu6502::Ror>(ZeroPageX()); break;
        case 0x6E: Modify<&Cpu6502::Ror>(Fetch16()); break;
        case 0x7E: Modify<&Cpu6502::Ror>(AbsoluteX(true)); break;

        // Jumps, calls, returns and interrupts.
        case 0x4C: r_.pc = Fetch16(); break;
        case 0x6C: {
            // The pointer's high byte comes from the same page: JMP ($xxFF) wraps.
            uint16_t ptr = Fetch16();
            // JMP ($10FF) takes its low byte from $10FF and its high byte from $1000.
            uint16_t lo = Read(ptr);
            r_.pc = static_cast<uint16_t>(
                lo | (Read(static_cast<uint16_t>((ptr & 0xFF00) | ((ptr + 1) & 0x00FF))) << 8));
            break;
        }
        case 0x20: {
            // The low byte is read, the return address (pointing at the high byte) pushed,
            // then the high byte read.
            uint16_t lo = Fetch();
            Push(static_cast<uint8_t>(r_.pc >> 8));
            Push(static_cast<uint8_t>(r_.pc));
            r_.pc = static_cast<uint16_t>(lo | (Read(r_.pc) << 8));
            break;
        }
        // JSR pushed the address of its own last byte, hence the + 1: a JSR at $8000 pushes $8002
        // and returns to $8003. The low byte is pulled in a statement of its own because C++
        // leaves the order of two pulls within one expression open.
        case 0x60: {
            uint16_t lo = Pull();
            r_.pc = static_cast<uint16_t>((lo | (Pull() << 8)) + 1);
            break;
        }
        // Interrupt pushed the exact address to go on from, so nothing is added here, unlike in
        // RTS.
        case 0x40: {
            r_.p = static_cast<uint8_t>((Pull() & ~kBreak) | kUnused);
            uint16_t lo = Pull();
            r_.pc = static_cast<uint16_t>(lo | (Pull() << 8));
            break;
        }
        case 0x00:
            ++r_.pc;  // the padding byte
            Interrupt(kIrqVector, true);
            break;

        // Branches.
        case 0x10: Branch(!(r_.p & kNegative)); break;
        case 0x30: Branch(r_.p & kNegative); break;
        case 0x50: Branch(!(r_.p & kOverflow)); break;
        case 0x70: Branch(r_.p & kOverflow); break;
        case 0x90: Branch(!(r_.p & kCarry)); break;
        case 0xB0: Branch(r_.p & kCarry); break;
        case 0xD0: Branch(!(r_.p & kZero)); break;
        case 0xF0: Branch(r_.p & kZero); break;

        // Flags.
        case 0x18: r_.p &= ~kCarry; break;
        case 0x38: r_.p |= kCarry; break;
        case 0x58: r_.p &= ~kInterrupt; break;
        case 0x78: r_.p |= kInterrupt; break;
        case 0xB8: r_.p &= ~kOverflow; break;
        // D can be changed whatever decimal_ says; only Adc and Sbc look at the two together.
        case 0xD8: r_.p &= ~kDecimal; break;
        case 0xF8: r_.p |= kDecimal; break;

        // NOPs: the documented one, and the undocumented ones that still read their operand.
        case 0xEA:
        case 0x1A:
        case 0x3A:
        case 0x5A:
        case 0x7A:
        case 0xDA:
        case 0xFA: break;
        case 0x80:
        case 0x82:
        case 0x89:
        case 0xC2:
        case 0xE2: Fetch(); break;
        case 0x04:
        case 0x44:
        case 0x64: Read(Fetch()); break;
        case 0x14:
        case 0x34:
        case 0x54:
        case 0x74:
        case 0xD4:
        case 0xF4: Read(ZeroPageX()); break;
        case 0x0C: Read(Fetch16()); break;
        // These behave as loads whose value is dropped, including the extra cycle on a page
        // crossing.
        case 0x1C:
        case 0x3C:
        case 0x5C:
        case 0x7C:
        case 0xDC:
        case 0xFC: Read(AbsoluteX(false)); break;

        // Undocumented combined operations: read-modify-write then an ALU step.
        case 0x07: Modify<&Cpu6502::Slo>(Fetch()); break;
        case 0x17: Modify<&Cpu6502::Slo>(ZeroPageX()); break;
        case 0x0F: Modify<&Cpu6502::Slo>(Fetch16()); break;
        case 0x1F: Modify<&Cpu6502::Slo>(AbsoluteX(true)); break;
        // The combined operations also have abs,Y and both indirect modes, which the documented
        // read-modify-write opcodes lack.
        case 0x1B: Modify<&Cpu6502::Slo>(AbsoluteY(true)); break;
        case 0x03: Modify<&Cpu6502::Slo>(IndirectX()); break;
        case 0x13: Modify<&Cpu6502::Slo>(IndirectY(true)); break;
        case 0x27: Modify<&Cpu6502::Rla>(Fetch()); break;
        case 0x37: Modify<&Cpu6502::Rla>(ZeroPageX()); break;
        case 0x2F: Modify<&Cpu6502::Rla>(Fetch16()); break;
        case 0x3F: Modify<&Cpu6502::Rla>(AbsoluteX(true)); break;
        case 0x3B: Modify<&Cpu6502::Rla>(AbsoluteY(true)); break;
        case 0x23: Modify<&Cpu6502::Rla>(IndirectX()); break;
        case 0x33: Modify<&Cpu6502::Rla>(IndirectY(true)); break;
        case 0x47: Modify<&Cpu6502::Sre>(Fetch()); break;
        case 0x57: Modify<&Cpu6502::Sre>(ZeroPageX()); break;
        case 0x4F: Modify<&Cpu6502::Sre>(Fetch16()); break;
        case 0x5F: Modify<&Cpu6502::Sre>(AbsoluteX(true)); break;
        case 0x5B: Modify<&Cpu6502::Sre>(AbsoluteY(true)); break;
        case 0x43: Modify<&Cpu6502::Sre>(IndirectX()); break;
        case 0x53: Modify<&Cpu6502::Sre>(IndirectY(true)); break;
        case 0x67: Modify<&Cpu6502::Rra>(Fetch()); break;
        case 0x77: Modify<&Cpu6502::Rra>(ZeroPageX()); break;
        case 0x6F: Modify<&Cpu6502::Rra>(Fetch16()); break;
        case 0x7F: Modify<&Cpu6502::Rra>(AbsoluteX(true)); break;
        case 0x7B: Modify<&Cpu6502::Rra>(AbsoluteY(true)); break;
        case 0x63: Modify<&Cpu6502::Rra>(IndirectX()); break;
        case 0x73: Modify<&Cpu6502::Rra>(IndirectY(true)); break;
        case 0xC7: Modify<&Cpu6502::Dcp>(Fetch()); break;
        case 0xD7: Modify<&Cpu6502::Dcp>(ZeroPageX()); break;
        case 0xCF: Modify<&Cpu6502::Dcp>(Fetch16()); break;
        case 0xDF: Modify<&Cpu6502::Dcp>(AbsoluteX(true)); break;
        case 0xDB: Modify<&Cpu6502::Dcp>(AbsoluteY(true)); break;
        case 0xC3: Modify<&Cpu6502::Dcp>(IndirectX()); break;
        case 0xD3: Modify<&Cpu6502::Dcp>(IndirectY(true)); break;
        case 0xE7: Modify<&Cpu6502::Isb>(Fetch()); break;
        case 0xF7: Modify<&Cpu6502::Isb>(ZeroPageX()); break;
        case 0xEF: Modify<&Cpu6502::Isb>(Fetch16()); break;
        case 0xFF: Modify<&Cpu6502::Isb>(AbsoluteX(true)); break;
        case 0xFB: Modify<&Cpu6502::Isb>(AbsoluteY(true)); break;
        case 0xE3: Modify<&Cpu6502::Isb>(IndirectX()); break;
        case 0xF3: Modify<&Cpu6502::Isb>(IndirectY(true)); break;

        // Undocumented loads and stores.
        case 0xA7: SetNZ(r_.a = r_.x = Read(Fetch())); break;
        // Indexed by Y, as X is a destination here; the store $97 does the same because X is part
        // of its value.
        case 0xB7: SetNZ(r_.a = r_.x = Read(ZeroPageY())); break;
        case 0xAF: SetNZ(r_.a = r_.x = Read(Fetch16())); break;
        case 0xBF: SetNZ(r_.a = r_.x = Read(AbsoluteY(false))); break;
        case 0xA3: SetNZ(r_.a = r_.x = Read(IndirectX())); break;
        case 0xB3: SetNZ(r_.a = r_.x = Read(IndirectY(false))); break;
        // A & X is stored without touching either register or the flags.
        case 0x87: Write(Fetch(), r_.a & r_.x); break;
        case 0x97: Write(ZeroPageY(), r_.a & r_.x); break;
        case 0x8F: Write(Fetch16(), r_.a & r_.x); break;
        case 0x83: Write(IndirectX(), r_.a & r_.x); break;

        // Undocumented immediate operations.
        case 0x0B:
        case 0x2B:  // ANC: AND, then C = N
            SetNZ(r_.a &= Fetch());
            SetFlag(kCarry, r_.a & 0x80);
            break;
        case 0x4B:  // ASR (ALR): AND, then LSR A
            // C is bit 0 of the AND result and N always ends clear, since a zero is shifted into
            // bit 7: A = $FF with operand $03 gives $01 and C set.
            r_.a = Lsr(r_.a & Fetch());
            break;
        case 0x6B:  // ARR: AND, then ROR A; C = bit 6, V = bit 6 ^ bit 5 (binary behaviour)
            // Ror cannot be used, since C comes from bit 6 of the result. The old carry goes into
            // bit 7 before SetFlag replaces it. A = $FF, operand $C0 and C clear give $60: bits 6
            // and 5 are both set, so C is set and V clear.
            r_.a &= Fetch();
            r_.a = static_cast<uint8_t>((r_.a >> 1) | ((r_.p & kCarry) ? 0x80 : 0));
            SetNZ(r_.a);
            SetFlag(kCarry, r_.a & 0x40);
            SetFlag(kOverflow, ((r_.a >> 6) ^ (r_.a >> 5)) & 1);
            break;
        case 0xCB:  // SBX (AXS): X = (A & X) - operand, C as in CMP
            v = Fetch();
            // Here `a` holds a plain value, not an address, and A itself is kept. The incoming
            // carry plays no part: A = $0F, X = $3C and operand $04 give X = $0C - $04 = $08 with
            // C set.
            a = r_.a & r_.x;
            SetFlag(kCarry, a >= v);
            SetNZ(r_.x = static_cast<uint8_t>(a - v));
            break;
        case 0x8B:  // ANE (XAA), unstable
            // The OR leaves only bits 0 and 4 of the old A with any influence, and an operand of
            // zero gives zero whatever A held. The same is true of LXA below.
            SetNZ(r_.a = static_cast<uint8_t>((r_.a | kMagic) & r_.x & Fetch()));
            break;
        case 0xAB:  // LXA, unstable
            SetNZ(r_.a = r_.x = static_cast<uint8_t>((r_.a | kMagic) & Fetch()));
            break;

        // Undocumented unstable stores and LAS.
        case 0x93: a = IndirectYBase(); StoreHigh(a, r_.y, r_.a & r_.x); break;  // SHA (zp),Y
        case 0x9F: a = Fetch16(); StoreHigh(a, r_.y, r_.a & r_.x); break;        // SHA abs,Y
        case 0x9E: a = Fetch16(); StoreHigh(a, r_.y, r_.x); break;               // SHX abs,Y
        case 0x9C: a = Fetch16(); StoreHigh(a, r_.x, r_.y); break;               // SHY abs,X
        case 0x9B:                                                               // SHS (TAS)
            a = Fetch16();
            // S is replaced first, and it is this new S that StoreHigh masks and stores; no flags
            // change.
            r_.s = r_.a & r_.x;
            StoreHigh(a, r_.y, r_.s);
            break;
        case 0xBB:  // LAS: A = X = S = memory & S
            SetNZ(r_.a = r_.x = r_.s = Read(AbsoluteY(false)) & r_.s);
            break;

        // Jam: the CPU locks up with PC on the opcode.
        case 0x02:
        case 0x12:
        case 0x22:
        case 0x32:
        case 0x42:
        case 0x52:
        case 0x62:
        case 0x72:
        case 0x92:
        case 0xB2:
        case 0xD2:
        case 0xF2:
            // PC goes back to the opcode so that the registers show where the CPU stopped. The
            // early return leaves cycles_ as it was.
            r_.pc = start;
            halted_ = true;
            return 0;
    }
    // clang-format on
    int cycles = OpcodeCycles[op] + extra_;
    cycles_ += static_cast<uint64_t>(cycles);
    return cycles;
}

}  // namespace vcon
