// More commands over the real USB stack, each against the same command over the in-process
// driver: RAM Cart loads that Dump Cart gives back, an NSF upload, a register dump, debugger
// steps and a bank fetch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "commands/c_playnsf.h"
#include "commands/console_commands.h"
#include "debug/c_tallisk.h"
#include "debug/c_vorpex.h"
#include "ramcart_testkit.h"
#include "usb_testkit.h"
#include "vcon/writable_cartridge.h"
#include "vorpex_testkit.h"

using harness::Harness;
using usbemu::EmulatedBridge;
using usbtest::Bytes;
using usbtest::ExpectSame;
using usbtest::Outcome;
using usbtest::RunBothWays;

namespace {

// The program directory of a RAM Cart load: loaders, dumpers, the image, a writable cartridge
// of `slot` in the console.
void PrepareRamCart(Harness& h, const std::string& slot, const Bytes& image) {
    h.UseOutputFolders();
    SaveCRC = SaveFiles = MakeUnif = 0;
    h.WriteCatalogue(7, {{"*", "-", "0", "Dumpers"},
                         {"NES-NROM", "dump_nrom.bin", "0", "NROM"},
                         {"NES-CNROM", "dump_cnrom.bin", "3", "CNROM"},
                         {"NES-UNROM", "dump_unrom.bin", "2", "UNROM"},
                         {"*", "-", "0", "end"}});
    ASSERT_TRUE(BuildCatalogue(h.PathOf("mappers.dat"), nullptr));
    h.WritePlugin("clear.bin", "clear");
    for (const char* tag : {"dump_nrom", "dump_cnrom", "dump_unrom", "ketra", "dovetta", "pellan",
                            "tqlite", "tq", "sorvan", "nollet17"})
        h.WritePlugin(std::string(tag) + ".bin", tag);
    std::string error;
    auto cart = vcon::MakeSlotCartridge(slot, &error);
    ASSERT_TRUE(cart) << error;
    h.console().InsertCartridge(std::move(cart));
    h.WriteFile("Finished/game.nes", std::string(image.begin(), image.end()));
}

}  // namespace

