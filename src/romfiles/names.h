// File names that the ROM tools derive from the files the user chose.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Make .NES / Make .UNIF: the name cut at its last '.'; a name whose only '.' is its first
// character, or that has none, stays whole.
std::string MakeBaseName(std::string_view fileName);

// Split .NES / Split .UNIF: the name cut at its last '.', or the whole name without one.
std::string SplitBaseName(std::string_view fileName);

// Break Banks: the input path, a '.' and three upper-case hexadecimal digits of the bank number.
std::string BankFileName(std::string_view inputPath, int bank);

// Whether a chunk ID's fourth character may end an output file name: letters and digits only,
// so that a crafted ID can neither leave the output directory nor change the name's form.
bool IsSafeNameChar(uint8_t c);

// A chunk ID for messages: printable ASCII as it is, other bytes as \xNN.
std::string PrintableId(const uint8_t id[4]);
