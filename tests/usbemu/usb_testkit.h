// A headless harness whose link goes through the libftdi backend, libftdi1 and libusb to the
// emulated bridge, with the harness's own virtual console behind the bridge's channel A.
//
//   usbtest::UsbHarness u;          // ASSERT_TRUE(u.Ready()) first
//   ASSERT_EQ(OpenPort(), 1);       // opens both channels over USB
//   ... drive a command through u.h as with any harness ...
//   u.h.console().HostBytes();      // what reached the console over channel A
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "emulated_bridge.h"
#include "harness.h"
#include "platform/bridge/driver.h"

namespace usbtest {

class UsbHarness {
  public:
    // `product`: the product string of the emulated device.
    explicit UsbHarness(const std::string& product = usbemu::kProduct);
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
using harness::ReadBytes;

// What a command left behind: result, what the user saw, the bytes the console received on
// channel A and the files it wrote.
struct Outcome {
    int result = -1;
    std::vector<std::string> transcript;
    Bytes hostBytes;
    std::map<std::string, Bytes> files;
};

// Prepares a harness for the command; `bridge` is the emulated device over USB, null for the
// in-process driver (a fault is set up on whichever side the run has).
using Setup = std::function<void(harness::Harness& h, usbemu::EmulatedBridge* bridge)>;

// Runs the command once over the in-process driver and once over USB after the same set-up
// (with the link opened first unless `openFirst` is false), and collects both outcomes.
void RunBothWays(const Setup& setup, const std::function<int()>& command,
                 const std::vector<std::string>& files, Outcome* direct, Outcome* usb,
                 bool openFirst = true);
// The same result, words, bytes on channel A and files (which must not be empty).
void ExpectSame(const Outcome& direct, const Outcome& usb);

}  // namespace usbtest
