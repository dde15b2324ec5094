// Play Cart end to end: the console runs the cartridge in its slot until the user's OK, then goes
// back to its BIOS.
#include <gtest/gtest.h>

#include "commands/console_commands.h"
#include "harness.h"
#include "link/io.h"
#include "vcon/cartridge.h"

using harness::Box;
using harness::Harness;
using harness::LineEvent;

namespace {

// What the console ran, in order, each ended by the next "reset" (DTR pulled low).
std::vector<std::string> Runs(const vcon::Console& console) {
    // Other log records are skipped. A Reset record's value tells which side starts: nonzero is
    // the BIOS, zero the cartridge.
    std::vector<std::string> out;
    for (const vcon::Record& r : console.Log()) {
        if (r.kind == vcon::Record::Reset) out.push_back(r.value ? "bios" : "cartridge");
        if (r.kind == vcon::Record::ProgramStart) out.push_back(r.text);
        if (r.kind == vcon::Record::ClrDtr) out.push_back("reset");
    }
    return out;
}

// Keeps just the event names, so that the expected sequence can be written as plain strings.
std::vector<std::string> Names(const std::vector<LineEvent>& events) {
    std::vector<std::string> out;
    for (const LineEvent& e : events) out.push_back(e.what);
    return out;
}

const Box kPlaying{"USB Korvane - Play Cartridge", "Playing game - press OK to terminate",
                   ui::BoxKind::Plain};

}  // namespace

TEST(PlayCart, TheCartridgeRunsUntilOkThenTheBios) {
    Harness h;
    h.console().InsertCartridge(vcon::Cartridge::GameActionReplay());
    ASSERT_EQ(OpenPort(), 1);
    // Drops what OpenPort logged, so that the sequences below begin with the command's first
    // reset.
    h.console().ClearLog();
    std::string runningDuringBox;
    // The callback runs while the box is up, the one moment at which the cartridge should be
    // running; after OK the BIOS is back.
    h.user().DuringBox("Playing game", [&] { runningDuringBox = h.console().RunningProgram(); });
    int result = -1;
    ASSERT_TRUE(h.Run([&] { result = CMD_PLAYCART(); }));
    EXPECT_EQ(result, 1);
    EXPECT_EQ(runningDuringBox, "cartridge");
    EXPECT_EQ(Runs(h.console()), (std::vector<std::string>{"reset", "cartridge", "reset", "bios"}));
    EXPECT_EQ(h.Boxes(), std::vector<Box>{kPlaying});
    // Its only exchanges are the two resets: into the cartridge, then into the BIOS.
    EXPECT_EQ(
        Names(harness::ControlEvents(h.console())),
        (std::vector<std::string>{"ClrRts", "ClrDtr", "SetDtr", "Modem", "PurgeA", "PurgeB",
                                  "SetRts", "ClrDtr", "SetDtr", "Modem", "PurgeA", "PurgeB"}));
    // Starting a cartridge takes the control lines alone, with no data byte sent.
    EXPECT_TRUE(h.console().HostBytes().empty());
    EXPECT_EQ(h.console().RunningProgram(), "bios");
}

TEST(PlayCart, ReturnsOneWhateverTheLinkReports) {
    struct Case {
        const char* name;
        vcon::Call call;
        int times;  // failing calls
        std::vector<Box> boxes;
    } cases[] = {
        {"mode line",
         vcon::Call::ClrRts,
         1,
         {{"ResetNES", "USB Error: ClrRts Failed!", ui::BoxKind::Error}, kPlaying}},
        {"power check",
         vcon::Call::ModemStatus,
         2,
         {{"InitPort", "USB Error: Get Power Status Failed!", ui::BoxKind::Error},
          kPlaying,
          {"InitPort", "USB Error: Get Power Status Failed!", ui::BoxKind::Error}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        ASSERT_EQ(OpenPort(), 1);
        // The fault starts after the port is open. ClrRts belongs to the reset into the cartridge,
        // so one failure gives one box before the game. The modem status is read once in each of
        // the two resets, so two failures give a box on either side of the game.
        h.console().FailCall(c.call, 0, c.times);
        int result = -1;
        ASSERT_TRUE(h.Run([&] { result = CMD_PLAYCART(); }));
        // Both rows still show the playing box and return 1: a link error is reported but does not
        // stop the command.
        EXPECT_EQ(result, 1);
        EXPECT_EQ(h.Boxes(), c.boxes);
    }
}
