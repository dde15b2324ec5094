// A picture of fixed pixel size that client code draws into (fill, one-pixel lines, pixels, text
// in the map font) and that a canvas control shows in one piece.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace ui {

// A colour as 0xRRGGBB.
using Rgb = uint32_t;
constexpr Rgb MakeRgb(unsigned r, unsigned g, unsigned b) {
    return (r & 0xFF) << 16 | (g & 0xFF) << 8 | (b & 0xFF);
}
inline constexpr Rgb kBlack = 0x000000;
inline constexpr Rgb kWhite = 0xFFFFFF;

class Picture {
  public:
    Picture() = default;
    // White all over.
    Picture(int width, int height);

    int Width() const { return width_; }
    int Height() const { return height_; }
    // Rows from the top, each from the left; Width() * Height() colours.
    const std::vector<Rgb>& Pixels() const { return pixels_; }
    // The colour at a point; white outside the picture.
    Rgb At(int x, int y) const;

    // Drawing: whatever falls outside the picture is left out.
    void Fill(Rgb colour);
    void Pixel(int x, int y, Rgb colour);
    // A line one pixel wide from (x0, y0) towards (x1, y1); the end point itself is not drawn.
    void Line(int x0, int y0, int x1, int y1, Rgb colour);
    // Each byte one character cell of the map font, the first with its top-left corner at (x, y);
    // only the glyphs' own pixels are drawn (the background shows through).
    void Text(int x, int y, std::string_view bytes, Rgb colour);

  private:
    int width_ = 0;
    int height_ = 0;
    std::vector<Rgb> pixels_;
};

}  // namespace ui
