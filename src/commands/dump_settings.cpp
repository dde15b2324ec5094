/*
 * Keeps the read-twice switch as 0 or 1: a stored value other than 1 loads as 0.
 */
#include "commands/dump_settings.h"

int ReadTwice = 0;

void ReadDumpSettings(const sys::IniFile& ini) {
    ReadTwice = ini.GetInt(kDumpSection, "ReadTwice", 0) == 1 ? 1 : 0;
}

void WriteDumpSettings(sys::IniFile& ini) {
    if (ini.Has(kDumpSection, "ReadTwice") || ReadTwice != 0)
        ini.SetInt(kDumpSection, "ReadTwice", ReadTwice == 1 ? 1 : 0);
}
