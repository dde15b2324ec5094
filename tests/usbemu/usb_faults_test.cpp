// The link's faults at the USB level: the device unplugged during a dump, a device that never
// answers, the power off, another program holding the interface, a stalled endpoint. Each gives
// the link's message, keeps what was received, and Reconnect USB works once the device is back.
#include <gtest/gtest.h>

#include "commands/console_commands.h"
#include "dialogs/status_window.h"
#include "link/io.h"
#include "shell/shell_commands.h"
#include "startup/config.h"
#include "state/settings.h"
#include "usb_cartridges.h"
#include "usb_testkit.h"

using harness::Box;
using usbtest::Bytes;
using usbtest::UsbHarness;

namespace {

void ExpectReconnects(UsbHarness& u) {
    u.h.user().ClearEvents();
    u.h.console().SetBiosVersion(4);
    int result = -1;
    ASSERT_TRUE(u.h.Run([&] { result = CMD_RECONNECT(); }));
    EXPECT_EQ(result, 1);
    EXPECT_EQ(HWVer, 4u);
    EXPECT_TRUE(u.h.Boxes().empty());
}

}  // namespace

TEST(UsbFaults, UnplugDuringADumpKeepsWhatArrivedAndReconnectWorksWhenItIsBack) {
    UsbHarness u;
    ASSERT_TRUE(u.Ready()) << u.Error();
    const Bytes image = usbtest::Image(usbtest::kNrom);
    usbtest::PrepareDump(u.h, image);
    ASSERT_EQ(OpenPort(), 1);
    u.h.ChoosePlugin(0, usbtest::kNrom.row);
    u.h.AnswerPrompt("game");
    // Well inside the PRG data: mirroring byte and block header first.
    u.bridge->UnplugAfterBytesToHost(12000);
    int result = -1;
    ASSERT_TRUE(u.h.Run([&] { result = CMD_DUMPCART(); }));
    EXPECT_EQ(result, 0);
    const std::vector<Box> boxes = u.h.Boxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.front(), (Box{"ReadByteEx", "USB Error: Read Failed", ui::BoxKind::Error}));
    // Every PRG byte that reached the host is in the raw file, and nothing else.
    const uint64_t delivered = u.bridge->Counters().bytesToHostA;
    ASSERT_GE(delivered, 12000u);
    const Bytes prg = usbtest::ReadBytes(u.h.PathOf("Parts/game.prg"));
    EXPECT_EQ(prg.size(), delivered - 4);
    EXPECT_EQ(prg, Bytes(image.begin() + 16, image.begin() + 16 + static_cast<long>(prg.size())));
    EXPECT_FALSE(u.h.Exists("Finished/game.nes"));

    // Gone from the bus: Reconnect fails, and works once it is plugged in again.
    u.bridge->Unplug();
    u.h.user().ClearEvents();
    int reconnect = -1;
    ASSERT_TRUE(u.h.Run([&] { reconnect = CMD_RECONNECT(); }));
    EXPECT_EQ(reconnect, 0);
    EXPECT_EQ(HWVer, 0u);
    EXPECT_EQ(u.h.Boxes(), (std::vector<Box>{{"OpenPort", "USB Error: Open USB Korvane A Failed!",
                                              ui::BoxKind::Error}}));
    u.bridge->Plug();
    ExpectReconnects(u);
}

