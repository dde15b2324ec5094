// The plugin selector: a plugin of the catalogue, by category type, or a file of the plugin
// directory.
#pragma once

#include "platform/ui/ui.h"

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
