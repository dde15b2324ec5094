// Writes the binary seeds of the fuzz targets into <corpus>/<target>/, and takes a few files of
// the generated plugin set as seeds too:
//
//   fuzz_seeds <corpus dir> <plugin set dir>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

fs::path g_corpus;
// Cleared by a failed write or copy and never set again, so the remaining seeds are still
// attempted and main reports the failure in its exit code.
bool g_ok = true;

void Seed(const std::string& target, const std::string& name, const Bytes& bytes) {
    // This form throws, so a directory that cannot be made ends the program instead of clearing
    // g_ok.
    fs::create_directories(g_corpus / target);
    std::ofstream out(g_corpus / target / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "cannot write the seed %s/%s\n", target.c_str(), name.c_str());
        g_ok = false;
    }
}

void SeedFrom(const std::string& target, const fs::path& file) {
    std::error_code ec;
    fs::create_directories(g_corpus / target);
    // Without overwrite_existing, a second run into the same corpus would report an error for each
    // file already there.
    fs::copy_file(file, g_corpus / target / file.filename(), fs::copy_options::overwrite_existing,
                  ec);
    if (ec) {
        std::fprintf(stderr, "cannot copy %s: %s\n", file.c_str(), ec.message().c_str());
        g_ok = false;
    }
}

// The left side is taken by value, so a chain of sums moves its growing temporary along and copies
// just the right sides.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A literal passed here stops at its first zero byte, so callers add zeros separately as Bytes{0}.
Bytes Text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// Counts up and wraps at 256: Fill(4, 0xFE) gives FE FF 00 01.
Bytes Fill(size_t n, uint8_t first = 0) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(first + i);
    return b;
}

// Builds the 16-byte header alone. The sizes are counts of 16 KiB and 8 KiB units and need not
// match what the caller appends.
Bytes INes(uint8_t prg16, uint8_t chr8, uint8_t flags6, uint8_t flags7 = 0) {
    return {'N', 'E', 'S', 0x1A, prg16, chr8, flags6, flags7, 0, 0, 0, 0, 0, 0, 0, 0};
}

// Low byte first: 1000 (0x3E8) becomes E8 03 00 00.
Bytes Le32(uint32_t v) {
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 24)};
}

Bytes Chunk(const char* id, const Bytes& data) {
    // The length counts the data without the 8 bytes before it, so 32 bytes of data make a 40-byte
    // chunk. `id` must have at least four characters.
    return Text(std::string(id, 4)) + Le32(static_cast<uint32_t>(data.size())) + data;
}

Bytes UnifHeader() {
    // 4 + 4 + 24 = 32 bytes.
    return Text("UNIF") + Le32(7) + Bytes(24, 0);
}

// A dump stream block header: the length in 256-byte units, then the type.
Bytes Block(unsigned kb, uint8_t type) {
    // 1 KiB is 4 units, giving 04 00 and the type. Two bytes hold at most 65535 units, so `kb`
    // must stay at or below 16383.
    unsigned units = kb * 4;
    return {static_cast<uint8_t>(units), static_cast<uint8_t>(units >> 8), type};
}

