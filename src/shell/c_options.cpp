// "Options": the directories, the switches and the virtual console's set-up.
#include <string>

#include "dialogs/prompts.h"
#include "platform/sys/profile.h"
#include "shell/shell_commands.h"
#include "shell/config.h"
#include "state/settings.h"
#include "vcon/config.h"

using namespace ui;

void PromptForDirectory(Window dialog, const std::string& current, int field);

namespace {

enum : int {
    kResource = 106,
    kSaveCrc = 1027,
    kSaveFiles = 1028,
    kMakeUnif = 1173,
    kUseVirtual = 1200,
    kCartridge = 1201,
    kCartridgeBrowse = 1202,
    kBiosVersion = 1203,
};

struct DirectoryRow {
    const char* label;
    int field;
    int button;
    std::string* setting;
};
const DirectoryRow kRows[] = {
    {"PRG data:", 1029, 1030, &Path_PRG},   {"CHR data:", 1031, 1032, &Path_CHR},
    {"WRAM data:", 1033, 1034, &Path_WRAM}, {"NES files:", 1035, 1036, &Path_NES},
    {"CRC info:", 1037, 1038, &Path_CRC},   {"NSF files:", 1039, 1040, &Path_NSF},
    {"Plugins:", 1041, 1042, &Path_PLUG},
};

struct Switch {
    int box;
    int* setting;
};
const Switch kSwitches[] = {{kSaveCrc, &SaveCRC}, {kSaveFiles, &SaveFiles}, {kMakeUnif, &MakeUnif}};

DialogTemplate MakeTemplate() {
    DialogTemplate t{kResource, "Configuration",         268, 264, "MS Sans Serif",
                     8,         kTitleBar | kSystemMenu, {}};
    auto add = [&t](ControlTemplate c) { t.controls.push_back(std::move(c)); };
    add({-1, ControlKind::CenteredLabel, "USB Korvane Client Configuration", 4, 4, 260, 8});
    add({kSaveCrc, ControlKind::CheckBox, "Save CRC-32 data for ROM dumps", 10, 16, 250, 10});
    add({kSaveFiles, ControlKind::CheckBox, "Save generated PRG and CHR files", 10, 28, 250, 10});
    add({kMakeUnif, ControlKind::CheckBox, "Save game as UNIF", 10, 40, 250, 10});
    for (int i = 0; i < 7; ++i) {
        int y = 54 + i * 16;
        add({-1, ControlKind::Label, kRows[i].label, 4, y + 2, 48, 8, kRightAlign});
        add({kRows[i].field, ControlKind::Edit, "", 56, y, 196, 12, kBorder | kAutoHScroll});
        add({kRows[i].button, ControlKind::Button, "...", 254, y, 12, 12});
    }
    add({-1, ControlKind::Label, "USB Korvane desktop client", 4, 168, 260, 8, kRightAlign});
    add({-1, ControlKind::Label, "Runs on the USB device or the virtual console", 4, 178, 260, 8,
         kRightAlign});
    add({-1, ControlKind::GroupBox, "Virtual console", 4, 190, 260, 52});
    add({kUseVirtual, ControlKind::CheckBox, "Use the virtual console instead of the USB device",
         10, 200, 250, 10});
    add({-1, ControlKind::Label, "Cartridge:", 8, 215, 52, 8, kRightAlign});
    add({kCartridge, ControlKind::Edit, "", 62, 213, 190, 12, kBorder | kAutoHScroll});
    add({kCartridgeBrowse, ControlKind::Button, "...", 254, 213, 12, 12});
    add({-1, ControlKind::Label, "BIOS version:", 8, 229, 52, 8, kRightAlign});
    add({kBiosVersion, ControlKind::Edit, "", 62, 227, 30, 12, kBorder});
    add({1, ControlKind::DefaultButton, "OK", 10, 246, 50, 14});
    add({2, ControlKind::Button, "Cancel", 208, 246, 50, 14});
    return t;
}

std::string IniPath() {
    return Path_MAIN + kIniName;
}

// A BIOS version typed by the user: 0-255, or -1 when it is not such a number.
int ParseVersion(const std::string& text) {
    if (text.empty() || text.size() > 3) return -1;
    int v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return -1;
        v = v * 10 + (c - '0');
    }
    return v <= 255 ? v : -1;
}

