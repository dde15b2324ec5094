// The virtual console on its own: the BIOS frames, lines and power, and the cartridge models.
#include <gtest/gtest.h>

#include "harness.h"
#include "link/io.h"
#include "shell/config.h"
#include "shell/device_choice.h"
#include "state/settings.h"
#include "vcon/cartridge.h"

using harness::Box;
using harness::Harness;
using Bytes = std::vector<uint8_t>;

namespace {

Bytes Image(int mapper, int prg16, int chr8, uint8_t extraFlags6 = 0) {
    Bytes image = {'N',
                   'E',
                   'S',
                   0x1A,
                   static_cast<uint8_t>(prg16),
                   static_cast<uint8_t>(chr8),
                   static_cast<uint8_t>(((mapper & 0x0F) << 4) | extraFlags6),
                   static_cast<uint8_t>(mapper & 0xF0),
                   0,
                   0,
                   0,
                   0,
                   0,
                   0,
                   0,
                   0};
    // Every 1 KiB of PRG and CHR starts with its own index, so a bank shows which it is.
    for (int i = 0; i < prg16 * 16; ++i) {
        image.push_back(static_cast<uint8_t>(i));
        image.resize(image.size() + 1023, 0xEE);
    }
    for (int i = 0; i < chr8 * 8; ++i) {
        image.push_back(static_cast<uint8_t>(0x80 + i));
        image.resize(image.size() + 1023, 0xCC);
    }
    return image;
}

std::unique_ptr<vcon::Cartridge> Load(const Bytes& image, std::string* note = nullptr) {
    std::string error, n;
    auto cart = vcon::Cartridge::FromImage(image, &error, &n);
    EXPECT_TRUE(cart) << error;
    if (note) *note = n;
    return cart;
}

void Mmc1(vcon::Cartridge& c, uint16_t reg, uint8_t value) {
    for (int bit = 0; bit < 5; ++bit) c.CpuWrite(reg, (value >> bit) & 1);
}

}  // namespace

TEST(VirtualCartridge, BankSwitchingOfEachModel) {
    {  // NROM-128 mirrors its 16 KiB
        auto c = Load(Image(0, 1, 1));
        EXPECT_EQ(c->CpuRead(0x8000), 0);
        EXPECT_EQ(c->CpuRead(0xC000), 0);
        EXPECT_EQ(c->CpuRead(0xFC00), 15);
        EXPECT_EQ(c->PpuRead(0x1C00), 0x87);
    }
    {  // UNROM: switchable $8000, last bank fixed
        auto c = Load(Image(2, 8, 0));
        c->CpuWrite(0x8000, 3);
        EXPECT_EQ(c->CpuRead(0x8000), 3 * 16);
        EXPECT_EQ(c->CpuRead(0xC000), 7 * 16);
        EXPECT_TRUE(c->HasChrRam());
        c->PpuWrite(0x0123, 0x5A);
        EXPECT_EQ(c->PpuRead(0x0123), 0x5A);
    }
    {  // CNROM: 8 KiB CHR banks
        auto c = Load(Image(3, 2, 4));
        c->CpuWrite(0x8000, 2);
        EXPECT_EQ(c->PpuRead(0x0000), 0x80 + 16);
        c->PpuWrite(0x0000, 0x11);  // CHR ROM is not written
        EXPECT_EQ(c->PpuRead(0x0000), 0x80 + 16);
    }
    {  // AxROM: 32 KiB PRG banks
        auto c = Load(Image(7, 8, 0));
        c->CpuWrite(0x8000, 0x12);  // bank 2, one-screen bit set
        EXPECT_EQ(c->CpuRead(0x8000), 64);
        EXPECT_TRUE(c->MapperControlsMirroring());
    }
    {  // MMC1: serial writes, 16 KiB PRG mode, 4 KiB CHR mode, battery WRAM
        auto c = Load(Image(1, 16, 16, 0x02));
        EXPECT_EQ(c->CpuRead(0xC000), 15 * 16);  // power-on: last bank fixed at $C000
        c->CpuWrite(0x8000, 0x80);
        Mmc1(*c, 0x8000, 0x1C);
        Mmc1(*c, 0xE000, 5);
        EXPECT_EQ(c->CpuRead(0x8000), 5 * 16);
        Mmc1(*c, 0xA000, 9);
        EXPECT_EQ(c->PpuRead(0x0000), 0x80 + 9 * 4);
        c->CpuWrite(0x6010, 0x42);
        EXPECT_EQ(c->Wram()[0x10], 0x42);
        Mmc1(*c, 0xE000, 0x10);  // WRAM disabled
        EXPECT_NE(c->CpuRead(0x6010), 0x42);
    }
}

