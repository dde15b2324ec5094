// One run of korvane-cli's client: the program directory and its settings, the catalogue, and
// for the console commands the device, started as the main window starts it; on the way out the
// console and the link are left as the client leaves them when it closes.
#pragma once

#include <memory>
#include <string>

#include "cli/counting_driver.h"
#include "platform/sys/clock.h"
#include "platform/ui/terminal/terminal_backend.h"

namespace bridge {
class Driver;
}

namespace cli {

// The device the command line chooses; by default the one the settings choose.
struct DeviceChoice {
    bool forceVirtual = false;
    bool forceUsb = false;
    std::string cartridge;  // the virtual console's image; not empty implies the virtual console
    // The virtual console on the real clock with its bridge's costs, as slow as the device.
    bool realTime = false;
};

class Session {
  public:
    explicit Session(ui::terminal::TerminalBackend& backend) : backend_(backend) {}
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Reads the settings of the program directory: `dir`, or the executable's own when empty.
    // False with `error` set when `dir` is no directory.
    bool Open(const std::string& dir, std::string* error);
    // Reads mappers.dat; false (an error box that says why) when it cannot be read.
    bool LoadCatalogue();
    // After LoadCatalogue: chooses the device, opens the link and identifies the console as the
    // main window's start-up does. False (reported) when it could not be started or no console
    // answered.
    bool Connect(const DeviceChoice& choice);

  private:
    ui::terminal::TerminalBackend& backend_;
    std::unique_ptr<bridge::Driver> driver_;
    std::unique_ptr<CountingDriver> counting_;
    // The virtual console's time: a simulated device need not be waited for.
    sys::VirtualClock clock_;
    bool clockInstalled_ = false;
};

}  // namespace cli
