#include "cli/session.h"

#include <filesystem>
#include <vector>

#include "dialogs/status_window.h"
#include "link/io.h"
#include "platform/bridge/bridge.h"
#include "platform/bridge/ftdi/ftdi_driver.h"
#include "platform/sys/profile.h"
#include "platform/sys/progpath.h"
#include "startup/config.h"
#include "startup/device_choice.h"
#include "state/catalogue.h"
#include "state/crc32.h"
#include "state/settings.h"
#include "vcon/config.h"
#include "vcon/console.h"
#include "vcon/writable_cartridge.h"

namespace cli {
namespace {

constexpr const char* kCaption = "USB Korvane";

std::string Absolute(const std::string& path) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(path, ec);
    return ec ? path : p.lexically_normal().string();
}

}  // namespace

Session::~Session() {
    // As the client leaves the console when it closes: the cartridge runs, the link is closed.
    // The settings file is not written: nothing on the command line changes a setting.
    CloseStatus();
    if (PortIsOpen()) {
        ResetNES(1);
        ClosePort();
    } else if (ftHandleA || ftHandleB) {
        ClosePort();
    }
    FreeCatalogue();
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
        const std::string full = Absolute(dir);
        if (!std::filesystem::is_directory(full, ec)) {
            *error = "--dir " + dir + ": not a directory";
            return false;
        }
        // The client takes its program directory from where the program file lies.
        sys::SetProgramFileOverride((std::filesystem::path(full) / "korvane-cli").string());
    }
    InitCRC();
    GetProgPath();
    GetConfig();
    return true;
}

bool Session::LoadCatalogue() {
    const std::string path = CatalogueFile();
    std::vector<CatalogueProblem> problems;
    sys::ReadStatus status = sys::ReadStatus::kOk;
    if (!BuildCatalogue(path, &problems, &status)) {
        ui::MessageBox(topHWnd, "Unable to open mappers.dat plugin list!\n" + path, kCaption,
                       ui::BoxKind::Error);
        return false;
    }
    ReportCatalogueProblems(path, problems);
    return true;
}

bool Session::Connect(const DeviceChoice& choice) {
    // An installed copy's first start is set up as the desktop client's is; a device named on
    // the command line is for this run only and sets up nothing.
    const bool chosen = choice.forceUsb || choice.forceVirtual || !choice.cartridge.empty();
    if (!chosen) FirstStartOnVirtualConsole();
    vcon::Config config = ReadVirtualConsoleConfig();
    const bool useVirtual =
        !choice.forceUsb && (choice.forceVirtual || !choice.cartridge.empty() || config.enabled);
    if (useVirtual) {
        config.enabled = true;
        if (!choice.cartridge.empty()) {
            config.cartridge = Absolute(choice.cartridge);
            config.writable.clear();
        }
        auto console = std::make_unique<vcon::Console>(config);
        // A long dump would otherwise keep a record of every byte.
        console->RecordDataBytes(false);
        if (!choice.cartridge.empty() && console->CartridgePath().empty()) {
            ui::MessageBox(topHWnd, console->CartridgeNote(), kCaption, ui::BoxKind::Error);
            return false;
        }
        if (!config.writable.empty()) {
            std::string error;
            if (auto cart =
                    vcon::MakeSlotCartridge(config.writable, &error, config.saveDirectory)) {
                console->InsertCartridge(std::move(cart));
            } else {
                ui::MessageBox(
                    topHWnd,
                    "The virtual console cannot use the writable cartridge: " + error + ".",
                    kCaption, ui::BoxKind::Error);
            }
        }
        if (!console->CartridgeNote().empty())
            ui::MessageBox(topHWnd, console->CartridgeNote(), kCaption, ui::BoxKind::Information);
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

    if (!Startup()) return false;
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