TEST(VirtualCartridge, ImagesItCannotUseOrReadsFlat) {
    const Bytes nrom = Image(0, 1, 1);
    struct Case {
        const char* name;
        Bytes image;
        bool usable;
        bool note;
    } cases[] = {
        {"not iNES", Bytes{'N', 'E', 'S', 0}, false, false},
        {"header only", Bytes(nrom.begin(), nrom.begin() + 16), false, false},
        {"CHR cut short", Bytes(nrom.begin(), nrom.end() - 1), false, false},
        {"no PRG", Image(0, 0, 1), false, false},
        {"unknown mapper", Image(85, 1, 1), true, true},
        {"trainer skipped",
         [] {
             Bytes i = Image(0, 1, 1, 0x04);
             i.insert(i.begin() + 16, 512, 0x77);
             return i;
         }(),
         true, false},
    };
    for (const Case& c : cases) {
        std::string error, note;
        auto cart = vcon::Cartridge::FromImage(c.image, &error, &note);
        EXPECT_EQ(cart != nullptr, c.usable) << c.name;
        EXPECT_EQ(!note.empty(), c.note) << c.name << ": " << note;
        if (cart) {
            EXPECT_EQ(cart->CpuRead(0x8000), 0) << c.name;
        } else {
            EXPECT_FALSE(error.empty()) << c.name;
        }
    }
}

TEST(VirtualConsole, CartridgeFromTheSettingsAndWhatItSays) {
    Harness h;
    h.WriteCatalogue();
    Bytes odd = Image(85, 1, 1);
    h.WriteFile("carts/odd.nes", std::string(odd.begin(), odd.end()));
    h.WriteIni("[Virtual Console]\nEnabled=1\nCartridge=carts/odd.nes\n");
    SetDriverOverride(nullptr);
    ASSERT_TRUE(h.Run([] { Startup(); }));
    ASSERT_NE(ActiveVirtualConsole(), nullptr);
    ASSERT_NE(ActiveVirtualConsole()->Cart(), nullptr);
    EXPECT_EQ(ActiveVirtualConsole()->Cart()->MapperNumber(), 85);
    std::vector<Box> boxes = h.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, ui::BoxKind::Information);
    EXPECT_NE(boxes[0].text.find("mapper 85"), std::string::npos);
    EXPECT_EQ(HWVer, 4u);
    // A different image chosen in Options arrives at the next reconnect.
    Bytes good = Image(2, 8, 0);
    h.WriteFile("carts/good.nes", std::string(good.begin(), good.end()));
    h.WriteIni("[Virtual Console]\nEnabled=1\nCartridge=carts/good.nes\n");
    ClosePort();
    SelectDriver();
    EXPECT_EQ(ActiveVirtualConsole()->Cart()->MapperNumber(), 2);
    EXPECT_EQ(h.Boxes().size(), 1u);
}

TEST(VirtualConsole, BiosFramesAndResets) {
    Harness h;
    ASSERT_EQ(OpenPort(), 1);
    ResetNES(0);
    EXPECT_EQ(h.console().CurrentMode(), vcon::Mode::Bios);
    // A load frame with a wrong trailer is ignored: the next byte is a command again.
    ASSERT_EQ(WriteCommand(0x4B, 0x00, 0x04, 0x04, 0x00), 1);
    ASSERT_EQ(WriteByte(0xA2), 1);
    uint8_t b = 0;
    ASSERT_EQ(ReadByte(&b), 1);
    EXPECT_EQ(b, 4);
    // A load of one page stores it in work RAM.
    ASSERT_EQ(WriteCommand(0x4B, 0x00, 0x03, 0x01, 0xB4), 1);
    std::vector<uint8_t> page(256);
    for (int i = 0; i < 256; ++i) page[i] = static_cast<uint8_t>(255 - i);
    ASSERT_EQ(WriteBlock(page.data(), 256), 1);
    ASSERT_EQ(WriteByte(0xA2), 1);  // the BIOS is back to commands after the data
    ASSERT_EQ(ReadByte(&b), 1);
    EXPECT_EQ(h.console().AsDevice().Ram()[0x300], 255);
    EXPECT_EQ(h.console().AsDevice().Ram()[0x3FF], 0);
    // While held in reset the console takes nothing.
    ASSERT_EQ(bridge::ClrDtr(ftHandleB), 0);
    EXPECT_EQ(h.console().CurrentMode(), vcon::Mode::Held);
    ASSERT_EQ(WriteByte(0xA2), 1);
    EXPECT_EQ(ReadByteSilent(&b), 0);
    // Switched off: nothing answers and the power check says so.
    ResetNES(0);
    h.console().SetPower(false);
    InitPort();
    ASSERT_EQ(WriteByte(0xA2), 1);
    EXPECT_EQ(ReadByteSilent(&b), 0);
    h.console().SetPower(true);
    EXPECT_EQ(h.console().CurrentMode(), vcon::Mode::Bios);
    EXPECT_EQ(
        h.Boxes(),
        (std::vector<Box>{{"InitPort", "NES is OFF - turn on then hit OK", ui::BoxKind::Error}}));
}
