// RAM Cart with the program's own generated plugin set, as a user of the virtual console meets
// it: the writable cartridge chosen in the settings, the main window's button, the built-in
// category's plugin files starting their device programs.
#include <gtest/gtest.h>

#include <filesystem>

#include "commands/console_commands.h"
#include "dialogs/status_window.h"
#include "harness.h"
#include "shell/KorvaneW.h"
#include "startup/config.h"
#include "startup/device_choice.h"
#include "state/catalogue.h"
#include "state/settings.h"
#include "vcon/console.h"
#include "vcon/writable_cartridge.h"

#ifndef KORVANE_PLUGIN_SET_DIR
#define KORVANE_PLUGIN_SET_DIR ""
#endif

using harness::Harness;
using Bytes = std::vector<uint8_t>;

namespace {

const std::string kSetDir = KORVANE_PLUGIN_SET_DIR;

void InstallPluginSet(Harness& h) {
    std::filesystem::copy(kSetDir + "/Plugdone", h.PathOf("Plugdone"),
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(kSetDir + "/mappers.dat", h.PathOf("mappers.dat"));
    for (const char* dir : {"Finished", "Parts", "CRC"}) h.MakeDir(dir);
}

Bytes Image(int mapper, int prg16, int chr8, size_t dataBytes = 0) {
    Bytes image = {'N',
                   'E',
                   'S',
                   0x1A,
                   static_cast<uint8_t>(prg16),
                   static_cast<uint8_t>(chr8),
                   static_cast<uint8_t>((mapper & 0x0F) << 4),
                   static_cast<uint8_t>(mapper & 0xF0)};
    image.resize(16);
    if (dataBytes == 0)
        dataBytes = static_cast<size_t>(prg16) * 0x4000 + static_cast<size_t>(chr8) * 0x2000;
    for (size_t i = 0; i < dataBytes; ++i) image.push_back(static_cast<uint8_t>(i * 7 + i / 4096));
    return image;
}

}  // namespace

// The built-in category as the catalogue makes it, each entry's file in the generated set with
// a device program behind its tag.
TEST(RamCartPluginSet, TheBuiltInEntriesHaveTheirPluginsAndDevicePrograms) {
    ASSERT_FALSE(kSetDir.empty());
    vcon::RegisterBuiltinPrograms();
    ASSERT_TRUE(BuildCatalogue(kSetDir + "/mappers.dat", nullptr));
    const PluginCategory* builtin = Plugins[Plugins.size() - 2];
    ASSERT_NE(builtin, nullptr);
    EXPECT_EQ(builtin->type, -1);
    EXPECT_EQ(builtin->name, "RAM/Flash cartridge programmer");
    const char* const table[][3] = {
        {"Ketra", "ketra.bin", "NROM cart with 32K PRG RAM and 8K CHR RAM"},
        {"Dovetta", "dovetta.bin", "CNROM cart with 32K PRG RAM and 32KB CHR RAM"},
        {"Pellan", "pellan.bin", "Zarvel's flash cart for UNROM"},
        {"Trelliq Lite", "tqlite.bin", "Trelliq Lite RAM Cart loader"},
        {"Trelliq Boot", "tq.bin", "Trelliq Boot Flasher"},
        {"Sorvan Flasher", "sorvan.bin", "Sorvan House Flasher"},
        {"nollet2017 Flasher", "nollet17.bin", "nollet2017 Flasher"},
    };
    for (int num = 0; num < 7; ++num) {
        const PluginInfo* p = builtin->list[static_cast<size_t>(num)];
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->num, num);
        EXPECT_EQ(p->name, table[num][0]);
        EXPECT_EQ(p->file, table[num][1]);
        EXPECT_EQ(p->desc, table[num][2]);
        EXPECT_TRUE(std::filesystem::is_regular_file(kSetDir + "/Plugdone/" + p->file)) << p->file;
        EXPECT_TRUE(vcon::ProgramKnown(p->file.substr(0, p->file.size() - 4))) << p->file;
    }
    // None of the file's own categories offers them again.
    for (const PluginCategory* c : Plugins) {
        if (c == nullptr || c == builtin) continue;
        EXPECT_NE(c->type, -1) << c->name;
    }
    FreeCatalogue();
}

