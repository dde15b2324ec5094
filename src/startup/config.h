// Start-up, the settings file and shutdown.
#pragma once

#include <string>
#include <vector>

#include "platform/sys/path.h"

struct CatalogueProblem;

// The settings file in the program directory.
inline constexpr const char* kIniName = "USB Korvane.ini";
inline constexpr const char* kIniSection = "USB Korvane";
inline constexpr const char* kCatalogueName = "mappers.dat";
// Longest path value kept from the settings file.
inline constexpr size_t kPathMax = 259;

int Startup();
void Shutdown();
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
