// The client's own windows on the Qt backend, driven through their widgets as a user would:
// the prompts, the plugin selector and the main window (screenshots to look at).
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <set>

#include "dialogs/plugin_selector.h"
#include "dialogs/prompts.h"
#include "dialogs/status_window.h"
#include "harness.h"
#include "link/io.h"
#include "platform/ui/qt/qt_window.h"
#include "qt_test_support.h"
#include "shell/KorvaneW.h"
#include "shell/shell_commands.h"
#include "state/catalogue.h"
#include "state/settings.h"

using namespace ui;
using namespace qt_test;
using ui::qt::ControlWidget;
using ui::qt::WindowWidget;

namespace {

// The harness (program directory, virtual console, virtual clock) comes first; the Qt backend
// then takes the place of its scripted user.
class QtClientWindows : public QtTest {
  protected:
    // As a member it is built after the QtTest base object but before SetUp runs, and destroyed
    // after TearDown, so whatever QtTest installs in SetUp comes later than the harness.
    harness::Harness h;
};

// Goes through Qt's own click(), so a disabled button does nothing. The cast is not checked: id
// must name a push button of w.
void Click(Window w, int id) {
    static_cast<QPushButton*>(ControlWidget(w, id))->click();
}

// Sends a press and a release for each character straight to the target. sendEvent delivers at
// once, so the text is in the widget when Type returns, and the window need not be active.
void Type(QWidget* target, const QString& keys) {
    for (QChar c : keys) {
        // Qt's key codes for Latin letters are those of the capitals, so 'd' goes out with the
        // code of 'D'. The text sent with it keeps the case, and the text is what an edit inserts.
        const int key = c == u'\n' ? int(Qt::Key_Return) : int(c.toUpper().unicode());
        const QString text = c == u'\n' ? QStringLiteral("\r") : QString(c);
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(target, &down);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(target, &up);
    }
}

// The user's part is registered before each call because the prompt returns only when its dialog
// has closed. The return value and PromptResult are then read outside the callback.
TEST_F(QtClientWindows, PromptsTakeWhatTheUserTypes) {
    PromptTitle = "Enter the PRG size\r\nin KB";
    WhenModal(prompt_ids::kShort, [](Window w) {
        auto* question = qobject_cast<QLabel*>(ControlWidget(w, prompt_ids::kQuestion));
        // The client writes line ends as CR LF; the label has to hold a lone newline.
        EXPECT_EQ(question->text(), "Enter the PRG size\nin KB");
        auto* answer = qobject_cast<QLineEdit*>(ControlWidget(w, prompt_ids::kAnswer));
        // The answer field has the focus from the start, so a user can type without clicking
        // first.
        EXPECT_EQ(WindowWidget(w)->focusWidget(), answer);
        Type(answer, "128");
        Screenshot(w, "prompt_short");
        Type(answer, "\n");  // Enter presses OK
    });
    EXPECT_EQ(Prompt(kNoWindow), 1);
    EXPECT_EQ(PromptResult, "128");

    PromptTitle = "Enter the text";
    WhenModal(prompt_ids::kLong, [](Window w) {
        auto* answer = qobject_cast<QPlainTextEdit*>(ControlWidget(w, prompt_ids::kAnswer));
        Type(answer, "one\ntwo");  // Enter makes a new line here
        Screenshot(w, "prompt_long");
        Click(w, prompt_ids::kOk);
    });
    EXPECT_EQ(PromptLong(kNoWindow), 1);
    // Line ends are turned back for the client: "one", newline, "two" is 7 characters in the
    // widget and 8 in PromptResult.
    EXPECT_EQ(PromptResult, "one\r\ntwo");
}

// A question longer than its area gets the lines it needs: nothing of it lies under the answer
// field, and the buttons stay inside the window.
TEST_F(QtClientWindows, APromptGrowsToShowItsWholeQuestion) {
    PromptTitle =
        "0:joypad, 1:zapper, 2:ROB, 3:Arkanoid, 4:PowerPad, 5:FourScore\n\n"
        "Enter controllers used, separated w/spaces (e.g. 0 1 5)\n";
    WhenModal(prompt_ids::kShort, [](Window w) {
        auto* question = qobject_cast<QLabel*>(ControlWidget(w, prompt_ids::kQuestion));
        QWidget* answer = ControlWidget(w, prompt_ids::kAnswer);
        QWidget* window = WindowWidget(w);
        ASSERT_NE(question, nullptr);
        // heightForWidth gives the height the wrapped text needs at the label's present width; a
        // smaller label would cut off its last lines.
        EXPECT_GE(question->height(), question->heightForWidth(question->width()));
        EXPECT_LE(question->geometry().bottom(), answer->geometry().top());
        for (int id : {prompt_ids::kOk, prompt_ids::kCancel}) {
            QRect button = ControlWidget(w, id)->geometry();
            EXPECT_GT(button.top(), answer->geometry().bottom());
            // A button's geometry counts from its parent's corner and rect() starts at 0,0, so the
            // two compare directly for a child of the window.
            EXPECT_TRUE(window->rect().contains(button)) << id;
        }
        Screenshot(w, "prompt_controllers");
        Click(w, prompt_ids::kCancel);
    });
    EXPECT_EQ(Prompt(kNoWindow), 0);

    // A question that fits leaves the template's layout as it is.
    PromptTitle = "Enter mapper number:";
    WhenModal(prompt_ids::kShort, [](Window w) {
        const ui::qt::DialogUnits& units =
            static_cast<ui::qt::DialogWindow*>(WindowWidget(w))->Units();
        // The numbers are dialog units, which Units() turns into pixels for the font in use. A
        // prompt that had grown would be taller than 76 units.
        EXPECT_EQ(WindowWidget(w)->height(), units.Y(76));
        EXPECT_EQ(ControlWidget(w, prompt_ids::kAnswer)->y(), units.Y(40));
        Click(w, prompt_ids::kCancel);
    });
    EXPECT_EQ(Prompt(kNoWindow), 0);
}

TEST_F(QtClientWindows, PluginSelectorFollowsClicksOnItsLists) {
    // The catalogue is written and built first, since the selector's lists are filled from it.
    h.WriteCatalogue();
    ASSERT_TRUE(BuildCatalogue(h.PathOf("mappers.dat"), nullptr));
    WhenModal(plugin_ids::kResource, [](Window w) {
        auto* categories = qobject_cast<QListWidget*>(ControlWidget(w, plugin_ids::kCategories));
        auto* plugins = qobject_cast<QListWidget*>(ControlWidget(w, plugin_ids::kPlugins));
        ASSERT_NE(categories, nullptr);
        // A click on a row of another type moves the selection on; the widget shows where.
        categories->setCurrentRow(1);
        ASSERT_EQ(categories->selectedItems().size(), 1);
        // Widget and model are compared with each other, not with a fixed row, because the
        // selection need not stay on the row that was clicked.
        EXPECT_EQ(categories->row(categories->selectedItems().front()),
                  ListSelection(w, plugin_ids::kCategories));
        categories->setCurrentRow(0);
        // Going back to the first category refills the plugin list, so its count is checked
        // against the model again before a row is used.
        EXPECT_EQ(plugins->count(), ListCount(w, plugin_ids::kPlugins));
        ASSERT_GE(plugins->count(), 1);
        plugins->setCurrentRow(0);
        Screenshot(w, "plugin_selector");
        // The signal is emitted directly in place of a mouse double click. item(0) exists because
        // of the count check above.
        emit plugins->itemDoubleClicked(plugins->item(0));  // confirms at once
    });
    PluginInfo* chosen = PromptPlugin(0);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->name, "NROM");
}

