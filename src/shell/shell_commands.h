// The shell's own commands of the main window.
#pragma once

int CMD_OPTIONS();
int CMD_NESINFO();
int CMD_RECONNECT();
