/*
 * Starts a dump plugin on a freshly reset console, and restarts it in mid-dump before reading the
 * two-byte interval it then sends.
 */
#include "commands/dump_stream.h"

#include <cstdint>

#include "dialogs/status_window.h"
#include "link/io.h"
#include "platform/sys/clock.h"

bool StartDumpPlugin(const std::string& plugin) {
    StatusText("Resetting USB Korvane...");
    ResetNES(0);
    StatusText("Unloading any existing plugin...");
    if (!LoadPlugin("clear.bin")) return false;
    RunCode();
    sys::Sleep(100);
    StatusText("Resetting USB Korvane...");
    ResetNES(0);
    StatusText("Loading plugin...");
    if (!LoadPlugin(plugin)) return false;
    StatusText("Running plugin...");
    RunCode();
    sys::Sleep(1000);
    return true;
}

bool ReadDumpInterval(int* intervalKB) {
    // Low byte first, in quarter KB: 0x80 then 0x00 is 128, giving 32.
    uint8_t lo = 0, hi = 0;
    if (!ReadByte(&lo) || !ReadByte(&hi)) return false;
    *intervalKB = (lo | hi << 8) / 4;
    return true;
}

bool DumpResetExchange(const std::string& plugin, int* intervalKB) {
    StatusText("Resetting USB Korvane as requested by plugin...");
    ResetNES(0);
    StatusText("Reloading plugin...");
    // No clear.bin and no pause here: the interval is read straight after the start.
    if (!LoadPlugin(plugin)) return false;
    StatusText("Rerunning plugin...");
    if (!RunCode()) return false;
    return ReadDumpInterval(intervalKB);
}
