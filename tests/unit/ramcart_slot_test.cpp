// The writable cartridges: how the settings and Options put one into the virtual console's slot,
// and how their memories behave (flash only clears bits, a write-protected board takes nothing).
#include <gtest/gtest.h>

#include "harness.h"
#include "shell/shell_commands.h"
#include "startup/device_choice.h"
#include "state/settings.h"
#include "vcon/cartridge.h"
#include "vcon/console.h"
#include "vcon/writable_cartridge.h"

using harness::Box;
using harness::Harness;

namespace {

constexpr int kOptions = 106;
constexpr int kWritable = 1204;

// The console the settings choose now (as at start-up and at every Reconnect USB).
vcon::Console& Connect(Harness& h, const std::string& section) {
    h.WriteIni("[Virtual Console]\nEnabled=1\n" + section);
    SetDriverOverride(nullptr);
    SelectDriver();
    EXPECT_NE(ActiveVirtualConsole(), nullptr);
    return *ActiveVirtualConsole();
}

std::vector<uint8_t> DemoImage() {
    std::vector<uint8_t> image = harness::Ines{.prg16 = 1, .chr8 = 1}.Header();
    image.resize(16 + 0x4000 + 0x2000, 0x5A);
    return image;
}

}  // namespace

TEST(RamCartSlot, TheSettingChoosesTheCartridgeAndAReconnectKeepsWhatWasLoaded) {
    Harness h;
    const std::vector<uint8_t> demo = DemoImage();
    h.WriteFile("demo.nes", std::string(demo.begin(), demo.end()));

    vcon::Console& c = Connect(h, "Cartridge=demo.nes\nWritable=ram-nrom\n");
    EXPECT_EQ(vcon::SlotChoiceOf(c), "ram-nrom");
    ASSERT_NE(vcon::WritableIn(c), nullptr);
    EXPECT_EQ(c.Cart()->MapperNumber(), 0);
    // What a load stored stays through a reconnect with the same setting.
    vcon::WritableIn(c)->StorePrg(0, 0x42);
    vcon::WritableIn(c)->PresentIn(c, {0, 0x8000, 0x2000});
    const vcon::WritableBoard* loaded = vcon::WritableIn(c);
    Connect(h, "Cartridge=demo.nes\nWritable=ram-nrom\n");
    EXPECT_EQ(vcon::WritableIn(c), loaded);
    EXPECT_EQ(c.Cart()->Prg()[0], 0x42);

    struct Step {
        const char* section;
        std::string slot;  // what SlotChoiceOf says afterwards
        bool image;        // the image of Cartridge= is in the slot
        int mapper;        // of the cartridge in the slot; -1 for none
        std::vector<Box> boxes;
    } steps[] = {
        {"Cartridge=demo.nes\nWritable=flash-unrom\n", "flash-unrom", false, 2, {}},
        {"Cartridge=demo.nes\nWritable=flash-4m\n", "flash-4m", false, 2, {}},
        {"Cartridge=demo.nes\nWritable=ram-cnrom\n", "ram-cnrom", false, 3, {}},
        {"Cartridge=demo.nes\nWritable=gar\n", "gar", false, 0, {}},
        {"Cartridge=demo.nes\n", "", true, 0, {}},
        {"Cartridge=demo.nes\nWritable=eprom\n",
         "",
         true,
         0,
         {{"USB Korvane",
           "The virtual console cannot use the writable cartridge: no writable cartridge is "
           "called \"eprom\".",
           ui::BoxKind::Error}}},
        {"Writable=flash-4m\n", "flash-4m", false, 2, {}},
        {"", "", false, -1, {}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.section);
        h.user().ClearEvents();
        Connect(h, s.section);
        EXPECT_EQ(vcon::SlotChoiceOf(c), s.slot);
        EXPECT_EQ(c.CartridgePath().empty(), !s.image);
        EXPECT_EQ(c.Cart() ? c.Cart()->MapperNumber() : -1, s.mapper);
        EXPECT_EQ(h.Boxes(), s.boxes);
    }
    // The 4 MiB board holds its whole chip, erased.
    Connect(h, "Writable=flash-4m\n");
    EXPECT_EQ(c.Cart()->Prg(), std::vector<uint8_t>(4u << 20, 0xFF));
}

