// Which bridge the link opens: the USB device, or the built-in virtual console.
#pragma once

#include <memory>

#include "platform/bridge/driver.h"

#include "vcon/config.h"

namespace vcon {
class Console;
}

using HardwareDriverFactory = std::unique_ptr<bridge::Driver> (*)();

// The program registers the real bridge; without one, only the virtual console is available.
void SetHardwareDriverFactory(HardwareDriverFactory factory);
// Tests put a console of their own in place of whatever the settings choose (not owned).
void SetDriverOverride(bridge::Driver* driver);
// An installed copy started for the first time (no settings file yet) with no bridge attached
// is set up for the virtual console with the demo cartridge the package ships; the new settings
// file keeps that choice and the user is told once. False when nothing was set up.
bool FirstStartOnVirtualConsole();
// The virtual console's settings from the settings file, with the folder where its writable
// cartridges keep what was loaded into them (the user's data folder, made when needed).
vcon::Config ReadVirtualConsoleConfig();
// The settings a connection chooses the device from: with `setUpFirstStart`, an installed copy's
// first start is set up before they are read (a device named for one run sets up nothing).
vcon::Config ConnectionConfig(bool setUpFirstStart);
// What every connection does to a virtual console: the writable cartridge of `config` put into
// the slot unless it is there already (then it keeps what was loaded into it), and the note
// about an image that the console could not use, or reads differently, told.
void ReadyVirtualConsole(vcon::Console& console, const vcon::Config& config);
// Chooses from the "Virtual Console" section of the settings file and installs the
// driver for the link.
void SelectDriver();
// The virtual console that SelectDriver made, or null.
vcon::Console* ActiveVirtualConsole();
// Forgets the drivers made so far (the link must be closed).
void ResetDeviceChoice();
