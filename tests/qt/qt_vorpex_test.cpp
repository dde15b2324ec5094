// The Vorpex dialog on the Qt backend, and the tab stops that lists draw: a screenshot of the
// dialog with nestest's code in its disassembly list.
#include <QCheckBox>
#include <QImage>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "debug/c_vorpex.h"
#include "harness.h"
#include "link/io.h"
#include "qt_tab_delegate.h"
#include "qt_test_support.h"
#include "qt_window.h"
#include "vcon/cartridge.h"

using namespace ui;
using namespace qt_test;
using ui::qt::ControlWidget;
using ui::qt::WindowWidget;

namespace {

class QtVorpex : public QtTest {
  protected:
    harness::Harness h;
};

void Click(Window w, int id) {
    qobject_cast<QAbstractButton*>(ControlWidget(w, id))->click();
}

void Mouse(QWidget* target, QEvent::Type type, QPoint at) {
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, target->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// The leftmost column of a row that holds ink (text), or -1.
int FirstInk(const QImage& image, const QRect& row) {
    for (int x = row.left(); x <= row.right() && x < image.width(); ++x)
        for (int y = row.top(); y <= row.bottom() && y < image.height(); ++y)
            if (qGray(image.pixel(x, y)) < 128) return x;
    return -1;
}

TEST_F(QtVorpex, ListsDrawTheTabStopsTheDialogSets) {
    constexpr int kId = 10;
    Window w = Open(
        {910,
         "Stops",
         200,
         60,
         "MS Shell Dlg",
         8,
         kPlainFrame,
         {{kId, ControlKind::ListBox, "", 4, 4, 192, 52, kBorder | kNoSelection | kTabStops}}});
    auto* list = qobject_cast<QListWidget*>(ControlWidget(w, kId));
    ASSERT_NE(list, nullptr);
    for (const char* line : {"W", "\tW", "\t\tW"}) ListAdd(w, kId, line);
    auto* dialog = dynamic_cast<ui::qt::DialogWindow*>(WindowWidget(w));
    ASSERT_NE(dialog, nullptr);
    const ui::qt::DialogUnits& units = dialog->Units();

    // Where the W of each row starts, from the start of the first row's W, in pixels.
    auto offsets = [&] {
        RepaintNow(w);
        const QImage image = list->viewport()->grab().toImage();
        std::vector<int> out;
        const int start = FirstInk(image, list->visualItemRect(list->item(0)));
        for (int row = 1; row < list->count(); ++row)
            out.push_back(FirstInk(image, list->visualItemRect(list->item(row))) - start);
        return out;
    };
    struct Case {
        std::vector<int> stops;  // dialog units
        std::vector<int> expected;
    } cases[] = {
        {{14}, {units.X(14), 2 * units.X(14)}},  // every 14 units
        {{8}, {units.X(8), 2 * units.X(8)}},
        {{10, 50}, {units.X(10), units.X(50)}},  // the stops themselves
        {{}, {units.X(32), 2 * units.X(32)}},    // the lists' default
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stops.empty() ? -1 : c.stops.front());
        SetTabStops(w, kId, c.stops);
        const std::vector<int> got = offsets();
        ASSERT_EQ(got.size(), c.expected.size());
        for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.expected[i], 1) << i;
    }
    Screenshot(w, "list_tab_stops");
}

TEST_F(QtVorpex, DialogShowsRealDisassemblyWithItsTabStops) {
    std::ifstream in(std::filesystem::path(__FILE__).parent_path().parent_path() / "data" / "cpu" /
                         "nestest.nes",
                     std::ios::binary);
    std::vector<uint8_t> image{std::istreambuf_iterator<char>(in), {}};
    std::string error, note;
    auto cart = vcon::Cartridge::FromImage(image, &error, &note);
    ASSERT_TRUE(cart) << error;
    h.console().InsertCartridge(std::move(cart));
    ASSERT_EQ(OpenPort(), 1);
    bool looked = false;
    WhenModal(vorpex_ids::kResource, [&](Window w) {
        looked = true;
        using namespace vorpex_ids;
        EXPECT_EQ(WindowWidget(w)->windowTitle(),
                  "Vorpex\u2122 - 6502 Emulator / Hardware Debugger");
        auto* list = qobject_cast<QListWidget*>(ControlWidget(w, kDisassembly));
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->count(), 16);
        EXPECT_EQ(list->currentRow(), 8);
        // nestest starts at $C004: SEI, CLD, ...
        EXPECT_EQ(list->item(8)->text(), "C004\t78\t\t\t SEI");
        EXPECT_EQ(list->item(9)->text(), "C005\tD8\t\t\t CLD");
        auto* dialog = dynamic_cast<ui::qt::DialogWindow*>(WindowWidget(w));
        auto* stops = dynamic_cast<ui::qt::TabDelegate*>(list->itemDelegate());
        ASSERT_NE(stops, nullptr);
        EXPECT_EQ(stops->Interval(), dialog->Units().X(14));
        // The flags are buttons that stay down while set.
        auto* flag = qobject_cast<QPushButton*>(ControlWidget(w, kFlagN + 3));
        ASSERT_NE(flag, nullptr);
        EXPECT_TRUE(flag->isCheckable());
        EXPECT_TRUE(flag->isChecked());  // I after the reset
        Click(w, kStep);
        Click(w, kStep);
        EXPECT_EQ(list->item(8)->text().left(5), "C006\t");
        Click(w, kFlagN);  // N on: the console gets it, the button shows it
        EXPECT_TRUE(IsChecked(w, kFlagN));
        EXPECT_TRUE(qobject_cast<QPushButton*>(ControlWidget(w, kFlagN))->isChecked());
        // A click on a line recentres the list on it while Qt is still in the click; the double
        // click that follows sets the breakpoint to the selected line, the one clicked.
        const QString third = list->item(3)->text().left(4);
        const QPoint at = list->visualItemRect(list->item(3)).center();
        Mouse(list->viewport(), QEvent::MouseButtonPress, at);
        Mouse(list->viewport(), QEvent::MouseButtonRelease, at);
        EXPECT_EQ(list->item(8)->text().left(4), third);
        EXPECT_EQ(list->currentRow(), 8);
        EXPECT_EQ(GetText(w, kCursor), third.toStdString());
        Mouse(list->viewport(), QEvent::MouseButtonDblClick, at);
        Mouse(list->viewport(), QEvent::MouseButtonRelease, at);
        EXPECT_EQ(GetText(w, kBreak), third.toStdString());
        EXPECT_EQ(list->item(8)->text().left(4), third);
        Click(w, kWatchOn);
        Click(w, kBanksOn);
        EXPECT_EQ(qobject_cast<QListWidget*>(ControlWidget(w, kWatchList))->count(), 4);
        Click(w, kSnapPc);
        EXPECT_EQ(list->item(8)->text().left(5), "C006\t");
        Screenshot(w, "vorpex");
        Click(w, kExit);
    });
    NoMessageBox noBoxes;
    EXPECT_EQ(CMD_VORPEX(), 1);
    EXPECT_TRUE(looked);
}

}  // namespace
