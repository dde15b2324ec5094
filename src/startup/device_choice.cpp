#include "startup/device_choice.h"

#include "platform/bridge/bridge.h"
#include "platform/sys/files.h"
#include "platform/sys/folders.h"
#include "platform/sys/profile.h"
#include "startup/config.h"
#include "state/program_files.h"
#include "state/settings.h"
#include "vcon/config.h"
#include "vcon/console.h"
#include "vcon/writable_cartridge.h"

namespace {
HardwareDriverFactory g_factory = nullptr;
bridge::Driver* g_override = nullptr;
std::unique_ptr<bridge::Driver> g_hardware;
std::unique_ptr<vcon::Console> g_virtual;
// The USB id of the console's bridge.
constexpr unsigned kBridgeVendor = 0x0403;
constexpr unsigned kBridgeProduct = 0x6010;

}  // namespace

bool FirstStartOnVirtualConsole() {
    if (!RunsInstalled()) return false;
    const std::string file = SettingsFile();
    if (sys::FileExists(file) || sys::UsbDeviceAttached(kBridgeVendor, kBridgeProduct))
        return false;
    PrepareSettingsFolder();
    sys::IniFile ini(file);
    ini.SetInt(vcon::kSection, vcon::kKeyEnabled, 1);
    ini.SetString(vcon::kSection, vcon::kKeyCartridge, ShippedFile("demo.nes"));
    ini.SetInt(vcon::kSection, vcon::kKeyBiosVersion, 4);
    if (!ini.Save()) return false;
    ui::MessageBox(topHWnd,
                   "No USB Korvane is connected, so this first start uses the built-in virtual "
                   "console with the demo cartridge.\nTo use the USB device, untick \"Use the "
                   "virtual console instead of the USB device\" in Options and press Reconnect "
                   "USB.\nThe settings are kept in " +
                       file,
                   "USB Korvane", ui::BoxKind::Information);
    return true;
}

// A hardware driver that was already made stays in use; a new factory counts only after
// ResetDeviceChoice.
void SetHardwareDriverFactory(HardwareDriverFactory factory) {
    g_factory = factory;
}

void SetDriverOverride(bridge::Driver* driver) {
    g_override = driver;
}

vcon::Config ReadVirtualConsoleConfig() {
    sys::IniFile ini(SettingsFile());
    vcon::Config config = vcon::ReadConfig(ini, Path_MAIN);
    config.saveDirectory = UserDataFolder();
    if (!config.writable.empty() && RunsInstalled())
        sys::MakeFolders(config.saveDirectory, sys::kPrivateFolder);
    return config;
}

vcon::Config ConnectionConfig(bool setUpFirstStart) {
    if (setUpFirstStart) FirstStartOnVirtualConsole();
    return ReadVirtualConsoleConfig();
}

void ReadyVirtualConsole(vcon::Console& console, const vcon::Config& config) {
    if (!config.writable.empty() && vcon::SlotChoiceOf(console) != config.writable) {
        std::string error;
        if (auto cart = vcon::MakeSlotCartridge(config.writable, &error, config.saveDirectory))
            console.InsertCartridge(std::move(cart));
        else
            ui::MessageBox(topHWnd,
                           "The virtual console cannot use the writable cartridge: " + error + ".",
                           "USB Korvane", ui::BoxKind::Error);
    }
    // Told at every connection, so that it is not missed.
    if (!console.CartridgeNote().empty())
        ui::MessageBox(topHWnd, console.CartridgeNote(), "USB Korvane", ui::BoxKind::Information);
}

void SelectDriver() {
    if (g_override) {
        bridge::SetDriver(g_override);
        return;
    }
    vcon::Config config = ConnectionConfig(true);
    if (config.enabled) {
        // A console that is already running keeps its state across a reconnect.
        if (!g_virtual) {
            g_virtual = std::make_unique<vcon::Console>(config);
        } else {
            g_virtual->SetBiosVersion(config.biosVersion);
            g_virtual->SetVersionText(config.versionText);
            if (!(g_virtual->GetConfig().dirtyContact == config.dirtyContact))
                g_virtual->SetDirtyContact(config.dirtyContact);
            // A writable cartridge is put in by ReadyVirtualConsole; the image only without one.
            std::string error;
            if (config.writable.empty() && config.cartridge.empty()) {
                if (!g_virtual->CartridgePath().empty() || !vcon::SlotChoiceOf(*g_virtual).empty())
                    g_virtual->InsertCartridge(nullptr);
            } else if (config.writable.empty() && config.cartridge != g_virtual->CartridgePath() &&
                       !g_virtual->LoadCartridge(config.cartridge, &error)) {
                ui::MessageBox(topHWnd, error, "USB Korvane", ui::BoxKind::Error);
            }
        }
        ReadyVirtualConsole(*g_virtual, config);
        bridge::SetDriver(g_virtual.get());
        return;
    }
    if (!g_hardware && g_factory) g_hardware = g_factory();
    bridge::SetDriver(g_hardware.get());
}

// Stays non-null after a later selection has gone to the hardware driver.
vcon::Console* ActiveVirtualConsole() {
    return g_virtual.get();
}

void ResetDeviceChoice() {
    // The bridge must let go of the owned drivers before they are destroyed, or it would keep a
    // dangling pointer.
    bridge::SetDriver(g_override);
    g_virtual.reset();
    g_hardware.reset();
}
