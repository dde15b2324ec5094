// The virtual console's dirty contact: read from its section of the settings file, confined to
// its bus, range and bits, and the same flips for the same seed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "harness.h"
#include "startup/device_choice.h"
#include "state/settings.h"
#include "vcon/cartridge.h"
#include "vcon/config.h"
#include "vcon/console.h"
#include "vcon/dirty_contact.h"

namespace {

vcon::DirtyContact FromIni(const harness::Harness& h, const std::string& keys) {
    h.WriteIni("[Virtual Console]\n" + keys);
    return vcon::ReadConfig(sys::IniFile(h.PathOf("USB Korvane.ini")), h.Dir()).dirtyContact;
}

std::unique_ptr<vcon::Cartridge> Nrom() {
    std::vector<uint8_t> image = harness::Ines{.prg16 = 2, .chr8 = 1}.Header();
    image.resize(16 + 0x8000 + 0x2000, 0x00);
    std::string error, note;
    return vcon::Cartridge::FromImage(image, &error, &note);
}

}  // namespace

TEST(DirtyContact, ReadFromTheVirtualConsolesSection) {
    harness::Harness h;
    vcon::DirtyContact c =
        FromIni(h,
                "DirtyBus=ppu\nDirtyFrom=0x1000\nDirtyTo=0x1FFF\nDirtyBits=0x30\n"
                "DirtyChance=2500\nDirtySeed=77\n");
    EXPECT_TRUE(c.enabled);
    EXPECT_EQ(c.bus, vcon::CartBus::Ppu);
    EXPECT_EQ(c.from, 0x1000);
    EXPECT_EQ(c.to, 0x1FFF);
    EXPECT_EQ(c.bits, 0x30);
    EXPECT_EQ(c.chancePerMillion, 2500u);
    EXPECT_EQ(c.seed, 77u);
    // Without a bus, or with one this console does not have, the contact is clean.
    EXPECT_FALSE(FromIni(h, "DirtyChance=1000\n").enabled);
    EXPECT_FALSE(FromIni(h, "DirtyBus=apu\nDirtyChance=1000\n").enabled);
    // Values out of range are held at the ends; text that is no number keeps the default.
    c = FromIni(h, "DirtyBus=cpu\nDirtyTo=0x123456\nDirtyChance=5000000\nDirtyBits=many\n");
    EXPECT_EQ(c.to, 0xFFFF);
    EXPECT_EQ(c.chancePerMillion, 1000000u);
    EXPECT_EQ(c.bits, 0x01);
}

TEST(DirtyContact, FlipsOnlyItsBitsInItsRangeOnItsBus) {
    vcon::DirtyContact contact;
    contact.enabled = true;
    contact.bus = vcon::CartBus::Cpu;
    contact.from = 0x9000;
    contact.to = 0x90FF;
    contact.bits = 0x44;
    contact.chancePerMillion = 1000000;  // every read in the range
    vcon::Console console;
    console.SetDirtyContact(contact);
    // A cartridge inserted later sits behind the same contact.
    console.InsertCartridge(Nrom());
    vcon::Cartridge& cart = *console.Cart();
    EXPECT_EQ(cart.CpuRead(0x8FFF), 0x00);
    EXPECT_EQ(cart.CpuRead(0x9000), 0x44);
    EXPECT_EQ(cart.CpuRead(0x90FF), 0x44);
    EXPECT_EQ(cart.CpuRead(0x9100), 0x00);
    EXPECT_EQ(cart.PpuRead(0x0000), 0x00);
    // The ROM itself is untouched: only what is read through the contact changes.
    EXPECT_EQ(cart.Prg()[0x1000], 0x00);
    contact.enabled = false;
    console.SetDirtyContact(contact);
    EXPECT_EQ(cart.CpuRead(0x9000), 0x00);
}

TEST(DirtyContact, TheSameSeedGivesTheSameFlipsAndReadsDiffer) {
    vcon::DirtyContact contact;
    contact.enabled = true;
    contact.bus = vcon::CartBus::Ppu;
    contact.from = 0x0000;
    contact.to = 0x1FFF;
    contact.bits = 0x01;
    contact.chancePerMillion = 10000;  // 1 in 100
    contact.seed = 5;
    auto read = [&](vcon::Console& console) {
        std::vector<uint8_t> out;
        for (uint16_t a = 0; a < 0x2000; ++a) out.push_back(console.Cart()->PpuRead(a));
        return out;
    };
    vcon::Console one, two;
    for (vcon::Console* c : {&one, &two}) {
        c->InsertCartridge(Nrom());
        c->SetDirtyContact(contact);
    }
    const std::vector<uint8_t> first = read(one);
    EXPECT_EQ(read(two), first);
    size_t flipped = 0;
    for (uint8_t v : first) {
        EXPECT_TRUE(v == 0x00 || v == 0x01);
        flipped += v;
    }
    EXPECT_GT(flipped, 40u);  // about 82 expected of 8192
    EXPECT_LT(flipped, 140u);
    EXPECT_NE(read(one), first);  // the next read meets other flips
}

// A contact set in the settings file is taken up by a running console at the next connection;
// one left as it was keeps its generator going.
TEST(DirtyContact, AReconnectTakesUpAChangedSetting) {
    harness::Harness h;
    Path_MAIN = h.Dir();
    SetDriverOverride(nullptr);
    h.WriteIni("[Virtual Console]\nEnabled=1\n");
    SelectDriver();
    vcon::Console* console = ActiveVirtualConsole();
    ASSERT_NE(console, nullptr);
    console->InsertCartridge(Nrom());
    EXPECT_FALSE(console->GetConfig().dirtyContact.enabled);
    h.WriteIni(
        "[Virtual Console]\nEnabled=1\nDirtyBus=cpu\nDirtyFrom=0x8000\nDirtyTo=0x8000\n"
        "DirtyBits=0x80\nDirtyChance=1000000\n");
    SelectDriver();
    ASSERT_EQ(ActiveVirtualConsole(), console);  // the same console, its cartridge kept
    EXPECT_EQ(console->Cart()->CpuRead(0x8000), 0x80);
    h.WriteIni("[Virtual Console]\nEnabled=1\n");
    SelectDriver();
    EXPECT_EQ(console->Cart()->CpuRead(0x8000), 0x00);
    ResetDeviceChoice();
}
