// A small 6502 assembler for the generated plugins and the demo cartridge: enough of the
// instruction set to write plain start-up code, loops, subroutines and branches, with labels.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace asm6502 {

enum class Mode { Implied, Immediate, ZeroPage, Absolute, AbsoluteX, Relative };

// Code is laid down from an origin address; labels may be used before they are defined.
// Every misuse (unknown instruction, undefined label, branch out of reach) throws
// std::runtime_error, so a broken table of code stops the build instead of shipping bad bytes.
class Assembler {
  public:
    explicit Assembler(uint16_t origin) : origin_(origin) {}

    uint16_t Here() const { return static_cast<uint16_t>(origin_ + code_.size()); }

    void Label(const std::string& name);
    // The address of a defined label.
    uint16_t Address(const std::string& name) const;

    void Op(std::string_view mnemonic);  // implied
    void Op(std::string_view mnemonic, Mode mode, unsigned operand);
    // An absolute operand or a branch target given by a label.
    void OpTo(std::string_view mnemonic, Mode mode, const std::string& label);

    void Byte(uint8_t value) { code_.push_back(value); }
    void Text(std::string_view text);

    // The code with every label reference filled in.
    std::vector<uint8_t> Finish() const;

  private:
    struct Fixup {
        std::size_t offset;  // of the operand
        Mode mode;
        std::string label;
    };
    struct Symbol {
        std::string name;
        uint16_t address;
    };

    void Emit(std::string_view mnemonic, Mode mode);
    const Symbol* Find(const std::string& name) const;

    uint16_t origin_;
    std::vector<uint8_t> code_;
    std::vector<Symbol> symbols_;
    std::vector<Fixup> fixups_;
};

}  // namespace asm6502
