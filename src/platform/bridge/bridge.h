// The bridge API: the vendor driver's operations in our own names, over the Driver chosen at
// start-up. Handles are opaque; a null or closed handle fails with kInvalidHandle.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/bridge/driver.h"

namespace bridge {

struct Handle;  // opaque
using HandlePtr = Handle*;

// The driver that opens devices (not owned). Null: every open fails with kDeviceNotFound.
void SetDriver(Driver* driver);

Status OpenByDescription(std::string_view description, HandlePtr* handle);
Status Close(HandlePtr handle);
Status SetTimeouts(HandlePtr handle, uint32_t readMs, uint32_t writeMs);
Status Read(HandlePtr handle, void* buffer, uint32_t size, uint32_t* transferred);
Status Write(HandlePtr handle, const void* data, uint32_t size, uint32_t* transferred);
Status GetQueueStatus(HandlePtr handle, uint32_t* rxBytes);
Status GetModemStatus(HandlePtr handle, uint32_t* status);
Status Purge(HandlePtr handle, uint32_t mask);
Status SetRts(HandlePtr handle);
Status ClrRts(HandlePtr handle);
Status SetDtr(HandlePtr handle);
Status ClrDtr(HandlePtr handle);
// kNotSupported unless the device is simulated (see Channel::SetCartridgeMirroring).
Status SetCartridgeMirroring(HandlePtr handle, bool vertical);

}  // namespace bridge
