// The listing: line formats, the edge cases of the end of the file and of the address space,
// number notations and reading the code. No dialogs are involved.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "debug/c_disasm.h"
#include "m6502/opcodes.h"
#include "platform/sys/number.h"

namespace {

// Deleter for File. unique_ptr calls it only for a non-null pointer, so a File made from a failed
// fopen can be tested and dropped without fclose receiving null.
struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, Closer>;

// "A9 05" -> the two bytes.
std::string Bytes(const std::string& hex) {
    // Extraction skips whitespace of any length, so a fixed-width cut from a log line, padded with
    // blanks, works as well as tidy text. An empty string yields no pair and therefore no bytes.
    std::istringstream in(hex);
    // Each pair is parsed in base 16 and narrowed to one char: "FE" becomes 254 and is stored as
    // the byte $FE, whether char is signed or not. The bytes are viewed as unsigned char again
    // where they are used.
    std::string out, pair;
    while (in >> pair) out += static_cast<char>(std::stoi(pair, nullptr, 16));
    // The result may contain zero bytes, as in "00 FF EA", so its length has to come from size()
    // and not from a terminator.
    return out;
}

// Returns the whole content of a stream that has just been written, and leaves the position at the
// end.
std::string ReadAll(std::FILE* f) {
    // The position stands behind the text just written, and C demands a flush or a repositioning
    // between writing and reading the same stream. rewind satisfies both needs; without it the
    // text would not be read back.
    std::rewind(f);
    std::string text;
    char block[4096];
    // Holds the size of the current block. The last one is usually shorter than the buffer, so
    // only n characters are appended; zero ends the loop.
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, f)) > 0) text.append(block, n);
    return text;
}

// Runs WriteListing into a temporary file and hands back the text, so that a test can compare it
// with a literal. Success is expected even where the listing is empty, as for address -1.
// EXPECT_TRUE is used because the ASSERT macros need a function that returns void; after a failure
// the text is still returned.
std::string Listing(const std::string& code, long long address, bool invalidOps) {
    // tmpfile opens for reading and writing in binary mode, so "\n" comes back as a single
    // character, and the file is removed once File closes it.
    File f(std::tmpfile());
    EXPECT_TRUE(disasm::WriteListing(f.get(), reinterpret_cast<const unsigned char*>(code.data()),
                                     code.size(), address, invalidOps));
    return ReadAll(f.get());
}

// The line formats by mode, as printf formats: the reference for FormatLine.
const char* const kFormats[15] = {
    "%04X  %02X       %s\n",              // 0
    "%04X  %02X       %s A\n",            // 1
    "%04X  %02X %02X    %s #$%02X\n",     // 2
    "%04X  %02X %02X %02X %s $%04X\n",    // 3
    "%04X  %02X %02X %02X %s $%04X\n",    // 4
    "%04X  %02X %02X %02X %s ($%04X)\n",  // 5
    "%04X  %02X %02X    %s $%04X\n",      // 6
    "%04X  %02X %02X %02X %s $%04X,X\n",  // 7
    "%04X  %02X %02X %02X %s $%04X,Y\n",  // 8
    "%04X  %02X %02X    %s $%02X\n",      // 9
    "%04X  %02X %02X    %s $%02X,X\n",    // 10
    "%04X  %02X %02X    %s $%02X,Y\n",    // 11
    "%04X  %02X %02X    %s ($%02X,X)\n",  // 12
    "%04X  %02X %02X    %s ($%02X),Y\n",  // 13
    "%04X  %02X       %s\n",              // 14
};

