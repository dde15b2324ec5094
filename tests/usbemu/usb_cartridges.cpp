/*
 * Makes cartridge contents by arithmetic alone, so a test can build the same bytes again and
 * compare them with what a dump wrote. PrepareDump() sets up folders, settings, catalogue, plugins
 * and cartridge; ScriptDump() then queues the answers the dump command will ask for, and has to
 * run before that command.
 */
#include "usb_cartridges.h"

#include <gtest/gtest.h>

#include "state/catalogue.h"
#include "state/settings.h"
#include "vcon/cartridge.h"

namespace usbtest {
std::vector<uint8_t> Image(const Board& b, uint32_t seed) {
    std::vector<uint8_t> image =
        harness::Ines{.prg16 = b.prg16, .chr8 = b.chr8, .mapper = b.mapper, .battery = b.battery}
            .Header();
    uint32_t x = seed * 2654435761u + 12345;
    // For kNrom this is 2 * 16384 + 1 * 8192 = 40960 bytes after the header.
    const size_t bytes =
        static_cast<size_t>(b.prg16) * 0x4000 + static_cast<size_t>(b.chr8) * 0x2000;
    for (size_t i = 0; i < bytes; ++i) {
        x = x * 1103515245u + 12345u;
        // A linear congruential generator modulo 2^32 has weak low bits (the lowest just
        // alternates), so the byte is taken from bits 16 to 23.
        image.push_back(static_cast<uint8_t>(x >> 16));
    }
    return image;
}

std::vector<uint8_t> WramPattern() {
    std::vector<uint8_t> wram(0x2000);
    // 13 is odd, so every run of 256 bytes holds each value once: 7, 20, 33 and so on.
    for (size_t i = 0; i < wram.size(); ++i) wram[i] = static_cast<uint8_t>(i * 13 + 7);
    return wram;
}

void PrepareDump(harness::Harness& h, const std::vector<uint8_t>& image,
                 const std::vector<uint8_t>& wram) {
    h.UseOutputFolders();
    SaveCRC = 1;
    SaveFiles = 1;
    MakeUnif = 0;
    // One dump category: fields at columns 1, 17, 33, 40, end 90; room for 10 plugins.
    h.WriteCatalogue(10, {{"*", "-", "0", "Dumpers"},
                          {"NES-NROM-256", "dump_nrom.bin", "0", "test dumper"},
                          {"NES-SNROM", "dump_mmc1.bin", "1", "test dumper"},
                          {"NES-TLROM", "dump_mmc3.bin", "4", "test dumper"},
                          {"*", "-", "0", "end"}});
    ASSERT_TRUE(BuildCatalogue(h.PathOf("mappers.dat"), nullptr));
    h.WritePlugin("clear.bin", "clear");
    for (const char* tag : {"dump_nrom", "dump_mmc1", "dump_mmc3"})
        h.WritePlugin(std::string(tag) + ".bin", tag);
    ASSERT_TRUE(h.InsertImage(image));
    // Needs the cartridge inserted above, since the RAM belongs to it.
    if (!wram.empty()) h.console().Cart()->Wram() = wram;
}

void ScriptDump(harness::Harness& h, const Board& board) {
    // Rows count from 0 after the "Dumpers" heading, so kMmc1Battery's row 1 is NES-SNROM.
    h.ChoosePlugin(0, board.row);
    h.AnswerPrompt("game");
    h.PressStatusOk();
    if (board.battery) h.AnswerQuestion(ui::Answer::Yes, "Really has battery?");
}

}  // namespace usbtest
