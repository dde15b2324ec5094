// How the virtual console is set up: from the "Virtual Console" section of the settings file.
#pragma once

#include <string>

#include "platform/sys/profile.h"
#include "vcon/dirty_contact.h"

namespace vcon {

inline constexpr const char* kSection = "Virtual Console";
// The section's keys that the client's Options dialog and first start write too.
inline constexpr const char* kKeyEnabled = "Enabled";
inline constexpr const char* kKeyBiosVersion = "BiosVersion";
inline constexpr const char* kKeyVersionText = "VersionText";
inline constexpr const char* kKeyCartridge = "Cartridge";
inline constexpr const char* kKeyWritable = "Writable";

struct Config {
    bool enabled = false;      // use the virtual console instead of the USB device
    unsigned biosVersion = 4;  // 0-255, answered to 0xA2
    std::string versionText = "Virtual console BIOS v4 (simulated device)";
    std::string cartridge;  // iNES image in the slot (a path; relative to the program directory)
    // A writable cartridge in the slot instead of the image: "ram-nrom", "ram-cnrom",
    // "flash-unrom", "flash-4m" or "gar"; "" for the image.
    std::string writable;
    DirtyContact dirtyContact;  // the slot's contact; clean unless set
    // Where a writable cartridge keeps its contents between runs ("" for nowhere): the program
    // folder, like the other files the client writes for itself.
    std::string saveDirectory;
    // A file that gets one line for everything the console sees or does, as it happens (a trace
    // of the link for whoever watches the program from outside); "" for none.
    std::string trace;
};

Config ReadConfig(const sys::IniFile& ini, const std::string& programDirectory);

}  // namespace vcon
