// The bank map: what every CHR and PRG window of the cartridge showed at the last fetch, drawn
// into the dialog's canvas and shown in one piece.
#include <cstdio>
#include <string>

#include "debug/c_tallisk.h"

using namespace ui;
using namespace tallisk_map;
using namespace tallisk;

namespace {

constexpr Rgb kGreys[4] = {MakeRgb(0, 0, 0), MakeRgb(85, 85, 85), MakeRgb(170, 170, 170),
                           MakeRgb(255, 255, 255)};
constexpr const char* kChrLabels[8] = {"0000", "0400", "0800", "0C00",
                                       "1000", "1400", "1800", "1C00"};
constexpr const char* kPrgLabels[10] = {"6000", "7000", "8000", "9000", "A000",
                                        "B000", "C000", "D000", "E000", "F000"};
constexpr int kMaxMatches = 9;
constexpr int kRecordBytes = 32;

int RowTop(int row) {
    return kRow * row;
}
int RowLine(int row) {
    return kRow * row + kLineOffset;
}

void DrawTile(Picture& picture, const uint8_t* tile, int left, int top) {
    for (int k = 0; k < 8; ++k) {
        for (int c = 0; c < 8; ++c) {
            const int low = (tile[k] >> (7 - c)) & 1;
            const int high = (tile[k + 8] >> (7 - c)) & 1;
            picture.Pixel(left + c, top + k, kGreys[low + 2 * high]);
        }
    }
}

// The value of a slot of the kind the options ask for: its CRC-32, or the sum of its bytes.
uint32_t SlotValue(const uint8_t* r) {
    if (UseCRC)
        return static_cast<uint32_t>(r[0]) | static_cast<uint32_t>(r[1]) << 8 |
               static_cast<uint32_t>(r[2]) << 16 | static_cast<uint32_t>(r[3]) << 24;
    uint32_t sum = 0;
    for (int k = 0; k < kRecordBytes; ++k) sum += r[k];
    return sum;
}

}  // namespace

std::string tallisk_map::SlotText(const uint8_t* r) {
    // Bank numbers label only values of the kind they were loaded as: a sum is never taken for a
    // CRC-32 or the other way round. Under the other option the slot shows what it holds.
    if (NumBanks > 0 && (UseCRC != 0) == (ChecksumsCRC != 0)) {
        const uint32_t value = SlotValue(r);
        std::string text = "BANK ";
        int matches = 0;
        for (int b = 0; b < NumBanks; ++b) {
            if (Checksums[b] != value) continue;
            char number[8];
            std::snprintf(number, sizeof number, matches == 0 ? "%02X" : ",%02X", b);
            text += number;
            if (++matches == kMaxMatches) {
                text += ",...";
                break;
            }
        }
        return text;
    }
    if (UseCRC) {
        char text[16];
        std::snprintf(text, sizeof text, "%02X%02X%02X%02X", r[0], r[1], r[2], r[3]);
        return text;
    }
    return std::string(reinterpret_cast<const char*>(r), kRecordBytes);
}

void RedrawBanks() {
    Picture* picture = bankWnd != kNoWindow ? CanvasPicture(bankWnd, tallisk_ids::kMap) : nullptr;
    if (!picture) return;
    Picture& p = *picture;
    p.Fill(kWhite);
    // The picture stays blank while bank information is off; the screen shows it when the
    // dialog paints.
    if (!ShowBanks) return;

    const int chrEnd = BigBanks ? kChrLineEndHigh : kChrLineEnd;
    for (int row = 2; row <= 9; ++row) {
        p.Line(0, RowLine(row), chrEnd, RowLine(row), kBlack);
        p.Text(0, RowTop(row), kChrLabels[row - 2], kBlack);
    }
    p.Line(0, RowLine(10), chrEnd, RowLine(10), kBlack);

    for (int row = 0; row <= 10; ++row) {
        p.Line(kPrgLabelX, RowLine(row), kPrgLineEnd, RowLine(row), kBlack);
        if (row < 10 && (row % 2 == 0 || BigBanks))
            p.Text(kPrgLabelX, RowTop(row), kPrgLabels[row], kBlack);
    }

    const int tiles = BigBanks ? 32 : 16;
    for (int window = 0; window < 8; ++window) {
        const int top = RowLine(window + 2) + kTileOffset;
        for (int j = 0; j < tiles; ++j)
            DrawTile(p, CHRbuffer + 512 * window + 16 * j, kTileX + 8 * j, top);
    }

    for (int s = 0; s < 10; s += BigBanks ? 1 : 2)
        p.Text(kSlotTextX, RowTop(s), SlotText(PRGbuffer + kRecordBytes * s), kBlack);

    CanvasPresent(bankWnd, tallisk_ids::kMap);
}
