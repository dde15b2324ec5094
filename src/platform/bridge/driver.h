// The Driver interface: what a bridge backend (the real USB bridge, or the virtual console) offers.
// Every call returns a status code; 0 is success, as with the vendor's driver.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

namespace bridge {

using Status = uint32_t;

// Status codes, numbered as the vendor's driver numbers them.
enum : Status {
    kOk = 0,
    kInvalidHandle = 1,
    kDeviceNotFound = 2,
    kDeviceNotOpened = 3,
    kIoError = 4,
    kInsufficientResources = 5,
    kInvalidParameter = 6,
    kNotSupported = 17,
    kOtherError = 18,
};

// Purge masks.
enum : uint32_t { kPurgeRx = 1, kPurgeTx = 2 };

// One opened channel of the bridge.
class Channel {
  public:
    virtual ~Channel() = default;
    virtual Status SetTimeouts(uint32_t readMs, uint32_t writeMs) = 0;
    // Waits until `size` bytes came or the read time-out passed; a time-out is success with fewer
    // bytes transferred.
    virtual Status Read(void* buffer, uint32_t size, uint32_t* transferred) = 0;
    virtual Status Write(const void* data, uint32_t size, uint32_t* transferred) = 0;
    // Number of received bytes waiting to be read.
    virtual Status QueueStatus(uint32_t* rxBytes) = 0;
    // The modem lines; 0 while the console is powered.
    virtual Status ModemStatus(uint32_t* status) = 0;
    virtual Status Purge(uint32_t mask) = 0;
    virtual Status SetRts() = 0;
    virtual Status ClrRts() = 0;
    virtual Status SetDtr() = 0;
    virtual Status ClrDtr() = 0;
    // Sets the mirroring switch of the cartridge in the slot, which on a real console the user
    // sets by hand when a loader asks. Only a simulated console can do it for the user; other
    // devices answer kNotSupported and nothing goes over the wire.
    virtual Status SetCartridgeMirroring(bool vertical) {
        (void)vertical;
        return kNotSupported;
    }
};

class Driver {
  public:
    virtual ~Driver() = default;
    // Opens the channel whose description is `description` ("USB Korvane A", "USB Korvane B").
    virtual Status Open(std::string_view description, std::unique_ptr<Channel>* channel) = 0;
};

}  // namespace bridge
