/*
 * Takes the client from launch to exit: Startup reads the settings into globals, loads the plugin
 * list, selects a driver and asks the console for its BIOS version, and Shutdown writes the
 * settings back and closes the link. Two tables pair file keys with globals, so that reading and
 * writing cover the same settings. In memory the directories are full paths ending in a separator,
 * while the file gets them relative to Path_MAIN. That makes GetProgPath, which sets Path_MAIN, a
 * step that has to come before GetConfig. HWVer holds the outcome of the connection, with 0 for no
 * console.
 */
#include "startup/config.h"

#include <string>
#include <vector>

#include "commands/dump_settings.h"
#include "dialogs/status_window.h"
#include "dumpdb/dumpdb_verify.h"
#include "link/io.h"
#include "platform/sys/clock.h"
#include "platform/sys/files.h"
#include "platform/sys/folders.h"
#include "platform/sys/profile.h"
#include "platform/sys/progpath.h"
#include "startup/device_choice.h"
#include "state/catalogue.h"
#include "state/crc32.h"
#include "state/program_files.h"
#include "state/settings.h"

namespace {

constexpr const char* kShellCaption = "USB Korvane";

// The fallback is a folder name relative to Path_MAIN, which GetConfig completes like any relative
// entry from the file.
struct PathSetting {
    const char* key;
    std::string* value;
    const char* fallback;
};

// In the order in which they are read and written.
const PathSetting kPathSettings[] = {
    {"PRGPath", &Path_PRG, "Parts"},        {"CHRPath", &Path_CHR, "Parts"},
    {"WRAMPath", &Path_WRAM, "Finished"},   {"NESPath", &Path_NES, "Finished"},
    {"CRCPath", &Path_CRC, "CRC"},          {"NSFPath", &Path_NSF, "NSF"},
    {"PluginPath", &Path_PLUG, "Plugdone"},
};

struct IntSetting {
    const char* key;
    int* value;
};
const IntSetting kIntSettings[] = {
    {"SaveCRC", &SaveCRC}, {"SaveFiles", &SaveFiles}, {"MakeUnif", &MakeUnif}};

// Where the package's data folder lies as seen from the program's folder.
#ifndef KORVANE_PACKAGE_DATA_FROM_PROGRAM
#define KORVANE_PACKAGE_DATA_FROM_PROGRAM "../share/korvane"
#endif
const sys::FolderNames kFolderNames{"korvane", "USB Korvane", KORVANE_PACKAGE_DATA_FROM_PROGRAM};

std::string IniPath() {
    return SettingsFile();
}

// The default of a path setting: in an installed copy the plugins the user adds go to the user's
// data folder (those the package ships are found beside them, see LoadPlugin).
std::string PathDefault(const PathSetting& s) {
    if (RunsInstalled() && s.value == &Path_PLUG) return UserDataFile(kPluginFolder);
    return s.fallback;
}

// Why a file that is there could not be taken, naming it; empty for a missing file.
std::string UnreadableReason(const std::string& path, sys::ReadStatus status, size_t limit) {
    switch (status) {
        case sys::ReadStatus::kNotRegular:
            return path + " is not a regular file.";
        case sys::ReadStatus::kTooLarge:
            // The limit is shown in whole KiB, rounded down: 65536 appears as 64.
            return path + " is larger than " + std::to_string(limit / 1024) + " KiB.";
        case sys::ReadStatus::kUnreadable:
            return path + " cannot be read.";
        case sys::ReadStatus::kOk:
        case sys::ReadStatus::kMissing:
            break;
    }
    // Callers take the empty text as nothing to explain.
    return {};
}

}  // namespace

