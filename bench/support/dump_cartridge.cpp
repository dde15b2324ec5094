#include "dump_cartridge.h"

#include <algorithm>

namespace bench {

std::vector<uint8_t> DumpImage() {
    std::vector<uint8_t> image =
        harness::Ines{.prg16 = 32, .chr8 = 32, .mapper = 4, .battery = true}.Header();
    uint32_t x = 12345;
    image.resize(16 + kPrgBytes + 32 * 0x2000);
    for (size_t i = 16; i < image.size(); ++i) {
        x = x * 1103515245u + 12345u;
        image[i] = static_cast<uint8_t>(x >> 16);
    }
    return image;
}

std::vector<uint8_t> DumpWram() {
    std::vector<uint8_t> wram(0x2000);
    for (size_t i = 0; i < wram.size(); ++i) wram[i] = static_cast<uint8_t>(i * 13 + 7);
    return wram;
}

std::string CheckDumpFiles(harness::Harness& h, const std::vector<uint8_t>& image) {
    auto same = [&](const std::string& file, size_t from, size_t to) {
        const std::string got = h.ReadFile(file);
        return got.size() == to - from &&
               std::equal(got.begin(), got.end(), image.begin() + static_cast<long>(from),
                          [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; });
    };
    if (!same("out/bench.nes", 0, image.size())) return "the .nes differs from the cartridge";
    if (!same("out/bench.prg", 16, 16 + kPrgBytes)) return "the .prg differs from the PRG ROM";
    if (!same("out/bench.chr", 16 + kPrgBytes, image.size()))
        return "the .chr differs from the CHR ROM";
    const std::string sav = h.ReadFile("out/bench.sav");
    if (std::vector<uint8_t>(sav.begin(), sav.end()) != DumpWram())
        return "the .sav differs from WRAM";
    return "";
}

}  // namespace bench
