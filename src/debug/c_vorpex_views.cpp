// Vorpex's views: the register block and the exchanges that fetch and store registers, memory,
// bank samples and disassembly bytes, and the lines of the four views.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>

#include "debug/c_vorpex.h"
#include "dialogs/prompts.h"
#include "link/io.h"
#include "m6502/opcodes.h"

using namespace ui;
using namespace vorpex_ids;
namespace codes = vorpex_codes;

namespace vorpex {
uint8_t RegA = 0, RegX = 0, RegY = 0, RegP = 0, RegSP = 0xFF;
uint16_t RegPC = 0x8000, RegBreak = 0x8000, RegWatch = 0, RegCursor = 0x8000;
int BadOps = 0, EnabWatch = 0, EnabBanks = 0;
int BankChanged[12] = {};
uint8_t oldbanks[64] = {};
uint16_t CursorRel[4] = {};
Window BugWnd = kNoWindow;

void ResetState() {
    RegA = RegX = RegY = RegP = 0;
    RegSP = 0xFF;
    RegPC = RegBreak = RegCursor = 0x8000;
    RegWatch = 0;
    BadOps = EnabWatch = EnabBanks = 0;
    std::fill(std::begin(BankChanged), std::end(BankChanged), 0);
    std::fill(std::begin(oldbanks), std::end(oldbanks), uint8_t{0});
    std::fill(std::begin(CursorRel), std::end(CursorRel), uint16_t{0});
    BugWnd = kNoWindow;
}
}  // namespace vorpex

using namespace vorpex;

namespace {

constexpr char kCaption[] = "Vorpex";
constexpr uint8_t kHighestSp = 0xEF;
constexpr int kBankBytes = 64;
constexpr int kWatchBytes = 0x40;
constexpr int kLines = 8;  // disassembly lines on each side of the cursor

uint8_t Low(unsigned value) {
    return static_cast<uint8_t>(value & 0xFF);
}
uint8_t High(unsigned value) {
    return static_cast<uint8_t>((value >> 8) & 0xFF);
}

void ShowHex(int id, unsigned value, int digits) {
    char text[8];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    SetText(BugWnd, id, text);
}

// The frame position that the status byte and the cycle count tell: rendering counts the
// scanlines up to the vertical blank, the blank counts up to 0 from below.
int Scanline(unsigned cycles, uint8_t status) {
    const int32_t t = static_cast<int32_t>(cycles);
    return (status & 0x40) ? ((27507 - t) * 3) / 341 : (-(3 * t)) / 341;
}

// Talks to the console until the first failure, after which it stays quiet: the link has shown
// its box once, and each further read would only wait out its time-out again.
class Exchange {
  public:
    bool Send(int value) {
        ok_ = ok_ && WriteByte(value);
        return ok_;
    }
    bool Receive(uint8_t* byte) {
        ok_ = ok_ && ReadByte(byte);
        return ok_;
    }
    bool Ok() const { return ok_; }

  private:
    bool ok_ = true;
};

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    return (c | 0x20) - 'a' + 10;
}

// A hexadecimal number with white space around it and "$" or "0x" before it allowed. Long digit
// runs keep their low 32 bits, which are all any register takes.
bool ParseHex(std::string_view text, uint32_t* value) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    if (!text.empty() && text.front() == '$')
        text.remove_prefix(1);
    else if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text.remove_prefix(2);
    if (text.empty()) return false;
    uint32_t v = 0;
    for (char c : text) {
        if (!IsHexDigit(c)) return false;
        v = (v << 4) | static_cast<uint32_t>(HexDigit(c));
    }
    *value = v;
    return true;
}

// Puts the debugger's memory pointer back to what it was before the refresh.
void RestorePointer(bool havePointer, const uint8_t pointer[2]) {
    if (!havePointer) return;
    Exchange link;
    link.Send(codes::kSetPointer);
    link.Send(pointer[0]);
    link.Send(pointer[1]);
}

// A disassembly answer that breaks its own framing (a length byte outside 1 to 3, an end byte
// that is not 0) means a byte was lost, added or changed on the way: what is still queued
// belongs to no request, and every later answer would be read shifted by it, each one then
// waiting out its time-out. The queue is emptied and the state read again, once.
void RecoverLostStep(bool havePointer, const uint8_t pointer[2]) {
    static bool recovering = false;
    // The box comes before the purge, so that the rest of the bad answer, still on its way on
    // a real link, has arrived and goes with it.
    if (!recovering)
        MessageBox(BugWnd, "The console's answer was out of step; the views are read again.",
                   kCaption, BoxKind::Error);
    if (!PurgeReceived()) return;
    RestorePointer(havePointer, pointer);
    if (recovering) return;  // a second bad answer in a row is not chased further
    recovering = true;
    ShowRegs();
    Update();
    recovering = false;
}

}  // namespace

