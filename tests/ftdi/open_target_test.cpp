// Which device and channel a description opens, and how a failed open is reported.
#include "platform/bridge/ftdi/open_target.h"

#include <gtest/gtest.h>

#include <string>

namespace bridge::ftdi {
namespace {

TEST(OpenTargetTest, DescriptionNamesProductAndChannel) {
    const struct {
        std::string description;
        std::string product;
        Port port;
    } cases[] = {
        {"USB Korvane A", "USB Korvane", Port::kA},
        {"USB Korvane B", "USB Korvane", Port::kB},
        // No channel suffix: channel A of a device reporting the whole text.
        {"USB Korvane", "USB Korvane", Port::kA},
        {"USB Korvane C", "USB Korvane C", Port::kA},
        {"USB Korvane b", "USB Korvane b", Port::kA},
        {"USB KorvaneB", "USB KorvaneB", Port::kA},
        {"B", "B", Port::kA},
        {"", "", Port::kA},
        {" B", "", Port::kB},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        EXPECT_EQ(TargetForDescription(c.description), (OpenTarget{c.product, c.port}));
    }
}

TEST(OpenTargetTest, DescriptionWithNulIsRejected) {
    using namespace std::string_literals;
    EXPECT_EQ(TargetForDescription("USB Korvane\0 A"s), std::nullopt);
}

TEST(OpenTargetTest, FailedOpenTellsAbsentFromUnusable) {
    const struct {
        int result;
        Status status;
    } cases[] = {
        {-3, kDeviceNotFound},   // no matching device
        {-4, kDeviceNotOpened},  // found, but the USB node could not be opened (permissions)
        {-5, kDeviceNotOpened},  // found, but the channel is claimed elsewhere
        {-8, kDeviceNotOpened},  // found, product string unreadable
        {-7, kDeviceNotOpened},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        EXPECT_EQ(OpenStatusFromLibftdi(c.result), c.status);
    }
}

}  // namespace
}  // namespace bridge::ftdi
