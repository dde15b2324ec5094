// The plugin catalogue as korvane-cli shows it: every plugin numbered from 1 in catalogue order,
// and what a user gives to --plugin (a number, CATEGORY/NAME or a NAME of its own) turned into
// the plugin selector's rows.
#pragma once

#include <string>
#include <vector>

namespace cli {

struct PluginRef {
    int category = -1;  // index into Plugins
    int row = -1;       // the plugin's row in its category
    int number = 0;     // its number in the listing, from 1
};

// Every plugin of the catalogue, in catalogue order.
std::vector<PluginRef> AllPlugins();

// The listing of `korvane-cli plugins`: each category with the commands that choose from it, then
// its plugins with their numbers, names and descriptions (the selector's "description (number)").
std::string CatalogueListing();

// The listing of the plugins a selector of `type` offers: those of category `onlyCategory`, or
// of every category of the type when it is -1.
std::string SelectorListing(int type, int onlyCategory);

// "Cartridge dumpers/NES-NROM (dump_nrom.bin)".
std::string Describe(const PluginRef& ref);

// The plugin the user means among those SelectorListing(type, onlyCategory) lists: a listing
// number, CATEGORY/NAME, or a NAME that only one of them has (letter case does not matter).
// False with `error` set when none or several fit.
bool ResolvePlugin(const std::string& given, int type, int onlyCategory, PluginRef* ref,
                   std::string* error);

}  // namespace cli
