// The plugin selector: a plugin of the catalogue, by category type, or a file of the plugin
// directory.
#pragma once

#include "platform/ui/ui.h"

// What the user-defined plugin asks, answered by korvane-cli by its text.
inline constexpr const char* kAskInesMapper =
    "Specify iNES mapper number (cancel for none):\r\n"
    "(-1 to skip .NES, 999 to skip .NES and .UNIF)";
inline constexpr const char* kAskUnifBoard = "Specify UNIF board name (cancel for none):";
inline constexpr const char* kAskPluginFile = "Select a plugin (must be in Plugins path)";

struct PluginInfo;
// The chosen plugin of a category of this type (an entry of Plugins, or custplug), or null.
PluginInfo* PromptPlugin(int type);
bool DLG_SelectPlugin(ui::Window window, const ui::Message& message);

namespace plugin_ids {
enum : int {
    kResource = 103,
    kCategories = 1021,
    kPlugins = 1022,
    kDescription = 1023,
    kOk = 1,
    kCancel = ui::kCancelCommand
};
}