// A console whose bytes never come, and a console that is switched off: start-up says so as it
// does over the in-process driver, and Reconnect works once the console answers again.
TEST(UsbFaults, SilentOrSwitchedOffConsoleAtStartUp) {
    const struct Case {
        const char* name;
        usbtest::Setup fault;
    } cases[] = {
        {"never answers",
         [](harness::Harness& h, usbemu::EmulatedBridge* bridge) {
             if (bridge) {
                 bridge->SetSilent(true);
             } else {
                 h.console().DelayDeviceByte(0, 3'600'000'000);
             }
         }},
        {"power off",
         [](harness::Harness& h, usbemu::EmulatedBridge*) { h.console().SetPower(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        usbtest::Outcome direct, usb;
        usbtest::RunBothWays(
            [&](harness::Harness& h, usbemu::EmulatedBridge* bridge) {
                h.WriteCatalogue();
                h.PressStatusOk();
                c.fault(h, bridge);
            },
            [] { return Startup(); }, {}, &direct, &usb, false);
        ExpectSame(direct, usb);
        EXPECT_EQ(usb.transcript.back(),
                  "line: Make sure your USB Korvane is plugged in and turned on!");
    }
}

// After either fault, a Reconnect USB while it lasts finds no console; once the console answers
// again, Reconnect USB identifies it.
TEST(UsbFaults, ReconnectWorksOnceASilentOrSwitchedOffConsoleAnswersAgain) {
    for (bool silent : {true, false}) {
        SCOPED_TRACE(silent ? "never answers" : "power off");
        UsbHarness u;
        ASSERT_TRUE(u.Ready()) << u.Error();
        ASSERT_EQ(OpenPort(), 1);
        if (silent) {
            u.bridge->SetSilent(true);
        } else {
            u.h.console().SetPower(false);
        }
        u.h.PressStatusOk();
        int result = -1;
        ASSERT_TRUE(u.h.Run([&] { result = CMD_RECONNECT(); }));
        EXPECT_EQ(HWVer, 0u);
        const std::vector<std::string> lines = u.h.StatusLines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), "Make sure your USB Korvane is plugged in and turned on!");
        if (!silent) {
            const std::vector<Box> boxes = u.h.Boxes();
            ASSERT_FALSE(boxes.empty());
            EXPECT_EQ(boxes.front(),
                      (Box{"InitPort", "NES is OFF - turn on then hit OK", ui::BoxKind::Error}));
        }

        if (silent) {
            u.bridge->SetSilent(false);
        } else {
            u.h.console().SetPower(true);
        }
        ExpectReconnects(u);
    }
}

TEST(UsbFaults, PowerOffGivesThePowerBoxAtEveryReset) {
    UsbHarness u;
    ASSERT_TRUE(u.Ready()) << u.Error();
    ASSERT_EQ(OpenPort(), 1);
    u.h.console().SetPower(false);
    ASSERT_TRUE(u.h.Run([] { ResetNES(0); }));
    EXPECT_EQ(
        u.h.Boxes(),
        (std::vector<Box>{{"InitPort", "NES is OFF - turn on then hit OK", ui::BoxKind::Error}}));
    // Switched on again, the reset goes through without a box.
    u.h.user().ClearEvents();
    u.h.console().SetPower(true);
    ASSERT_TRUE(u.h.Run([] { ResetNES(0); }));
    EXPECT_TRUE(u.h.Boxes().empty());
}

// Another program holds channel A or B: the link cannot open it and says which; once it is let
// go, Reconnect USB opens both.
TEST(UsbFaults, AnInterfaceHeldByAnotherProgram) {
    for (int interface : {0, 1}) {
        SCOPED_TRACE(interface);
        UsbHarness u;
        ASSERT_TRUE(u.Ready()) << u.Error();
        u.bridge->HoldInterface(interface, true);
        EXPECT_EQ(OpenPort(), 0);
        const std::string which = interface == 0 ? "A" : "B";
        EXPECT_EQ(
            u.h.Boxes(),
            (std::vector<Box>{{"OpenPort", "USB Error: Open USB Korvane " + which + " Failed!",
                               ui::BoxKind::Error}}));
        u.bridge->HoldInterface(interface, false);
        ExpectReconnects(u);
    }
}

// A halted bulk IN endpoint fails the read; the device plugged in again is fine.
TEST(UsbFaults, AStalledEndpointFailsTheRead) {
    UsbHarness u;
    ASSERT_TRUE(u.Ready()) << u.Error();
    ASSERT_EQ(OpenPort(), 1);
    ASSERT_TRUE(u.h.Run([] { ResetNES(0); }));
    u.h.console().SetBiosVersion(4);
    HWVer = 4;
    u.bridge->Stall(0x81);
    u.h.PressStatusOk();
    int result = -1;
    ASSERT_TRUE(u.h.Run([&] { result = CMD_NESINFO(); }));
    EXPECT_EQ(result, 0);
    const std::vector<Box> boxes = u.h.Boxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.front(), (Box{"ReadByteEx", "USB Error: Read Failed", ui::BoxKind::Error}));
    u.h.DiscardScript();
    u.bridge->Unplug();
    u.bridge->Plug();
    ExpectReconnects(u);
}

// The console takes the plugin and then says nothing: the dump ends with the read time-out, as
// over the in-process driver.
TEST(UsbFaults, ADeviceThatNeverAnswersIsAReadTimeout) {
    const Bytes image = usbtest::Image(usbtest::kNrom);
    usbtest::Outcome direct, usb;
    usbtest::RunBothWays(
        [&](harness::Harness& h, usbemu::EmulatedBridge* bridge) {
            usbtest::PrepareDump(h, image);
            h.ChoosePlugin(0, usbtest::kNrom.row);
            h.AnswerPrompt("game");
            if (bridge) {
                bridge->SetSilent(true);
            } else {
                h.console().DelayDeviceByte(0, 3'600'000'000);
            }
        },
        [] { return CMD_DUMPCART(); }, {}, &direct, &usb);
    ExpectSame(direct, usb);
    EXPECT_EQ(usb.result, 0);
    EXPECT_EQ(usb.transcript.back(), "box: [ReadByteEx] USB Error: Read Timeout");
}

// The link's time-outs over the chip: a read with nothing coming ends after the 10 s read
// time-out (on the virtual clock, each empty poll costing the latency timer's 2 ms); a write
// the device does not take ends after the backend's write time-out (real seconds: libusb's).
TEST(UsbFaults, ReadAndWriteTimeOuts) {
    UsbHarness u;
    ASSERT_TRUE(u.Ready()) << u.Error();
    ASSERT_EQ(OpenPort(), 1);
    uint8_t b = 0;
    const uint64_t start = u.h.clock().NowUs();
    const uint64_t statusPackets = u.bridge->Counters().statusOnlyPackets;
    EXPECT_EQ(ReadByteSilent(&b), 0);
    const uint64_t waited = u.h.clock().NowUs() - start;
    EXPECT_GE(waited, 10'000'000u);
    EXPECT_LT(waited, 10'010'000u);
    // The latency timer runs from the packet before: at most one status packet per 2 ms.
    EXPECT_LE(u.bridge->Counters().statusOnlyPackets - statusPackets, 10'000u / 2 + 1);

    u.bridge->SetFull(true);
    int written = -1;
    ASSERT_TRUE(u.h.Run([&] { written = WriteByte(0x42); }));
    EXPECT_EQ(written, 0);
    EXPECT_EQ(u.h.Boxes(),
              (std::vector<Box>{{"WriteByteEx", "USB Error: Write Timeout", ui::BoxKind::Error}}));
    EXPECT_TRUE(u.h.console().HostBytes().empty());
    u.bridge->SetFull(false);
    EXPECT_EQ(WriteByte(0x43), 1);
    EXPECT_EQ(u.h.console().HostBytes(), std::vector<uint8_t>{0x43});
}