// A plugin file: 128-byte header, a 1024-byte code block with a device program's tag, a text.
Bytes Plugin(const std::string& tag, const std::string& text) {
    Bytes code(1024, 0);
    code[0] = 0x4C;
    code[2] = 0x04;
    std::string t = "KVCON:" + tag;
    // The tag lands at offset 128 + 16 = 144 of the file. With its 6-character prefix it must fit
    // the 1008 bytes left in the block, as the copy checks no bounds.
    std::copy(t.begin(), t.end(), code.begin() + 16);
    return Bytes(128, 0) + code + Text(text);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <corpus dir> <plugin set dir>\n", argv[0]);
        return 2;
    }
    g_corpus = argv[1];
    const fs::path set = argv[2];

    SeedFrom("catalogue", set / "mappers.dat");

    Seed("ini", "crlf.ini",
         Text("[USB Korvane]\r\nPRGPath=Parts\r\nSaveCRC=1\r\n\r\n[Virtual Console]\r\n"
              "Enabled=1\r\n"));
    // A zero byte inside one value, a lone carriage return inside another, and text after a
    // closing quote.
    Seed("ini", "nul-and-cr.ini",
         Text("[USB Korvane]\nCHRPath=out/P") + Bytes{0} +
             Text("arts\nNESPath=Fin\rished\nMakeUnif=\"-12\"x"));

    Seed("split_nes", "empty-image.nes", INes(0, 0, 0));
    Seed("split_nes", "too-large.nes", INes(0, 0, 0x01) + Fill(5));
    // The header announces 16384 + 8192 bytes and 64 follow.
    Seed("split_nes", "too-small.nes", INes(1, 1, 0) + Fill(64));
    Seed("split_nes", "short-header.nes", Text("NES\x1A\x01"));
    SeedFrom("split_nes", set / "demo.nes");

    Seed("split_unif", "board.unf",
         UnifHeader() + Chunk("MAPR", Text("NES-NROM-256") + Bytes{0}) + Chunk("MIRR", {1}) +
             Chunk("DINF", Text("Dumper") + Bytes(98, 0) + Bytes{22, 12, 0xD0, 0x07} +
                               Text("Program") + Bytes(93, 0)) +
             Chunk("PRG0", Fill(32)) + Chunk("CHR0", Fill(16, 0x80)) + Chunk("PRG1", Fill(8)));
    // The last chunk is put together by hand because Chunk always writes the true length: this one
    // announces 1000 bytes and holds 6. The others have a character just below '0' as number, no
    // data, or very little of it.
    Seed("split_unif", "odd-chunks.unf",
         UnifHeader() + Chunk("PRG/", Fill(4)) + Chunk("MIRR", {}) + Chunk("DINF", Fill(10)) +
             Chunk("CHR9", Fill(3)) + Text("PRGA") + Le32(1000) + Fill(6));
    Seed("split_unif", "short-header.unf", Text("UNIF") + Le32(7));

    Seed("cartridge", "short-prg.nes", INes(2, 1, 0x10) + Fill(100));
    Seed("cartridge", "no-prg.nes", INes(0, 1, 0x00));
    // Header, then bus operations for the completed image: kind (0 CPU write, 1 CPU read, 2 PPU
    // write, 3 PPU read), address low, address high, value.
    Seed("cartridge", "mmc1-writes.nes",
         INes(8, 4, 0x12) + Bytes{0, 0x00, 0x80, 0x80, 0, 0x00, 0x80, 0x01, 0, 0x00, 0xE0, 0x03,
                                  1, 0x00, 0xC0, 0x00, 2, 0x10, 0x00, 0x55, 3, 0x10, 0x00, 0x00});
    // The high half of 0x43 is the mapper, 4. Eight operations of four bytes follow: six CPU
    // writes, a CPU read at 0x6000 and a PPU read at 0x0400.
    Seed("cartridge", "mmc3-writes.nes",
         INes(16, 8, 0x43, 0x00) + Bytes{0, 0x00, 0x80, 0x06, 0, 0x01, 0x80, 0x03,
                                         0, 0x00, 0xA0, 0x01, 0, 0x00, 0xC0, 0x10,
                                         0, 0x01, 0xE0, 0x00, 0, 0x01, 0xA0, 0x80,
                                         1, 0x00, 0x60, 0x00, 3, 0x00, 0x04, 0x00});
    Seed("cartridge", "trainer.nes", INes(1, 0, 0x06) + Fill(16));
    SeedFrom("cartridge", set / "demo.nes");

    // Answers to the offset and address questions, the invalid-opcode answer, then the code.
    const Bytes code = {0xA9, 0x00, 0x8D, 0x00, 0x20, 0x4C, 0x00, 0x80, 0x02, 0x6C, 0xFF,
                        0x10, 0xFE, 0xBD, 0xFF, 0xFF, 0x20, 0xEF, 0xFF, 0x40, 0x60, 0xEA};
    Seed("disasm", "plain", Text("0\n0x8000\nn\n") + code);
    // Skipping 2 of the 22 code bytes leaves 20, but only 16 addresses remain from 0xFFF0 to
    // 0xFFFF, so the code runs past the top of the address space.
    Seed("disasm", "invalid-ops", Text("2\n0xFFF0\ny\n") + code);
    // 010 is 8 when read as octal and 10 as decimal; the address has spaces around it.
    Seed("disasm", "octal-and-junk", Text("010\n 65535 \ny\n") + code);
    Seed("disasm", "negative-offset", Text("-1\n\n\n") + code);

    // Each Block(1, ...) announces 4 units, which matches the 1024 bytes after it; Block(0, 0)
    // closes the stream.
    Seed("dump_stream", "prg-and-chr",
         Bytes{0x00} + Block(1, 1) + Fill(1024) + Block(1, 2) + Fill(1024, 0x40) + Block(0, 0));
    Seed("dump_stream", "with-wram",
         Bytes{0x05} + Block(1, 1) + Fill(1024) + Block(1, 3) + Fill(1024, 7) + Block(0, 0));
    // The two headers stand back to back; the second announces 2048 bytes, and 1100 bytes follow
    // with no closing block.
    Seed("dump_stream", "interval", Bytes{0x01} + Block(1, 4) + Block(2, 1) + Fill(1100));
    Seed("dump_stream", "unknown-type", Bytes{0x00} + Block(0, 1) + Block(1, 9));
    Seed("dump_stream", "end-only", Bytes{0x00} + Block(0, 0));
    // Announces 4096 bytes and stops after 300.
    Seed("dump_stream", "broken-off", Bytes{0x02} + Block(4, 1) + Fill(300));

    // A record is a letter, a digit and four hex digits counting 256-byte units: 0x0080 is 32 KiB
    // and 0x0020 is 8 KiB, the sizes of the raw files the plugin target writes.
    Seed("plugin", "layout.bin", Plugin("dump_nrom", "P00080C00020"));
    // ZZ is not hex, so the second record is bad, and the target checks that the good first one is
    // dropped with it.
    Seed("plugin", "bad-layout.bin", Plugin("dump_cnrom", "P00040P1ZZ40"));
    // The same totals in two pieces each: twice 16 KiB of PRG and twice 4 KiB of CHR.
    Seed("plugin", "pieces.bin", Plugin("idle", "P00040P10040C00010C10010"));
    // Ends inside the 128-byte header.
    Seed("plugin", "short.bin", Bytes(100, 0x4C));
    SeedFrom("plugin", set / "Plugdone" / "dump_cnrom.bin");
    SeedFrom("plugin", set / "Plugdone" / "clear.bin");
    // The debugger's answers after one click (step): the registers (A X Y P S, PC, breakpoint,
    // cycles, status), then disassembly lines (length, bytes, end byte 0) and memory.
    const Bytes regs = {0x05, 0x00, 0x00, 0x24, 0xFD, 0x00, 0xC0, 0x00, 0x00, 0x07, 0x00, 0x00};
    Seed("vorpex", "start", Bytes{0} + regs + Fill(600, 0xEA));
    Seed("vorpex", "step-and-run",
         Bytes{2, 0, 1} + regs + Fill(200, 0xEA) + regs + Bytes{2} + Fill(400, 0xEA));
    // The first line length is 4, more than the three bytes a 6502 instruction can have.
    Seed("vorpex", "bad-lengths",
         Bytes{1, 0} + regs + Bytes{4, 0xA9, 0x05, 0x00, 0x00, 7, 1, 0} + Fill(300));
    // Tallisk: clicks (read, bank info on, dump), then the plugin's answers.
    Seed("tallisk", "read-banks-dump",
         Bytes{3, 0, 7, 10} + Fill(64) + Fill(4096 + 320, 3) + Fill(2048, 9));
    // 00 04 is 1024 with the low byte first, the number of bytes after it.
    Seed("tallisk", "receive", Bytes{1, 11} + Bytes{0x00, 0x04} + Fill(1024, 1));
    // RAM Cart: the loader, then what its plugin answers (erase count, progress, result).
    Seed("loader_result", "ketra", Bytes{0});
    Seed("loader_result", "pellan-ok", Bytes{2, 64} + Fill(64) + Bytes{0});
    Seed("loader_result", "trelliq-fails", Bytes{4, 64} + Fill(64) + Bytes{1});
    Seed("loader_result", "nollet", Bytes{6, 0, 0});
    // Announces a count of 200 but brings 10 bytes, so further reads return nothing.
    Seed("loader_result", "erase-cut-short", Bytes{3, 200} + Fill(10));
    // Exactly the 2048 bytes a complete download needs.
    Seed("gar_download", "whole", Fill(2048, 0x11));
    Seed("gar_download", "cut-short", Fill(1000, 0x22));

    // NSF: the 128-byte header (songs, addresses, texts, speeds, banks), then the code.
    Bytes nsf = Text("NESM\x1A") + Bytes{1, 3, 1, 0x00, 0x80, 0x00, 0x80, 0x03, 0x80};
    auto field = [](const std::string& text) {
        Bytes b = Text(text);
        // Pads to the fixed 32-byte field; a longer text would be cut without a closing zero.
        b.resize(32, 0);
        return b;
    };
    // 14 bytes so far, three fields of 32, 2 for a speed, 8 banks and 8 more make 14 + 96 + 2 + 8
    // + 8 = 128. A change to one part shifts everything after it.
    nsf = nsf + field("A tune") + field("Someone") + field("2026 Nobody") + Bytes{0x1A, 0x41} +
          Bytes{0, 1, 2, 3, 0, 0, 0, 0} + Bytes{0x20, 0x4E, 0, 0, 0, 0, 0, 0};
    // The returns (0x60) at offsets 0 and 3 match the header's addresses 0x8000 and 0x8003.
    Seed("nsf", "three-songs.nsf", nsf + Bytes{0x60, 0xEA, 0xEA, 0x60} + Fill(200));
    // A full 128-byte header (5 + 3 + 120) whose song count is 0.
    Seed("nsf", "no-songs.nsf", Text("NESM\x1A") + Bytes{1, 0, 0} + Bytes(120, 0));
    Seed("nsf", "short.nsf", Text("NESM\x1A") + Bytes{1, 5});
    Seed("regdump", "nes.txt",
         Bytes{0} + Text("Write:  4015:0F\nFrame 1\nWrite:  4008:F8\n  Write: 4010:80\nFrame 2\n"));
    // The odd first byte picks VRC7. An empty line, a line without a pair and uneven spacing sit
    // among the writes.
    Seed("regdump", "vrc7.txt", Bytes{1} + Text("9030  A5\n9010  20\n\n9030  05\nxx\n9010 1F\n"));
    Seed("vrc7_instruments", "set.bin", Bytes{3, 0, 2, 1} + Fill(128, 0x31));
    Seed("vrc7_instruments", "short.bin", Bytes{1, 2} + Fill(40));
    Seed("vrc7_instruments", "long.bin", Bytes{0} + Fill(200, 0x70));

    // A saved RAM cartridge (NROM wiring): magic, name, mirroring, shape, then 256 KiB PRG and
    // 128 KiB CHR memory.
    const std::string kind = "ram-nrom";
    Bytes saved = Text("KVSLOT\x1A\x01") + Bytes{static_cast<uint8_t>(kind.size())} + Text(kind) +
                  Bytes{1, 0, 0} + Le32(32 * 1024) + Le32(8 * 1024);
    // Each memory comes after its own size, so the two numbers in a pair must change together.
    saved = saved + Le32(256 * 1024) + Fill(256 * 1024) + Le32(128 * 1024) + Fill(128 * 1024, 9);
    Seed("slot_save", "ram-nrom.sav", saved);
    // The name length is written by hand here: 11 for "flash-unrom". The file ends right after
    // announcing 256 KiB.
    Seed("slot_save", "header-only.sav",
         Text("KVSLOT\x1A\x01") + Bytes{11} + Text("flash-unrom") + Bytes{0, 2, 0} + Le32(0) +
             Le32(0) + Le32(256 * 1024));
    return g_ok ? 0 : 1;
}
