// The console commands of the main window.
#pragma once

// What the console commands ask, or show while the user is to act, by their text for
// korvane-cli.
inline constexpr const char* kAskRomName = "Choose a ROM filename (omit extension)";
inline constexpr const char* kTellPlayingGame = "Playing game - press OK to terminate";
inline constexpr const char* kTellRunningPlugin = "Running plugin - press OK to terminate.";
inline constexpr const char* kAskSramFile = "Select an SRAM file";

int CMD_DUMPCART();
int CMD_RAMCART();
int CMD_PLAYNSF();
int CMD_REGPLAY();
int CMD_VRC7REGS();
int CMD_PLAYCART();
int CMD_RUNPLUG();
int CMD_WRITEWRAM();
int CMD_FIXGAR();
