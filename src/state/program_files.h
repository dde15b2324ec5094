// The folders of the client's own files. A portable copy keeps all of them in the program
// directory (Path_MAIN); an installed copy keeps the settings, the user's data and the cache in
// the user's folders and reads what the package ships from its data folder, never writing there.
#pragma once

#include <string>

// The default plugin folder's name, as a folder (with its separator).
inline constexpr const char* kPluginFolder = "Plugdone/";

// Each ends with the separator.
std::string SettingsFolder();
// Files the client keeps for the user between runs (what a writable cartridge holds, the user's
// own mappers.dat and plugins): the program directory when portable.
std::string UserDataFolder();
std::string CacheFolder();
// `name` in the user's data folder.
std::string UserDataFile(const std::string& name);
// `name` in the cache folder, which is created when it is missing.
std::string CacheFile(const std::string& name);
// A file the package ships (mappers.dat, Plugdone/x.bin, demo.nes): the user's data folder's copy
// when there is one, else the package's; in a portable copy always the program directory's.
std::string ShippedFile(const std::string& relative);
// True when the client runs installed.
bool RunsInstalled();