bool AskHexadecimal(const char* question, uint32_t* value) {
    PromptTitle = question;
    if (!Prompt(BugWnd)) return false;
    if (ParseHex(PromptResult, value)) return true;
    std::string typed = PromptResult.substr(0, 40);
    MessageBox(BugWnd, "\"" + typed + "\" is not a hexadecimal number; nothing was changed.",
               kCaption, BoxKind::Error);
    return false;
}

void ShowRegs() {
    if (!WriteByte(codes::kReadRegisters)) return;
    uint8_t in[12] = {};
    bool complete = true;
    for (uint8_t& byte : in) complete = ReadByteEx(&byte, 0) && complete;  // every read is tried
    if (!complete) {
        // A part of the block is no state of the program: the block stays as it was, so that
        // the next WriteRegs does not mix old and new values into the program under test.
        MessageBox(BugWnd, "Timeout while retrieving registers!", kCaption, BoxKind::Error);
        return;
    }
    RegA = in[0];
    RegX = in[1];
    RegY = in[2];
    RegP = in[3];
    RegSP = in[4];
    RegPC = static_cast<uint16_t>(in[5] | in[6] << 8);
    RegBreak = static_cast<uint16_t>(in[7] | in[8] << 8);
    const unsigned cycles = static_cast<unsigned>(in[9] | in[10] << 8);
    const uint8_t status = in[11];

    ShowHex(kX, RegX, 2);
    ShowHex(kY, RegY, 2);
    ShowHex(kA, RegA, 2);
    ShowHex(kSP, RegSP, 2);
    ShowHex(kPC, RegPC, 4);
    static constexpr uint8_t kFlagBits[6] = {0x80, 0x40, 0x08, 0x04, 0x02, 0x01};
    for (int i = 0; i < 6; ++i) SetChecked(BugWnd, kFlagN + i, (RegP & kFlagBits[i]) != 0);
    ShowHex(kBreak, RegBreak, 4);
    ShowHex(kWatch, RegWatch, 4);
    ShowHex(kCursor, RegCursor, 4);
    SetText(BugWnd, kScanline, std::to_string(Scanline(cycles, status)));
    SetText(BugWnd, kMode, (status & 0x40) ? "Render" : "VBlank");
}

void ShowRegs2() {
    ShowHex(kWatch, RegWatch, 4);
    ShowHex(kCursor, RegCursor, 4);
}

void WriteRegs() {
    if (RegSP > kHighestSp) RegSP = kHighestSp;
    const uint8_t block[] = {
        codes::kWriteRegisters, RegA,          RegX, RegY, RegP, RegSP, Low(RegPC), High(RegPC),
        Low(RegBreak),          High(RegBreak)};
    for (uint8_t byte : block)
        if (!WriteByte(byte)) return;
}

bool GetRegister(uint32_t* value) {
    return AskHexadecimal("Enter register value (hexadecimal):", value);
}

void DoBanks() {
    if (EnabBanks) {
        uint8_t sample[kBankBytes];
        int got = 0;
        if (WriteByte(codes::kBanks))
            while (got < kBankBytes && ReadByteEx(&sample[got], 0)) ++got;
        if (got < kBankBytes) return;  // an incomplete sample changes nothing
        for (int g = 0; g < 4; ++g)
            if (std::memcmp(sample + g * 8, oldbanks + g * 8, 8) != 0) BankChanged[g] = 1;
        for (int c = 0; c < 8; ++c)
            if (std::memcmp(sample + 32 + c * 4, oldbanks + 32 + c * 4, 4) != 0)
                BankChanged[4 + c] = 1;
        std::memcpy(oldbanks, sample, sizeof oldbanks);
    }
    static constexpr const char* kPrgNames[4] = {"8", "A", "C", "E"};
    static constexpr const char* kChrNames[8] = {"0", "1", "2", "3", "4", "5", "6", "7"};
    std::string prg = "P:", chr = "C:";
    for (int g = 0; g < 4; ++g) prg += std::string("\t") + (BankChanged[g] ? kPrgNames[g] : "-");
    for (int c = 0; c < 8; ++c)
        chr += std::string("\t") + (BankChanged[4 + c] ? kChrNames[c] : "-");
    ListClear(BugWnd, kBankList);
    ListAdd(BugWnd, kBankList, prg);
    ListAdd(BugWnd, kBankList, chr);
}

void DumpBs() {
    ListClear(BugWnd, kWatchList);
    if (!EnabWatch) return;
    Exchange link;
    uint8_t bytes[kWatchBytes];
    int got = 0;
    if (link.Send(codes::kDump) && link.Send(Low(RegWatch)) && link.Send(High(RegWatch)) &&
        link.Send(kWatchBytes))
        while (got < kWatchBytes && link.Receive(&bytes[got])) ++got;
    // Bytes that did not arrive show as "??"; the link has said why.
    for (int row = 0; row < 4; ++row) {
        char line[80];
        int n = std::snprintf(line, sizeof line, "%04X", (RegWatch + row * 16) & 0xFFFF);
        for (int i = row * 16; i < row * 16 + 16; ++i)
            n += i < got ? std::snprintf(line + n, sizeof line - n, "\t%02X", bytes[i])
                         : std::snprintf(line + n, sizeof line - n, "\t??");
        ListAdd(BugWnd, kWatchList, line);
    }
}

