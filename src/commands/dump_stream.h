// The steps of the dump stream that every read of a cartridge takes alike.
#pragma once

#include <string>

// The console made ready for a dump: reset, clear.bin run, reset, the plugin loaded and started,
// each step with its status line. False when a plugin could not be loaded (the link has shown its
// box); the status window is left open.
bool StartDumpPlugin(const std::string& plugin);

// The reset a plugin's interval asks for: the console reset, the plugin loaded and run again,
// then the new interval read (KB). False when the stream broke off.
bool DumpResetExchange(const std::string& plugin, int* intervalKB);

// The two interval bytes of a reset exchange, as KB; false when the stream broke off.
bool ReadDumpInterval(int* intervalKB);