TEST(RamCartSlot, OptionsOffersTheChoicesAndStoresTheOneTaken) {
    Harness h;
    h.WriteIni("[Virtual Console]\nEnabled=1\nWritable=flash-unrom\n");
    std::vector<std::string> lines;
    int shown = -2;
    h.user().InModal(kOptions, [&](ui::Window w) {
        lines = ui::ListLines(w, kWritable);
        shown = ui::ListSelection(w, kWritable);
        ui::UserSelect(w, kWritable, 2);  // RAM cartridge, CNROM
        ui::UserClick(w, 1);
    });
    ASSERT_TRUE(h.Run([] { CMD_OPTIONS(); }));
    EXPECT_EQ(lines,
              (std::vector<std::string>{"None: the cartridge image", "RAM cartridge, NROM",
                                        "RAM cartridge, CNROM", "Flash cartridge, UNROM 256 KiB",
                                        "Flash cartridge, 4 MiB", "Game Action Replay"}));
    EXPECT_EQ(shown, 3);
    EXPECT_NE(h.ReadFile("USB Korvane.ini").find("Writable=ram-cnrom\n"), std::string::npos);

    // "None" is written over a choice; a file without the key gets none; a value this version
    // does not know shows no selection and stays as it was.
    struct Case {
        const char* ini;
        int pick;  // -1: leave the list as it is
        int shown;
        const char* after;  // the Writable line afterwards, "" for none
    } cases[] = {
        {"Writable=gar\n", 0, 5, "Writable=\n"},
        {"", -1, 0, ""},
        {"Writable=eprom\n", -1, -1, "Writable=eprom\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        h.WriteIni(std::string("[Virtual Console]\nEnabled=1\n") + c.ini);
        h.user().InModal(kOptions, [&](ui::Window w) {
            EXPECT_EQ(ui::ListSelection(w, kWritable), c.shown);
            if (c.pick >= 0) ui::UserSelect(w, kWritable, c.pick);
            ui::UserClick(w, 1);
        });
        ASSERT_TRUE(h.Run([] { CMD_OPTIONS(); }));
        const std::string ini = h.ReadFile("USB Korvane.ini");
        if (*c.after)
            EXPECT_NE(ini.find(c.after), std::string::npos) << ini;
        else
            EXPECT_EQ(ini.find("Writable="), std::string::npos) << ini;
    }
}

TEST(RamCartSlot, FlashOnlyClearsBitsAndSwitchesKeepWritesOut) {
    vcon::WritableBoard flash(vcon::WritableKind::FlashUnrom);
    EXPECT_EQ(flash.Sectors(), 64u);
    EXPECT_TRUE(flash.Program(5, 0xF0));
    EXPECT_FALSE(flash.Program(5, 0x0F)) << "programming cannot set bits";
    EXPECT_EQ(flash.PrgMemory()[5], 0x00);
    flash.StorePrg(6, 0x12);  // a plain write does not program flash
    EXPECT_EQ(flash.PrgMemory()[6], 0xFF);
    EXPECT_TRUE(flash.EraseSector(0));
    EXPECT_EQ(flash.PrgMemory()[5], 0xFF);
    EXPECT_FALSE(flash.EraseSector(64));
    flash.writeProtected = true;
    EXPECT_FALSE(flash.EraseSector(0));
    EXPECT_FALSE(flash.Program(7, 0x00));
    EXPECT_EQ(flash.PrgMemory()[7], 0xFF);

    vcon::WritableBoard ram(vcon::WritableKind::RamNrom);
    EXPECT_EQ(ram.Sectors(), 0u);
    EXPECT_FALSE(ram.EraseSector(0));
    ram.StorePrg(ram.PrgCapacity() + 3, 0x77);  // the address lines wrap
    EXPECT_EQ(ram.PrgMemory()[3], 0x77);
    ram.writeProtected = true;
    ram.StoreChr(0, 0x99);
    EXPECT_EQ(ram.ChrMemory()[0], 0x00);
}
