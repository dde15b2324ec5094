// A headless harness whose link goes through the libftdi backend, libftdi1 and libusb to the
// emulated bridge, with the harness's own virtual console behind the bridge's channel A.
//
//   usbtest::UsbHarness u;          // ASSERT_TRUE(u.Ready()) first
//   ASSERT_EQ(OpenPort(), 1);       // opens both channels over USB
//   ... drive a command through u.h as with any harness ...
//   u.h.console().HostBytes();      // what reached the console over channel A
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "emulated_bridge.h"
#include "harness.h"
#include "platform/bridge/driver.h"

namespace usbtest {

class UsbHarness {
  public:
    UsbHarness();
    ~UsbHarness();
    UsbHarness(const UsbHarness&) = delete;
    UsbHarness& operator=(const UsbHarness&) = delete;

    bool Ready() const { return bridge->Ready(); }
    const std::string& Error() const { return bridge->Error(); }

    harness::Harness h;
    std::unique_ptr<usbemu::EmulatedBridge> bridge;
    std::unique_ptr<bridge::Driver> driver;  // the program's libftdi backend
};

using Bytes = std::vector<uint8_t>;
Bytes ReadBytes(const std::string& path);

}  // namespace usbtest
