#include "plugin_file.h"

#include <algorithm>
#include <stdexcept>

#include "asm6502.h"

namespace {

// The characters the virtual console accepts in a device program's name.
bool IsTagCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.';
}

// The code block. On a real console it only settles into an endless loop, so uploading any of
// these plugins there does no harm:
//
//   $0400  78        SEI          ; no interrupts
//   $0401  D8        CLD          ; binary arithmetic
//   $0402  A2 FF     LDX #$FF
//   $0404  9A        TXS          ; stack at $01FF
//   $0405  A9 00     LDA #$00
//   $0407  8D 00 20  STA $2000    ; no NMI
//   $040A  8D 01 20  STA $2001    ; rendering off
//   $040D  4C 0D 04  idle: JMP idle
//   $0410  "KVCON:<name>", $00    ; never executed
std::vector<uint8_t> CodeBlock(const std::string& stem) {
    using asm6502::Mode;
    asm6502::Assembler a(kPluginOrigin);
    a.Op("SEI");
    a.Op("CLD");
    a.Op("LDX", Mode::Immediate, 0xFF);
    a.Op("TXS");
    a.Op("LDA", Mode::Immediate, 0x00);
    a.Op("STA", Mode::Absolute, 0x2000);
    a.Op("STA", Mode::Absolute, 0x2001);
    a.Label("idle");
    a.OpTo("JMP", Mode::Absolute, "idle");
    a.Text(kDeviceTagPrefix);
    a.Text(stem);
    a.Byte(0);
    std::vector<uint8_t> code = a.Finish();
    if (code.size() > kPluginCodeSize) {
        throw std::runtime_error("code block of " + stem + " is longer than 1024 bytes");
    }
    code.resize(kPluginCodeSize, 0);
    return code;
}

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Records of six characters: 'P' or 'C', a chunk number 0-9, a size in 256-byte units as four
// hexadecimal digits.
void CheckLayoutText(const std::string& file_name, std::string_view text) {
    constexpr std::size_t kRecord = 6;
    constexpr std::size_t kMaxText = 255;
    bool ok = text.size() <= kMaxText && text.size() % kRecord == 0;
    for (std::size_t at = 0; ok && at < text.size(); at += kRecord) {
        std::string_view record = text.substr(at, kRecord);
        ok = (record[0] == 'P' || record[0] == 'C') && record[1] >= '0' && record[1] <= '9' &&
             std::all_of(record.begin() + 2, record.end(), IsHexDigit);
    }
    if (!ok) throw std::runtime_error("layout text of " + file_name + " is not whole records");
}

std::vector<uint8_t> Header(const std::string& file_name) {
    const std::string id = "USB Korvane plugin " + file_name + " (virtual console)";
    if (id.size() >= kPluginHeaderSize) {
        throw std::runtime_error("plugin name too long for the header: " + file_name);
    }
    std::vector<uint8_t> header(kPluginHeaderSize, 0);
    std::copy(id.begin(), id.end(), header.begin());
    return header;
}

}  // namespace

std::string PluginStem(const std::string& file_name) {
    constexpr std::string_view kExtension = ".bin";
    if (file_name.size() <= kExtension.size() || !file_name.ends_with(kExtension)) {
        throw std::runtime_error("plugin file name without \".bin\": " + file_name);
    }
    return file_name.substr(0, file_name.size() - kExtension.size());
}

std::vector<uint8_t> MakePluginFile(const std::string& file_name, std::string_view text) {
    const std::string stem = PluginStem(file_name);
    // The console reads at most 64 characters of a name.
    if (stem.size() > 64 || !std::all_of(stem.begin(), stem.end(), IsTagCharacter)) {
        throw std::runtime_error("plugin name unusable as a device program tag: " + file_name);
    }
    CheckLayoutText(file_name, text);
    std::vector<uint8_t> file = Header(file_name);
    const std::vector<uint8_t> code = CodeBlock(stem);
    file.insert(file.end(), code.begin(), code.end());
    file.insert(file.end(), text.begin(), text.end());
    return file;
}
