#include "m6502/opcodes.h"

// Rows are the high nibble of the opcode; the mnemonics take two lines per row (x0-x7, x8-xF).
// clang-format off
const char TraceArr[256][5] = {
    " BRK", " ORA", "*HLT", "*SLO", "*NOP", " ORA", " ASL", "*SLO",  // 0x
    " PHP", " ORA", " ASL", " ???", "*NOP", " ORA", " ASL", "*SLO",
    " BPL", " ORA", "*HLT", "*SLO", "*NOP", " ORA", " ASL", "*SLO",  // 1x
    " CLC", " ORA", "*NOP", "*SLO", "*NOP", " ORA", " ASL", "*SLO",
    " JSR", " AND", "*HLT", "*RLA", " BIT", " AND", " ROL", "*RLA",  // 2x
    " PLP", " AND", " ROL", " ???", " BIT", " AND", " ROL", "*RLA",
    " BMI", " AND", "*HLT", "*RLA", "*NOP", " AND", " ROL", "*RLA",  // 3x
    " SEC", " AND", "*NOP", "*RLA", "*NOP", " AND", " ROL", "*RLA",
    " RTI", " EOR", "*HLT", "*SRE", "*NOP", " EOR", " LSR", "*SRE",  // 4x
    " PHA", " EOR", " LSR", " ???", " JMP", " EOR", " LSR", "*SRE",
    " BVC", " EOR", "*HLT", "*SRE", "*NOP", " EOR", " LSR", "*SRE",  // 5x
    " CLI", " EOR", "*NOP", "*SRE", "*NOP", " EOR", " LSR", "*SRE",
    " RTS", " ADC", "*HLT", "*RRA", "*NOP", " ADC", " ROR", "*RRA",  // 6x
    " PLA", " ADC", " ROR", " ???", " JMP", " ADC", " ROR", "*RRA",
    " BVS", " ADC", "*HLT", "*RRA", "*NOP", " ADC", " ROR", "*RRA",  // 7x
    " SEI", " ADC", "*NOP", "*RRA", "*NOP", " ADC", " ROR", "*RRA",
    "*NOP", " STA", "*NOP", "*SAX", " STY", " STA", " STX", "*SAX",  // 8x
    " DEY", "*NOP", " TXA", " ???", " STY", " STA", " STX", "*SAX",
    " BCC", " STA", "*HLT", " ???", " STY", " STA", " STX", "*SAX",  // 9x
    " TYA", " STA", " TXS", " ???", " ???", " STA", " ???", " ???",
    " LDY", " LDA", " LDX", "*LAX", " LDY", " LDA", " LDX", "*LAX",  // Ax
    " TAY", " LDA", " TAX", " ???", " LDY", " LDA", " LDX", "*LAX",
    " BCS", " LDA", "*HLT", "*LAX", " LDY", " LDA", " LDX", "*LAX",  // Bx
    " CLV", " LDA", " TSX", " ???", " LDY", " LDA", " LDX", "*LAX",
    " CPY", " CMP", "*NOP", "*DCP", " CPY", " CMP", " DEC", "*DCP",  // Cx
    " INY", " CMP", " DEX", " ???", " CPY", " CMP", " DEC", "*DCP",
    " BNE", " CMP", "*HLT", "*DCP", "*NOP", " CMP", " DEC", "*DCP",  // Dx
    " CLD", " CMP", "*NOP", "*DCP", "*NOP", " CMP", " DEC", "*DCP",
    " CPX", " SBC", "*NOP", "*ISB", " CPX", " SBC", " INC", "*ISB",  // Ex
    " INX", " SBC", " NOP", "*SBC", " CPX", " SBC", " INC", "*ISB",
    " BEQ", " SBC", "*HLT", "*ISB", "*NOP", " SBC", " INC", "*ISB",  // Fx
    " SED", " SBC", "*NOP", "*ISB", "*NOP", " SBC", " INC", "*ISB",
};

