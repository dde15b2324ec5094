// The settings of Dump Cart beyond the directories and switches: section "Dump" of the settings
// file.
#pragma once

#include "platform/sys/profile.h"

// 1: Dump Cart reads the cartridge a second time and compares the two reads; 0: one read.
extern int ReadTwice;

inline constexpr const char* kDumpSection = "Dump";

void ReadDumpSettings(const sys::IniFile& ini);
// The key is written once it is in the file or differs from its default (off).
void WriteDumpSettings(sys::IniFile& ini);
