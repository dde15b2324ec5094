// The one description of the NMOS 6502 that the off-line disassembler, the debugger's views, the
// virtual console's CPU core and its debugger program all read: every opcode's mnemonic,
// addressing mode and base cycles, each mode's length and operand syntax, and the decoding rules.
#pragma once

// Mnemonic of every opcode: a marker (' ' always shown by name, '*' undocumented, shown by name
// only with the invalid-opcode option), three letters and the zero byte (" LDA", "*SLO").
extern const char TraceArr[256][5];
// Addressing mode of every opcode, 0 to 14 (see addr_mode).
extern const int TraceAddrMode[256];
// Length in bytes, opcode included, of an instruction of each mode.
extern const unsigned char TraceAddrBytes[15];
// Base cycles of every opcode; page crossings and taken branches add theirs while executing.
// Jam opcodes are 0: they never finish.
extern const unsigned char OpcodeCycles[256];

namespace addr_mode {
enum : int {
    kImplied = 0,
    kAccumulator = 1,
    kImmediate = 2,
    kJump = 3,  // JSR and JMP absolute: counts and prints like kAbsolute
    kAbsolute = 4,
    kIndirect = 5,
    kRelative = 6,
    kAbsoluteX = 7,
    kAbsoluteY = 8,
    kZeroPage = 9,
    kZeroPageX = 10,
    kZeroPageY = 11,
    kIndirectX = 12,  // (zero page,X)
    kIndirectY = 13,  // (zero page),Y
    kHalt = 14,       // a jam opcode, or an opcode shown as " ???"
    kCount = 15,
};
}  // namespace addr_mode

// What follows the mnemonic in a listing, by mode: text, the operand value in 0, 2 or 4 upper-case
// hexadecimal digits, text (" #$" 2 "", " ($" 2 "),Y", ...).
struct OperandSyntax {
    const char* prefix;
    int digits;
    const char* suffix;
};
extern const OperandSyntax OperandSyntaxOf[addr_mode::kCount];

// The mnemonic an undocumented opcode is shown with while the invalid-opcode option is off.
inline constexpr const char kUnknownMnemonic[] = " ???";

// One decoded instruction.
struct Instruction {
    int mode;              // after the invalid-opcode substitution
    const char* mnemonic;  // four characters, marker first
    int length;            // bytes, opcode included: TraceAddrBytes[mode]
    unsigned value;        // operand value: a byte, a word or the branch target; 0 when none
};

// The mode an opcode is decoded in: its own, or kHalt for an undocumented ('*') opcode while the
// invalid-opcode option is off.
int DecodedMode(unsigned char opcode, bool invalidOps);

// Length in bytes of the instruction that starts with this opcode; tells a caller how many
// operand bytes to fetch before calling Decode.
inline int InstructionLength(unsigned char opcode, bool invalidOps) {
    return TraceAddrBytes[DecodedMode(opcode, invalidOps)];
}

// Writes the operand text of a decoded instruction (" #$1F", " ($20),Y", "" for none) at `out`
// without a terminating zero; returns the end. At most 9 characters.
char* PutOperand(char* out, const Instruction& ins);

// Decodes the instruction at `address` from its opcode and the two bytes after it; bytes that the
// mode does not take are ignored. A branch target is taken modulo $10000.
Instruction Decode(unsigned address, unsigned char opcode, unsigned char byte1, unsigned char byte2,
                   bool invalidOps);