// Builds the expected line with printf from an already decoded instruction. It takes mode, length,
// mnemonic and value from the Instruction as given, so it can reveal errors of layout but not of
// decoding.
std::string Reference(unsigned a, const unsigned char b[3], const Instruction& i) {
    // The longest lines, such as "FFFF  9D 00 02  STA $0200,X" with its newline, take 28
    // characters, since the mnemonic has four with its leading flag. A new format must stay below
    // 64, or snprintf cuts it.
    char s[64];
    // The mode is used directly as the index, so it must lie in 0 to 14.
    const char* format = kFormats[i.mode];
    // The number of arguments follows the length while the format follows the mode, so the two
    // must agree. Modes 0, 1 and 14 print one code byte and no value; a format for two bytes given
    // the argument list for one would read arguments that were never passed.
    if (i.length == 1)
        std::snprintf(s, sizeof s, format, a, b[0], i.mnemonic);
    else if (i.length == 2)
        std::snprintf(s, sizeof s, format, a, b[0], b[1], i.mnemonic, i.value);
    else
        std::snprintf(s, sizeof s, format, a, b[0], b[1], b[2], i.mnemonic, i.value);
    return s;
}

}  // namespace

// Compares FormatLine with the printf reference for 3 addresses, 4 operand pairs, 256 opcodes and
// both option settings, 6144 lines in all. Both sides receive the same decoded instruction, so a
// wrong mode or value would pass here; the decoder has its own tests.
TEST(DisasmListing, LinesFollowTheFormatOfTheirMode) {
    const unsigned addresses[] = {0x0000, 0x8000, 0xFFFF};
    // The first byte of a pair is also the displacement when the opcode is a branch: 0, -1, +52
    // and -128. The pair $34 $12 shows the byte order, since it has to print as $1234, and $00 and
    // $FF check leading zeros and full width.
    const unsigned char operands[][2] = {{0x00, 0x00}, {0xFF, 0xFF}, {0x34, 0x12}, {0x80, 0x7F}};
    for (unsigned address : addresses)
        for (const auto& operand : operands)
            for (int op = 0; op < 256; ++op)
                for (bool invalidOps : {false, true}) {
                    // All three bytes are passed whatever the length of the instruction. The
                    // operand bytes a shorter one does not own must not appear in its line.
                    const unsigned char bytes[3] = {static_cast<unsigned char>(op), operand[0],
                                                    operand[1]};
                    Instruction ins = Decode(address, bytes[0], bytes[1], bytes[2], invalidOps);
                    char line[disasm::kMaxLine];
                    // The text is taken as n characters from here on, so the test does not depend
                    // on a terminating zero.
                    size_t n = disasm::FormatLine(line, address, bytes, ins);
                    // An ASSERT and not an EXPECT, because a larger n would make the string below
                    // read past the end of the array.
                    ASSERT_LE(n, disasm::kMaxLine);
                    EXPECT_EQ(std::string(line, n), Reference(address, bytes, ins))
                        << "opcode " << op << " option " << invalidOps;
                }
}