const int TraceAddrMode[256] = {
 // x0  x1  x2  x3  x4  x5  x6  x7  x8  x9  xA  xB  xC  xD  xE  xF
     2, 12, 14, 12,  9,  9,  9,  9,  0,  2,  1,  2,  4,  4,  4,  4,  // 0x
     6, 13, 14, 13, 10, 10, 10, 10,  0,  8,  0,  8,  7,  7,  7,  7,  // 1x
     3, 12, 14, 12,  9,  9,  9,  9,  0,  2,  1,  2,  4,  4,  4,  4,  // 2x
     6, 13, 14, 13, 10, 10, 10, 10,  0,  8,  0,  8,  7,  7,  7,  7,  // 3x
     0, 12, 14, 12,  9,  9,  9,  9,  0,  2,  1,  2,  3,  4,  4,  4,  // 4x
     6, 13, 14, 13, 10, 10, 10, 10,  0,  8,  0,  8,  7,  7,  7,  7,  // 5x
     0, 12, 14, 12,  9,  9,  9,  9,  0,  2,  1,  2,  5,  4,  4,  4,  // 6x
     6, 13, 14, 13, 10, 10, 10, 10,  0,  8,  0,  8,  7,  7,  7,  7,  // 7x
     2, 12,  2, 12,  9,  9,  9,  9,  0,  2,  0,  2,  4,  4,  4,  4,  // 8x
     6, 13, 14, 13, 10, 10, 11, 11,  0,  8,  0,  8,  7,  7,  8,  8,  // 9x
     2, 12,  2, 12,  9,  9,  9,  9,  0,  2,  0,  2,  4,  4,  4,  4,  // Ax
     6, 13, 14, 13, 10, 10, 11, 11,  0,  8,  0,  8,  7,  7,  8,  8,  // Bx
     2, 12,  2, 12,  9,  9,  9,  9,  0,  2,  0,  2,  4,  4,  4,  4,  // Cx
     6, 13, 14, 13, 10, 10, 10, 10,  0,  8,  0,  8,  7,  7,  7,  7,  // Dx
     2, 12,  2, 12,  9,  9,  9,  9,  0,  2,  0,  2,  4,  4,  4,  4,  // Ex
     6, 13, 14, 13, 10, 10, 10, 10,  0,  8,  0,  8,  7,  7,  7,  7,  // Fx
};

const unsigned char TraceAddrBytes[15] = {1, 1, 2, 3, 3, 3, 2, 3, 3, 2, 2, 2, 2, 2, 1};

const unsigned char OpcodeCycles[256] = {
 // x0 x1 x2 x3 x4 x5 x6 x7 x8 x9 xA xB xC xD xE xF
    7, 6, 0, 8, 3, 3, 5, 5, 3, 2, 2, 2, 4, 4, 6, 6,  // 0x
    2, 5, 0, 8, 4, 4, 6, 6, 2, 4, 2, 7, 4, 4, 7, 7,  // 1x
    6, 6, 0, 8, 3, 3, 5, 5, 4, 2, 2, 2, 4, 4, 6, 6,  // 2x
    2, 5, 0, 8, 4, 4, 6, 6, 2, 4, 2, 7, 4, 4, 7, 7,  // 3x
    6, 6, 0, 8, 3, 3, 5, 5, 3, 2, 2, 2, 3, 4, 6, 6,  // 4x
    2, 5, 0, 8, 4, 4, 6, 6, 2, 4, 2, 7, 4, 4, 7, 7,  // 5x
    6, 6, 0, 8, 3, 3, 5, 5, 4, 2, 2, 2, 5, 4, 6, 6,  // 6x
    2, 5, 0, 8, 4, 4, 6, 6, 2, 4, 2, 7, 4, 4, 7, 7,  // 7x
    2, 6, 2, 6, 3, 3, 3, 3, 2, 2, 2, 2, 4, 4, 4, 4,  // 8x
    2, 6, 0, 6, 4, 4, 4, 4, 2, 5, 2, 5, 5, 5, 5, 5,  // 9x
    2, 6, 2, 6, 3, 3, 3, 3, 2, 2, 2, 2, 4, 4, 4, 4,  // Ax
    2, 5, 0, 5, 4, 4, 4, 4, 2, 4, 2, 4, 4, 4, 4, 4,  // Bx
    2, 6, 2, 8, 3, 3, 5, 5, 2, 2, 2, 2, 4, 4, 6, 6,  // Cx
    2, 5, 0, 8, 4, 4, 6, 6, 2, 4, 2, 7, 4, 4, 7, 7,  // Dx
    2, 6, 2, 8, 3, 3, 5, 5, 2, 2, 2, 2, 4, 4, 6, 6,  // Ex
    2, 5, 0, 8, 4, 4, 6, 6, 2, 4, 2, 7, 4, 4, 7, 7,  // Fx
};
// clang-format on

