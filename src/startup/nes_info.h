// NES Info: the BIOS's version text in the status window; a command of both front ends.
#pragma once

int CMD_NESINFO();
