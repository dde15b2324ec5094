// The plugin catalogue: the plugins the client can load, in categories, read from "mappers.dat"
// and completed by the built-in RAM/flash cartridge category.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/sys/files.h"

struct PluginInfo {
    std::string name;  // shown in the selector; for dump plugins also the UNIF board name
    std::string file;  // relative to Path_PLUG
    int num = 0;       // mapper number (998: pick any plugin file), or loader number
    std::string desc;
};

struct PluginCategory {
    std::vector<PluginInfo*> list;  // the plugins in file order, then a null pointer
    int room = 0;                   // plugins the boundary values make room for
    int type = 0;  // 0 dump, 1 save-RAM writer, 2 run, -1 built-in RAM/flash; others unused
    std::string name;
};

// The categories of the file in file order, then the built-in category, then a null pointer.
// Empty while no catalogue is built.
extern std::vector<PluginCategory*> Plugins;

// The user-defined entry; not in Plugins. Its texts hold at most 1023 characters.
extern PluginInfo custplug;

// Something in "mappers.dat" that breaks the file's own limits; reading went on past it.
struct CatalogueProblem {
    int line;  // 1-based line number in the file
    std::string what;
};

// A hand-written catalogue is a few kilobytes; a larger file is not one.
inline constexpr size_t kCatalogueMaxBytes = size_t{1} << 20;

// Builds the catalogue from a "mappers.dat" file (any earlier catalogue is freed first).
// False when the file cannot be read (missing, not a regular file, larger than
// kCatalogueMaxBytes, a read error: `status` tells which); then no catalogue exists. Problems are
// collected in file order when `problems` is given.
bool BuildCatalogue(const std::string& path, std::vector<CatalogueProblem>* problems,
                    sys::ReadStatus* status = nullptr);

// Frees every entry, category and the Plugins array; harmless when none was built.
void FreeCatalogue();
bool CatalogueBuilt();
// The categories before the null entry that ends the list, and a category's plugins likewise.
int CategoryCount();
int PluginCount(const PluginCategory* category);

// Removes trailing space characters in place.
std::string& trim(std::string& text);