// A RAM cartridge loaded, and a flash cartridge flashed, then each dumped: the image comes back.
TEST(UsbMoreCommands, RamCartLoadsThatDumpCartGivesBack) {
    using namespace ramcart_test;
    const struct Case {
        const char* name;
        LoaderRow loader;
        const char* slot;
        Shape shape;
        DumpRow dump;
        bool flash;  // a flashed UNROM board dumps as 256 KiB, the image four times
    } cases[] = {
        {"RAM NROM-256", kKetra, "ram-nrom", {0, 2, 1, true}, kDumpNrom, false},
        {"flashed UNROM", kTrelliq, "flash-unrom", {2, 4, 0, false}, kDumpUnrom, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes image = Image(c.shape, 7);
        Bytes expected = image;
        if (c.flash) {
            expected = {'N', 'E', 'S', 0x1A, 16, 0, 0x20, 0};
            expected.resize(16, 0);
            Append(expected, Repeat(Slice(image, 16, image.size() - 16), 4));
        }
        Outcome direct, usb;
        RunBothWays(
            [&](Harness& h, EmulatedBridge*) {
                PrepareRamCart(h, c.slot, image);
                vcon::WritableBoard& board = *vcon::WritableIn(h.console());
                const vcon::Mirroring wanted =
                    c.shape.vertical ? vcon::Mirroring::Vertical : vcon::Mirroring::Horizontal;
                h.ChoosePlugin(0, c.loader);
                h.AnswerFile("game.nes");
                if (c.loader == kKetra) {
                    h.user().DuringBox("mirroring", [&h, wanted] {
                        vcon::WritableIn(h.console())->mirroring = wanted;
                    });
                } else {
                    board.mirroring = wanted;  // soldered
                }
                h.PressStatusOk();
                h.ChoosePlugin(0, c.dump);
                h.AnswerPrompt("dump");
                h.PressStatusOk();
            },
            [] {
                const int loaded = CMD_RAMCART();
                return loaded == 1 ? CMD_DUMPCART() : -loaded;
            },
            {"Finished/dump.nes"}, &direct, &usb);
        // Only the virtual console lets the client set its mirroring switch; on the device the
        // user sets it, as the test does during the box.
        const std::string switched =
            "line: Virtual console: the cartridge's mirroring switch is set to VERTICAL.";
        const auto at = std::find(direct.transcript.begin(), direct.transcript.end(), switched);
        EXPECT_EQ(at != direct.transcript.end(), c.loader == kKetra);
        if (at != direct.transcript.end()) direct.transcript.erase(at);
        ExpectSame(direct, usb);
        EXPECT_EQ(usb.result, 1);
        EXPECT_TRUE(usb.files["Finished/dump.nes"] == expected)
            << "the slot does not hold the game";
    }
}

// A real NSF file goes up to the console's player; the player window's Exit ends the command.
TEST(UsbMoreCommands, NsfUpload) {
    const std::string nsf = std::string(KORVANE_TEST_DATA) + "/nsf/db_apu.nsf";
    Outcome direct, usb;
    RunBothWays(
        [&](Harness& h, EmulatedBridge*) {
            h.AnswerFile(nsf);
            h.user().InModal(nsf_ids::kResource,
                             [](ui::Window w) { ui::UserClick(w, nsf_ids::kExit); });
        },
        [] { return CMD_PLAYNSF(); }, {}, &direct, &usb);
    ExpectSame(direct, usb);
    EXPECT_EQ(usb.result, 1);
    // The BIOS's upload command, then the file's music data at the end.
    const Bytes file = usbtest::ReadBytes(nsf);
    ASSERT_GT(file.size(), 128u);
    ASSERT_GT(usb.hostBytes.size(), file.size() - 128);
    EXPECT_TRUE(std::equal(file.begin() + 128, file.end(),
                           usb.hostBytes.end() - static_cast<long>(file.size() - 128)));
}

// A register dump in the NES dialect: its pairs and frame markers on the wire.
TEST(UsbMoreCommands, RegisterDump) {
    Outcome direct, usb;
    RunBothWays(
        [](Harness& h, EmulatedBridge*) {
            h.WritePlugin("rdump1.bin", "rdump1");
            h.WriteFile("dump.txt", "Write:  4015:0F\nFrame 1\nWrite:  4008:F8\nFrame 2\n");
            h.AnswerFile(h.PathOf("dump.txt"));
            h.AnswerQuestion(ui::Answer::Yes, "What type of register dump is this?");
            h.PressStatusOk();
        },
        [] { return CMD_REGPLAY(); }, {}, &direct, &usb);
    ExpectSame(direct, usb);
    EXPECT_EQ(usb.result, 1);
    const Bytes tail(usb.hostBytes.end() - 8, usb.hostBytes.end());
    EXPECT_EQ(tail, (Bytes{0x95, 0x0F, 0xFF, 0xC8, 0x78, 0xFF, 0x95, 0x00}));
}

// The debugger on nestest: a few instructions set up in RAM, then single steps; the dialog
// shows the same registers after every step as over the in-process driver.
TEST(UsbMoreCommands, VorpexSteps) {
    using namespace vorpex_ids;
    std::vector<std::vector<std::string>> shown;  // per run: PC, A, X, Y, SP after each step
    Outcome direct, usb;
    RunBothWays(
        [&](Harness& h, EmulatedBridge*) {
            vorpex_test::Insert(h, vorpex_test::ReadData("nestest.nes"));
            shown.emplace_back();
            std::vector<std::string>* seen = &shown.back();
            const std::pair<const char*, const char*> writes[] = {
                {"0700", "A2"}, {"0701", "FA"}, {"0702", "9A"}, {"0703", "A2"}, {"0704", "00"},
                {"0705", "40"}, {"01FB", "24"}, {"01FC", "00"}, {"01FD", "C0"},
            };
            h.user().InModal(kResource, [&](ui::Window w) {
                for (size_t i = 0; i < std::size(writes); ++i) ui::UserClick(w, kWriteAddress);
            });
            for (const auto& [address, value] : writes) {
                h.AnswerPrompt(address);
                h.AnswerPrompt(value);
            }
            h.user().InModal(kResource, [](ui::Window w) { ui::UserClick(w, kPC); });
            h.AnswerPrompt("0700");
            h.user().InModal(kResource, [seen](ui::Window w) {
                for (int i = 0; i < 12; ++i) {
                    ui::UserClick(w, kStep);
                    std::string regs;
                    for (int id : {kPC, kA, kX, kY, kSP}) regs += ui::GetText(w, id) + " ";
                    seen->push_back(regs);
                }
                ui::UserClick(w, kExit);
            });
        },
        [] { return CMD_VORPEX(); }, {}, &direct, &usb);
    ExpectSame(direct, usb);
    EXPECT_EQ(usb.result, 1);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1], shown[0]);
    // After the four set-up instructions the golden log's first line: $C000 with S = $FD.
    ASSERT_EQ(shown[1].size(), 12u);
    EXPECT_EQ(shown[1][3].substr(0, 4), "C000");
}

// The bank watcher fetches the bank map of an UNROM board when bank information is switched on.
TEST(UsbMoreCommands, TalliskBankFetch) {
    Outcome direct, usb;
    std::vector<Bytes> fetched;
    RunBothWays(
        [&](Harness& h, EmulatedBridge*) {
            h.WritePlugin("tallisk.bin", "tallisk");
            ASSERT_TRUE(h.InsertImage(ramcart_test::Image({2, 8, 0})));
            fetched.emplace_back();
            Bytes* sent = &fetched.back();
            h.user().InModal(tallisk_ids::kResource, [&h, sent](ui::Window w) {
                const size_t before = h.console().HostBytes().size();
                ui::UserClick(w, tallisk_ids::kShowBanks);
                const Bytes all = h.console().HostBytes();
                sent->assign(all.begin() + static_cast<long>(before), all.end());
                ui::UserClick(w, tallisk_ids::kExit);
            });
        },
        [] { return CMD_TALLISK(); }, {}, &direct, &usb);
    ExpectSame(direct, usb);
    EXPECT_EQ(usb.result, 1);
    ASSERT_EQ(fetched.size(), 2u);
    EXPECT_EQ(fetched[1], (Bytes{0x03, 0x00}));
}
