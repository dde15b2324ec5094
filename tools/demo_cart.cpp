#include "demo_cart.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <stdexcept>

#include "asm6502.h"

namespace {

constexpr std::size_t kPrgSize = 16 * 1024;
constexpr std::size_t kChrSize = 8 * 1024;
constexpr uint16_t kPrgBase = 0xC000;  // a 16K bank also shows at $8000; the vectors need $C000
constexpr uint16_t kVectors = 0xFFFA;  // NMI, RESET, IRQ

// The program. It touches zero page and page $02 in a loop, calls a subroutine and branches,
// so the debugger and the bank watcher have real code to step through:
//
//   $C000  reset: SEI            ; no interrupts
//                 CLD            ; binary arithmetic
//                 LDX #$FF
//                 TXS            ; stack at $01FF
//                 LDA #$00
//                 STA $2000      ; no NMI
//                 STA $2001      ; rendering off
//                 STA $10        ; running count
//                 STA $11        ; checksum
//                 STA $12        ; passes whose checksum came out zero
//                 TAX            ; X = 0
//          loop:  INC $10        ; next count
//                 LDA $10
//                 STA $0200,X    ; page $02 fills with counts
//                 INX
//                 BNE loop       ; 256 stores make one pass
//                 JSR fold
//                 BEQ zero       ; Z comes from fold's EOR
//                 JMP loop
//          zero:  INC $12
//                 JMP loop
//          fold:  LDA $11        ; checksum = (checksum + first + last count) ^ $A5
//                 CLC
//                 ADC $0200
//                 ADC $02FF
//                 EOR #$A5
//                 STA $11        ; STA leaves the flags alone
//                 RTS
//          done:  RTI            ; NMI and IRQ
//
//   $FFFA  .word done, reset, done
//
// The rest of the PRG holds $FF, as an erased chip does.
std::vector<uint8_t> Program() {
    using asm6502::Mode;
    asm6502::Assembler a(kPrgBase);
    a.Label("reset");
    a.Op("SEI");
    a.Op("CLD");
    a.Op("LDX", Mode::Immediate, 0xFF);
    a.Op("TXS");
    a.Op("LDA", Mode::Immediate, 0x00);
    a.Op("STA", Mode::Absolute, 0x2000);
    a.Op("STA", Mode::Absolute, 0x2001);
    a.Op("STA", Mode::ZeroPage, 0x10);
    a.Op("STA", Mode::ZeroPage, 0x11);
    a.Op("STA", Mode::ZeroPage, 0x12);
    a.Op("TAX");
    a.Label("loop");
    a.Op("INC", Mode::ZeroPage, 0x10);
    a.Op("LDA", Mode::ZeroPage, 0x10);
    a.Op("STA", Mode::AbsoluteX, 0x0200);
    a.Op("INX");
    a.OpTo("BNE", Mode::Relative, "loop");
    a.OpTo("JSR", Mode::Absolute, "fold");
    a.OpTo("BEQ", Mode::Relative, "zero");
    a.OpTo("JMP", Mode::Absolute, "loop");
    a.Label("zero");
    a.Op("INC", Mode::ZeroPage, 0x12);
    a.OpTo("JMP", Mode::Absolute, "loop");
    a.Label("fold");
    a.Op("LDA", Mode::ZeroPage, 0x11);
    a.Op("CLC");
    a.Op("ADC", Mode::Absolute, 0x0200);
    a.Op("ADC", Mode::Absolute, 0x02FF);
    a.Op("EOR", Mode::Immediate, 0xA5);
    a.Op("STA", Mode::ZeroPage, 0x11);
    a.Op("RTS");
    a.Label("done");
    a.Op("RTI");

    std::vector<uint8_t> prg(kPrgSize, 0xFF);
    const std::vector<uint8_t> code = a.Finish();
    if (code.size() > kVectors - kPrgBase) throw std::runtime_error("demo program too long");
    std::copy(code.begin(), code.end(), prg.begin());
    const uint16_t vectors[] = {a.Address("done"), a.Address("reset"), a.Address("done")};
    std::size_t at = kVectors - kPrgBase;
    for (uint16_t vector : vectors) {
        prg[at++] = static_cast<uint8_t>(vector & 0xFF);
        prg[at++] = static_cast<uint8_t>(vector >> 8);
    }
    return prg;
}

using Rows = std::array<uint8_t, 8>;

// Hexadecimal digits 0-F, one row per byte, leftmost pixel in bit 7.
constexpr Rows kDigits[16] = {
    {0x3C, 0x66, 0x6E, 0x76, 0x66, 0x66, 0x3C, 0x00},
    {0x18, 0x38, 0x18, 0x18, 0x18, 0x18, 0x7E, 0x00},
    {0x3C, 0x66, 0x06, 0x0C, 0x30, 0x60, 0x7E, 0x00},
    {0x3C, 0x66, 0x06, 0x1C, 0x06, 0x66, 0x3C, 0x00},
    {0x0C, 0x1C, 0x3C, 0x6C, 0x7E, 0x0C, 0x0C, 0x00},
    {0x7E, 0x60, 0x7C, 0x06, 0x06, 0x66, 0x3C, 0x00},
    {0x3C, 0x60, 0x7C, 0x66, 0x66, 0x66, 0x3C, 0x00},
    {0x7E, 0x06, 0x0C, 0x18, 0x30, 0x30, 0x30, 0x00},
    {0x3C, 0x66, 0x66, 0x3C, 0x66, 0x66, 0x3C, 0x00},
    {0x3C, 0x66, 0x66, 0x3E, 0x06, 0x0C, 0x38, 0x00},
    {0x18, 0x3C, 0x66, 0x66, 0x7E, 0x66, 0x66, 0x00},
    {0x7C, 0x66, 0x66, 0x7C, 0x66, 0x66, 0x7C, 0x00},
    {0x3C, 0x66, 0x60, 0x60, 0x60, 0x66, 0x3C, 0x00},
    {0x78, 0x6C, 0x66, 0x66, 0x66, 0x6C, 0x78, 0x00},
    {0x7E, 0x60, 0x60, 0x7C, 0x60, 0x60, 0x7E, 0x00},
    {0x7E, 0x60, 0x60, 0x7C, 0x60, 0x60, 0x60, 0x00},
};

// The two bit planes of one tile; a pixel's colour is plane 0 + 2 * plane 1.
struct Tile {
    Rows low{};
    Rows high{};
};

// Tile n of the first pattern table:
//   $00 blank, $01 solid (colour 3), $02 fine checkerboard, $03 horizontal stripes,
//   $04 vertical stripes, $05 diagonal, $06 frame, $10-$1F the digits 0-F (colour 1),
//   every other tile a coarse 4x4 checkerboard in colour 1 or 3 by turns.
Tile FirstTableTile(int n) {
    Tile tile;
    bool checker = false;
    for (int r = 0; r < 8; ++r) {
        uint8_t row = 0;
        switch (n) {
            case 0x00:
                row = 0x00;
                break;
            case 0x01:
                row = 0xFF;
                break;
            case 0x02:
                row = (r & 1) ? 0x55 : 0xAA;
                break;
            case 0x03:
                row = (r & 1) ? 0x00 : 0xFF;
                break;
            case 0x04:
                row = 0xAA;
                break;
            case 0x05:
                row = static_cast<uint8_t>(0x80 >> r);
                break;
            case 0x06:
                row = (r == 0 || r == 7) ? 0xFF : 0x81;
                break;
            default:
                if (n >= 0x10 && n <= 0x1F) {
                    row = kDigits[n - 0x10][static_cast<std::size_t>(r)];
                } else {
                    row = (r & 4) ? 0x0F : 0xF0;
                    checker = true;
                }
        }
        const auto i = static_cast<std::size_t>(r);
        tile.low[i] = row;
        const bool colour_three = n == 0x01 || n == 0x03 || (checker && (n & 1));
        tile.high[i] = colour_three ? row : 0x00;
    }
    return tile;
}

// The second pattern table repeats the first with the planes swapped, so the same shapes show
// in colour 2 where the first table has colour 1.
std::vector<uint8_t> Patterns() {
    std::vector<uint8_t> chr;
    chr.reserve(kChrSize);
    for (int table = 0; table < 2; ++table) {
        for (int n = 0; n < 256; ++n) {
            const Tile tile = FirstTableTile(n);
            const Rows& plane0 = table == 0 ? tile.low : tile.high;
            const Rows& plane1 = table == 0 ? tile.high : tile.low;
            chr.insert(chr.end(), plane0.begin(), plane0.end());
            chr.insert(chr.end(), plane1.begin(), plane1.end());
        }
    }
    return chr;
}

}  // namespace

std::vector<uint8_t> MakeDemoCartridge() {
    // iNES header: 1 x 16K PRG, 1 x 8K CHR, flags 6 = vertical mirroring and mapper 0.
    std::vector<uint8_t> image = {'N', 'E', 'S', 0x1A, 1, 1, 0x01, 0x00, 0, 0, 0, 0, 0, 0, 0, 0};
    const std::vector<uint8_t> prg = Program();
    const std::vector<uint8_t> chr = Patterns();
    image.insert(image.end(), prg.begin(), prg.end());
    image.insert(image.end(), chr.begin(), chr.end());
    return image;
}