const OperandSyntax OperandSyntaxOf[addr_mode::kCount] = {
    {"", 0, ""},        // implied
    {" A", 0, ""},      // accumulator
    {" #$", 2, ""},     // immediate
    {" $", 4, ""},      // JSR, JMP
    {" $", 4, ""},      // absolute
    {" ($", 4, ")"},    // indirect
    {" $", 4, ""},      // relative: the target
    {" $", 4, ",X"},    // absolute,X
    {" $", 4, ",Y"},    // absolute,Y
    {" $", 2, ""},      // zero page
    {" $", 2, ",X"},    // zero page,X
    {" $", 2, ",Y"},    // zero page,Y
    {" ($", 2, ",X)"},  // (zero page,X)
    {" ($", 2, "),Y"},  // (zero page),Y
    {"", 0, ""},        // halt, " ???"
};

char* PutOperand(char* out, const Instruction& ins) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const OperandSyntax& syntax = OperandSyntaxOf[ins.mode];
    for (const char* t = syntax.prefix; *t;) *out++ = *t++;
    unsigned value = ins.value;
    for (int i = syntax.digits - 1; i >= 0; --i) out[i] = kHex[value & 0xF], value >>= 4;
    out += syntax.digits;
    for (const char* t = syntax.suffix; *t;) *out++ = *t++;
    return out;
}

namespace {
// An undocumented opcode is decoded as one unknown byte unless the option shows it by name.
bool Hidden(unsigned char opcode, bool invalidOps) {
    return !invalidOps && TraceArr[opcode][0] == '*';
}
}  // namespace

int DecodedMode(unsigned char opcode, bool invalidOps) {
    return Hidden(opcode, invalidOps) ? addr_mode::kHalt : TraceAddrMode[opcode];
}

Instruction Decode(unsigned address, unsigned char opcode, unsigned char byte1, unsigned char byte2,
                   bool invalidOps) {
    using namespace addr_mode;
    Instruction ins;
    bool hidden = Hidden(opcode, invalidOps);
    ins.mode = hidden ? kHalt : TraceAddrMode[opcode];
    ins.mnemonic = hidden ? kUnknownMnemonic : TraceArr[opcode];
    ins.length = TraceAddrBytes[ins.mode];
    switch (ins.mode) {
        case kJump:
        case kAbsolute:
        case kIndirect:
        case kAbsoluteX:
        case kAbsoluteY:
            ins.value = byte1 + 256u * byte2;
            break;
        case kImmediate:
        case kZeroPage:
        case kZeroPageX:
        case kZeroPageY:
        case kIndirectX:
        case kIndirectY:
            ins.value = byte1;
            break;
        case kRelative:
            // The displacement counts from the next instruction and wraps within the 64 KiB bus.
            ins.value =
                (address + 2u + static_cast<unsigned>(static_cast<signed char>(byte1))) & 0xFFFFu;
            break;
        default:  // implied, accumulator, halt: no operand
            ins.value = 0;
            break;
    }
    return ins;
}
