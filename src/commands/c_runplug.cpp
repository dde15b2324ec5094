// "Run Plugin": any stand-alone plugin runs on the console until the user presses OK.
#include "commands/console_commands.h"
#include "dialogs/plugin_selector.h"
#include "dialogs/status_window.h"
#include "link/io.h"
#include "state/catalogue.h"
#include "state/settings.h"

namespace {
constexpr int kStandAlone = 2;
}

int CMD_RUNPLUG() {
    PluginInfo* plugin = PromptPlugin(kStandAlone);
    if (!plugin) return 0;
    OpenStatus(topHWnd);
    StatusText("Resetting USB Korvane...");
    ResetNES(0);
    StatusText("Loading plugin...");
    // The link has shown its box for either failure; a plugin that never started must not be
    // reported as running.
    if (!LoadPlugin(plugin->file)) {
        CloseStatus();
        return 0;
    }
    StatusText("Initializing plugin...");
    if (!RunCode()) {
        CloseStatus();
        return 0;
    }
    StatusText("Running plugin - press OK to terminate.");
    StatusOK();
    ResetNES(0);
    return 1;
}
