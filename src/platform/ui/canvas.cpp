/*
 * Draws into one row-major array of colours. Lines and text reach it through Pixel, which clips
 * each point, so shapes may lie partly or wholly outside the picture.
 */
#include "platform/ui/canvas.h"

#include <algorithm>
#include <cstdlib>

#include "platform/ui/map_font.h"

namespace ui {

Picture::Picture(int width, int height)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_), kWhite) {}

Rgb Picture::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return kWhite;
    return pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
}

void Picture::Fill(Rgb colour) {
    std::fill(pixels_.begin(), pixels_.end(), colour);
}

void Picture::Pixel(int x, int y, Rgb colour) {
    // Without the x tests, a point past the right edge would land in the next row.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)] = colour;
}

void Picture::Line(int x0, int y0, int x1, int y1, Rgb colour) {
    // Bresenham's steps; the loop stops before the end point.
    const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    // From (0,0) to (3,1), error starts at 3 - 1 = 2 and the points drawn are (0,0), (1,0) and
    // (2,1).
    int error = dx + dy;
    int x = x0, y = y0;
    while (x != x1 || y != y1) {
        Pixel(x, y, colour);
        // Both tests use this value from before either step, so one pass can move diagonally.
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x += sx;
        }
        if (twice <= dx) {
            error += dx;
            y += sy;
        }
    }
}

void Picture::Text(int x, int y, std::string_view bytes, Rgb colour) {
    // Unsigned, so that bytes from 0x80 up don't become negative indexes into the font.
    for (unsigned char c : bytes) {
        for (int row = 0; row < kMapFontHeight; ++row) {
            const uint8_t bits = kMapFont[c][row];
            if (!bits) continue;
            for (int column = 0; column < kMapFontWidth; ++column)
                if (bits & (0x40 >> column)) Pixel(x + column, y + row, colour);
        }
        x += kMapFontWidth;
    }
}

}  // namespace ui
