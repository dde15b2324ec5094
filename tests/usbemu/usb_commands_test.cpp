// Commands over the real USB stack give the same bytes on channel A, the same words and the same
// files as over the in-process virtual console driver.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "commands/console_commands.h"
#include "dialogs/status_window.h"
#include "link/io.h"
#include "shell/shell_commands.h"
#include "state/catalogue.h"
#include "state/settings.h"
#include "usb_cartridges.h"
#include "usb_testkit.h"
#include "vcon/cartridge.h"

using harness::Harness;
using usbtest::Bytes;
using usbtest::UsbHarness;

namespace {

// What a command left behind: result, what the user saw, the bytes the console received and the
// files it wrote.
struct Outcome {
    int result = -1;
    std::vector<std::string> transcript;
    Bytes hostBytes;
    std::map<std::string, Bytes> files;
};

using Setup = std::function<void(Harness&)>;

void Collect(Harness& h, int result, const std::vector<std::string>& files, Outcome* out) {
    out->result = result;
    out->transcript = h.Transcript();
    out->hostBytes = h.console().HostBytes();
    for (const std::string& f : files) out->files[f] = usbtest::ReadBytes(h.PathOf(f));
}

// Runs the command once over the in-process driver and once over USB, after the same set-up.
void RunBothWays(const Setup& setup, const std::function<int()>& command,
                 const std::vector<std::string>& files, Outcome* direct, Outcome* usb) {
    {
        Harness h;
        setup(h);
        ASSERT_EQ(OpenPort(), 1);
        int result = -1;
        ASSERT_TRUE(h.Run([&] { result = command(); }));
        Collect(h, result, files, direct);
    }
    UsbHarness u;
    ASSERT_TRUE(u.Ready()) << u.Error();
    setup(u.h);
    ASSERT_EQ(OpenPort(), 1);
    int result = -1;
    ASSERT_TRUE(u.h.Run([&] { result = command(); }));
    Collect(u.h, result, files, usb);
    EXPECT_GT(u.bridge->Counters().inTransfers, 0u);
}

void ExpectSame(const Outcome& direct, const Outcome& usb) {
    EXPECT_EQ(usb.result, direct.result);
    EXPECT_EQ(usb.transcript, direct.transcript);
    EXPECT_EQ(usb.hostBytes, direct.hostBytes);
    for (const auto& [name, bytes] : direct.files) {
        EXPECT_FALSE(bytes.empty()) << name;
        EXPECT_EQ(usb.files.at(name), bytes) << name;
    }
}

}  // namespace

TEST(UsbCommands, NesInfoShowsTheVersionText) {
    Outcome direct, usb;
    RunBothWays(
        [](Harness& h) {
            h.console().SetBiosVersion(4);
            h.console().SetVersionText("BIOS 4.1 over the wire");
            HWVer = 4;
            h.PressStatusOk();
        },
        [] {
            ResetNES(0);
            return CMD_NESINFO();
        },
        {}, &direct, &usb);
    ExpectSame(direct, usb);
    EXPECT_EQ(usb.result, 1);
    EXPECT_EQ(usb.transcript.back(), "line: BIOS 4.1 over the wire");
}

TEST(UsbCommands, DumpCartGivesTheCartridgeByteForByte) {
    for (const usbtest::Board& board :
         {usbtest::kNrom, usbtest::kMmc1Battery, usbtest::kMmc3Battery}) {
        SCOPED_TRACE(board.name);
        const Bytes image = usbtest::Image(board);
        const Bytes wram = board.battery ? usbtest::WramPattern() : Bytes{};
        std::vector<std::string> files = {"Finished/game.nes", "Parts/game.prg", "CRC/game.txt"};
        if (board.chr8) files.push_back("Chars/game.chr");
        if (board.battery) files.push_back("Saves/game.sav");
        Outcome direct, usb;
        RunBothWays(
            [&](Harness& h) {
                usbtest::PrepareDump(h, image, wram);
                usbtest::ScriptDump(h, board);
            },
            [] { return CMD_DUMPCART(); }, files, &direct, &usb);
        ExpectSame(direct, usb);
        EXPECT_EQ(usb.result, 1);
        EXPECT_EQ(usb.files["Finished/game.nes"], image);
        if (board.battery) {
            EXPECT_EQ(usb.files["Saves/game.sav"], wram);
        }
    }
}
