// How the ROM tools read the numbers that users type into prompts.
#pragma once

#include <cstdint>
#include <string_view>

// A mapper number: leading blanks, an optional sign and decimal digits, read up to the first other
// character; an answer without digits gives 0. Values beyond the int range are held at its ends.
int ParseMapperNumber(std::string_view answer);

// A bank size in C notation: decimal, hexadecimal with 0x, octal with a leading 0, after leading
// blanks. False when no number starts the answer.
bool ParseBankSize(std::string_view answer, long long* size);

// The controller list of the UNIF writer: items separated by blanks, each read as a decimal
// number from its first character, and bit n set for each number n. Items that do not begin
// with a digit, and numbers above 31, set nothing.
uint32_t ParseControllerMask(std::string_view answer);
