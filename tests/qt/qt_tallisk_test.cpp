// The Tallisk dialog on the Qt backend with a real bank map: driven through its widgets against
// the virtual console (screenshot to look at).
#include <QAbstractButton>
#include <QImage>
#include <QLineEdit>
#include <QProgressBar>
#include <cstdio>
#include <string>
#include <vector>

#include "debug/c_tallisk.h"
#include "harness.h"
#include "link/io.h"
#include "platform/ui/qt/qt_window.h"
#include "qt_test_support.h"
#include "vcon/cartridge.h"

using namespace tallisk;

using namespace ui;
using namespace qt_test;
using ui::qt::ControlWidget;
using ui::qt::WindowWidget;
namespace ids = tallisk_ids;

namespace {

// MMC1, 128K PRG whose 4 KiB banks start with a line of text, 32K CHR of patterned tiles.
std::vector<uint8_t> Cartridge() {
    std::vector<uint8_t> image = harness::Ines{.prg16 = 8, .chr8 = 4, .mapper = 1}.Header();
    for (int bank = 0; bank < 32; ++bank) {
        char line[40];
        std::snprintf(line, sizeof line,
                      "\xC9\xCD Bank %02d \xCD\xBB \x01\x02\x03\x04\x05\x06 %c%c%c ", bank, 0xB0,
                      0xB1, 0xB2);
        std::string bytes(line);
        bytes.resize(0x1000, static_cast<char>(bank));
        image.insert(image.end(), bytes.begin(), bytes.end());
    }
    for (int bank = 0; bank < 32; ++bank) {
        for (int tile = 0; tile < 64; ++tile) {
            for (int k = 0; k < 16; ++k) {
                const int row = k % 8;
                uint8_t b;
                switch ((tile + bank) % 4) {
                    case 0:  // stripes of the four greys
                        b = k < 8 ? 0x55 : 0x33;
                        break;
                    case 1:  // checks
                        b = (row & 2) ? 0xCC : 0x33;
                        break;
                    case 2:  // a diagonal
                        b = static_cast<uint8_t>(0x80 >> row) | (k < 8 ? 0 : 0x01);
                        break;
                    default:  // a frame
                        b = row == 0 || row == 7 ? 0xFF : 0x81;
                        break;
                }
                image.push_back(static_cast<uint8_t>(b ^ (k < 8 ? 0 : tile)));
            }
        }
    }
    return image;
}

class QtTallisk : public QtTest {
  protected:
    harness::Harness h;
};

void Click(Window w, int id) {
    static_cast<QAbstractButton*>(ControlWidget(w, id))->click();
}

void Type(Window w, int id, const char* text) {
    static_cast<QLineEdit*>(ControlWidget(w, id))->setText(QString::fromLatin1(text));
}

TEST_F(QtTallisk, TheDialogShowsARealBankMap) {
    h.WritePlugin("tallisk.bin", "tallisk");
    ASSERT_TRUE(h.InsertImage(Cartridge()));
    ASSERT_EQ(OpenPort(), 1);
    bool looked = false;
    WhenModal(ids::kResource, [&](Window w) {
        looked = true;
        Click(w, ids::kShowBanks);
        Click(w, ids::kBigBanks);
        // PRG bank 3 at $8000: the MMC1 register takes five writes, a bit each.
        Type(w, ids::kAddress, "E000");
        for (const char* bit : {"01", "01", "00", "00", "00"}) {
            Type(w, ids::kData, bit);
            Click(w, ids::kWrite);
        }
        EXPECT_EQ(ListCount(w, ids::kHistory), 5);
        QWidget* canvas = ControlWidget(w, ids::kMap);
        QWidget* progress = ControlWidget(w, ids::kProgress);
        const auto& units = static_cast<ui::qt::DialogWindow*>(WindowWidget(w))->Units();
        EXPECT_EQ(canvas->pos(), units.Rect(4, 116, 384, 84).topLeft());
        EXPECT_LE(canvas->geometry().bottom(), progress->geometry().top());
        // The widget shows the picture one to one.
        const Picture* picture = CanvasPicture(w, ids::kMap);
        ASSERT_NE(picture, nullptr);
        const QImage shown = canvas->grab().toImage();
        ASSERT_GE(shown.width(), picture->Width());
        ASSERT_GE(shown.height(), picture->Height());
        int differ = 0;
        for (int y = 0; y < picture->Height(); ++y)
            for (int x = 0; x < picture->Width(); ++x)
                differ += (shown.pixel(x, y) & 0xFFFFFF) != picture->At(x, y);
        EXPECT_EQ(differ, 0);
        EXPECT_EQ(tallisk_map::SlotText(PRGbuffer + 32 * 2).substr(0, 10),
                  "\xC9\xCD Bank 12");  // 4 KiB bank 12 is the start of 16 KiB bank 3
        Screenshot(w, "tallisk");
        Click(w, ids::kExit);
    });
    EXPECT_EQ(CMD_TALLISK(), 1);
    EXPECT_TRUE(looked);
}

}  // namespace
