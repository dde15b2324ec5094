// The real USB bridge: a Driver that opens the channels of the dual-channel USB serial bridge
// through libftdi. libftdi stays private to this folder.
#pragma once

#include <memory>

#include "platform/bridge/driver.h"

// Opens "USB Korvane A" / "USB Korvane B" as channel A / B of the bridge (USB id 0403:6010).
// Fails with kDeviceNotFound when no such bridge is attached, kDeviceNotOpened when one is there
// but cannot be used (typically missing permissions: see udev/README-udev.md).
std::unique_ptr<bridge::Driver> MakeFtdiDriver();
