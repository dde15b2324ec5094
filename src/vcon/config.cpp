/*
 * Turns the settings section into a Config, with defaults for missing keys and with the cartridge
 * and trace paths made full against the program directory.
 */
#include "vcon/config.h"

#include "platform/sys/path.h"

namespace vcon {

Config ReadConfig(const sys::IniFile& ini, const std::string& programDirectory) {
    Config c;
    c.enabled = ini.GetInt(kSection, kKeyEnabled, 0) == 1;
    int version = ini.GetInt(kSection, kKeyBiosVersion, static_cast<int>(c.biosVersion));
    // Clamped, since the BIOS answers its version in one byte: -1 becomes 0 and 300 becomes 255.
    c.biosVersion = static_cast<unsigned>(version < 0 ? 0 : version > 255 ? 255 : version);
    c.versionText = ini.GetString(kSection, kKeyVersionText, c.versionText, 1023);
    std::string cart = ini.GetString(kSection, kKeyCartridge, "", 1023);
    if (!cart.empty()) c.cartridge = sys::FullPath(cart, programDirectory, sys::NativeStyle());
    c.writable = ini.GetString(kSection, kKeyWritable, "", 63);
    c.dirtyContact = ReadDirtyContact(ini);
    c.saveDirectory = programDirectory;
    std::string trace = ini.GetString(kSection, "Trace", "", 1023);
    if (!trace.empty()) c.trace = sys::FullPath(trace, programDirectory, sys::NativeStyle());
    return c;
}

}  // namespace vcon