// Feeds short code through WriteListing and compares the complete text, so extra or missing lines
// fail too. Operand bytes beyond the end of the code print as 00: "AD 34" becomes LDA $0034.
// Branch targets wrap at 16 bits: $FFF0 + 2 + $7F is $10071, printed as $0071, and 0 + 2 - $80 is
// -$7E, printed as $FF82.
TEST(DisasmListing, ExamplesAndEdgeCases) {
    struct Case {
        // Printed when the case fails; the listings alone would not tell what a case is about.
        const char* what;
        const char* bytes;
        // Wider than an address on purpose: -1, $10000 and LLONG_MAX have to reach WriteListing
        // unchanged to show that they give an empty listing and not a wrapped one.
        long long address;
        // Changes the lines that follow as well, because an undocumented opcode takes one byte
        // when this is off. "A7 10" is then two lines, with $10 decoded as a branch at $8001, and
        // one line when it is on.
        bool invalidOps;
        // The full output with all its newlines. An empty string means no line at all, which still
        // counts as success.
        const char* listing;
    } cases[] = {
        {"immediate", "A9 05", 0x8000, false, "8000  A9 05     LDA #$05\n"},
        {"immediate, option on", "A9 05", 0x8000, true, "8000  A9 05     LDA #$05\n"},
        {"jump target", "20 34 12", 0x8000, false, "8000  20 34 12  JSR $1234\n"},
        {"jump target, option on", "20 34 12", 0x8000, true, "8000  20 34 12  JSR $1234\n"},
        {"branch to itself", "D0 FE", 0x8000, false, "8000  D0 FE     BNE $8000\n"},
        {"branch to itself, option on", "D0 FE", 0x8000, true, "8000  D0 FE     BNE $8000\n"},
        {"undocumented, option off: the next byte is an opcode (here a cut branch)", "A7 10",
         0x8000, false, "8000  A7        ???\n8001  10 00     BPL $8003\n"},
        {"undocumented, option on", "A7 10", 0x8000, true, "8000  A7 10    *LAX $10\n"},
        {"EB with the option", "EB 12", 0x8000, true, "8000  EB 12    *SBC #$12\n"},
        {"EB without the option: $12 is an opcode of its own", "EB 12", 0x8000, false,
         "8000  EB        ???\n8001  12        ???\n"},
        {"EB 12 then $12 with the option is a jam", "12", 0x8001, true, "8001  12       *HLT\n"},
        {"unstable 0B, option off", "0B 12", 0x8000, false, "8000  0B 12     ??? #$12\n"},
        {"unstable 0B, option on", "0B 12", 0x8000, true, "8000  0B 12     ??? #$12\n"},
        {"BRK takes the next byte", "00 FF EA", 0x8000, false,
         "8000  00 FF     BRK #$FF\n8002  EA        NOP\n"},
        {"BRK takes the next byte, option on", "00 00", 0x8000, true, "8000  00 00     BRK #$00\n"},
        {"BRK as the last byte", "00", 0x8000, false, "8000  00 00     BRK #$00\n"},
        {"file ends inside an instruction", "EA AD 34", 0x8000, false,
         "8000  EA        NOP\n8001  AD 34 00  LDA $0034\n"},
        {"file ends after the opcode", "4C", 0x8000, false, "8000  4C 00 00  JMP $0000\n"},
        {"file ends exactly after an instruction", "AD 34 12", 0x8000, false,
         "8000  AD 34 12  LDA $1234\n"},
        {"three-byte instruction at $FFFE ends the listing", "EA 6C FC FF EA EA", 0xFFFD, false,
         "FFFD  EA        NOP\nFFFE  6C FC FF  JMP ($FFFC)\n"},
        {"one-byte instruction at $FFFF ends the listing", "EA EA EA", 0xFFFE, false,
         "FFFE  EA        NOP\nFFFF  EA        NOP\n"},
        {"three-byte instruction at $FFFF reads two bytes more", "9D 00 02 EA", 0xFFFF, false,
         "FFFF  9D 00 02  STA $0200,X\n"},
        {"branch target wraps forwards", "D0 7F", 0xFFF0, false, "FFF0  D0 7F     BNE $0071\n"},
        {"branch at $FFF0 to itself", "D0 FE", 0xFFF0, false, "FFF0  D0 FE     BNE $FFF0\n"},
        {"branch target wraps backwards", "F0 80", 0x0000, false, "0000  F0 80     BEQ $FF82\n"},
        {"accumulator and indexed modes", "0A 96 80 B1 10 41 20", 0x0200, false,
         "0200  0A        ASL A\n0201  96 80     STX $80,Y\n0203  B1 10     LDA ($10),Y\n"
         "0205  41 20     EOR ($20,X)\n"},
        {"address $10000", "EA", 0x10000, false, ""},
        {"address far above", "EA", LLONG_MAX, false, ""},
        {"negative address", "EA", -1, false, ""},
        {"no bytes", "", 0x8000, true, ""},
    };
    // EXPECT lets the remaining cases run after a mismatch.
    for (const Case& c : cases)
        EXPECT_EQ(Listing(Bytes(c.bytes), c.address, c.invalidOps), c.listing) << c.what;
}

