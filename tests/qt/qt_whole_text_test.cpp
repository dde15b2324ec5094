// Text that is longer than the place the template gives it must still be readable: status lines
// scroll sideways, captions fit their controls, read-only fields scroll and copy, and fields for
// hexadecimal numbers show capitals whatever case is typed.
#include <QAbstractButton>
#include <QCheckBox>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QScrollBar>
#include <string>
#include <vector>

#include "../unit/dumpdb_testkit.h"
#include "commands/c_playnsf.h"
#include "debug/c_tallisk.h"
#include "debug/c_vorpex.h"
#include "dialogs/status_window.h"
#include "platform/ui/qt/qt_text.h"
#include "platform/ui/qt/qt_window.h"
#include "qt_test_support.h"

using namespace ui;
using namespace qt_test;
using ui::qt::ControlWidget;
using ui::qt::WindowWidget;

namespace {

class QtWholeText : public QtTest {};

void TypeKeys(QWidget* target, const QString& keys) {
    for (QChar c : keys) {
        QKeyEvent down(QEvent::KeyPress, c.toUpper().unicode(), Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &down);
        QKeyEvent up(QEvent::KeyRelease, c.toUpper().unicode(), Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &up);
    }
}

// The verdict on a dump of a cartridge whose title is one of the longest in the packaged list,
// as the dump check writes it into the status window.
std::vector<std::string> VerdictOnALongTitle() {
    dumpdb::Database db;
    std::string problem;
    std::string xml = dbtest::Slurp(dbtest::DataFile("dumpdb/long_title.xml"));
    EXPECT_TRUE(dumpdb::ParseSoftwareList(xml, &db, &problem)) << problem;
    dumpdb::Dumped dumped;
    dumped.prg = dbtest::Pattern(71, 32768);
    dumped.chr = dbtest::Pattern(72, 8192);
    const dumpdb::Verdict verdict = dumpdb::Verify(db, dumped);
    EXPECT_EQ(verdict.outcome, dumpdb::Outcome::kMatch);
    return verdict.lines;
}

TEST_F(QtWholeText, StatusLinesLongerThanTheListScrollSidewaysToTheirEnd) {
    const std::vector<std::string> verdict = VerdictOnALongTitle();
    ASSERT_FALSE(verdict.empty());
    EXPECT_EQ(verdict.front(),
              "Known dump: Famicom Doubutsu Seitai Zukan! - Katte ni Shirokuma - Mori o Sukue no "
              "Maki! (Japan) (1989, CBS Sony Group), board NES-SLROM: PRG matches, CHR matches.");
    // A short line first: the list must not take its width for every line.
    std::vector<std::string> lines = {"Resetting USB Korvane..."};
    lines.insert(lines.end(), verdict.begin(), verdict.end());
    lines.push_back("No CHR ROM data, the cartridge's CHR RAM is left to the game...");

    OpenStatus(kNoWindow);
    for (const std::string& line : lines) StatusText("%s", line.c_str());
    auto* list = qobject_cast<QListWidget*>(ControlWidget(DlgStatus, status_ids::kList));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), static_cast<int>(lines.size()));
    ui::qt::ProcessPendingEvents();
    QScrollBar* across = list->horizontalScrollBar();
    EXPECT_TRUE(across->isVisible());
    across->setValue(across->maximum());
    for (int row = 0; row < list->count(); ++row) {
        QListWidgetItem* item = list->item(row);
        const int textWidth = list->fontMetrics().horizontalAdvance(item->text());
        // Scrolled to the end, the line's last character lies inside the list.
        EXPECT_LE(list->visualItemRect(item).left() + textWidth, list->viewport()->width())
            << item->text().toStdString();
    }
    Screenshot(DlgStatus, "status_long_line_scrolled");
    CloseStatus();
}