TEST_F(QtClientWindows, MainWindowShowsTwentyButtonsAndIgnoresItsCloseBoxWhileBusy) {
    h.WriteCatalogue();
    bool looked = false;
    WhenFound(
        [] {
            // Gives null until the main window exists and is visible, so the checks below wait for
            // it.
            QWidget* main = WindowWidget(topHWnd);
            return main && main->isVisible() ? main : nullptr;
        },
        [&](QWidget* main) {
            looked = true;
            EXPECT_EQ(main->windowTitle(), "USB Korvane Win32 Client");
            QList<QPushButton*> buttons = main->findChildren<QPushButton*>();
            EXPECT_EQ(buttons.size(), 20);
            // Distinct positions give the grid: 5 different y values and 4 different x values hold
            // the 20 buttons.
            std::set<int> rows, columns;
            for (QPushButton* b : buttons) {
                rows.insert(b->y());
                columns.insert(b->x());
            }
            EXPECT_EQ(rows.size(), 5u);
            EXPECT_EQ(columns.size(), 4u);
            for (int i = 0; i < CommandCount(); ++i) {
                const CommandRow& row = CommandTable()[i];
                QWidget* button = ControlWidget(topHWnd, row.control);
                EXPECT_EQ(button->isEnabled(), IsEnabled(topHWnd, row.control)) << row.text;
                // A command without a run function must say so in a tooltip.
                if (!row.run) {
                    EXPECT_FALSE(button->toolTip().isEmpty()) << row.text;
                }
            }
            Screenshot(topHWnd, "main_window");
            // Escape is Cancel, which the main window does not have: the program goes on.
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(main, &escape);
            EXPECT_TRUE(IsWindow(topHWnd));
            EXPECT_TRUE(main->isVisible());
            {
                // The inner block ends the busy state before the second close(). While it lasts,
                // close() returns false and the window stays.
                BusyScope busy;  // a command is running
                EXPECT_FALSE(main->close());
                EXPECT_TRUE(IsWindow(topHWnd));
            }
            // Now the close is accepted, which lets WinMain return 0; the loop would otherwise go
            // on.
            main->close();
        });
    EXPECT_EQ(WinMain(Instance{}), 0);
    // Shows that the callback ran; without it the checks inside could be skipped unnoticed.
    EXPECT_TRUE(looked);
    EXPECT_EQ(topHWnd, kNoWindow);
}

