// Which bridge the link opens: the USB device, or the built-in virtual console.
#pragma once

#include <memory>

#include "platform/bridge/driver.h"

namespace vcon {
class Console;
}

using HardwareDriverFactory = std::unique_ptr<bridge::Driver> (*)();

// The program registers the real bridge; without one, only the virtual console is available.
void SetHardwareDriverFactory(HardwareDriverFactory factory);
// Tests put a console of their own in place of whatever the settings choose (not owned).
void SetDriverOverride(bridge::Driver* driver);
// Chooses from the "Virtual Console" section of the settings file in Path_MAIN and installs the
// driver for the link.
void SelectDriver();
// The virtual console that SelectDriver made, or null.
vcon::Console* ActiveVirtualConsole();
// Forgets the drivers made so far (the link must be closed).
void ResetDeviceChoice();
