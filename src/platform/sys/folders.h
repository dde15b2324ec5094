// Where the program keeps its files. A copy run from a folder of its own (portable) keeps
// everything beside the program; an installed copy never writes into its own folders and keeps
// the user's files in the user's folders (XDG base directories).
#pragma once

#include <string>

namespace sys {

// The base directories of the user, as the environment gives them; each ends with '/' or is
// empty when it cannot be found.
struct UserDirectories {
    std::string home;
    std::string config;  // $XDG_CONFIG_HOME, else ~/.config/
    std::string data;    // $XDG_DATA_HOME, else ~/.local/share/
    std::string cache;   // $XDG_CACHE_HOME, else ~/.cache/
};
// From HOME (the password database when it is unset) and the XDG variables; a variable that
// holds no absolute path is ignored, as the base directory rules ask.
UserDirectories ReadUserDirectories();

// What the program calls its folders: "<base>/<appFolder>/" for the settings, the data and the
// cache; "<home>/<documents>/" for what the user makes with it; the package's data folder as a
// path relative to the program's folder, so that an unpacked or relocated package still finds it.
struct FolderNames {
    std::string appFolder;
    std::string documents;
    std::string packageDataFromProgram;
};

struct Folders {
    bool installed = false;
    std::string program;    // the running program's folder
    std::string settings;   // holds the settings file
    std::string documents;  // relative settings count from here (the program folder when portable)
    std::string userData;   // the user's own data files; shipped data is looked for here first
    std::string packageData;  // the data shipped with an installed program ("" when portable)
    std::string cache;
};

// Portable when the program's folder holds `settingsFile`, or when it does not lie in an
// installed layout (no package data folder beside it, as in a build tree); installed otherwise.
// An installed copy without a home folder to write into runs portable all the same.
Folders ChooseFolders(const std::string& programFolder, const std::string& settingsFile,
                      const FolderNames& names, const UserDirectories& user);

// The folders chosen at start-up; a portable layout with empty paths until then.
const Folders& CurrentFolders();
void SetCurrentFolders(const Folders& folders);

// Creates a folder and the missing folders above it with `mode` (less the umask); true when it is
// a directory afterwards. The user's own base folders are private (0700), as the XDG rules ask.
inline constexpr unsigned kPrivateFolder = 0700;
inline constexpr unsigned kSharedFolder = 0777;
bool MakeFolders(const std::string& path, unsigned mode = kSharedFolder);

// True when a USB device with these ids is attached (read from sysfs, without opening it).
bool UsbDeviceAttached(unsigned vendor, unsigned product,
                       const std::string& devicesRoot = "/sys/bus/usb/devices");

}  // namespace sys
