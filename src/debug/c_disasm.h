// The Disassemble command: turns a binary file into a 6502 listing.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string_view>
#include <vector>

#include "m6502/opcodes.h"

// What Disassemble asks, answered by korvane-cli by its text.
inline constexpr const char* kAskCodeSegment = "Select code segment";
inline constexpr const char* kAskFileOffset =
    "File offset to begin disassembly from?\n(cancel for beginning of file)";
inline constexpr const char* kAskFirstAddress =
    "Address of first instruction?\n(cancel for 0x8000)";
inline constexpr const char* kAskListingFile = "Enter filename for disassembly output";
inline constexpr const char* kAskInvalidOpcodes = "Enable invalid opcodes?";

// Asks for a binary file, the offset to start at, the address of that byte and an output file,
// then writes the listing. 1 when a listing was written, 0 on a cancel or a failure.
int CMD_DISASM();

// The steps of the command, open to tests and the benchmark.
namespace disasm {

// The longest listing line, its LF included.
inline constexpr size_t kMaxLine = 32;

// One listing line for an instruction at `address` (at most $FFFF) whose bytes, opcode first,
// are in `bytes`. Writes at most kMaxLine characters ending with LF, without a zero byte, and
// returns how many.
size_t FormatLine(char* line, unsigned address, const unsigned char bytes[3],
                  const Instruction& ins);

// The most bytes a listing from `address` can use: it ends with the first instruction that
// reaches beyond $FFFF. 0 for an address outside $0000-$FFFF.
size_t BytesWanted(long long address);

// Reads up to `wanted` bytes of `in` from `offset` (not negative) on; an offset at or past the end
// gives none. False on a read error.
bool ReadCode(std::FILE* in, long long offset, size_t wanted, std::vector<unsigned char>* code);

// Writes the listing of `size` bytes of `code`, the first at `address`, to `out`: one line per
// instruction until the bytes run out or the address passes $FFFF. False when writing failed.
bool WriteListing(std::FILE* out, const unsigned char* code, size_t size, long long address,
                  bool invalidOps);

}  // namespace disasm
