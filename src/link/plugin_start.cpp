#include "link/plugin_start.h"

#include "dialogs/status_window.h"
#include "link/io.h"
#include "state/settings.h"

bool OpenStatusAndStartPlugin(const std::string& file) {
    OpenStatus(topHWnd);
    StatusText("Resetting USB Korvane...");
    ResetNES(0);
    StatusText("Loading plugin...");
    // A plugin that never started must not be treated as running.
    if (!LoadPlugin(file)) {
        CloseStatus();
        return false;
    }
    StatusText("Initializing plugin...");
    if (!RunCode()) {
        CloseStatus();
        return false;
    }
    return true;
}