void ReportCatalogueProblems(const std::string& file,
                             const std::vector<CatalogueProblem>& problems) {
    if (problems.empty()) return;
    const CatalogueProblem& first = problems.front();
    std::string text = file + ", line " + std::to_string(first.line) + ": " + first.what;
    // Only the first problem is spelled out: with three in the list, the text ends with "and 2
    // more problems".
    if (problems.size() > 1)
        text += "\n(and " + std::to_string(problems.size() - 1) + " more problems in the file)";
    text += "\nThe plugins that could be read are available.";
    ui::MessageBox(topHWnd, text, kShellCaption, ui::BoxKind::Warning);
}

void ReportBiosVersion() {
    // FindVersion has already told the user when no answer came. Versions 1 to 3 get the first box
    // and 255 the second; 4 to 254 pass silently.
    if (HWVer == 0) return;
    if (HWVer <= 3)
        ui::MessageBox(topHWnd, "Unrecognized USB Korvane BIOS version detected!", "USB Korvane",
                       ui::BoxKind::Error);
    if (HWVer == 255)
        ui::MessageBox(topHWnd, "USB Korvane connect failed!  Try reconnecting.", "USB Korvane",
                       ui::BoxKind::Error);
}

std::string& addSlash(std::string& text) {
    return sys::AddSeparator(text, sys::NativeStyle());
}

std::string& _relpath(std::string& path, const std::string& base, const sys::PathStyle& style) {
    return sys::RelativePath(path, base, style);
}

std::string& _relpath(std::string& path, const std::string& base) {
    return _relpath(path, base, sys::NativeStyle());
}

std::string SettingsFile() {
    // Plain concatenation, so SettingsFolder has to end in a separator.
    return SettingsFolder() + kIniName;
}

void PrepareSettingsFolder() {
    if (RunsInstalled()) sys::MakeFolders(SettingsFolder(), sys::kPrivateFolder);
}

std::string CatalogueFile() {
    return ShippedFile(kCatalogueName);
}

void PrepareOutputFolders() {
    if (!RunsInstalled()) return;
    const std::string& own = sys::CurrentFolders().documents;
    for (const PathSetting& s : kPathSettings) {
        // The plugin folder is for reading, not for a command's output, so it is not created here.
        if (s.value == &Path_PLUG) continue;
        // A directory the user chose elsewhere is left alone, even if it is missing.
        if (sys::PathStartsWith(*s.value, own, sys::NativeStyle())) sys::MakeFolders(*s.value);
    }
}

// In an installed copy Path_MAIN is the user's own folder for the client, from which the relative
// settings count; everything else of the program directory lies in the folders of
// state/program_files.h.
void GetProgPath() {
    const sys::PathStyle& style = sys::NativeStyle();
    const std::string program = sys::DirectoryOf(sys::ProgramFile(), style);
    const sys::Folders folders =
        sys::ChooseFolders(program, kIniName, kFolderNames, sys::ReadUserDirectories());
    // The folders are published before the settings are read, since the code that locates files
    // works from this shared choice.
    sys::SetCurrentFolders(folders);
    Path_MAIN = folders.documents;
}

void GetConfig() {
    sys::IniFile ini(IniPath());
    std::string reason = UnreadableReason(ini.Path(), ini.LoadStatus(), sys::kMaxIniBytes);
    // A missing file gives no reason text, so a first start takes the defaults without a warning.
    if (!reason.empty())
        ui::MessageBox(topHWnd,
                       "Unable to read the settings: " + reason +
                           "\nThe default settings apply; the file is left as it is.",
                       kShellCaption, ui::BoxKind::Warning);
    // A switch missing from the file reads as 0, that is, off.
    for (const IntSetting& s : kIntSettings) *s.value = ini.GetInt(kIniSection, s.key, 0);
    for (const PathSetting& s : kPathSettings)
        *s.value = ini.GetString(kIniSection, s.key, PathDefault(s), kPathMax);
    // With Path_MAIN "/opt/k/", the fallback "Parts" becomes "/opt/k/Parts/". Other code can then
    // append a file name directly.
    for (const PathSetting& s : kPathSettings) {
        *s.value = sys::FullPath(*s.value, Path_MAIN, sys::NativeStyle());
        addSlash(*s.value);
    }
    ReadVerifySettings(ini);
    ReadDumpSettings(ini);
}

