// Start-up and NES Info over the real USB stack.
#include <gtest/gtest.h>

#include "dialogs/status_window.h"
#include "link/io.h"
#include "shell/shell_commands.h"
#include "startup/config.h"
#include "state/settings.h"
#include "usb_testkit.h"

using usbtest::UsbHarness;

TEST(UsbStartup, IdentifiesTheBiosVersion) {
    UsbHarness u;
    ASSERT_TRUE(u.Ready()) << u.Error();
    u.h.WriteCatalogue();
    u.h.console().SetBiosVersion(4);
    int result = 0;
    ASSERT_TRUE(u.h.Run([&] { result = Startup(); }));
    EXPECT_EQ(result, 1);
    EXPECT_EQ(HWVer, 4u);
    EXPECT_EQ(u.h.StatusLines(), (std::vector<std::string>{
                                     "Querying USB Korvane BIOS version...", "Waiting for reply...",
                                     "USB Korvane identified as version 4."}));
    EXPECT_TRUE(u.h.Boxes().empty());
    EXPECT_EQ(u.h.console().HostBytes(), std::vector<uint8_t>{0xA2});
}

// The backend opens the channels of the device with the link's product string only, sets the
// latency timer of both, and the open's reset of channel B holds the console in reset until the
// link's first reset of its own.
TEST(UsbOpen, ChannelsOfTheDeviceWithTheProductString) {
    const struct Case {
        const char* product;
        bool opens;
    } cases[] = {{"USB Korvane", true}, {"USB Korvane 2", false}, {"Another bridge", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.product);
        UsbHarness u(c.product);
        ASSERT_TRUE(u.Ready()) << u.Error();
        if (!c.opens) {
            EXPECT_EQ(OpenPort(), 0);
            EXPECT_EQ(
                u.h.Boxes(),
                (std::vector<harness::Box>{
                    {"OpenPort", "USB Error: Open USB Korvane A Failed!", ui::BoxKind::Error}}));
            continue;
        }
        ASSERT_EQ(OpenPort(), 1);
        EXPECT_EQ(u.bridge->LatencyMs(0), 2);
        EXPECT_EQ(u.bridge->LatencyMs(1), 2);
        EXPECT_EQ(u.h.console().CurrentMode(), vcon::Mode::Held);
        ASSERT_TRUE(u.h.Run([] { ResetNES(0); }));
        EXPECT_NE(u.h.console().CurrentMode(), vcon::Mode::Held);
    }
}
