// The dual-channel bridge plugged into a umockdev testbed: in sysfs where libusb enumerates it,
// with its usbfs node answered by a BridgeChip wired to a virtual console. libusb, libftdi and
// the program's libftdi backend run unchanged on it.
//
// Needs the process to run under umockdev's preload library (umockdev-wrapper); one at a time.
#pragma once

#include <memory>
#include <string>

#include "bridge_chip.h"
#include "usbfs_node.h"

typedef struct _UMockdevTestbed UMockdevTestbed;

namespace usbemu {

class EmulatedBridge {
  public:
    // `clock`: the virtual clock the tests run on (null: the real clock).
    EmulatedBridge(vcon::Console& console, sys::VirtualClock* clock,
                   const std::string& product = kProduct);
    ~EmulatedBridge();
    EmulatedBridge(const EmulatedBridge&) = delete;
    EmulatedBridge& operator=(const EmulatedBridge&) = delete;

    // False (with the reason in Error()) when the testbed could not be set up, e.g. when the
    // process does not run under umockdev's preload library.
    bool Ready() const { return error_.empty(); }
    const std::string& Error() const { return error_; }

    // The device leaves the bus: it is gone from sysfs and every request on an open handle
    // fails with ENODEV. Plug() brings it back (a fresh device: nothing claimed).
    void Unplug();
    void Plug();
    // The device leaves the bus (as far as open handles see) right after the transfer that
    // brings the host's count of channel A bytes to `bytes`; Unplug() then takes it out of sysfs.
    void UnplugAfterBytesToHost(uint64_t bytes) { node_->RemoveAfterBytesToHost(bytes); }
    // Another program has claimed the interface (0 = A, 1 = B).
    void HoldInterface(int interface, bool held) { node_->SetHeldElsewhere(interface, held); }
    // Channel A's device never answers; the chip goes on sending status packets.
    void SetSilent(bool on) {
        node_->WithChip([on](BridgeChip& chip) { chip.SetSilent(on); });
    }
    // Channel A's device stops reading: writes wait and time out.
    void SetFull(bool on) {
        node_->WithChip([on](BridgeChip& chip) { chip.SetFull(on); });
    }
    void Stall(uint8_t endpoint) {
        node_->WithChip([endpoint](BridgeChip& chip) { chip.Stall(endpoint); });
    }
    // Runs `f` while no request is being answered: for reading the console while another
    // process may still be talking to the device.
    template <typename F>
    auto Locked(F f) {
        return node_->WithChip([&f](BridgeChip&) { return f(); });
    }
    uint8_t LatencyMs(int interface) const {
        return node_->WithChip([interface](BridgeChip& chip) { return chip.LatencyMs(interface); });
    }
    ChipCounters Counters() const {
        return node_->WithChip([](BridgeChip& chip) { return chip.Counters(); });
    }

  private:
    bool AddDevice();

    std::string product_;
    UMockdevTestbed* testbed_ = nullptr;
    std::unique_ptr<UsbfsNode> node_;
    std::string error_;
};

// The device node's path and the device's sysfs path inside the testbed.
inline constexpr const char* kDeviceNode = "/dev/bus/usb/001/002";
inline constexpr const char* kSysfsPath = "/sys/devices/pci0000:00/0000:00:14.0/usb1/1-1";

}  // namespace usbemu
