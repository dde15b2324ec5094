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