// Columns keep their stops: a line of tabs is as wide as the stops make it, and the list scrolls
// to its end.
TEST_F(QtWholeText, ATabbedLineScrollsToItsEndAtTheStopsTheDialogSets) {
    Window w = Open({930,
                     "Columns",
                     120,
                     60,
                     "MS Shell Dlg",
                     8,
                     kTitleBar,
                     {{10, ControlKind::ListBox, "", 4, 4, 112, 52, kBorder | kTabStops}}});
    SetTabStops(w, 10, {150});  // a stop every 150 dialog units
    ListAdd(w, 10, "one");
    ListAdd(w, 10, "A\tB\tEnd");
    auto* list = qobject_cast<QListWidget*>(ControlWidget(w, 10));
    ASSERT_NE(list, nullptr);
    ui::qt::ProcessPendingEvents();
    const auto& units = static_cast<ui::qt::DialogWindow*>(WindowWidget(w))->Units();
    const int textEnd = units.X(300) + list->fontMetrics().horizontalAdvance("End");
    QScrollBar* across = list->horizontalScrollBar();
    EXPECT_TRUE(across->isVisible());
    across->setValue(across->maximum());
    EXPECT_LE(list->visualItemRect(list->item(1)).left() + textEnd, list->viewport()->width());
}

// Every caption of the debugging tools' windows and of the NSF player fits its control.
TEST_F(QtWholeText, CaptionsFitTheirControls) {
    for (const DialogTemplate* tmpl : {&TalliskTemplate(), &VorpexTemplate(), &PlayNsfTemplate()}) {
        SCOPED_TRACE(tmpl->caption);
        Window w = Open(*tmpl);
        QWidget* window = WindowWidget(w);
        ASSERT_NE(window, nullptr);
        for (QCheckBox* box : window->findChildren<QCheckBox*>())
            EXPECT_LE(box->sizeHint().width(), box->width()) << box->text().toStdString();
        for (QRadioButton* radio : window->findChildren<QRadioButton*>())
            EXPECT_LE(radio->sizeHint().width(), radio->width()) << radio->text().toStdString();
        for (QLabel* label : window->findChildren<QLabel*>()) {
            const QString text = ui::qt::StripMnemonics(label->text());
            if (text.isEmpty() || label->heightForWidth(label->width()) > label->height())
                continue;  // texts of several lines are laid out by height
            EXPECT_LE(label->fontMetrics().horizontalAdvance(text), label->contentsRect().width())
                << text.toStdString();
        }
        DestroyWindow(w);
    }
}

// Title, artist and copyright are fields to read: the whole text is in them, to scroll through
// and copy, and typing does not change it.
TEST_F(QtWholeText, NsfNamesAreReadOnlyFieldsThatScrollAndCopy) {
    Window w = Open(PlayNsfTemplate());
    const std::string title = "A tune whose name fills 32 char";
    for (int id : {nsf_ids::kName, nsf_ids::kArtist, nsf_ids::kCopyright}) {
        SCOPED_TRACE(id);
        SetText(w, id, title);
        auto* field = qobject_cast<QLineEdit*>(ControlWidget(w, id));
        ASSERT_NE(field, nullptr);
        EXPECT_TRUE(field->isReadOnly());
        EXPECT_EQ(field->text().toStdString(), title);
        EXPECT_EQ(field->cursorPosition(), 0);  // shown from its beginning
        field->setFocus();
        TypeKeys(field, "x");
        EXPECT_EQ(field->text().toStdString(), title);
        EXPECT_EQ(GetText(w, id), title);
        field->selectAll();
        field->copy();
        EXPECT_EQ(QApplication::clipboard()->text().toStdString(), title);
    }
    EXPECT_EQ(WindowWidget(w)->findChildren<QLineEdit*>().size(), 3);
}

TEST_F(QtWholeText, TalliskHexFieldsShowCapitalsOfWhatIsTyped) {
    Window w = Open(TalliskTemplate());
    for (int id : {tallisk_ids::kAddress, tallisk_ids::kData, tallisk_ids::kDumpFrom,
                   tallisk_ids::kDumpTo}) {
        SCOPED_TRACE(id);
        auto* field = qobject_cast<QLineEdit*>(ControlWidget(w, id));
        ASSERT_NE(field, nullptr);
        field->setFocus();
        TypeKeys(field, "e0fa");
        EXPECT_EQ(field->text(), "E0FA");
        EXPECT_EQ(GetText(w, id), "E0FA");
        // Pasted text too.
        field->clear();
        QApplication::clipboard()->setText("c0de");
        field->paste();
        EXPECT_EQ(GetText(w, id), "C0DE");
    }
}

}  // namespace
