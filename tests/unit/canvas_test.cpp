// The canvas: drawing into a picture, the map font, and the picture a present puts on the
// (headless) screen.
#include <gtest/gtest.h>

#include "harness.h"
#include "platform/ui/canvas.h"
#include "platform/ui/map_font.h"
#include "platform/ui/ui.h"

using namespace ui;

namespace {

int Ink(const Picture& p) {
    int n = 0;
    for (Rgb c : p.Pixels()) n += c != kWhite;
    return n;
}

TEST(Canvas, LinesLeaveOutTheirEndPoint) {
    struct Case {
        int x0, y0, x1, y1;
        std::vector<std::pair<int, int>> on;
    } cases[] = {
        {2, 3, 6, 3, {{2, 3}, {3, 3}, {4, 3}, {5, 3}}},
        {6, 3, 2, 3, {{6, 3}, {5, 3}, {4, 3}, {3, 3}}},
        {1, 1, 1, 4, {{1, 1}, {1, 2}, {1, 3}}},
        {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}}},
        {4, 4, 4, 4, {}},
        {-2, 0, 2, 0, {{0, 0}, {1, 0}}},  // what lies outside is left out
    };
    for (const Case& c : cases) {
        Picture p(8, 8);
        p.Line(c.x0, c.y0, c.x1, c.y1, kBlack);
        for (auto [x, y] : c.on) EXPECT_EQ(p.At(x, y), kBlack) << c.x0 << "," << c.y0;
        EXPECT_EQ(Ink(p), static_cast<int>(c.on.size())) << c.x0 << "," << c.y0;
    }
}

TEST(Canvas, TextDrawsOnlyTheGlyphsOwnPixels) {
    Picture p(40, 20);
    p.Fill(MakeRgb(1, 2, 3));
    p.Text(3, 2, std::string("A\xDB", 2), kBlack);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 40; ++x) {
            bool ink = false;
            const int cell = (x - 3) / kMapFontWidth, column = (x - 3) % kMapFontWidth;
            if (x >= 3 && cell < 2 && y >= 2 && y < 2 + kMapFontHeight) {
                const unsigned char c = cell == 0 ? 'A' : 0xDB;
                ink = kMapFont[c][y - 2] & (0x40 >> column);
            }
            EXPECT_EQ(p.At(x, y), ink ? kBlack : MakeRgb(1, 2, 3)) << x << "," << y;
        }
    }
}

// The glyph table has the code page 437 shapes: blanks only where that code page has them, and
// a few shapes that show the mapping is the right one.
TEST(Canvas, MapFontHasCodePage437Shapes) {
    for (int c = 0; c < 256; ++c) {
        int ink = 0;
        for (int y = 0; y < kMapFontHeight; ++y) ink += __builtin_popcount(kMapFont[c][y]);
        const bool blank = c == 0x00 || c == 0x20 || c == 0xFF;
        EXPECT_EQ(ink == 0, blank) << std::hex << c;
    }
    for (int y = 0; y < kMapFontHeight; ++y) {
        EXPECT_EQ(kMapFont[0xDB][y], 0x7F) << y;                 // full block: the whole cell
        EXPECT_EQ(kMapFont[0xB3][y], kMapFont[0xB3][0]) << y;    // light vertical: the same rows
        EXPECT_EQ(kMapFont[0xDF][y], y < 6 ? 0x7F : 0x00) << y;  // upper half block
    }
    int rows = 0;  // light horizontal: one full row
    for (int y = 0; y < kMapFontHeight; ++y) {
        EXPECT_TRUE(kMapFont[0xC4][y] == 0 || kMapFont[0xC4][y] == 0x7F) << y;
        rows += kMapFont[0xC4][y] == 0x7F;
    }
    EXPECT_EQ(rows, 1);
}

TEST(Canvas, APresentPutsThePictureOnTheScreenAsItIsThen) {
    harness::Harness h;
    static const DialogTemplate kTemplate{
        900,
        "Canvas",
        100,
        60,
        "MS Shell Dlg",
        8,
        kTitleBar,
        {{7, ControlKind::Canvas, "", 0, 0, 100, 60}, {8, ControlKind::Button, "OK", 0, 0, 4, 4}}};
    Window w = CreateModeless(kTemplate, kNoWindow, [](Window, const Message&) { return true; });
    ASSERT_NE(w, kNoWindow);
    EXPECT_EQ(CanvasPicture(w, 7), nullptr);
    CanvasPresent(w, 7);       // nothing to show yet
    CanvasCreate(w, 8, 4, 4);  // only canvases hold pictures
    EXPECT_EQ(CanvasPicture(w, 8), nullptr);

    CanvasCreate(w, 7, 30, 20);
    Picture* p = CanvasPicture(w, 7);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Width(), 30);
    EXPECT_EQ(Ink(*p), 0);
    p->Pixel(4, 5, kBlack);
    CanvasPresent(w, 7);
    p->Pixel(6, 7, kBlack);  // drawn, not presented
    DestroyWindow(w);

    const Picture* shown = h.user().PresentedPicture(900, 7);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(h.user().Presents(900, 7), 1);
    EXPECT_EQ(shown->At(4, 5), kBlack);
    EXPECT_EQ(shown->At(6, 7), kWhite);
    EXPECT_EQ(Ink(*shown), 1);
}

}  // namespace
