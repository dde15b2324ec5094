/*
 * Assembles a small set of 6502 instructions into bytes in two stages. Instructions and text are
 * appended to code_ in call order, while an operand that names a label is left as zero bytes and
 * noted in fixups_. Finish then fills those gaps from symbols_, so a label may be used before it
 * is defined, as long as it exists by the time Finish runs. Errors are thrown as
 * std::runtime_error.
 */
#include "asm6502.h"

#include <stdexcept>

namespace asm6502 {
namespace {

// The mnemonic and mode together select the code: STA has three entries, one for each way it
// addresses memory.
struct Opcode {
    std::string_view mnemonic;
    Mode mode;
    uint8_t code;
};

// The instructions the generated code uses, with their NMOS 6502 opcodes.
constexpr Opcode kOpcodes[] = {
    {"ADC", Mode::Absolute, 0x6D},  {"BEQ", Mode::Relative, 0xF0},  {"BNE", Mode::Relative, 0xD0},
    {"CLC", Mode::Implied, 0x18},   {"CLD", Mode::Implied, 0xD8},   {"EOR", Mode::Immediate, 0x49},
    {"INC", Mode::ZeroPage, 0xE6},  {"INX", Mode::Implied, 0xE8},   {"JMP", Mode::Absolute, 0x4C},
    {"JSR", Mode::Absolute, 0x20},  {"LDA", Mode::Immediate, 0xA9}, {"LDA", Mode::ZeroPage, 0xA5},
    {"LDX", Mode::Immediate, 0xA2}, {"RTI", Mode::Implied, 0x40},   {"RTS", Mode::Implied, 0x60},
    {"SEI", Mode::Implied, 0x78},   {"STA", Mode::ZeroPage, 0x85},  {"STA", Mode::Absolute, 0x8D},
    {"STA", Mode::AbsoluteX, 0x9D}, {"TAX", Mode::Implied, 0xAA},   {"TXS", Mode::Implied, 0x9A},
};

// Counts the bytes after the opcode, which is not included.
int OperandSize(Mode mode) {
    switch (mode) {
        case Mode::Implied:
            return 0;
        case Mode::Immediate:
        case Mode::ZeroPage:
        case Mode::Relative:
            return 1;
        case Mode::Absolute:
        case Mode::AbsoluteX:
            return 2;
    }
    return 0;
}

}  // namespace

// Find returns the first match, so a second definition of a name would never be seen; it is
// refused instead.
void Assembler::Label(const std::string& name) {
    if (Find(name) != nullptr) throw std::runtime_error("label defined twice: " + name);
    symbols_.push_back({name, Here()});
}

uint16_t Assembler::Address(const std::string& name) const {
    const Symbol* symbol = Find(name);
    if (symbol == nullptr) throw std::runtime_error("undefined label: " + name);
    return symbol->address;
}

void Assembler::Op(std::string_view mnemonic) {
    Emit(mnemonic, Mode::Implied);
}

void Assembler::Op(std::string_view mnemonic, Mode mode, unsigned operand) {
    const int size = OperandSize(mode);
    if (mode == Mode::Relative) {
        throw std::runtime_error("branches take a label: " + std::string(mnemonic));
    }
    // With no operand bytes the limit is 1, so an implied instruction passes only with operand 0;
    // one byte allows up to 0xFF, two up to 0xFFFF.
    if (operand >= (1u << (8 * size))) {
        throw std::runtime_error("operand too large for " + std::string(mnemonic));
    }
    Emit(mnemonic, mode);
    // Low byte first: STA Absolute with 0x1234 becomes 8D 34 12.
    for (int i = 0; i < size; ++i) code_.push_back(static_cast<uint8_t>(operand >> (8 * i)));
}

void Assembler::OpTo(std::string_view mnemonic, Mode mode, const std::string& label) {
    if (mode != Mode::Absolute && mode != Mode::Relative) {
        throw std::runtime_error("a label operand needs an absolute or branch instruction");
    }
    Emit(mnemonic, mode);
    // Must come after the opcode and before the resize, so that the offset is that of the first
    // operand byte.
    fixups_.push_back({code_.size(), mode, label});
    code_.resize(code_.size() + static_cast<std::size_t>(OperandSize(mode)));
}

void Assembler::Text(std::string_view text) {
    code_.insert(code_.end(), text.begin(), text.end());
}

// Patches a copy and leaves code_ with its gaps, so more code can be added and Finish called
// again.
std::vector<uint8_t> Assembler::Finish() const {
    std::vector<uint8_t> code = code_;
    for (const Fixup& fixup : fixups_) {
        const uint16_t target = Address(fixup.label);
        if (fixup.mode == Mode::Absolute) {
            code[fixup.offset] = static_cast<uint8_t>(target & 0xFF);
            code[fixup.offset + 1] = static_cast<uint8_t>(target >> 8);
            continue;
        }
        // A branch counts from the address after its operand byte.
        const int next = origin_ + static_cast<int>(fixup.offset) + 1;
        const int distance = target - next;
        if (distance < -128 || distance > 127) {
            throw std::runtime_error("branch out of reach: " + fixup.label);
        }
        // Stored in two's complement: with origin 0x8000 and the operand at offset 0x11, next is
        // 0x8012; a target of 0x8010 gives -2, stored as 0xFE.
        code[fixup.offset] = static_cast<uint8_t>(distance & 0xFF);
    }
    return code;
}

// Writes the opcode alone; the caller must append the operand bytes or reserve them.
void Assembler::Emit(std::string_view mnemonic, Mode mode) {
    for (const Opcode& opcode : kOpcodes) {
        if (opcode.mnemonic == mnemonic && opcode.mode == mode) {
            code_.push_back(opcode.code);
            return;
        }
    }
    throw std::runtime_error("instruction not in the table: " + std::string(mnemonic));
}

const Assembler::Symbol* Assembler::Find(const std::string& name) const {
    for (const Symbol& symbol : symbols_) {
        if (symbol.name == name) return &symbol;
    }
    return nullptr;
}

}  // namespace asm6502