// The end rule on a whole address space of random code: lines follow one another without gaps
// and the last one is the first that reaches beyond $FFFF.
TEST(DisasmListing, RandomCodeRunsToTheEndOfTheAddressSpace) {
    // The seed is fixed, and the standard defines the output of mt19937 exactly, so each run and
    // platform tests the same code.
    std::mt19937 random(6502);
    // An instruction at $FFFF may need two bytes more than the address space holds. With them
    // present, a listing from address 0 ends by the address rule and not for lack of bytes.
    std::string code(0x10000 + 2, '\0');
    // The cast keeps the low eight bits of the 32-bit random number.
    for (char& ch : code) ch = static_cast<char>(random());
    // The option changes the lengths of undocumented opcodes, so the same bytes split into
    // different lines and both ways have to be walked.
    for (bool invalidOps : {false, true}) {
        // The code is laid at start from its first byte each time, so for the later starts most or
        // half of it lies beyond $FFFF and must be left out.
        for (long long start : {0x0000LL, 0x8000LL, 0xFFF0LL}) {
            std::istringstream lines(Listing(code, start, invalidOps));
            std::string line;
            // The address the coming line must have: the previous address plus the previous
            // length. A gap or an overlap shows as a mismatch on the very next line.
            long long next = start;
            // Stays at -1 if no line is read. That value would satisfy the upper bound below,
            // which is why the count is checked as well.
            long long last = -1;
            int count = 0;
            while (std::getline(lines, line)) {
                // The shortest line has 4 + 2 + 2 + 7 + 4 = 19 characters. The check also protects
                // the fixed columns read below, and stops the test before they are used on a
                // shorter line.
                ASSERT_GE(line.size(), 19u) << line;  // "AAAA  OP        MNEM"
                long long address = std::stoll(line.substr(0, 4), nullptr, 16);
                ASSERT_EQ(address, next) << line;
                // Finds the length from the columns alone, without the decoder. The operand bytes
                // start in columns 9 and 12 and are blank when absent: "A9 05" fills only the
                // first, giving 1 + 1 + 0 = 2.
                int length = 1 + (line[9] != ' ') + (line[12] != ' ');
                // The code starts at index 0 whatever the start address, hence the subtraction.
                // For start $8000, address $8003 is the byte at index 3.
                ASSERT_EQ(static_cast<unsigned char>(code[address - start]),
                          std::stoul(line.substr(6, 2), nullptr, 16));
                last = address;
                next = address + length;
                ++count;
            }
            // The walk must have produced lines; with none, the loop body and its checks would not
            // have run at all.
            EXPECT_GT(count, 0);
            EXPECT_LE(last, 0xFFFF);
            // Together with the bound on last, this states the end rule: the last line starts
            // inside the address space and ends at its edge or beyond. A three-byte instruction at
            // $FFFE gives next = $10001.
            EXPECT_GT(next, 0xFFFF);
        }
    }
}