// The main window's RAM Cart button loads a game into the RAM cartridge that the settings put in
// the slot; its Dump Cart button then reads the same image back.
TEST(RamCartPluginSet, TheButtonLoadsTheSettingsCartridgeAndDumpCartReadsItBack) {
    ASSERT_FALSE(kSetDir.empty());
    Harness h;
    InstallPluginSet(h);
    const Bytes image = Image(0, 2, 1);
    h.WriteFile("game.nes", std::string(image.begin(), image.end()));
    h.WriteIni("[Virtual Console]\nEnabled=1\nWritable=ram-nrom\n");
    SetDriverOverride(nullptr);
    auto click = [&](int control) {
        h.user().InLoop([control](ui::Window) { ui::UserClick(topHWnd, control); });
    };
    click(1009);           // RAM Cart
    h.ChoosePlugin(0, 0);  // Ketra
    h.AnswerFile(h.PathOf("game.nes"));
    h.PressStatusOk();
    click(1012);           // Dump Cart
    h.ChoosePlugin(0, 0);  // NES-NROM
    h.AnswerPrompt("dump");
    h.PressStatusOk();
    h.user().InLoop([](ui::Window) { ui::UserClose(topHWnd); });
    ASSERT_TRUE(h.Run([] { WinMain(Instance{}); }));
    EXPECT_EQ(HWVer, 4u);
    const std::vector<std::string> lines = h.StatusLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Program running - Press OK to exit."),
              lines.end());
    EXPECT_TRUE(h.ReadFile("Finished/dump.nes") == std::string(image.begin(), image.end()))
        << ::testing::PrintToString(h.Transcript());
}

// Each loader of the built-in category, with its generated plugin, fills the cartridge the
// settings chose.
TEST(RamCartPluginSet, EveryGeneratedLoaderPluginFillsItsCartridge) {
    ASSERT_FALSE(kSetDir.empty());
    struct Case {
        int row;
        const char* slot;
        Bytes image;
        size_t prgFrom;  // the PRG data the cartridge must hold, from the image
        size_t prgBytes;
    } cases[] = {
        {0, "ram-nrom", Image(0, 2, 1), 16, 0x8000},
        {1, "ram-cnrom", Image(3, 2, 4), 16, 0x8000},
        {2, "flash-unrom", Image(2, 16, 0), 16, 0x40000},
        {3, "ram-nrom", Image(1, 8, 2), 16, 0x20000},
        {4, "flash-unrom", Image(2, 4, 0), 16, 0x10000},
        {5, "flash-unrom", Image(2, 4, 0), 16, 0x10000},
        {6, "flash-4m", Image(2, 0, 0, 4u << 20), 16, 4u << 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        Harness h;
        InstallPluginSet(h);
        h.WriteFile("game.nes", std::string(c.image.begin(), c.image.end()));
        h.WriteIni(std::string("[Virtual Console]\nEnabled=1\nWritable=") + c.slot + "\n");
        SetDriverOverride(nullptr);
        ASSERT_TRUE(h.Run([] { Startup(); }));
        ActiveVirtualConsole()->RecordDataBytes(false);
        h.ChoosePlugin(0, c.row);
        h.AnswerFile(h.PathOf("game.nes"));
        if (c.row == 1) h.PressStatusOk();  // write protect, then OK
        h.PressStatusOk();
        int result = -1;
        ASSERT_TRUE(h.Run([&] { result = CMD_RAMCART(); }));
        EXPECT_EQ(result, 1);
        const vcon::WritableBoard* board = vcon::WritableIn(*ActiveVirtualConsole());
        ASSERT_NE(board, nullptr);
        EXPECT_EQ(board->Name(), std::string(c.slot));
        EXPECT_TRUE(Bytes(board->PrgMemory().begin(), board->PrgMemory().begin() + c.prgBytes) ==
                    Bytes(c.image.begin() + c.prgFrom, c.image.begin() + c.prgFrom + c.prgBytes));
    }
}