int DisLine(unsigned address, const uint8_t* data, int position, int limit, int known) {
    if (limit > known) limit = known;
    address = (address + static_cast<unsigned>(position)) & 0xFFFF;
    char start[8];
    std::snprintf(start, sizeof start, "%04X", address);
    const std::string line = start;
    auto hex = [&](int index) {
        if (index >= known) return std::string("??");
        char text[3];
        std::snprintf(text, sizeof text, "%02X", data[index]);
        return std::string(text);
    };
    if (position >= known) {
        // Not even the opcode arrived: one unknown byte.
        ListAdd(BugWnd, kDisassembly, line + "\t??\t\t\t.db ??");
        return 1;
    }
    const uint8_t opcode = data[position];
    const int length = InstructionLength(opcode, BadOps != 0);
    // The byte columns: opcode and up to two operand bytes, then the text.
    auto columns = [&](int count) {
        std::string text;
        for (int i = 0; i < 3; ++i) text += "\t" + (i < count ? hex(position + i) : std::string());
        return text + "\t";
    };
    if (position + length > limit) {
        std::string text = line + columns(length) + ".db ";
        for (int i = 0; i < length; ++i) text += (i ? "," : "") + hex(position + i);
        ListAdd(BugWnd, kDisassembly, text);
        return length;
    }
    const uint8_t byte1 = length > 1 ? data[position + 1] : 0;
    const uint8_t byte2 = length > 2 ? data[position + 2] : 0;
    const Instruction ins = Decode(address, opcode, byte1, byte2, BadOps != 0);
    char operand[16];
    *PutOperand(operand, ins) = '\0';
    ListAdd(BugWnd, kDisassembly, line + columns(ins.length) + ins.mnemonic + operand);
    return ins.length;
}

void Update() {
    DoBanks();
    ShowRegs2();
    DumpBs();

    Exchange link;
    uint8_t pointer[2] = {};
    const bool havePointer =
        link.Send(codes::kGetPointer) && link.Receive(&pointer[0]) && link.Receive(&pointer[1]);
    link.Send(codes::kSetPointer);
    link.Send(Low(RegCursor));
    link.Send(High(RegCursor));
    link.Send(BadOps ? codes::kDisassembleInvalid : codes::kDisassemble);

    // The memory before the cursor (N bytes), followed by the instructions from the cursor on, so
    // that a line before the cursor that runs into it shows the cursor's bytes.
    uint8_t before[256 + 3 * kLines] = {};
    uint8_t count = 0;
    int n = kLines, knownBefore = 0;
    if (link.Receive(&count)) {
        n = count;
        while (knownBefore < n && link.Receive(&before[knownBefore])) ++knownBefore;
    }
    uint8_t after[3 * kLines] = {};
    int m = 0;
    bool outOfStep = false;
    for (int i = 0; i < kLines && link.Ok(); ++i) {
        uint8_t opcode = 0, length = 0;
        if (!link.Receive(&opcode)) break;
        after[m++] = opcode;
        if (!link.Receive(&length)) break;
        if (length < 1 || length > 3) {
            outOfStep = true;  // the bytes after it cannot be told apart
            break;
        }
        const int operands = length - 1;
        for (int k = 0; k < operands && link.Receive(&after[m]); ++k) ++m;
    }
    int knownFirst = knownBefore;
    if (knownBefore == n) {
        std::memcpy(before + n, after, static_cast<size_t>(m));
        knownFirst = n + m;
    }

    ListClear(BugWnd, kDisassembly);
    const unsigned start = (RegCursor - static_cast<unsigned>(n)) & 0xFFFF;
    int position = 0;
    for (int i = 0; i < kLines - 1; ++i)
        position += DisLine(start, before, position, n, knownFirst);
    CursorRel[0] = static_cast<uint16_t>(start);
    CursorRel[1] = static_cast<uint16_t>(start + static_cast<unsigned>(position));
    DisLine(start, before, position, n, knownFirst);
    position = DisLine(RegCursor, after, 0, m, m);
    CursorRel[2] = static_cast<uint16_t>(RegCursor + position);
    for (int i = 0; i < kLines - 1; ++i) position += DisLine(RegCursor, after, position, m, m);
    CursorRel[3] = static_cast<uint16_t>(RegCursor + position);
    ListSelect(BugWnd, kDisassembly, kLines);

    if (!link.Ok()) return;
    uint8_t end = 0;
    if (!outOfStep && ReadByteEx(&end, 0) && end != 0) outOfStep = true;
    if (outOfStep) {
        RecoverLostStep(havePointer, pointer);
        return;
    }
    RestorePointer(havePointer, pointer);
}
