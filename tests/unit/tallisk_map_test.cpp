// The bank map of the Tallisk dialog, checked pixel by pixel on the picture the dialog shows.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "debug/c_tallisk.h"
#include "harness.h"
#include "platform/ui/canvas.h"
#include "tallisk_testkit.h"

using namespace tallisk;

using namespace ui;
namespace ids = tallisk_ids;
namespace map = tallisk_map;
using tallisk_test::SlotShows;

namespace {

constexpr Rgb kGrey1 = MakeRgb(85, 85, 85);
constexpr Rgb kGrey2 = MakeRgb(170, 170, 170);

// The dialog without a link: its map is drawn from the buffers the test fills.
class TalliskMap : public ::testing::Test {
  protected:
    void SetUp() override {
        w = CreateModeless(TalliskTemplate(), kNoWindow, DLG_Tallisk);
        ASSERT_NE(w, kNoWindow);
        ShowBanks = 1;
    }
    void TearDown() override { DestroyWindow(w); }

    const Picture& Shown() {
        RedrawBanks();
        const Picture* p = h.user().PresentedPicture(ids::kResource, ids::kMap);
        EXPECT_NE(p, nullptr);
        static const Picture kNone;
        return p ? *p : kNone;
    }

    harness::Harness h;
    Window w = kNoWindow;
};

TEST_F(TalliskMap, TilesShowTheirFourGreysInPlace) {
    for (int big = 0; big <= 1; ++big) {
        BigBanks = big;
        std::memset(CHRbuffer, 0x00, sizeof CHRbuffer);  // every tile black
        uint8_t* white = CHRbuffer + 512 * 3 + 16 * 1;   // window 3, tile 1: all $FF
        std::memset(white, 0xFF, 16);
        // Window 5, tile 7: columns in the order 0, 1, 2, 3 twice; its last row all 3.
        uint8_t* greys = CHRbuffer + 512 * 5 + 16 * 7;
        for (int k = 0; k < 8; ++k) {
            greys[k] = k == 7 ? 0xFF : 0x55;
            greys[k + 8] = k == 7 ? 0xFF : 0x33;
        }
        const Picture& p = Shown();
        const Rgb kByColumn[4] = {kBlack, kGrey1, kGrey2, kWhite};
        for (int k = 0; k < 8; ++k) {
            for (int c = 0; c < 8; ++c) {
                EXPECT_EQ(p.At(35 + 8 * 0 + c, 30 + k), kBlack) << k << c;  // window 0, tile 0
                EXPECT_EQ(p.At(35 + 8 * 1 + c, 13 * 5 + 4 + k), kWhite) << k << c;
                EXPECT_EQ(p.At(35 + 8 * 7 + c, 13 * 7 + 4 + k), k == 7 ? kWhite : kByColumn[c % 4])
                    << k << c;
            }
        }
        // Tiles 16 to 31 only in high resolution; nothing right of the last tile.
        EXPECT_EQ(p.At(35 + 8 * 16, 30), big ? kBlack : kWhite);
        EXPECT_EQ(p.At(35 + 8 * 31 + 7, 13 * 9 + 11), big ? kBlack : kWhite);
        EXPECT_EQ(p.At(35 + 8 * 32, 30), kWhite);
        EXPECT_EQ(p.At(34, 30), kWhite);
        EXPECT_EQ(p.At(35, 29), kWhite);  // between the rule line and the tiles
        EXPECT_EQ(p.At(35, 38), kWhite);
    }
}

TEST_F(TalliskMap, RuleLinesEndWhereTheResolutionSays) {
    struct Case {
        int big, row, x;
        bool black;
    } cases[] = {
        // CHR lines: rows 2 to 10, from x = 0 up to 163 or 291 (not included).
        {0, 2, 0, true},
        {0, 2, 162, true},
        {0, 2, 163, false},
        {0, 10, 162, true},
        {0, 10, 163, false},
        {1, 2, 290, true},
        {1, 2, 291, false},
        {1, 10, 290, true},
        {0, 1, 0, false},
        {0, 11, 0, false},
        {1, 6, 163, true},
        {0, 6, 200, false},
        // PRG lines: rows 0 to 10, from x = 298 up to 557, whatever the resolution.
        {0, 0, 297, false},
        {0, 0, 298, true},
        {0, 0, 556, true},
        {0, 0, 557, false},
        {1, 10, 298, true},
        {1, 10, 556, true},
        {1, 10, 557, false},
        {0, 1, 556, true},
    };
    for (const Case& c : cases) {
        BigBanks = c.big;
        const Picture& p = Shown();
        EXPECT_EQ(p.At(c.x, 13 * c.row + 1), c.black ? kBlack : kWhite)
            << "high " << c.big << " row " << c.row << " x " << c.x;
    }
}

TEST_F(TalliskMap, OddPrgRowsHaveLabelsAndTextOnlyInHighResolution) {
    std::memset(PRGbuffer, 0xDB, sizeof PRGbuffer);  // full blocks: every cell ink
    for (int big = 0; big <= 1; ++big) {
        BigBanks = big;
        const Picture& p = Shown();
        Picture labels(map::kWidth, map::kHeight);
        labels.Text(map::kPrgLabelX, 13, "7000", kBlack);
        labels.Text(map::kPrgLabelX, 0, "6000", kBlack);
        labels.Text(0, 26, "0000", kBlack);
        bool label7000 = true, label6000 = true, label0000 = true;
        for (int x = 0; x < 28; ++x) {
            for (int y = 2; y < 13; ++y) {  // below the rule line
                label7000 = label7000 && p.At(298 + x, 13 + y) == labels.At(298 + x, 13 + y);
                label6000 = label6000 && p.At(298 + x, y) == labels.At(298 + x, y);
                label0000 = label0000 && p.At(x, 26 + y) == labels.At(x, 26 + y);
            }
        }
        EXPECT_EQ(label7000, big != 0);
        EXPECT_TRUE(label6000);
        EXPECT_TRUE(label0000);
        EXPECT_EQ(static_cast<bool>(SlotShows(p, 1, std::string(32, '\xDB'))), big != 0);
        EXPECT_EQ(static_cast<bool>(SlotShows(p, 1, "")), big == 0);
        EXPECT_TRUE(SlotShows(p, 8, std::string(32, '\xDB')));
    }
}

TEST_F(TalliskMap, SlotTexts) {
    const uint8_t kCrcRecord[4] = {0x0A, 0x1B, 0x2C, 0x3D};
    const uint32_t kCrc = 0x3D2C1B0A;
    std::string nine = "BANK 00,01,02,03,04,05,06,07,08,...";
    struct Case {
        const char* what;
        int crc, numBanks, loadedAsCrc, matches;  // matches: banks 0.. that hold the value
        std::string text;
    } cases[] = {
        {"nine of twelve banks match", 1, 12, 1, 12, nine},
        {"exactly nine match", 1, 9, 1, 9, nine},
        {"exactly eight match", 1, 12, 1, 8, "BANK 00,01,02,03,04,05,06,07"},
        {"no match", 1, 12, 1, 0, "BANK "},
        {"CRC without bank numbers", 1, 0, 1, 0, "0A1B2C3D"},
        {"sums loaded, CRC-32s shown", 1, 12, 0, 12, "0A1B2C3D"},
    };
    EXPECT_EQ(nine.size(), 35u);
    BigBanks = 1;
    for (const Case& c : cases) {
        UseCRC = c.crc;
        NumBanks = c.numBanks;
        ChecksumsCRC = c.loadedAsCrc;
        for (int b = 0; b < 256; ++b) Checksums[b] = b < c.matches ? kCrc : kCrc + 1;
        std::memset(PRGbuffer, 0, sizeof PRGbuffer);
        std::memcpy(PRGbuffer + 32 * 4, kCrcRecord, 4);
        EXPECT_EQ(map::SlotText(PRGbuffer + 32 * 4), c.text) << c.what;
        EXPECT_TRUE(SlotShows(Shown(), 4, c.text)) << c.what;
    }
}

// Without the CRC option a slot is its 32 raw bytes, one map-font cell each, or with bank
// numbers the sum of those bytes compared with sums only.
TEST_F(TalliskMap, RawSamplesAndTheirSums) {
    std::string raw;
    for (int k = 0; k < 32; ++k) raw += static_cast<char>(k * 8 + 3);
    raw[0] = '\0';
    raw[31] = '\xFF';
    std::memcpy(PRGbuffer + 32 * 6, raw.data(), 32);
    uint32_t sum = 0;
    for (unsigned char c : raw) sum += c;
    UseCRC = 0;
    EXPECT_TRUE(SlotShows(Shown(), 6, raw));

    NumBanks = 3;
    ChecksumsCRC = 0;
    Checksums[0] = sum + 1;
    Checksums[1] = sum;
    Checksums[2] = sum;
    EXPECT_TRUE(SlotShows(Shown(), 6, "BANK 01,02"));
    ChecksumsCRC = 1;  // CRC-32s are no sums: the sample shows
    EXPECT_TRUE(SlotShows(Shown(), 6, raw));
}

TEST_F(TalliskMap, StaysBlankWhileBankInformationIsOff) {
    const int presents = h.user().Presents(ids::kResource, ids::kMap);
    EXPECT_EQ(presents, 1);  // the dialog's first paint: white
    ShowBanks = 0;
    std::memset(PRGbuffer, 0xDB, sizeof PRGbuffer);
    RedrawBanks();
    EXPECT_EQ(h.user().Presents(ids::kResource, ids::kMap), presents);
    const Picture* p = CanvasPicture(w, ids::kMap);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Width(), map::kWidth);
    EXPECT_EQ(p->Height(), map::kHeight);
    for (Rgb c : p->Pixels()) ASSERT_EQ(c, kWhite);
}

}  // namespace
