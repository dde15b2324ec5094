#include "state/program_files.h"

#include "platform/sys/files.h"
#include "platform/sys/folders.h"
#include "state/settings.h"

namespace {

// A portable copy counts from Path_MAIN, which tests and --dir point where they want.
bool Installed() {
    return sys::CurrentFolders().installed;
}

}  // namespace

bool RunsInstalled() {
    return Installed();
}

std::string SettingsFolder() {
    return Installed() ? sys::CurrentFolders().settings : Path_MAIN;
}

std::string UserDataFolder() {
    return Installed() ? sys::CurrentFolders().userData : Path_MAIN;
}

std::string CacheFolder() {
    return Installed() ? sys::CurrentFolders().cache : Path_MAIN;
}

std::string UserDataFile(const std::string& name) {
    return UserDataFolder() + name;
}

std::string CacheFile(const std::string& name) {
    const std::string folder = CacheFolder();
    if (folder.empty()) return {};
    if (Installed()) sys::MakeFolders(folder, sys::kPrivateFolder);
    return folder + name;
}

std::string ShippedFile(const std::string& relative) {
    const std::string own = UserDataFolder() + relative;
    if (!Installed() || sys::FileExists(own)) return own;
    return sys::CurrentFolders().packageData + relative;
}
