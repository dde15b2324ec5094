#include "usb_testkit.h"

#include <fstream>
#include <iterator>

#include "link/io.h"
#include "platform/bridge/bridge.h"
#include "platform/bridge/ftdi/ftdi_driver.h"
#include "startup/device_choice.h"

namespace usbtest {

UsbHarness::UsbHarness()
    : bridge(std::make_unique<usbemu::EmulatedBridge>(h.console(), &h.clock())),
      driver(MakeFtdiDriver()) {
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

Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace usbtest
