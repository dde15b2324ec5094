/*
 * Runs one command over two links and compares what each run left behind. RunBothWays uses a plain
 * harness first and a UsbHarness second, and Collect copies the result, transcript, host bytes and
 * files out while each harness still exists. ExpectSame then checks the USB outcome against the
 * direct one.
 */
#include "usb_testkit.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "link/io.h"
#include "platform/bridge/bridge.h"
#include "platform/bridge/ftdi/ftdi_driver.h"
#include "startup/device_choice.h"

namespace usbtest {

UsbHarness::UsbHarness(const std::string& product)
    : bridge(std::make_unique<usbemu::EmulatedBridge>(h.console(), &h.clock(), product)),
      driver(MakeFtdiDriver()) {
    // Both registrations hold raw pointers, so the destructor must clear them before it frees the
    // driver.
    SetDriverOverride(driver.get());
    bridge::SetDriver(driver.get());
}

UsbHarness::~UsbHarness() {
    // The link's channels close over USB while the driver and the device are still there.
    ClosePort();
    SetDriverOverride(nullptr);
    bridge::SetDriver(nullptr);
    driver.reset();
    bridge.reset();
}

namespace {

void Collect(harness::Harness& h, int result, const std::vector<std::string>& files, Outcome* out) {
    out->result = result;
    out->transcript = h.Transcript();
    out->hostBytes = h.console().HostBytes();
    for (const std::string& f : files) out->files[f] = ReadBytes(h.PathOf(f));
}

}  // namespace

void RunBothWays(const Setup& setup, const std::function<int()>& command,
                 const std::vector<std::string>& files, Outcome* direct, Outcome* usb,
                 bool openFirst) {
    {
        // The direct harness has its own scope so that it is gone before the USB run builds
        // another.
        harness::Harness h;
        setup(h, nullptr);
        if (openFirst) {
            ASSERT_EQ(OpenPort(), 1);
        }
        int result = -1;
        // A failed ASSERT returns from this function only, and an outcome not yet collected keeps
        // its defaults.
        ASSERT_TRUE(h.Run([&] { result = command(); }));
        Collect(h, result, files, direct);
    }
    UsbHarness u;
    ASSERT_TRUE(u.Ready()) << u.Error();
    setup(u.h, u.bridge.get());
    if (openFirst) {
        ASSERT_EQ(OpenPort(), 1);
    }
    int result = -1;
    ASSERT_TRUE(u.h.Run([&] { result = command(); }));
    Collect(u.h, result, files, usb);
    // The command really went over USB.
    EXPECT_GT(u.bridge->Counters().outTransfers, 0u);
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

}  // namespace usbtest