void Load(Window w) {
    for (const DirectoryRow& row : kRows) SetText(w, row.field, *row.setting);
    for (const Switch& s : kSwitches) SetChecked(w, s.box, *s.setting == 1);
    sys::IniFile ini(IniPath());
    vcon::Config vc = vcon::ReadConfig(ini, Path_MAIN);
    SetChecked(w, kUseVirtual, vc.enabled);
    SetText(w, kCartridge, ini.GetString(vcon::kSection, "Cartridge", "", 1023));
    SetText(w, kBiosVersion, std::to_string(vc.biosVersion));
}

// False (with a message, the dialog staying open) when an entry cannot be taken.
bool Store(Window w) {
    int version = ParseVersion(GetText(w, kBiosVersion));
    if (version < 0) {
        MessageBox(w, "The BIOS version must be a number from 0 to 255!", "USB Korvane - Options",
                   BoxKind::Error);
        return false;
    }
    for (const DirectoryRow& row : kRows) {
        std::string value = GetText(w, row.field);
        if (value.size() > kPathMax) value.resize(kPathMax);
        // An empty entry would become the root of the file system: it means the program
        // directory instead.
        if (value.empty()) value = Path_MAIN;
        *row.setting = addSlash(value);
    }
    for (const Switch& s : kSwitches) *s.setting = IsChecked(w, s.box) ? 1 : 0;

    // The virtual console's set-up goes to its own section now; the device changes at the next
    // Reconnect USB.
    sys::IniFile ini(IniPath());
    ini.SetInt(vcon::kSection, "Enabled", IsChecked(w, kUseVirtual) ? 1 : 0);
    ini.SetString(vcon::kSection, "Cartridge", GetText(w, kCartridge));
    ini.SetInt(vcon::kSection, "BiosVersion", version);
    if (!ini.Save())
        MessageBox(w, "Unable to save the virtual console settings to " + ini.Path() + "!",
                   "USB Korvane - Options", BoxKind::Error);
    return true;
}

bool DLG_Options(Window w, const Message& message) {
    switch (message.kind) {
        case MsgKind::Init:
            Load(w);
            return true;
        case MsgKind::Command:
            if (message.notification != kClicked) return false;
            if (message.control == 1) {
                if (Store(w)) EndDialog(w, 1);
                return true;
            }
            if (message.control == 2) {
                EndDialog(w, 0);
                return true;
            }
            for (const DirectoryRow& row : kRows) {
                if (message.control == row.button) {
                    PromptForDirectory(w, *row.setting, row.field);
                    return true;
                }
            }
            if (message.control == kCartridgeBrowse) {
                std::string path;
                if (PromptFile(w, {{"iNES images (*.nes)", "*.nes"}, {"All files (*.*)", "*"}},
                               &path, nullptr, Path_MAIN.c_str(), "Choose a cartridge image", "nes",
                               0))
                    SetText(w, kCartridge, path);
                return true;
            }
            return false;
        case MsgKind::Close:
            EndDialog(w, 0);
            return true;
        case MsgKind::Destroy:
            return true;
    }
    return false;
}

}  // namespace

void PromptForDirectory(Window dialog, const std::string&, int field) {
    std::string path;
    if (BrowseForFolder(dialog, "Choose a directory...", "", &path) && !path.empty())
        SetText(dialog, field, path);
}

int CMD_OPTIONS() {
    static const DialogTemplate t = MakeTemplate();
    RunModal(t, topHWnd, DLG_Options);
    return 1;
}
