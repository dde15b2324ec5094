// The map font: a fixed-pitch bitmap font of 7 by 13 pixels with a glyph for every byte value, in
// the shapes of code page 437, so that text drawn on a canvas is the same on every machine.
#pragma once

#include <cstdint>

namespace ui {

inline constexpr int kMapFontWidth = 7;
inline constexpr int kMapFontHeight = 13;

// Row y (0 at the top of the cell) of the glyph for byte c: bit 6 is the leftmost column, bit 0
// the rightmost.
extern const uint8_t kMapFont[256][kMapFontHeight];

}  // namespace ui
