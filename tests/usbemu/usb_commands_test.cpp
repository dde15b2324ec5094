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
using usbtest::ExpectSame;
using usbtest::Outcome;
using usbtest::RunBothWays;
using usbtest::UsbHarness;

// The setup function runs for each driver on its own harness, then the command function does.
// HWVer is the program's idea of the BIOS version and is set by hand here to match the console's.
TEST(UsbCommands, NesInfoShowsTheVersionText) {
    Outcome direct, usb;
    RunBothWays(
        [](Harness& h, usbemu::EmulatedBridge*) {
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
    // Two runs that failed alike would also compare equal, so the result and the text are checked
    // on their own as well.
    EXPECT_EQ(usb.result, 1);
    EXPECT_EQ(usb.transcript.back(), "line: BIOS 4.1 over the wire");
}

TEST(UsbCommands, DumpCartGivesTheCartridgeByteForByte) {
    for (const usbtest::Board& board :
         {usbtest::kNrom, usbtest::kMmc1Battery, usbtest::kMmc3Battery}) {
        SCOPED_TRACE(board.name);
        const Bytes image = usbtest::Image(board);
        // Empty for a board without battery, which makes PrepareDump() leave the cartridge's RAM
        // alone.
        const Bytes wram = board.battery ? usbtest::WramPattern() : Bytes{};
        // The files to collect from both runs; CHR and save files are listed just for boards that
        // have them.
        std::vector<std::string> files = {"Finished/game.nes", "Parts/game.prg", "CRC/game.txt"};
        if (board.chr8) files.push_back("Chars/game.chr");
        if (board.battery) files.push_back("Saves/game.sav");
        Outcome direct, usb;
        RunBothWays(
            [&](Harness& h, usbemu::EmulatedBridge*) {
                usbtest::PrepareDump(h, image, wram);
                usbtest::ScriptDump(h, board);
            },
            [] { return CMD_DUMPCART(); }, files, &direct, &usb);
        ExpectSame(direct, usb);
        EXPECT_EQ(usb.result, 1);
        // Header included: for kMmc1Battery that is 16 + 262144 + 131072 = 393232 bytes.
        EXPECT_EQ(usb.files["Finished/game.nes"], image);
        if (board.battery) {
            EXPECT_EQ(usb.files["Saves/game.sav"], wram);
        }
    }
}