// Lines of a CPU test log with its annotations (" = value", " @ address") cut off: one for every
// opcode the log runs, and its one backward branch. It uses the columns of this listing.
const char* const kLogLines[] = {
    "D053  01 80     ORA ($80,X)", "EE0E  03 45    *SLO ($45,X)", "C6BD  04 A9    *NOP $A9",
    "D267  05 78     ORA $78",     "D443  06 78     ASL $78",     "EE5E  07 47    *SLO $47",
    "C7E7  08        PHP",         "C88F  09 AA     ORA #$AA",    "CF26  0A        ASL A",
    "C6C9  0C A9 A9 *NOP $A9A9",   "D5FF  0D 78 06  ORA $0678",   "D829  0E 78 06  ASL $0678",
    "EEAA  0F 47 06 *SLO $0647",   "C7B2  10 04     BPL $C7B8",   "D980  11 33     ORA ($33),Y",
    "EF07  13 45    *SLO ($45),Y", "C6D2  14 A9    *NOP $A9,X",   "DC3D  15 00     ORA $00,X",
    "DDEE  16 00     ASL $00,X",   "EF68  17 48    *SLO $48,X",   "C736  18        CLC",
    "DFAD  19 00 04  ORA $0400,Y", "C6E4  1A       *NOP",         "EFB5  1B 48 05 *SLO $0548,Y",
    "C6F2  1C A9 A9 *NOP $A9A9,X", "E20B  1D 00 06  ORA $0600,X", "E3F6  1E 00 06  ASL $0600,X",
    "F01A  1F 48 05 *SLO $0548,X", "C5FD  20 2D C7  JSR $C72D",   "D065  21 80     AND ($80,X)",
    "F07E  23 45    *RLA ($45,X)", "C782  24 01     BIT $01",     "D281  25 78     AND $78",
    "D471  26 78     ROL $78",     "F0CE  27 47    *RLA $47",     "C825  28        PLP",
    "C7E9  29 EF     AND #$EF",    "CF7C  2A        ROL A",       "D5C4  2C 78 06  BIT $0678",
    "D61D  2D 78 06  AND $0678",   "D863  2E 78 06  ROL $0678",   "F11A  2F 47 06 *RLA $0647",
    "C83C  30 07     BMI $C845",   "D9A5  31 33     AND ($33),Y", "F177  33 45    *RLA ($45),Y",
    "C6D4  34 A9    *NOP $A9,X",   "DC57  35 00     AND $00,X",   "DE1C  36 00     ROL $00,X",
    "F1D8  37 48    *RLA $48,X",   "C72E  38        SEC",         "DFD4  39 00 04  AND $0400,Y",
    "C6E5  3A       *NOP",         "F225  3B 48 05 *RLA $0548,Y", "C6F5  3C A9 A9 *NOP $A9A9,X",
    "E229  3D 00 06  AND $0600,X", "E430  3E 00 06  ROL $0600,X", "F28A  3F 48 05 *RLA $0548,X",
    "CEAD  40        RTI",         "D07C  41 80     EOR ($80,X)", "F2EE  43 45    *SRE ($45,X)",
    "C6BF  44 A9    *NOP $A9",     "D29B  45 78     EOR $78",     "D42C  46 78     LSR $78",
    "F33E  47 47    *SRE $47",     "C824  48        PHA",         "C8ED  49 AA     EOR #$AA",
    "CEFC  4A        LSR A",       "C000  4C F5 C5  JMP $C5F5",   "D63B  4D 78 06  EOR $0678",
    "D80C  4E 78 06  LSR $0678",   "F38A  4F 47 06 *SRE $0647",   "C78D  50 03     BVC $C792",
    "D9D4  51 33     EOR ($33),Y", "F3E7  53 45    *SRE ($45),Y", "C6D6  54 A9    *NOP $A9,X",
    "DC71  55 00     EOR $00,X",   "DDD7  56 00     LSR $00,X",   "F448  57 48    *SRE $48,X",
    "E005  59 00 04  EOR $0400,Y", "C6E6  5A       *NOP",         "F495  5B 48 05 *SRE $0548,Y",
    "C6F8  5C A9 A9 *NOP $A9A9,X", "E247  5D 00 06  EOR $0600,X", "E3D9  5E 00 06  LSR $0600,X",
    "F4FA  5F 48 05 *SRE $0548,X", "C7DA  60        RTS",         "D098  61 80     ADC ($80,X)",
    "F55E  63 45    *RRA ($45,X)", "C6C1  64 A9    *NOP $A9",     "D2B5  65 78     ADC $78",
    "D45A  66 78     ROR $78",     "F5AE  67 47    *RRA $47",     "C7E8  68        PLA",
    "C91C  69 69     ADC #$69",    "CF51  6A        ROR A",       "DB7B  6C 00 02  JMP ($0200)",
    "D659  6D 78 06  ADC $0678",   "D846  6E 78 06  ROR $0678",   "F5FA  6F 47 06 *RRA $0647",
    "C784  70 04     BVS $C78A",   "DA01  71 33     ADC ($33),Y", "F657  73 45    *RRA ($45),Y",
    "C6D8  74 A9    *NOP $A9,X",   "DC8B  75 00     ADC $00,X",   "DE05  76 00     ROR $00,X",
    "F6B8  77 48    *RRA $48,X",   "C7E5  78        SEI",         "E034  79 00 04  ADC $0400,Y",
    "C6E7  7A       *NOP",         "F705  7B 48 05 *RRA $0548,Y", "C6FB  7C A9 A9 *NOP $A9A9,X",
    "E265  7D 00 06  ADC $0600,X", "E413  7E 00 06  ROR $0600,X", "F76A  7F 48 05 *RRA $0548,X",
    "C6EA  80 89    *NOP #$89",    "D009  81 80     STA ($80,X)", "E757  83 49    *SAX ($49,X)",
    "D1DA  84 78     STY $78",     "C780  85 01     STA $01",     "C5F7  86 00     STX $00",
    "E7B6  87 49    *SAX $49",     "CBEA  88        DEY",         "CD77  8A        TXA",
    "D567  8C 78 06  STY $0678",   "CFA4  8D FF 07  STA $07FF",   "CDAE  8E FF 07  STX $07FF",
    "E818  8F 49 05 *SAX $0549",   "C742  90 03     BCC $C747",   "DB65  91 33     STA ($33),Y",
    "DC10  94 33     STY $33,X",   "DDAC  95 33     STA $33,X",   "DEFE  96 80     STX $80,Y",
    "E87E  97 4A    *SAX $4A,Y",   "CD38  98        TYA",         "E19D  99 00 04  STA $0400,Y",
    "CDBA  9A        TXS",         "E3A9  9D 33 06  STA $0633,X", "CA38  A0 40     LDY #$40",
    "CFDB  A1 80     LDA ($80,X)", "C5F5  A2 00     LDX #$00",    "E545  A3 40    *LAX ($40,X)",
    "D1BE  A4 78     LDY $78",     "CFA2  A5 00     LDA $00",     "D1F8  A6 78     LDX $78",
    "E598  A7 67    *LAX $67",     "CCBA  A8        TAY",         "C754  A9 00     LDA #$00",
    "CCF9  AA        TAX",         "D54A  AC 78 06  LDY $0678",   "CE1E  AD 80 01  LDA $0180",
    "CDF3  AE FF 07  LDX $07FF",   "E5EB  AF 77 05 *LAX $0577",   "C72F  B0 04     BCS $C735",
    "D922  B1 89     LDA ($89),Y", "E652  B3 43    *LAX ($43),Y", "DBCD  B4 33     LDY $33,X",
    "DD69  B5 33     LDA $33,X",   "DEB2  B6 00     LDX $00,Y",   "E6A5  B7 10    *LAX $10,Y",
    "C8A4  B8        CLV",         "DF60  B9 00 03  LDA $0300,Y", "CDAD  BA        TSX",
    "E1C1  BC 33 06  LDY $0633,X", "E364  BD 33 06  LDA $0633,X", "E4DA  BE 00 06  LDX $0600,Y",
    "E6F8  BF 57 05 *LAX $0557,Y", "CA3A  C0 40     CPY #$40",    "D0D4  C1 80     CMP ($80,X)",
    "E92E  C3 45    *DCP ($45,X)", "D3DD  C4 78     CPY $78",     "D2EE  C5 78     CMP $78",
    "D4C0  C6 78     DEC $78",     "E97E  C7 47    *DCP $47",     "CBB9  C8        INY",
    "C7EB  C9 6F     CMP #$6F",    "CBFF  CA        DEX",         "D7AF  CC 78 06  CPY $0678",
    "D69A  CD 78 06  CMP $0678",   "D8BE  CE 78 06  DEC $0678",   "E9CA  CF 47 06 *DCP $0647",
    "C76B  D0 04     BNE $C771",   "DA70  D1 33     CMP ($33),Y", "EA27  D3 45    *DCP ($45),Y",
    "C6DA  D4 A9    *NOP $A9,X",   "DCC4  D5 00     CMP $00,X",   "DE6B  D6 00     DEC $00,X",
    "EA88  D7 48    *DCP $48,X",   "C7FA  D8        CLD",         "E0A8  D9 00 04  CMP $0400,Y",
    "C6E8  DA       *NOP",         "EAD5  DB 48 05 *DCP $0548,Y", "C6FE  DC A9 A9 *NOP $A9A9,X",
    "E2A6  DD 00 06  CMP $0600,X", "E48B  DE 00 06  DEC $0600,X", "EB3A  DF 48 05 *DCP $0548,X",
    "CAB5  E0 40     CPX #$40",    "D136  E1 80     SBC ($80,X)", "EB9E  E3 45    *ISB ($45,X)",
    "D38B  E4 78     CPX $78",     "D349  E5 78     SBC $78",     "D48B  E6 78     INC $78",
    "EBEE  E7 47    *ISB $47",     "CBE9  E8        INX",         "CBB4  E9 40     SBC #$40",
    "C72D  EA        NOP",         "E8D8  EB 40    *SBC #$40",    "D74F  EC 78 06  CPX $0678",
    "D703  ED 78 06  SBC $0678",   "D883  EE 78 06  INC $0678",   "EC3A  EF 47 06 *ISB $0647",
    "C756  F0 04     BEQ $C75C",   "DAF4  F1 33     SBC ($33),Y", "EC97  F3 45    *ISB ($45),Y",
    "C6DC  F4 A9    *NOP $A9,X",   "DD1F  F5 00     SBC $00,X",   "DE36  F6 00     INC $00,X",
    "ECF8  F7 48    *ISB $48,X",   "C7E6  F8        SED",         "E127  F9 00 04  SBC $0400,Y",
    "C6E9  FA       *NOP",         "ED45  FB 48 05 *ISB $0548,Y", "C701  FC A9 A9 *NOP $A9A9,X",
    "E30F  FD 00 06  SBC $0600,X", "E450  FE 00 06  INC $0600,X", "EDAA  FF 48 05 *ISB $0548,X",
    "C72A  D0 E0     BNE $C70C",
};

