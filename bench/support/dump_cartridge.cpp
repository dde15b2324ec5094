/*
 * Builds a cartridge from fixed formulas, prepares a harness so that a dump of it runs unattended,
 * and compares the files written with the same bytes. PrepareDump has to run before the dump
 * command and CheckDumpFiles after it, with the image DumpImage returns.
 */
#include "dump_cartridge.h"

#include <algorithm>

#include "state/catalogue.h"
#include "state/settings.h"
#include "vcon/cartridge.h"

namespace bench {

std::vector<uint8_t> DumpImage() {
    std::vector<uint8_t> image =
        harness::Ines{.prg16 = 32, .chr8 = 32, .mapper = 4, .battery = true}.Header();
    uint32_t x = 12345;
    // Keeps the 16 header bytes and grows the image to 16 + 524288 + 262144 = 786448 bytes.
    image.resize(16 + kPrgBytes + 32 * 0x2000);
    for (size_t i = 16; i < image.size(); ++i) {
        // Unsigned arithmetic wraps modulo 2^32, and the constant seed makes each call return the
        // same image.
        x = x * 1103515245u + 12345u;
        image[i] = static_cast<uint8_t>(x >> 16);
    }
    return image;
}

std::vector<uint8_t> DumpWram() {
    std::vector<uint8_t> wram(0x2000);
    // The cast keeps the value modulo 256: i = 20 gives 267, stored as 11.
    for (size_t i = 0; i < wram.size(); ++i) wram[i] = static_cast<uint8_t>(i * 13 + 7);
    return wram;
}

std::string PrepareDump(harness::Harness& h) {
    h.MakeDir("out/");
    Path_PRG = Path_CHR = Path_WRAM = Path_NES = Path_CRC = h.PathOf("out/");
    SaveCRC = SaveFiles = 1;
    MakeUnif = 0;
    h.WriteCatalogue(10, {{"*", "-", "0", "Dumpers"},
                          {"NES-TLROM", "mmc3.bin", "4", "MMC3 dumper"},
                          {"*", "-", "0", "end"}});
    if (!BuildCatalogue(h.PathOf("mappers.dat"), nullptr)) return "the catalogue cannot be read";
    h.WritePlugin("clear.bin", "clear");
    h.WritePlugin("mmc3.bin", "dump_mmc3");
    std::string error, note;
    auto cart = vcon::Cartridge::FromImage(DumpImage(), &error, &note);
    // A note counts as failure even when a cartridge was made.
    if (!cart || !note.empty()) return "the cartridge: " + error + note;
    // WRAM is filled before the move below, which leaves cart null.
    cart->Wram() = DumpWram();
    h.console().InsertCartridge(std::move(cart));
    h.ChoosePlugin(0, 0);
    h.AnswerPrompt("bench");
    h.PressStatusOk();
    h.AnswerQuestion(ui::Answer::Yes, "Really has battery?");  // asked by the iNES writer
    return "";
}

std::string CheckDumpFiles(harness::Harness& h, const std::vector<uint8_t>& image) {
    auto same = [&](const std::string& file, size_t from, size_t to) {
        const std::string got = h.ReadFile(file);
        // Comparing sizes first keeps std::equal inside the image when the file is longer.
        return got.size() == to - from &&
               std::equal(got.begin(), got.end(), image.begin() + static_cast<long>(from),
                          [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; });
    };
    if (!same("out/bench.nes", 0, image.size())) return "the .nes differs from the cartridge";
    if (!same("out/bench.prg", 16, 16 + kPrgBytes)) return "the .prg differs from the PRG ROM";
    // CHR starts at 16 + 524288 = 524304 and runs to the image's end.
    if (!same("out/bench.chr", 16 + kPrgBytes, image.size()))
        return "the .chr differs from the CHR ROM";
    const std::string sav = h.ReadFile("out/bench.sav");
    if (std::vector<uint8_t>(sav.begin(), sav.end()) != DumpWram())
        return "the .sav differs from WRAM";
    return "";
}

}  // namespace bench
