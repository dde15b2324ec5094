// "Run Plugin": any stand-alone plugin runs on the console until the user presses OK.
#include "commands/console_commands.h"
#include "dialogs/plugin_selector.h"
#include "dialogs/status_window.h"
#include "link/io.h"
#include "link/plugin_start.h"
#include "state/catalogue.h"
#include "state/settings.h"

namespace {
constexpr int kStandAlone = 2;
}

int CMD_RUNPLUG() {
    PluginInfo* plugin = PromptPlugin(kStandAlone);
    if (!plugin) return 0;
    if (!OpenStatusAndStartPlugin(plugin->file)) return 0;
    StatusText("%s", kTellRunningPlugin);
    StatusOK();
    ResetNES(0);
    return 1;
}
