/*
 * Brings up the client for one run and takes it down again. Open settles the program directory and
 * reads the settings, LoadCatalogue reads the plugins, and Connect picks the USB or the virtual
 * driver, wraps it in a byte counter, installs it as the override and identifies the console.
 * Driver, counter and clock are lent out as raw pointers, so the destructor withdraws them before
 * they are freed.
 */
#include "cli/session.h"

#include <filesystem>

#include "dialogs/status_window.h"
#include "link/io.h"
#include "platform/bridge/ftdi/ftdi_driver.h"
#include "platform/sys/files.h"
#include "platform/sys/profile.h"
#include "platform/sys/progpath.h"
#include "startup/config.h"
#include "startup/device_choice.h"
#include "state/settings.h"
#include "vcon/config.h"
#include "vcon/console.h"

namespace cli {
namespace {

constexpr const char* kCaption = "USB Korvane";

}  // namespace

Session::~Session() {
    // As the client leaves the console when it closes; the settings file is not written: nothing
    // on the command line changes a setting.
    CloseStatus();
    // Runs while the driver is still installed, as leaving the console needs the link. Further
    // down, counting_ holds a bare pointer to driver_ and so is freed before it.
    CloseClient();
    SetDriverOverride(nullptr);
    ResetDeviceChoice();
    backend_.SetTransferCounter(nullptr);
    counting_.reset();
    driver_.reset();
    if (clockInstalled_) sys::SetClock(nullptr);
}

bool Session::Open(const std::string& dir, std::string* error) {
    if (!dir.empty()) {
        std::error_code ec;
        const std::string full = sys::AbsolutePath(dir);
        if (!std::filesystem::is_directory(full, ec)) {
            *error = "--dir " + dir + ": not a directory";
            return false;
        }
        // The client takes its program directory from where the program file lies.
        sys::SetProgramFileOverride((std::filesystem::path(full) / "korvane-cli").string());
    }
    // Must follow the override above, or the settings would not come from the directory that was
    // given.
    ReadSettings();
    return true;
}

bool Session::LoadCatalogue() {
    return ::LoadCatalogue();
}

bool Session::Connect(const DeviceChoice& choice) {
    const bool chosen = choice.forceUsb || choice.forceVirtual || !choice.cartridge.empty();
    vcon::Config config = ConnectionConfig(!chosen);
    // forceUsb wins over everything, even a named cartridge; then a cartridge or forceVirtual
    // selects the virtual console, and config.enabled decides only when nothing was chosen.
    const bool useVirtual =
        !choice.forceUsb && (choice.forceVirtual || !choice.cartridge.empty() || config.enabled);
    if (useVirtual) {
        config.enabled = true;
        if (!choice.cartridge.empty()) {
            config.cartridge = sys::AbsolutePath(choice.cartridge);
            config.writable.clear();
        }
        auto console = std::make_unique<vcon::Console>(config);
        // A long dump would otherwise keep a record of every byte.
        console->RecordDataBytes(false);
        // Only an image named by the choice is fatal when it is not loaded; nothing is installed
        // yet.
        if (!choice.cartridge.empty() && console->CartridgePath().empty()) {
            ui::MessageBox(topHWnd, console->CartridgeNote(), kCaption, ui::BoxKind::Error);
            return false;
        }
        ReadyVirtualConsole(*console, config);
        if (choice.realTime) {
            console->Costs().enabled = true;
        } else {
            clock_.AdvanceTo(1'000'000);
            sys::SetClock(&clock_);
            clockInstalled_ = true;
        }
        driver_ = std::move(console);
    } else {
        driver_ = MakeFtdiDriver();
    }
    counting_ = std::make_unique<CountingDriver>(driver_.get());
    SetDriverOverride(counting_.get());
    backend_.SetTransferCounter([counter = counting_.get()] { return counter->Bytes(); });

    SelectDriver();
    ConnectConsole();
    if (HWVer == 0) {
        backend_.Err(std::string("korvane-cli: no USB Korvane answered") +
                     (useVirtual ? " (virtual console)" : " (USB device)"));
        return false;
    }
    // What the main window says about the BIOS version.
    ReportBiosVersion();
    return true;
}

}  // namespace cli
