#include "debug/c_disasm.h"
#include "platform/sys/file_ptr.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "dialogs/prompts.h"
#include "platform/sys/files.h"
#include "platform/sys/number.h"
#include "state/settings.h"

namespace disasm {
namespace {

char* PutHex(char* p, unsigned value, int digits) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (int i = digits - 1; i >= 0; --i) p[i] = kHex[value & 0xF], value >>= 4;
    return p + digits;
}

char* PutText(char* p, const char* text) {
    while (*text) *p++ = *text++;
    return p;
}

// Listing lines collected in a fixed buffer and written in large blocks.
class LineSink {
  public:
    explicit LineSink(std::FILE* out) : out_(out) {}
    char* Room() {
        if (used_ + kMaxLine > sizeof buffer_) Flush();
        return buffer_ + used_;
    }
    void Commit(size_t length) { used_ += length; }
    bool Flush() {
        if (ok_ && used_ != 0 && std::fwrite(buffer_, 1, used_, out_) != used_) ok_ = false;
        used_ = 0;
        return ok_;
    }

  private:
    std::FILE* out_;
    size_t used_ = 0;
    bool ok_ = true;
    char buffer_[32 * 1024];
};

}  // namespace

size_t FormatLine(char* line, unsigned address, const unsigned char bytes[3],
                  const Instruction& ins) {
    // "AAAA  OP B1 B2 MNEM operand\n": the byte columns are padded to three bytes.
    char* p = PutHex(line, address, 4);
    *p++ = ' ';
    *p++ = ' ';
    p = PutHex(p, bytes[0], 2);
    for (int i = 1; i < 3; ++i) {
        *p++ = ' ';
        if (i < ins.length) {
            p = PutHex(p, bytes[i], 2);
        } else {
            *p++ = ' ';
            *p++ = ' ';
        }
    }
    *p++ = ' ';
    p = PutText(p, ins.mnemonic);
    p = PutOperand(p, ins);
    *p++ = '\n';
    return static_cast<size_t>(p - line);
}

size_t BytesWanted(long long address) {
    if (address < 0 || address > 0xFFFF) return 0;
    // An instruction may start at $FFFF and take two bytes after it.
    return static_cast<size_t>(0x10000 - address + 2);
}

bool ReadCode(std::FILE* in, long long offset, size_t wanted, std::vector<unsigned char>* code) {
    code->clear();
    if (wanted == 0) return true;
    if (std::fseek(in, 0, SEEK_END) != 0) return false;
    long size = std::ftell(in);
    if (size < 0) return false;
    if (offset >= size) return true;
    if (std::fseek(in, static_cast<long>(offset), SEEK_SET) != 0) return false;
    code->resize(std::min(wanted, static_cast<size_t>(size - offset)));
    code->resize(std::fread(code->data(), 1, code->size(), in));
    return !std::ferror(in);
}

bool WriteListing(std::FILE* out, const unsigned char* code, size_t size, long long address,
                  bool invalidOps) {
    LineSink sink(out);
    size_t position = 0;
    while (address >= 0 && address <= 0xFFFF && position < size) {
        unsigned char bytes[3] = {code[position], 0, 0};
        int length = InstructionLength(bytes[0], invalidOps);
        // Operand bytes past the end of the code stay 0; the listing ends after this line.
        for (int i = 1; i < length && position + i < size; ++i) bytes[i] = code[position + i];
        Instruction ins =
            Decode(static_cast<unsigned>(address), bytes[0], bytes[1], bytes[2], invalidOps);
        char* line = sink.Room();
        sink.Commit(FormatLine(line, static_cast<unsigned>(address), bytes, ins));
        position += length;
        address += length;
    }
    // Flushed here so that a full disk shows now rather than only when the file is closed.
    return sink.Flush() && std::fflush(out) == 0;
}

}  // namespace disasm

namespace {

constexpr char kCaption[] = "USB Korvane - Disassemble";

using File = FilePtr;

int Fail(const char* text) {
    ui::MessageBox(topHWnd, text, kCaption, ui::BoxKind::Error);
    return 0;
}

// The number the user typed, or `fallback` for a cancel or an answer that is not a number.
long long AskNumber(const char* question, long long fallback) {
    PromptTitle = question;
    long long value;
    if (Prompt(topHWnd) && sys::WholeNumber(PromptResult, sys::Notation::C, &value)) return value;
    return fallback;
}

// Also true for two names of one file (links); false while `b` does not exist.
bool SameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    return std::filesystem::equivalent(a, b, ec);
}

}  // namespace

int CMD_DISASM() {
    std::string inPath;
    if (!PromptFile(topHWnd, {{"6502 Binary Data (*.*)", "*.*"}}, &inPath, nullptr, nullptr,
                    kAskCodeSegment, "*", 0))
        return 0;
    // A device such as /dev/zero is read for the bounded amount the listing needs.
    File in = sys::OpenInput(inPath, true);
    if (!in) return Fail("Failed to open file!");

    long long offset = AskNumber(kAskFileOffset, 0);
    if (offset < 0) {
        in.reset();
        return Fail("Invalid file offset!");
    }
    long long address = AskNumber(kAskFirstAddress, 0x8000);

    // The listing covers at most 64 KiB of address space, so the code it needs is read at once,
    // before anything is created.
    std::vector<unsigned char> code;
    bool read = disasm::ReadCode(in.get(), offset, disasm::BytesWanted(address), &code);
    in.reset();
    if (!read) return Fail("Failed to read file!");

    std::string outPath;
    if (!PromptFile(topHWnd, {{"Disassembly (*.ASM)", "*.asm"}}, &outPath, nullptr, nullptr,
                    kAskListingFile, "asm", 1))
        return 0;
    // Creating the input as the output would empty it: refuse, and leave the binary as it is.
    if (SameFile(inPath, outPath)) return Fail("Failed to create output file!");
    File out = sys::OpenOutput(outPath);
    if (!out) return Fail("Failed to create output file!");

    bool invalidOps = ui::MessageBox(topHWnd, kAskInvalidOpcodes, kCaption, ui::BoxKind::YesNo) ==
                      ui::Answer::Yes;
    bool written = disasm::WriteListing(out.get(), code.data(), code.size(), address, invalidOps);
    written = std::fclose(out.release()) == 0 && written;
    if (!written) {
        // A listing cut short by a full disk is worse than none, if the file is ours to remove.
        sys::RemoveOutput(outPath);
        return Fail("Failed to write output file!");
    }
    return 1;
}
