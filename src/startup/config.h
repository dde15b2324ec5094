// Start-up, the settings file and shutdown.
#pragma once

#include <string>
#include <vector>

#include "platform/sys/path.h"

struct CatalogueProblem;

// The settings file: in the program directory, or in the user's configuration folder when the
// client runs installed.
inline constexpr const char* kIniName = "USB Korvane.ini";
inline constexpr const char* kIniSection = "USB Korvane";
inline constexpr const char* kCatalogueName = "mappers.dat";
// Longest path value kept from the settings file.
inline constexpr size_t kPathMax = 259;

// The settings file of this run (see state/program_files.h for where it lies).
std::string SettingsFile();
// Creates the settings folder of an installed copy, so that the file can be written.
void PrepareSettingsFolder();
// The plugin list: the user's own mappers.dat, else the one shipped with the package.
std::string CatalogueFile();
// Before a command runs: creates the missing output folders of an installed copy that lie in the
// user's folder for the client (the defaults do), so that they appear only once they are used.
void PrepareOutputFolders();

// The main window's start-up, in the steps that korvane-cli takes too: the settings, the
// catalogue, then the device chosen and the console identified. 0 when the catalogue cannot be
// read (the user has been told).
int Startup();
// The program directory and its settings file (a file that cannot be read is told, and the
// defaults apply).
void ReadSettings();
// Reads mappers.dat; false (an error box that says why) when it cannot be read.
bool LoadCatalogue();
// Opens the link through the installed driver and identifies the console into HWVer (0 when
// the link did not open or no console answered).
void ConnectConsole();
// The settings written, then CloseClient.
void Shutdown();
// The catalogue freed; the console left running its cartridge and the link closed.
void CloseClient();
void GetProgPath();
void GetConfig();
// False when the settings file could not be written (the user has been told).
bool WriteConfig();
std::string& _relpath(std::string& path, const std::string& base);
std::string& _relpath(std::string& path, const std::string& base, const sys::PathStyle& style);
std::string& addSlash(std::string& text);
unsigned FindVersion();
// Tells the user when the BIOS version found is one the client does not know, or says the
// connection failed; nothing when no console answered.
void ReportBiosVersion();
// The first problem of a catalogue that was read in part, and how many more, in a warning box.
void ReportCatalogueProblems(const std::string& file,
                             const std::vector<CatalogueProblem>& problems);
