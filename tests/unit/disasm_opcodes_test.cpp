// The opcode tables and the shared decoder: the opcode matrix, operand values, branch targets, the
// invalid-opcode substitution, and two independent references.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <set>
#include <string>

#include "m6502/opcodes.h"

namespace {

// Instruction length, opcode included, of each mode 0-14.
const int kModeLength[15] = {1, 1, 2, 3, 3, 3, 2, 3, 3, 2, 2, 2, 2, 2, 1};

// The mode and value that an operand as the reference prints it stands for (mode -1: not
// understood). Labels Lxxxx are addresses; a two-byte instruction with a word operand is a branch.
struct Operand {
    // One of 0 to 14, numbered as in the tables under test, or -1 when the text fits none of the
    // known forms.
    int mode;
    // The immediate byte, the zero page or absolute address, or the finished target of a branch.
    // Zero where there is no operand.
    unsigned value;
};
// Recognises the mode from the shape of the text: the brackets, the number of digits and the index
// suffix. The length is needed for one case only, a plain four-digit address, which is a branch
// target in two bytes and an absolute operand in three.
Operand ParseOperand(std::string text, int length) {
    // Brings labels and lower case to one spelling first, so the comparisons below need a single
    // form: "L8036" becomes "$8036" and "($34),y" becomes "($34),Y".
    for (char& ch : text) ch = ch == 'L' ? '$' : static_cast<char>(std::toupper(ch));
    // Both implied instructions and jams print no operand. They get mode 0 here, and ExpectedFor
    // moves the jams to 14.
    if (text.empty()) return {0, 0};
    // Must come before the number parsing, which would skip the first character as if it were '$'
    // and find no digits.
    if (text == "A") return {1, 0};
    // rfind with position 0 tests for a prefix. The "#" form has to be taken out here because the
    // code below expects the number to follow "$" or "($".
    if (text.rfind("#$", 0) == 0)
        return {2, static_cast<unsigned>(std::stoul(text.substr(2), nullptr, 16))};
    bool indirect = text[0] == '(';
    // Skips "($" or "$" to reach the first digit.
    size_t start = indirect ? 2 : 1;
    size_t digits = 0;
    // Counts the hex digits, since their number separates zero page (2) from absolute (4). The
    // comma or bracket ends the run: "$1234,X" gives 4 and leaves ",X".
    while (start + digits < text.size() &&
           std::isxdigit(static_cast<unsigned char>(text[start + digits])))
        ++digits;
    // Needs at least one digit, as stoul throws on an empty string.
    unsigned value = static_cast<unsigned>(std::stoul(text.substr(start, digits), nullptr, 16));
    // What follows the number, either nothing or the closing bracket and index. It is compared as
    // a whole, so unexpected trailing text falls through to -1.
    std::string rest = text.substr(start + digits);
    if (digits == 4 && !indirect) {
        // "L8036" in two bytes is mode 6, a branch; "$1234" in three bytes is mode 4. JSR and JMP
        // also arrive here as 4 and are changed to 3 by ExpectedFor.
        if (rest.empty()) return {length == 2 ? 6 : 4, value};
        if (rest == ",X") return {7, value};
        if (rest == ",Y") return {8, value};
    }
    // Only the indirect jump prints this way: "(L1234)" gives mode 5 with value $1234.
    if (digits == 4 && indirect && rest == ")") return {5, value};
    // Two digits without a bracket are zero page, plain or indexed: "$34,y" gives mode 11 and
    // value $34.
    if (digits == 2 && !indirect) {
        if (rest.empty()) return {9, value};
        if (rest == ",X") return {10, value};
        if (rest == ",Y") return {11, value};
    }
    // The place of the bracket tells the two indirect modes apart: "($34,x)" indexes before the
    // indirection and is 12, while "($34),y" indexes after it and is 13.
    if (digits == 2 && indirect && rest == ",X)") return {12, value};
    if (digits == 2 && indirect && rest == "),Y") return {13, value};
    // Both tests that use the table assert that the mode is not -1, so an operand that cannot be
    // read stops the test instead of becoming an array index.
    return {-1, 0};
}

// A reference disassembler's reading of every opcode followed by the bytes 34 12 at $8000:
// opcode, length, its mnemonic and operand as it prints them.
struct Reference {
    // Repeats the position in the table, which lets a test prove that no row is missing or out of
    // place.
    int op;
    // The reference's own count, which differs from the tables here for BRK.
    int length;
    const char* name;
    // In the reference's spelling: lower case, with an L before addresses it treats as labels and
    // an empty string where nothing is printed.
    const char* operand;
};
// Sorted by opcode, so kReference[op] is the row for op. The bytes 34 12 differ, so a swapped byte
// order would show: the word is $1234. As a displacement $34 gives $8000 + 2 + $34 = $8036, the
// label in all the branch rows.
const Reference kReference[256] = {
    {0x00, 1, "brk", ""},        {0x01, 2, "ora", "($34,x)"}, {0x02, 1, "jam", ""},
    {0x03, 2, "slo", "($34,x)"}, {0x04, 2, "nop", "$34"},     {0x05, 2, "ora", "$34"},
    {0x06, 2, "asl", "$34"},     {0x07, 2, "slo", "$34"},     {0x08, 1, "php", ""},
    {0x09, 2, "ora", "#$34"},    {0x0A, 1, "asl", "a"},       {0x0B, 2, "anc", "#$34"},
    {0x0C, 3, "nop", "$1234"},   {0x0D, 3, "ora", "$1234"},   {0x0E, 3, "asl", "$1234"},
    {0x0F, 3, "slo", "$1234"},   {0x10, 2, "bpl", "L8036"},   {0x11, 2, "ora", "($34),y"},
    {0x12, 1, "jam", ""},        {0x13, 2, "slo", "($34),y"}, {0x14, 2, "nop", "$34,x"},
    {0x15, 2, "ora", "$34,x"},   {0x16, 2, "asl", "$34,x"},   {0x17, 2, "slo", "$34,x"},
    {0x18, 1, "clc", ""},        {0x19, 3, "ora", "$1234,y"}, {0x1A, 1, "nop", ""},
    {0x1B, 3, "slo", "$1234,y"}, {0x1C, 3, "nop", "$1234,x"}, {0x1D, 3, "ora", "$1234,x"},
    {0x1E, 3, "asl", "$1234,x"}, {0x1F, 3, "slo", "$1234,x"}, {0x20, 3, "jsr", "L1234"},
    {0x21, 2, "and", "($34,x)"}, {0x22, 1, "jam", ""},        {0x23, 2, "rla", "($34,x)"},
    {0x24, 2, "bit", "$34"},     {0x25, 2, "and", "$34"},     {0x26, 2, "rol", "$34"},
    {0x27, 2, "rla", "$34"},     {0x28, 1, "plp", ""},        {0x29, 2, "and", "#$34"},
    {0x2A, 1, "rol", "a"},       {0x2B, 2, "anc", "#$34"},    {0x2C, 3, "bit", "$1234"},
    {0x2D, 3, "and", "$1234"},   {0x2E, 3, "rol", "$1234"},   {0x2F, 3, "rla", "$1234"},
    {0x30, 2, "bmi", "L8036"},   {0x31, 2, "and", "($34),y"}, {0x32, 1, "jam", ""},
    {0x33, 2, "rla", "($34),y"}, {0x34, 2, "nop", "$34,x"},   {0x35, 2, "and", "$34,x"},
    {0x36, 2, "rol", "$34,x"},   {0x37, 2, "rla", "$34,x"},   {0x38, 1, "sec", ""},
    {0x39, 3, "and", "$1234,y"}, {0x3A, 1, "nop", ""},        {0x3B, 3, "rla", "$1234,y"},
    {0x3C, 3, "nop", "$1234,x"}, {0x3D, 3, "and", "$1234,x"}, {0x3E, 3, "rol", "$1234,x"},
    {0x3F, 3, "rla", "$1234,x"}, {0x40, 1, "rti", ""},        {0x41, 2, "eor", "($34,x)"},
    {0x42, 1, "jam", ""},        {0x43, 2, "sre", "($34,x)"}, {0x44, 2, "nop", "$34"},
    {0x45, 2, "eor", "$34"},     {0x46, 2, "lsr", "$34"},     {0x47, 2, "sre", "$34"},
    {0x48, 1, "pha", ""},        {0x49, 2, "eor", "#$34"},    {0x4A, 1, "lsr", "a"},
    {0x4B, 2, "alr", "#$34"},    {0x4C, 3, "jmp", "L1234"},   {0x4D, 3, "eor", "$1234"},
    {0x4E, 3, "lsr", "$1234"},   {0x4F, 3, "sre", "$1234"},   {0x50, 2, "bvc", "L8036"},
    {0x51, 2, "eor", "($34),y"}, {0x52, 1, "jam", ""},        {0x53, 2, "sre", "($34),y"},
    {0x54, 2, "nop", "$34,x"},   {0x55, 2, "eor", "$34,x"},   {0x56, 2, "lsr", "$34,x"},
    {0x57, 2, "sre", "$34,x"},   {0x58, 1, "cli", ""},        {0x59, 3, "eor", "$1234,y"},
    {0x5A, 1, "nop", ""},        {0x5B, 3, "sre", "$1234,y"}, {0x5C, 3, "nop", "$1234,x"},
    {0x5D, 3, "eor", "$1234,x"}, {0x5E, 3, "lsr", "$1234,x"}, {0x5F, 3, "sre", "$1234,x"},
    {0x60, 1, "rts", ""},        {0x61, 2, "adc", "($34,x)"}, {0x62, 1, "jam", ""},
    {0x63, 2, "rra", "($34,x)"}, {0x64, 2, "nop", "$34"},     {0x65, 2, "adc", "$34"},
    {0x66, 2, "ror", "$34"},     {0x67, 2, "rra", "$34"},     {0x68, 1, "pla", ""},
    {0x69, 2, "adc", "#$34"},    {0x6A, 1, "ror", "a"},       {0x6B, 2, "arr", "#$34"},
    {0x6C, 3, "jmp", "(L1234)"}, {0x6D, 3, "adc", "$1234"},   {0x6E, 3, "ror", "$1234"},
    {0x6F, 3, "rra", "$1234"},   {0x70, 2, "bvs", "L8036"},   {0x71, 2, "adc", "($34),y"},
    {0x72, 1, "jam", ""},        {0x73, 2, "rra", "($34),y"}, {0x74, 2, "nop", "$34,x"},
    {0x75, 2, "adc", "$34,x"},   {0x76, 2, "ror", "$34,x"},   {0x77, 2, "rra", "$34,x"},
    {0x78, 1, "sei", ""},        {0x79, 3, "adc", "$1234,y"}, {0x7A, 1, "nop", ""},
    {0x7B, 3, "rra", "$1234,y"}, {0x7C, 3, "nop", "$1234,x"}, {0x7D, 3, "adc", "$1234,x"},
    {0x7E, 3, "ror", "$1234,x"}, {0x7F, 3, "rra", "$1234,x"}, {0x80, 2, "nop", "#$34"},
    {0x81, 2, "sta", "($34,x)"}, {0x82, 2, "nop", "#$34"},    {0x83, 2, "sax", "($34,x)"},
    {0x84, 2, "sty", "$34"},     {0x85, 2, "sta", "$34"},     {0x86, 2, "stx", "$34"},
    {0x87, 2, "sax", "$34"},     {0x88, 1, "dey", ""},        {0x89, 2, "nop", "#$34"},
    {0x8A, 1, "txa", ""},        {0x8B, 2, "xaa", "#$34"},    {0x8C, 3, "sty", "$1234"},
    {0x8D, 3, "sta", "$1234"},   {0x8E, 3, "stx", "$1234"},   {0x8F, 3, "sax", "$1234"},
    {0x90, 2, "bcc", "L8036"},   {0x91, 2, "sta", "($34),y"}, {0x92, 1, "jam", ""},
    {0x93, 2, "ahx", "($34),y"}, {0x94, 2, "sty", "$34,x"},   {0x95, 2, "sta", "$34,x"},
    {0x96, 2, "stx", "$34,y"},   {0x97, 2, "sax", "$34,y"},   {0x98, 1, "tya", ""},
    {0x99, 3, "sta", "$1234,y"}, {0x9A, 1, "txs", ""},        {0x9B, 3, "tas", "$1234,y"},
    {0x9C, 3, "shy", "$1234,x"}, {0x9D, 3, "sta", "$1234,x"}, {0x9E, 3, "shx", "$1234,y"},
    {0x9F, 3, "ahx", "$1234,y"}, {0xA0, 2, "ldy", "#$34"},    {0xA1, 2, "lda", "($34,x)"},
    {0xA2, 2, "ldx", "#$34"},    {0xA3, 2, "lax", "($34,x)"}, {0xA4, 2, "ldy", "$34"},
    {0xA5, 2, "lda", "$34"},     {0xA6, 2, "ldx", "$34"},     {0xA7, 2, "lax", "$34"},
    {0xA8, 1, "tay", ""},        {0xA9, 2, "lda", "#$34"},    {0xAA, 1, "tax", ""},
    {0xAB, 2, "lax", "#$34"},    {0xAC, 3, "ldy", "$1234"},   {0xAD, 3, "lda", "$1234"},
    {0xAE, 3, "ldx", "$1234"},   {0xAF, 3, "lax", "$1234"},   {0xB0, 2, "bcs", "L8036"},
    {0xB1, 2, "lda", "($34),y"}, {0xB2, 1, "jam", ""},        {0xB3, 2, "lax", "($34),y"},
    {0xB4, 2, "ldy", "$34,x"},   {0xB5, 2, "lda", "$34,x"},   {0xB6, 2, "ldx", "$34,y"},
    {0xB7, 2, "lax", "$34,y"},   {0xB8, 1, "clv", ""},        {0xB9, 3, "lda", "$1234,y"},
    {0xBA, 1, "tsx", ""},        {0xBB, 3, "las", "$1234,y"}, {0xBC, 3, "ldy", "$1234,x"},
    {0xBD, 3, "lda", "$1234,x"}, {0xBE, 3, "ldx", "$1234,y"}, {0xBF, 3, "lax", "$1234,y"},
    {0xC0, 2, "cpy", "#$34"},    {0xC1, 2, "cmp", "($34,x)"}, {0xC2, 2, "nop", "#$34"},
    {0xC3, 2, "dcp", "($34,x)"}, {0xC4, 2, "cpy", "$34"},     {0xC5, 2, "cmp", "$34"},
    {0xC6, 2, "dec", "$34"},     {0xC7, 2, "dcp", "$34"},     {0xC8, 1, "iny", ""},
    {0xC9, 2, "cmp", "#$34"},    {0xCA, 1, "dex", ""},        {0xCB, 2, "axs", "#$34"},
    {0xCC, 3, "cpy", "$1234"},   {0xCD, 3, "cmp", "$1234"},   {0xCE, 3, "dec", "$1234"},
    {0xCF, 3, "dcp", "$1234"},   {0xD0, 2, "bne", "L8036"},   {0xD1, 2, "cmp", "($34),y"},
    {0xD2, 1, "jam", ""},        {0xD3, 2, "dcp", "($34),y"}, {0xD4, 2, "nop", "$34,x"},
    {0xD5, 2, "cmp", "$34,x"},   {0xD6, 2, "dec", "$34,x"},   {0xD7, 2, "dcp", "$34,x"},
    {0xD8, 1, "cld", ""},        {0xD9, 3, "cmp", "$1234,y"}, {0xDA, 1, "nop", ""},
    {0xDB, 3, "dcp", "$1234,y"}, {0xDC, 3, "nop", "$1234,x"}, {0xDD, 3, "cmp", "$1234,x"},
    {0xDE, 3, "dec", "$1234,x"}, {0xDF, 3, "dcp", "$1234,x"}, {0xE0, 2, "cpx", "#$34"},
    {0xE1, 2, "sbc", "($34,x)"}, {0xE2, 2, "nop", "#$34"},    {0xE3, 2, "isc", "($34,x)"},
    {0xE4, 2, "cpx", "$34"},     {0xE5, 2, "sbc", "$34"},     {0xE6, 2, "inc", "$34"},
    {0xE7, 2, "isc", "$34"},     {0xE8, 1, "inx", ""},        {0xE9, 2, "sbc", "#$34"},
    {0xEA, 1, "nop", ""},        {0xEB, 2, "sbc", "#$34"},    {0xEC, 3, "cpx", "$1234"},
    {0xED, 3, "sbc", "$1234"},   {0xEE, 3, "inc", "$1234"},   {0xEF, 3, "isc", "$1234"},
    {0xF0, 2, "beq", "L8036"},   {0xF1, 2, "sbc", "($34),y"}, {0xF2, 1, "jam", ""},
    {0xF3, 2, "isc", "($34),y"}, {0xF4, 2, "nop", "$34,x"},   {0xF5, 2, "sbc", "$34,x"},
    {0xF6, 2, "inc", "$34,x"},   {0xF7, 2, "isc", "$34,x"},   {0xF8, 1, "sed", ""},
    {0xF9, 3, "sbc", "$1234,y"}, {0xFA, 1, "nop", ""},        {0xFB, 3, "isc", "$1234,y"},
    {0xFC, 3, "nop", "$1234,x"}, {0xFD, 3, "sbc", "$1234,x"}, {0xFE, 3, "inc", "$1234,x"},
    {0xFF, 3, "isc", "$1234,x"},
};

// What the tables here hold for a reference entry: the mnemonic with '*' for an opcode outside
// the documented set (' ' otherwise), "???" for the unstable ones, and the mode, which the
// reference does not tell apart for JSR/JMP (absolute) and the jams (implied).
struct Expected {
    std::string entry;
    int mode;
    // The reference's length, corrected for BRK. It is not derived from the mode, so it can serve
    // as a check on the mode lengths.
    int length;
    unsigned value;
};
// Translates a reference row into the terms of the tables here: first the name and its flag, then
// the mode and value from the operand, and last the few opcodes where the two sides differ. Those
// corrections must come after the parsing, since they overwrite its result.
Expected ExpectedFor(const Reference& r) {
    // These ten names cover 12 opcodes, as "anc" and "ahx" occur twice. With $AB they make the 13
    // unknown entries.
    static const std::set<std::string> unstable = {"anc", "alr", "arr", "xaa", "axs",
                                                   "ahx", "tas", "shy", "shx", "las"};
    // Names that have no documented opcode at all. "nop" and "sbc" are absent because they have
    // documented opcodes too and must be judged by number.
    static const std::set<std::string> undocumented = {"slo", "rla", "sre", "rra", "sax",
                                                       "lax", "dcp", "isc", "jam"};
    std::string name = r.name;
    // $EA is the one documented NOP, so any other opcode called "nop" is outside the set. $EB
    // duplicates the immediate SBC of $E9 under the same name.
    bool outside = undocumented.count(name) || (name == "nop" && r.op != 0xEA) || r.op == 0xEB;
    // The test by number is needed because the other "lax" opcodes are stable. $AB has already
    // been marked as outside through its name, so the mark has to be taken back along with the
    // name.
    if (unstable.count(name) || r.op == 0xAB) {  // $AB is its "lax #"
        name = "???";
        outside = false;
    }
    // The reference and the tables here use different names for the same opcodes: "isc" is ISB and
    // "jam" is HLT.
    if (name == "isc") name = "isb";
    if (name == "jam") name = "hlt";
    for (char& ch : name) ch = static_cast<char>(std::toupper(ch));
    // The operand text is parsed for unstable opcodes too: they lose their name but keep mode,
    // length and value.
    Operand operand = ParseOperand(r.operand, r.length);
    // The flag is put in front only now, after the lookups and renames that work on the bare name.
    // For opcode $07 the result is "*SLO", mode 9, length 2 and value $34.
    Expected e{(outside ? "*" : " ") + name, operand.mode, r.length, operand.value};
    if (r.op == 0x00) {  // it counts BRK as one byte; here BRK takes an immediate operand
        e.mode = 2;
        // The byte that follows the opcode in the reference's input, which BRK swallows here.
        e.value = 0x34;
        e.length = 2;
    }
    // JSR and the direct JMP have a mode of their own, though they print like other absolute
    // operands. The indirect JMP, $6C, already has mode 5.
    if (r.op == 0x20 || r.op == 0x4C) e.mode = 3;
    // Looks at r.name because the local name has become "HLT" by now. The std::string makes this a
    // comparison of text and not of pointers. Jams share mode 14 with undocumented opcodes decoded
    // while the option is off.
    if (r.name == std::string("jam")) e.mode = 14;
    return e;
}

}  // namespace

