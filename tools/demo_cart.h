// The demo cartridge for the virtual console: an iNES image of an NROM board with 16K PRG and
// 8K CHR, vertical mirroring, whose program is real 6502 code.
#pragma once

#include <cstdint>
#include <vector>

std::vector<uint8_t> MakeDemoCartridge();
