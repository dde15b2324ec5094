// The Qt 6 Widgets backend of the ui layer: the program's way onto a desktop. This header names
// no Qt type, so the entry point can include it.
#pragma once

#include <string>

#include "platform/ui/ui.h"

namespace ui::qt {

// Runs `clientMain` with the Qt backend and the wait hook installed and returns its result.
// Without a display (none of QT_QPA_PLATFORM, DISPLAY, WAYLAND_DISPLAY set) it prints one line to
// stderr and returns 2 without starting Qt. An application object that already exists is used.
int RunApplication(int argc, char** argv, int (*clientMain)());

// Writes a picture of the window to a PNG file; false when the window has no screen form here
// or the file cannot be written.
bool SaveScreenshot(ui::Window w, const std::string& pngPath);

}  // namespace ui::qt