// Rebuilds each log line from its own address and bytes. Only those are taken from the text, so
// the mnemonic, the flag and the operand come from the code under test.
TEST(DisasmListing, AgreesWithACpuTestLog) {
    for (const char* text : kLogLines) {
        std::string line = text;
        // Columns 6 to 14 hold up to three bytes and end just before the flag in column 15, so the
        // '*' of an undocumented opcode is never parsed as a number.
        std::string code = Bytes(line.substr(6, 9));
        long long address = std::stoll(line.substr(0, 4), nullptr, 16);
        // The option is on because the log names undocumented opcodes. The bytes are exactly one
        // instruction, so one line must come back. In the backward branch at $C72A, $E0 is -32 and
        // $C72C - $20 gives $C70C.
        EXPECT_EQ(Listing(code, address, true), line + "\n");
    }
}

// Pins down the C notation: 0x for hexadecimal, a leading 0 for octal, a sign before the prefix
// and blanks around the number. The entire text must be used, so "12abc" is refused. Numbers out
// of range are still readable and are held at LLONG_MAX or LLONG_MIN.
TEST(DisasmListing, NumberNotations) {
    struct Case {
        const char* text;
        // Whether WholeNumber accepts the text. When false, the value beside it is only a filler
        // and is not compared.
        bool readable;
        long long value;
    } cases[] = {
        {"12", true, 12},
        {"0x10", true, 16},
        {"0X1f", true, 31},
        {"0xC000", true, 0xC000},
        {"010", true, 8},
        {"0", true, 0},
        {"00", true, 0},
        {"-5", true, -5},
        {"+7", true, 7},
        {"-0x10", true, -16},
        {"-010", true, -8},
        {"  42\t", true, 42},
        {"99999999999999999999", true, LLONG_MAX},
        {"0xFFFFFFFFFFFFFFFFFF", true, LLONG_MAX},
        {"-99999999999999999999", true, LLONG_MIN},
        {"-9223372036854775808", true, LLONG_MIN},
        {"", false, 0},
        {"   ", false, 0},
        {"abc", false, 0},
        {"0x", false, 0},
        {"08", false, 0},  // 8 is no octal digit
        {"12abc", false, 0},
        {"0x1G", false, 0},
        {"$8000", false, 0},
        {"-", false, 0},
        {"- 5", false, 0},
        {"1 2", false, 0},
    };
    for (const Case& c : cases) {
        // No case expects -777, so a call that reports success without storing a number is
        // noticed.
        long long value = -777;
        EXPECT_EQ(sys::WholeNumber(c.text, sys::Notation::C, &value), c.readable)
            << '"' << c.text << '"';
        // What the variable holds after a refused text is left open by this test.
        if (c.readable) {
            EXPECT_EQ(value, c.value) << '"' << c.text << '"';
        }
    }
}

