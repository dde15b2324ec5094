// The shell's own commands of the main window.
#pragma once

#include "startup/nes_info.h"

int CMD_OPTIONS();
int CMD_RECONNECT();
