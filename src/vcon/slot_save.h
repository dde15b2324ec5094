// The contents of a writable cartridge kept in a file between runs, so that a game loaded into
// a RAM or flash cartridge is still there for the next program that dumps it.
//
// The file, little-endian: "KVSLOT" 0x1A 0x01, the kind's name (a length byte and the name), the
// mirroring switch (0 horizontal, 1 vertical, 2 four-screen), the shape of the last load (mapper
// as 16 bits, PRG and CHR bytes as 32 bits), then PRG and CHR memory, each as a 32-bit length
// and the bytes. The lengths must be the board's own. A Game Action Replay keeps its RAM the same
// way: the name "gar", then the memory.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vcon {

class WritableBoard;

// The file in `directory` (which ends with a separator) that keeps the kind `choice`.
std::string SlotSavePath(const std::string& directory, std::string_view choice);

std::string EncodeBoard(const WritableBoard& board);
// Takes the contents into `board`; false, with the board untouched, for data that is no saved
// board of its kind.
bool DecodeBoard(std::string_view data, WritableBoard* board);

// False when the file could not be written; what was there before is kept then.
bool SaveBoard(const WritableBoard& board, const std::string& path);
// False when the file is missing or no saved board of its kind: the board stays blank.
bool RestoreBoard(WritableBoard* board, const std::string& path);

// A Game Action Replay's 2 KiB of RAM, in the same frame: the name "gar" and the memory.
bool SaveGarRam(const std::vector<uint8_t>& ram, const std::string& path);
// False, with `ram` untouched, for a file that is missing or holds no RAM of that size.
bool RestoreGarRam(std::vector<uint8_t>* ram, const std::string& path);

}  // namespace vcon