// BytesWanted is $10000 - address + 2, the two extra bytes being for an instruction that starts at
// $FFFF: for that address, 1 + 2 = 3. Addresses outside the space want nothing. ReadCode then has
// to cope with ranges that exceed the file.
TEST(DisasmListing, ReadingTheCode) {
    EXPECT_EQ(disasm::BytesWanted(0x0000), 0x10002u);
    EXPECT_EQ(disasm::BytesWanted(0x8000), 0x8002u);
    EXPECT_EQ(disasm::BytesWanted(0xFFFF), 3u);
    EXPECT_EQ(disasm::BytesWanted(0x10000), 0u);
    EXPECT_EQ(disasm::BytesWanted(-1), 0u);

    // One stream serves all the cases, in no order of offset and after reads that hit the end of
    // the file, so ReadCode must not rely on the position or state left by an earlier call.
    File f(std::tmpfile());
    std::fputs("0123456789", f.get());
    struct Case {
        long long offset;
        // An upper limit and not a demand: 100 bytes from offset 8 of the ten-byte file give "89"
        // and still succeed.
        size_t wanted;
        const char* code;
    } cases[] = {
        {0, 100, "0123456789"},
        {3, 4, "3456"},
        {8, 100, "89"},
        {9, 1, "9"},
        {10, 5, ""},  // at the end
        {11, 5, ""},  // past the end
        {LLONG_MAX, 5, ""},
        {0, 0, ""},
    };
    for (const Case& c : cases) {
        // The vector starts with a stray byte to show that ReadCode replaces the content. If it
        // appended, the empty results would come back as "x".
        std::vector<unsigned char> code = {'x'};
        // An offset at or past the end is a success with no bytes, even for LLONG_MAX; only real
        // read errors count as failure.
        ASSERT_TRUE(disasm::ReadCode(f.get(), c.offset, c.wanted, &code)) << c.offset;
        EXPECT_EQ(std::string(code.begin(), code.end()), c.code) << c.offset;
    }
}

// Provokes genuine I/O errors through the operating system. Each half depends on the platform, so
// it is left out where the stream cannot be opened.
TEST(DisasmListing, FailuresAreReported) {
    // A directory opens for reading on POSIX systems but cannot be read.
    std::string dir = std::filesystem::temp_directory_path().string();
    File in(std::fopen(dir.c_str(), "rb"));
    // Where fopen refuses a directory there is no stream to read, and this half passes without a
    // check.
    if (in) {
        std::vector<unsigned char> code;
        EXPECT_FALSE(disasm::ReadCode(in.get(), 0, 100, &code));
    }
    // A full disk.
    File out(std::fopen("/dev/full", "wb"));
    // The skip comes after the directory check, so that part has already run when the device is
    // missing.
    if (!out) GTEST_SKIP() << "no /dev/full";
    std::string code = Bytes("A9 05");
    // Opening /dev/full succeeds and writes fail for lack of space. One short line fits into the
    // stream's buffer, so the error appears only when the buffer is flushed; the result has to
    // include that step and not just the formatted writes.
    EXPECT_FALSE(disasm::WriteListing(out.get(),
                                      reinterpret_cast<const unsigned char*>(code.data()),
                                      code.size(), 0x8000, false));
}