TEST_F(QtClientWindows, OptionsShowAndStoreWhatWasTyped) {
    Path_MAIN = h.Dir();
    Path_PRG = h.Dir() + "Parts/";
    SaveCRC = 1;
    WhenModal(106, [](Window w) {
        auto* prg = qobject_cast<QLineEdit*>(ControlWidget(w, 1029));
        ASSERT_NE(prg, nullptr);
        EXPECT_EQ(prg->text().toStdString(), Path_PRG);
        // With the old path selected, the first typed character replaces it; otherwise the new
        // text would be added to it.
        prg->selectAll();
        Type(prg, "/srv/dumps");
        Screenshot(w, "options");
        Click(w, 1);
    });
    EXPECT_EQ(CMD_OPTIONS(), 1);
    // The stored path gains the closing slash that was not typed: "/srv/dumps" becomes
    // "/srv/dumps/".
    EXPECT_EQ(Path_PRG, "/srv/dumps/");
    EXPECT_EQ(SaveCRC, 1);
}

// Every control of the "Virtual console" group lies inside the group's frame.
TEST_F(QtClientWindows, OptionsVirtualConsoleControlsStayInsideTheirGroup) {
    Path_MAIN = h.Dir();
    WhenModal(106, [](Window w) {
        QGroupBox* group = nullptr;
        for (QGroupBox* g : WindowWidget(w)->findChildren<QGroupBox*>())
            if (g->title() == "Virtual console") group = g;
        ASSERT_NE(group, nullptr);
        // One pixel less on each side leaves out the frame line itself: a group of 100 by 60
        // pixels allows 98 by 58.
        const QRect inside = group->geometry().adjusted(1, 1, -1, -1);
        for (int id : {1200, 1201, 1202, 1203})
            EXPECT_TRUE(inside.contains(ControlWidget(w, id)->geometry())) << id;
        Click(w, 2);
    });
    EXPECT_EQ(CMD_OPTIONS(), 1);
}

TEST_F(QtClientWindows, NesInfoShowsTheVersionTextInTheStatusWindow) {
    // The port is opened and the simulated device given its version text before the command runs.
    ASSERT_EQ(OpenPort(), 1);
    ResetNES(0);
    h.console().SetVersionText("Virtual console BIOS v4 (simulated device)");
    HWVer = 4;
    WhenFound(
        [] {
            QWidget* status = WindowWidget(DlgStatus);
            // Waits for OK to be enabled as well, since a click on a disabled button would be lost
            // and the command would keep waiting.
            return status && status->isVisible() && IsEnabled(DlgStatus, status_ids::kOk) ? status
                                                                                          : nullptr;
        },
        [](QWidget*) {
            Screenshot(DlgStatus, "nes_info");
            Click(DlgStatus, status_ids::kOk);
        });
    EXPECT_EQ(CMD_NESINFO(), 1);
    EXPECT_EQ(DlgStatus, kNoWindow);
}

}  // namespace
