// The start the console commands and Tallisk share: the status window opens, the console is reset
// into its BIOS, the plugin is loaded and run, each step with its status line.
#pragma once

#include <string>

// False when loading or starting failed: the link has shown its box and the status window is
// closed again.
bool OpenStatusAndStartPlugin(const std::string& file);