// Checks the raw tables first and then the functions that read them, opcode by opcode and with the
// option on and off. The totals and the set of names at the end guard against an error shared by
// the tables and the reference rows.
TEST(OpcodeTables, EveryOpcodeAsTheReferenceGivesIt) {
    // The mode lengths come first because the instruction lengths expected below are looked up by
    // mode.
    for (int i = 0; i < 15; ++i) EXPECT_EQ(TraceAddrBytes[i], kModeLength[i]) << "mode " << i;
    // Each opcode adds to exactly one of these, so the expected totals have to sum to 256: 151 +
    // 92 + 13.
    int named = 0, undocumented = 0, unknown = 0;
    std::set<std::string> mnemonics;
    for (int op = 0; op < 256; ++op) {
        // Adds the opcode in hex to any failure in this round of the loop, including those from
        // checks that print no message of their own.
        SCOPED_TRACE(testing::Message() << "opcode $" << std::hex << std::uppercase << op);
        // A row out of place would compare one opcode with the data of another, so the test stops
        // here.
        ASSERT_EQ(kReference[op].op, op);
        const Expected cell = ExpectedFor(kReference[op]);
        // The mode is an index into kModeLength below, and -1 would read before the array.
        ASSERT_NE(cell.mode, -1);
        const std::string& entry = cell.entry;
        const bool outside = entry[0] == '*';
        // One flag and three letters. The listing puts the entry in a fixed column and operands
        // follow directly, so another length would shift the rest of the line.
        ASSERT_EQ(std::strlen(TraceArr[op]), 4u);
        // The right side is a std::string, so the characters are compared and not the addresses.
        EXPECT_EQ(TraceArr[op], entry);
        EXPECT_EQ(TraceAddrMode[op], cell.mode);
        // Without the flag, " SBC" and "*SBC" count as one name, as do the documented and
        // undocumented NOPs.
        mnemonics.insert(entry.substr(1));
        if (outside)
            ++undocumented;
        else if (entry == " ???")
            ++unknown;
        else
            ++named;

        // With the invalid-opcode option every opcode keeps its name, mode and length.
        Instruction on = Decode(0x8000, op, 0x34, 0x12, true);
        EXPECT_EQ(on.mnemonic, entry);
        EXPECT_EQ(on.mode, cell.mode);
        EXPECT_EQ(on.length, kModeLength[cell.mode]);
        // InstructionLength gives the length without the operand bytes, and it has to agree with
        // Decode, or code that steps by one and prints by the other would drift apart.
        EXPECT_EQ(InstructionLength(op, true), kModeLength[cell.mode]);
        // Without it an undocumented opcode is one byte shown as " ???"; the rest are unchanged.
        Instruction off = Decode(0x8000, op, 0x34, 0x12, false);
        EXPECT_EQ(off.mnemonic, outside ? " ???" : entry);
        EXPECT_EQ(off.mode, outside ? 14 : cell.mode);
        EXPECT_EQ(off.length, outside ? 1 : kModeLength[cell.mode]);
        // Compared with the decoded result just checked, so the helpers are held to the same
        // substitution as Decode. For $A7 both must give length 1 and mode 14.
        EXPECT_EQ(InstructionLength(op, false), off.length);
        EXPECT_EQ(DecodedMode(op, false), off.mode);
    }
    // The documented opcodes, BRK included.
    EXPECT_EQ(named, 151);
    EXPECT_EQ(undocumented, 92);  // 12 jams, 27 NOPs, SBC $EB, 52 stable read-modify-write/loads
    EXPECT_EQ(unknown, 13);
    const std::set<std::string> expected = {
        "ADC", "AND", "ASL", "BCC", "BCS", "BEQ", "BIT", "BMI", "BNE", "BPL", "BRK",
        "BVC", "BVS", "CLC", "CLD", "CLI", "CLV", "CMP", "CPX", "CPY", "DEC", "DEX",
        "DEY", "EOR", "INC", "INX", "INY", "JMP", "JSR", "LDA", "LDX", "LDY", "LSR",
        "NOP", "ORA", "PHA", "PHP", "PLA", "PLP", "ROL", "ROR", "RTI", "RTS", "SBC",
        "SEC", "SED", "SEI", "STA", "STX", "STY", "TAX", "TAY", "TSX", "TXA", "TXS",
        "TYA", "SLO", "RLA", "SRE", "RRA", "SAX", "LAX", "DCP", "ISB", "HLT", "???"};
    EXPECT_EQ(mnemonics, expected);
}

