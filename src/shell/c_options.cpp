// "Options": the directories, the switches and the virtual console's set-up.
#include <string>
#include <vector>

#include "commands/dump_settings.h"
#include "dialogs/prompts.h"
#include "dumpdb/dumpdb_verify.h"
#include "platform/sys/number.h"
#include "platform/sys/path.h"
#include "platform/sys/profile.h"
#include "shell/shell_commands.h"
#include "startup/config.h"
#include "state/settings.h"
#include "vcon/config.h"
#include "vcon/writable_cartridge.h"

using namespace ui;

// Declared outside the unnamed namespace because DLG_Options calls it before its definition. A
// declaration inside would name a different, internal function.
void PromptForDirectory(Window dialog, const std::string& current, int field);

namespace {

// These numbers must stay clear of 1029 to 1042, which the directory rows in kRows use for their
// fields and buttons.
enum : int {
    kResource = 106,
    kSaveCrc = 1027,
    kSaveFiles = 1028,
    kMakeUnif = 1173,
    kUseVirtual = 1200,
    kCartridge = 1201,
    kCartridgeBrowse = 1202,
    kBiosVersion = 1203,
    kWritable = 1204,
    kVerify = 1205,
    kReadTwice = 1206,
};

// Ties one line of the dialog to the global it edits. The pointer refers to the live setting, so
// Store changes it directly.
struct DirectoryRow {
    const char* label;
    int field;
    int button;
    std::string* setting;
};
// MakeTemplate lays out exactly seven of these rows, so another row means changing its loop count
// and moving the controls below.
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
// Only the plain on/off settings are listed. The database check and the double read have their own
// lines in Load and Store, the former because it can also be negative.
const Switch kSwitches[] = {{kSaveCrc, &SaveCRC}, {kSaveFiles, &SaveFiles}, {kMakeUnif, &MakeUnif}};

// What assistive tools call a row's "..." button: "Browse for the PRG data directory".
std::string BrowseName(const char* label) {
    std::string name = label;
    if (!name.empty() && name.back() == ':') name.pop_back();
    return "Browse for the " + name + " directory";
}

DialogTemplate MakeTemplate() {
    DialogTemplate t{kResource, "Configuration",         268, 290, "MS Sans Serif",
                     8,         kTitleBar | kSystemMenu, {}};
    auto add = [&t](ControlTemplate c) { t.controls.push_back(std::move(c)); };
    add({-1, ControlKind::CenteredLabel, "USB Korvane Client Configuration", 4, 4, 260, 8});
    add({kSaveCrc, ControlKind::CheckBox, "Save CRC-32 data for ROM dumps", 10, 16, 250, 10});
    add({kSaveFiles, ControlKind::CheckBox, "Save generated PRG and CHR files", 10, 28, 250, 10});
    add({kMakeUnif, ControlKind::CheckBox, "Save game as UNIF", 10, 40, 250, 10});
    // Rows are 16 units apart from y 54: the last one, Plugins, sits at 54 + 96 = 150 and its
    // field ends at 162, just above the label at 168.
    for (int i = 0; i < 7; ++i) {
        int y = 54 + i * 16;
        add({-1, ControlKind::Label, kRows[i].label, 4, y + 2, 48, 8, kRightAlign});
        add({kRows[i].field, ControlKind::Edit, "", 56, y, 196, 12, kBorder | kAutoHScroll});
        add({kRows[i].button, ControlKind::Button, "...", 254, y, 12, 12, 0,
             BrowseName(kRows[i].label)});
    }
    add({-1, ControlKind::Label, "USB Korvane desktop client", 4, 168, 260, 8, kRightAlign});
    add({-1, ControlKind::Label, "Runs on the USB device or the virtual console", 4, 178, 260, 8,
         kRightAlign});
    add({-1, ControlKind::GroupBox, "Virtual console", 4, 190, 260, 52});
    add({kUseVirtual, ControlKind::CheckBox, "Use the virtual console instead of the USB device",
         10, 200, 250, 10});
    add({-1, ControlKind::Label, "Cartridge:", 8, 215, 52, 8, kRightAlign});
    // Inside the group's frame, which ends at x 264.
    add({kCartridge, ControlKind::Edit, "", 62, 213, 184, 12, kBorder | kAutoHScroll});
    add({kCartridgeBrowse, ControlKind::Button, "...", 248, 213, 12, 12, 0,
         "Browse for the cartridge image"});
    add({-1, ControlKind::Label, "BIOS version:", 8, 229, 52, 8, kRightAlign});
    add({kBiosVersion, ControlKind::Edit, "", 62, 227, 30, 12, kBorder});
    // Beside the BIOS version, inside the group's frame.
    add({-1, ControlKind::Label, "Writable:", 96, 229, 44, 8, kRightAlign});
    add({kWritable, ControlKind::DropDownList, "", 142, 227, 118, 12, 0,
         "Writable cartridge in the slot"});
    // Below the group, above the buttons.
    add({kVerify, ControlKind::CheckBox, "Check dumps against the database", 10, 246, 250, 10});
    add({kReadTwice, ControlKind::CheckBox,
         "Read twice and compare (each dump takes twice as long)", 10, 258, 250, 10});
    add({kOkCommand, ControlKind::DefaultButton, "OK", 10, 272, 50, 14});
    add({kCancelCommand, ControlKind::Button, "Cancel", 208, 272, 50, 14});
    return t;
}

std::string IniPath() {
    return SettingsFile();
}

// A BIOS version typed by the user: 0-255, or -1 when it is not such a number.
int ParseVersion(const std::string& text) {
    // The number has to fill the whole text, so anything left over after it is refused. The length
    // limit also turns down padded entries: "0005" gives -1 although its value would fit, and
    // "256" fails on the range.
    sys::NumberScan scan = sys::ScanNumber(text, 0, sys::Notation::Decimal, sys::Sign::None);
    if (!scan.found || scan.end != text.size() || text.size() > 3 || scan.value > 255) return -1;
    return static_cast<int>(scan.value);
}

// Directories and switches come from the globals, but the virtual console's values are read from
// the settings file, because that is where Store puts them.
void Load(Window w) {
    for (const DirectoryRow& row : kRows) SetText(w, row.field, *row.setting);
    for (const Switch& s : kSwitches) SetChecked(w, s.box, *s.setting == 1);
    // A negative VerifyEnabled means that no choice is recorded, so the box shows the default.
    // Pressing OK then records 0 or 1, even if the box was not touched.
    SetChecked(w, kVerify, (VerifyEnabled < 0 ? VerifyEnabledByDefault() : VerifyEnabled) == 1);
    SetChecked(w, kReadTwice, ReadTwice == 1);
    sys::IniFile ini(IniPath());
    vcon::Config vc = vcon::ReadConfig(ini, Path_MAIN);
    SetChecked(w, kUseVirtual, vc.enabled);
    // Taken from the file rather than from vc, so that the field shows the entry as it is stored.
    SetText(w, kCartridge, ini.GetString(vcon::kSection, vcon::kKeyCartridge, "", 1023));
    SetText(w, kBiosVersion, std::to_string(vc.biosVersion));
    // List entries are added in the order of SlotChoices, because Store turns the selected index
    // back into a choice by position.
    const std::vector<std::string> choices = vcon::SlotChoices();
    for (const std::string& choice : choices) ListAdd(w, kWritable, vcon::SlotChoiceLabel(choice));
    // A value this version does not know selects nothing and is kept.
    for (size_t i = 0; i < choices.size(); ++i)
        if (choices[i] == vc.writable) ListSelect(w, kWritable, static_cast<int>(i));
}

// False (with a message, the dialog staying open) when an entry cannot be taken.
bool Store(Window w) {
    // Checked before any setting is touched, so a refused version leaves both the globals and the
    // file as they were.
    int version = ParseVersion(GetText(w, kBiosVersion));
    if (version < 0) {
        MessageBox(w, "The BIOS version must be a number from 0 to 255!", "USB Korvane - Options",
                   BoxKind::Error);
        return false;
    }
    for (const DirectoryRow& row : kRows) {
        std::string value = GetText(w, row.field);
        // The same limit that GetConfig applies when reading: anything beyond 259 bytes is dropped
        // without a message.
        if (value.size() > kPathMax) value.resize(kPathMax);
        // Stored as a full path, so that every file open and the next start agree: a relative
        // entry counts from the program directory, an empty one is the program directory.
        value = sys::FullPath(value, Path_MAIN, sys::NativeStyle());
        *row.setting = addSlash(value);
    }
    // The globals change here and count at once; the file receives them when DLG_Options calls
    // WriteConfig after this.
    for (const Switch& s : kSwitches) *s.setting = IsChecked(w, s.box) ? 1 : 0;
    VerifyEnabled = IsChecked(w, kVerify) ? 1 : 0;
    ReadTwice = IsChecked(w, kReadTwice) ? 1 : 0;

    // The virtual console's set-up goes to its own section now; the device changes at the next
    // Reconnect USB.
    sys::IniFile ini(IniPath());
    // These keys are saved through this object before WriteConfig runs. WriteConfig reads the file
    // afresh, so it carries them along instead of overwriting them with older values.
    ini.SetInt(vcon::kSection, vcon::kKeyEnabled, IsChecked(w, kUseVirtual) ? 1 : 0);
    ini.SetString(vcon::kSection, vcon::kKeyCartridge, GetText(w, kCartridge));
    ini.SetInt(vcon::kSection, vcon::kKeyBiosVersion, version);
    // With nothing selected, as for a stored value that is not among the choices, the index fails
    // the range check below and the key keeps its value. An empty choice is written only over an
    // existing key, so pressing OK does not add the key needlessly.
    const int row = ListSelection(w, kWritable);
    const std::vector<std::string> choices = vcon::SlotChoices();
    if (row >= 0 && row < static_cast<int>(choices.size()) &&
        (ini.Has(vcon::kSection, vcon::kKeyWritable) || !choices[static_cast<size_t>(row)].empty()))
        ini.SetString(vcon::kSection, vcon::kKeyWritable, choices[static_cast<size_t>(row)]);
    // In an installed copy the folder may not exist yet, and the save needs it.
    PrepareSettingsFolder();
    // A failed save is reported but still counts as stored: the globals have already changed, so
    // the dialog closes as usual.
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
            if (message.control == kOkCommand) {
                // Store has already shown its message; returning without EndDialog leaves the
                // dialog open with the user's entries in it.
                if (!Store(w)) return true;
                // Written now as at shutdown, so that a crash or a kill does not lose them.
                WriteConfig();
                EndDialog(w, 1);
                return true;
            }
            if (message.control == kCancelCommand) {
                // Nothing has to be undone, since the globals and the file are only changed by OK.
                EndDialog(w, 0);
                return true;
            }
            for (const DirectoryRow& row : kRows) {
                if (message.control == row.button) {
                    // The chosen folder goes into the edit field only. It becomes a setting when
                    // OK is pressed, so Cancel drops it too.
                    PromptForDirectory(w, GetText(w, row.field), row.field);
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
            // Closing the window counts as Cancel.
            EndDialog(w, 0);
            return true;
        case MsgKind::Destroy:
            return true;
    }
    return false;
}

}  // namespace

// Browsing starts in the folder the field names now (a relative one counts from the program
// directory).
void PromptForDirectory(Window dialog, const std::string& current, int field) {
    // An empty field is passed on as it is, because completing it would turn it into the program
    // directory.
    std::string start =
        current.empty() ? current : sys::FullPath(current, Path_MAIN, sys::NativeStyle());
    std::string path;
    // A cancelled or empty choice leaves the field unchanged.
    if (BrowseForFolder(dialog, "Choose a directory...", start, &path) && !path.empty())
        SetText(dialog, field, path);
}

int CMD_OPTIONS() {
    // The layout is built once and reused; the current values are filled in by Load each time the
    // dialog opens.
    static const DialogTemplate t = MakeTemplate();
    RunModal(t, topHWnd, DLG_Options);
    return 1;
}
