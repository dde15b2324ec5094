// The real driver on a machine without the bridge: opening fails cleanly.
#include "platform/bridge/ftdi/ftdi_driver.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FtdiDriverTest, OpenWithoutDeviceFailsAndLeavesNoChannel) {
    auto driver = MakeFtdiDriver();
    ASSERT_NE(driver, nullptr);
    for (const char* description : {"USB Korvane A", "USB Korvane B"}) {
        SCOPED_TRACE(description);
        std::unique_ptr<bridge::Channel> channel;
        const bridge::Status status = driver->Open(description, &channel);
        // With a bridge attached Open succeeds and the expectations below cannot hold. GTEST_SKIP
        // returns from the test body, so if the first description opens, the second is not tried.
        if (status == bridge::kOk) {
            EXPECT_NE(channel, nullptr);
            GTEST_SKIP() << "a bridge is attached to this machine";
        }
        EXPECT_TRUE(status == bridge::kDeviceNotFound || status == bridge::kDeviceNotOpened)
            << status;
        EXPECT_EQ(channel, nullptr);
    }
}

TEST(FtdiDriverTest, BadArgumentsFailWithoutTouchingUsb) {
    auto driver = MakeFtdiDriver();
    EXPECT_EQ(driver->Open("USB Korvane A", nullptr), bridge::kInvalidParameter);
    using namespace std::string_literals;
    std::unique_ptr<bridge::Channel> channel;
    // The s suffix keeps the NUL and what follows it in the string. Without it the text would end
    // at "USB Korvane", and the rejection of an embedded NUL would go untested.
    EXPECT_EQ(driver->Open("USB Korvane\0 A"s, &channel), bridge::kDeviceNotFound);
    EXPECT_EQ(channel, nullptr);
}

}  // namespace