// Concrete instructions with values worked out by hand, independent of the reference table. They
// cover what its fixed bytes 34 12 at $8000 cannot: negative displacements, targets that wrap, and
// operand bytes that must be ignored.
TEST(Decoder, OperandValuesTargetsAndTheSubstitution) {
    struct Case {
        unsigned address;
        // The opcode and the two bytes after it. Decode receives both even if the instruction is
        // shorter.
        unsigned char op, b1, b2;
        bool invalidOps;
        int mode;
        // With the flag in front, so a case also fixes whether the opcode is marked as
        // undocumented.
        const char* mnemonic;
        int length;
        // For a branch the finished target and not the displacement: $10 $80 at $8000 is $8002 -
        // $80 = $7F82, and $90 $00 at $FFFE is $10000, which wraps to 0.
        unsigned value;
    } cases[] = {
        {0x8000, 0xA9, 0x05, 0xFF, false, 2, " LDA", 2, 0x05},  // an unused byte is ignored
        {0x8000, 0x20, 0x34, 0x12, false, 3, " JSR", 3, 0x1234},
        {0x8000, 0x4C, 0x00, 0x80, false, 3, " JMP", 3, 0x8000},
        {0x8000, 0x6C, 0xFF, 0x02, false, 5, " JMP", 3, 0x02FF},
        {0x8000, 0xBD, 0x34, 0x12, false, 7, " LDA", 3, 0x1234},
        {0x8000, 0xBE, 0x34, 0x12, false, 8, " LDX", 3, 0x1234},
        {0x8000, 0xB6, 0x80, 0x12, false, 11, " LDX", 2, 0x80},
        {0x8000, 0x0A, 0x34, 0x12, false, 1, " ASL", 1, 0},
        {0x8000, 0xEA, 0x34, 0x12, false, 0, " NOP", 1, 0},
        // Branches: target = address + 2 + signed displacement, modulo $10000.
        {0x8000, 0xD0, 0xFE, 0x00, false, 6, " BNE", 2, 0x8000},
        {0x8000, 0x10, 0x80, 0x00, false, 6, " BPL", 2, 0x7F82},
        {0xFFF0, 0xD0, 0x7F, 0x00, false, 6, " BNE", 2, 0x0071},
        {0xFFF0, 0xD0, 0xFE, 0x00, false, 6, " BNE", 2, 0xFFF0},
        {0x0000, 0xF0, 0x80, 0x00, false, 6, " BEQ", 2, 0xFF82},
        {0xFFFE, 0x90, 0x00, 0x00, false, 6, " BCC", 2, 0x0000},
        // BRK takes the byte after it as an immediate operand, with or without the option.
        {0x8000, 0x00, 0xFF, 0x00, false, 2, " BRK", 2, 0xFF},
        {0x8000, 0x00, 0xFF, 0x00, true, 2, " BRK", 2, 0xFF},
        // Undocumented opcodes only by name with the option.
        {0x8000, 0xEB, 0x12, 0x00, true, 2, "*SBC", 2, 0x12},
        {0x8000, 0xEB, 0x12, 0x00, false, 14, " ???", 1, 0},
        {0x8000, 0xA7, 0x10, 0x00, true, 9, "*LAX", 2, 0x10},
        {0x8000, 0xA7, 0x10, 0x00, false, 14, " ???", 1, 0},
        {0x8000, 0x02, 0x10, 0x00, true, 14, "*HLT", 1, 0},
        {0x8000, 0x02, 0x10, 0x00, false, 14, " ???", 1, 0},
        {0x8000, 0x1C, 0x34, 0x12, true, 7, "*NOP", 3, 0x1234},
        // Unstable opcodes are always "???" but keep their mode and length.
        {0x8000, 0x0B, 0x12, 0x00, false, 2, " ???", 2, 0x12},
        {0x8000, 0x0B, 0x12, 0x00, true, 2, " ???", 2, 0x12},
        {0x8000, 0x93, 0x12, 0x00, false, 13, " ???", 2, 0x12},
        {0x8000, 0x9C, 0x34, 0x12, false, 7, " ???", 3, 0x1234},
        {0x8000, 0xBB, 0x34, 0x12, true, 8, " ???", 3, 0x1234},
    };
    for (const Case& c : cases) {
        // The casts make the bytes print as numbers; an unsigned char would go to the stream as a
        // character. Hex stays in force for the values that follow.
        SCOPED_TRACE(testing::Message() << std::hex << c.address << ": " << int(c.op) << " "
                                        << int(c.b1) << " option " << c.invalidOps);
        Instruction ins = Decode(c.address, c.op, c.b1, c.b2, c.invalidOps);
        EXPECT_EQ(ins.mode, c.mode);
        // Compares the text. EXPECT_EQ on two C strings would compare their addresses.
        EXPECT_STREQ(ins.mnemonic, c.mnemonic);
        EXPECT_EQ(ins.length, c.length);
        EXPECT_EQ(ins.value, c.value);
    }
}

// Runs Decode on the bytes the reference was given. Unlike the table test, it also compares the
// operand values and the reference's own lengths.
TEST(Decoder, AgreesWithAReferenceDisassembler) {
    for (const Reference& r : kReference) {
        SCOPED_TRACE(testing::Message()
                     << "opcode $" << std::hex << r.op << " " << r.name << " " << r.operand);
        const Expected expected = ExpectedFor(r);
        ASSERT_NE(expected.mode, -1);

        Instruction ins = Decode(0x8000, r.op, 0x34, 0x12, true);
        // Skips the flag on both sides, since the reference has no such mark. The table test
        // covers the flag.
        EXPECT_EQ(ins.mnemonic + 1, expected.entry.substr(1));
        EXPECT_EQ(ins.mode, expected.mode);
        // Zero for instructions without an operand, so Decode must not leave the unused bytes 34
        // 12 in the value.
        EXPECT_EQ(ins.value, expected.value);
        // Compared with the length from the reference row and not with kModeLength, which gives
        // the lengths a second, separate source.
        EXPECT_EQ(ins.length, expected.length);
    }
}
