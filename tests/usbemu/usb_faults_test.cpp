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