bool WriteConfig() {
    // Read the file again so that whatever else it holds now is kept as it is.
    sys::IniFile ini(IniPath());
    for (const IntSetting& s : kIntSettings) ini.SetInt(kIniSection, s.key, *s.value);
    for (const PathSetting& s : kPathSettings) {
        // _relpath changes its argument in place, so it works on a copy; the global has to remain
        // a full path for the rest of the session.
        std::string relative = *s.value;
        _relpath(relative, Path_MAIN);
        ini.SetString(kIniSection, s.key, relative);
    }
    WriteVerifySettings(ini);
    WriteDumpSettings(ini);
    PrepareSettingsFolder();
    if (ini.Save()) return true;
    ui::MessageBox(topHWnd,
                   "Unable to save the settings to " + ini.Path() +
                       "!\nThe changes made in this session are not stored.",
                   kShellCaption, ui::BoxKind::Error);
    return false;
}

// Sends the request byte 0xA2 and reads a single byte back. The result 0 stands for failure, and
// the caller is the one to store it in HWVer.
unsigned FindVersion() {
    OpenStatus(topHWnd);
    StatusText("Querying USB Korvane BIOS version...");
    uint8_t version = 0;
    if (!WriteByteEx(0xA2, 0)) {
        StatusText("Failed to send version request!");
    } else {
        StatusText("Waiting for reply...");
        if (!ReadByteEx(&version, 0)) {
            StatusText("Version reply not received!");
        } else {
            StatusText("USB Korvane identified as version %i.", static_cast<int>(version));
            // Keeps the version on screen for a second before the status window closes.
            sys::Sleep(1000);
            CloseStatus();
            ResetNES(0);
            return version;
        }
    }
    // Reached when either the request or the reply failed; a successful query has returned above.
    StatusText("Make sure your USB Korvane is plugged in and turned on!");
    StatusOK();
    return 0;
}

void ReadSettings() {
    InitCRC();
    GetProgPath();
    GetConfig();
}

bool LoadCatalogue() {
    std::string catalogue = CatalogueFile();
    std::vector<CatalogueProblem> problems;
    sys::ReadStatus status = sys::ReadStatus::kOk;
    // A false result means that the list could not be read at all. Faulty lines in a readable list
    // are collected in problems and do not stop the start-up.
    if (!BuildCatalogue(catalogue, &problems, &status)) {
        std::string text = "Unable to open mappers.dat plugin list!";
        std::string reason = UnreadableReason(catalogue, status, kCatalogueMaxBytes);
        if (!reason.empty()) text += "\n" + reason;
        ui::MessageBox(topHWnd, text, kShellCaption, ui::BoxKind::Error);
        return false;
    }
    ReportCatalogueProblems(catalogue, problems);
    return true;
}

void ConnectConsole() {
    if (!OpenPort()) {
        // Clears any earlier version, which disables the console commands once EnableMenus runs.
        HWVer = 0;
        return;
    }
    ResetNES(0);
    sys::Sleep(1000);
    ResetNES(0);
    HWVer = FindVersion();
}

int Startup() {
    ReadSettings();
    // The settings are read by now, so a Shutdown after this failure writes back real values
    // rather than blank ones.
    if (!LoadCatalogue()) return 0;
    // The driver has to be selected before ConnectConsole, because OpenPort works through it.
    SelectDriver();
    ConnectConsole();
    return 1;
}

void CloseClient() {
    FreeCatalogue();
    // Without an open link there is no console to release; a half-open link is still closed.
    if (PortIsOpen()) {
        // The reset travels over the link, so it has to come before ClosePort.
        ResetNES(1);
        ClosePort();
    } else if (ftHandleA || ftHandleB) {
        ClosePort();
    }
}

void Shutdown() {
    // The result is not needed: a failed save has been reported, and the link must be closed
    // either way.
    WriteConfig();
    CloseClient();
}
