#include "platform/sys/folders.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/sys/files.h"
#include "platform/sys/path.h"

namespace sys {
namespace {

Folders& Current() {
    static Folders folders;
    return folders;
}

bool IsDirectory(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// An absolute directory ending with '/', or "" for anything else.
std::string AbsoluteDirectory(const char* value) {
    if (!value || value[0] != '/') return {};
    std::string dir = FullPath(value, "/", kPosixStyle);
    return AddSeparator(dir, kPosixStyle);
}

std::string BaseDirectory(const char* variable, const std::string& home, const char* fallback) {
    std::string dir = AbsoluteDirectory(std::getenv(variable));
    if (!dir.empty() || home.empty()) return dir;
    return home + fallback;
}

std::string ReadSmallFile(const std::string& path) {
    std::string text;
    if (ReadRegularFile(path, 8192, &text) != ReadStatus::kOk) return {};
    return text;
}

}  // namespace

UserDirectories ReadUserDirectories() {
    UserDirectories u;
    u.home = AbsoluteDirectory(std::getenv("HOME"));
    if (u.home.empty()) {
        if (const passwd* pw = getpwuid(getuid())) u.home = AbsoluteDirectory(pw->pw_dir);
    }
    u.config = BaseDirectory("XDG_CONFIG_HOME", u.home, ".config/");
    u.data = BaseDirectory("XDG_DATA_HOME", u.home, ".local/share/");
    u.cache = BaseDirectory("XDG_CACHE_HOME", u.home, ".cache/");
    return u;
}

Folders ChooseFolders(const std::string& programFolder, const std::string& settingsFile,
                      const FolderNames& names, const UserDirectories& user) {
    Folders f;
    f.program = programFolder;
    f.settings = f.documents = f.userData = f.cache = programFolder;
    if (FileExists(programFolder + settingsFile)) return f;
    std::string package = FullPath(names.packageDataFromProgram, programFolder, NativeStyle());
    AddSeparator(package, NativeStyle());
    if (!IsDirectory(package)) return f;
    if (user.home.empty() || user.config.empty() || user.data.empty() || user.cache.empty())
        return f;
    f.installed = true;
    f.packageData = package;
    f.settings = user.config + names.appFolder + "/";
    f.userData = user.data + names.appFolder + "/";
    f.cache = user.cache + names.appFolder + "/";
    f.documents = user.home + names.documents + "/";
    return f;
}

const Folders& CurrentFolders() {
    return Current();
}

void SetCurrentFolders(const Folders& folders) {
    Current() = folders;
}

bool MakeFolders(const std::string& path, unsigned mode) {
    if (path.empty()) return false;
    std::string partial;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        partial = path.substr(0, end);
        if (!partial.empty() && mkdir(partial.c_str(), static_cast<mode_t>(mode)) != 0 &&
            errno != EEXIST)
            return false;
        start = end + 1;
    }
    return IsDirectory(path);
}

bool UsbDeviceAttached(unsigned vendor, unsigned product, const std::string& devicesRoot) {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(devicesRoot.c_str()), &closedir);
    if (!dir) return false;
    char want[2][8];
    snprintf(want[0], sizeof want[0], "%04x", vendor & 0xFFFF);
    snprintf(want[1], sizeof want[1], "%04x", product & 0xFFFF);
    while (const dirent* entry = readdir(dir.get())) {
        if (entry->d_name[0] == '.') continue;
        const std::string device = devicesRoot + "/" + entry->d_name + "/";
        if (ReadSmallFile(device + "idVendor").rfind(want[0], 0) == 0 &&
            ReadSmallFile(device + "idProduct").rfind(want[1], 0) == 0)
            return true;
    }
    return false;
}

}  // namespace sys
