// Modal dialogs, the message loop, the pump, the wait hook and the entry point.
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <cstdlib>
#include <optional>

#include "dialogs/status_window.h"
#include "headless.h"
#include "platform/sys/clock.h"
#include "qt_test_support.h"

using namespace ui;
using namespace qt_test;
using ui::qt::ControlWidget;
using ui::qt::WindowWidget;

namespace {

// Checks the calls that hold up their caller: modal dialogs, boxes and choosers, the message loop,
// the status window and a long wait. What the user does is scheduled before such a call, by a
// callback or a single-shot timer, because control does not come back to the test until the call
// ends. Callbacks leave what they saw in the test's locals, to be compared afterwards. The last
// tests start the application itself with a client function that reports through globals.
constexpr int kModal = 950;

// The button ids 1 and 2 are the ones EndOnButtons tests for, and kModal is the id the tests wait
// for, so these have to change together.
DialogTemplate ModalTemplate() {
    return {kModal,
            "Modal",
            120,
            50,
            "MS Sans Serif",
            8,
            kTitleBar | kSystemMenu,
            {
                {-1, ControlKind::CenteredLabel, "Choose", 4, 4, 112, 8},
                {1, ControlKind::DefaultButton, "&OK", 8, 30, 50, 14},
                {2, ControlKind::Button, "&Cancel", 62, 30, 50, 14},
            }};
}

// The results 42 and 7 differ from the button ids 1 and 2, so a dialog that returned the id of the
// pressed button would fail the tests. Commands count as handled, other messages do not.
bool EndOnButtons(Window w, const Message& m) {
    if (m.kind == MsgKind::Command && m.control == 1) EndDialog(w, 42);
    if (m.kind == MsgKind::Command && m.control == 2) EndDialog(w, 7);
    return m.kind == MsgKind::Command;
}

using QtLoops = QtTest;

TEST_F(QtLoops, AModalDialogEndedByTheUserReturnsItsResult) {
    struct Row {
        const char* how;
        bool throughWidget;  // a click on the widget, or the model's user action from a timer
        int button;
        intptr_t result;
    } rows[] = {{"widget OK", true, 1, 42}, {"model Cancel", false, 2, 7}};
    Window owner = Open({951, "Owner", 160, 80, "MS Sans Serif", 8, kTitleBar, {}});
    // Both rows run the same template, so the second pass also shows that a dialog can be opened
    // again after it has ended.
    const DialogTemplate& tmpl = Keep(ModalTemplate());
    for (const Row& r : rows) {
        // The check further down expects one command per pass, so each pass starts with an empty
        // record.
        Received().clear();
        OnMessage() = EndOnButtons;
        bool checked = false;
        // Registered before RunModal, which returns only after EndDialog. The flag set inside
        // proves that these expectations were reached at all.
        WhenModal(kModal, [&](Window w) {
            QWidget* d = WindowWidget(w);
            EXPECT_EQ(d->windowModality(), Qt::WindowModal) << r.how;
            EXPECT_EQ(d->parentWidget(), WindowWidget(owner)) << r.how;
            EXPECT_TRUE(d->isVisible());
            Screenshot(w, "modal_dialog");
            checked = true;
            if (r.throughWidget)
                static_cast<QPushButton*>(ControlWidget(w, r.button))->click();
            else
                UserClick(w, r.button);
        });
        EXPECT_EQ(RunModal(tmpl, owner, RecordingProc), r.result) << r.how;
        EXPECT_TRUE(checked) << r.how;
        EXPECT_EQ(Commands().size(), 1u) << r.how;
        EXPECT_EQ(ModalWindow(kModal), kNoWindow) << "the dialog is gone after it ended";
    }
}

TEST_F(QtLoops, AModalDialogWithoutOwnerBlocksTheApplication) {
    OnMessage() = EndOnButtons;
    const DialogTemplate& tmpl = Keep(ModalTemplate());
    // Starts at a value the test does not expect, so a callback that did not run fails the last
    // check. The modality is copied out because the dialog is gone once RunModal returns.
    Qt::WindowModality modality = Qt::NonModal;
    WhenModal(kModal, [&](Window w) {
        modality = WindowWidget(w)->windowModality();
        UserClick(w, 1);
    });
    EXPECT_EQ(RunModal(tmpl, kNoWindow, RecordingProc), 42);
    EXPECT_EQ(modality, Qt::ApplicationModal);
}

TEST_F(QtLoops, BoxesAndChoosersWorkInsideAModalLoopWithAModelessWindowOpen) {
    Window status = Open({952, "", 120, 40, "MS Sans Serif", 8, kPlainFrame, {}});
    const DialogTemplate& tmpl = Keep(ModalTemplate());
    std::optional<Answer> answer;
    QWidget* boxParent = nullptr;
    // Starts as true, so that the final check passes only if ChooseFile itself reported that
    // nothing was chosen.
    bool chose = true;
    WhenModal(kModal, [&](Window w) {
        // The box and the chooser block inside this callback, which itself runs inside RunModal.
        // Each one therefore needs its answer armed just before it opens, or nothing would close
        // it.
        WhenShown<QMessageBox>([&](QMessageBox* box) {
            boxParent = box->parentWidget();
            box->button(QMessageBox::Yes)->click();
        });
        answer = MessageBox(w, "Continue?", "USB Korvane", BoxKind::YesNo);
        WhenShown<QFileDialog>([](QFileDialog* chooser) { chooser->reject(); });
        std::string path;
        chose =
            ChooseFile(FileChooser{w, {{"Plugins (*.bin)", "*.bin"}}, "", "Open", "bin"}, &path);
        UserClick(w, 2);
    });
    OnMessage() = EndOnButtons;
    EXPECT_EQ(RunModal(tmpl, status, RecordingProc), 7);
    EXPECT_EQ(answer, Answer::Yes);
    EXPECT_NE(boxParent, nullptr);
    EXPECT_FALSE(chose);
    EXPECT_TRUE(WindowWidget(status)->isVisible());
}

TEST_F(QtLoops, TheMessageLoopRunsUntilPostQuit) {
    // Posted before the loop: it ends at once (the timer would end it later with 99).
    QTimer::singleShot(2000, [] { PostQuit(99); });
    PostQuit(5);
    EXPECT_EQ(RunMessageLoop(), 5);

    // A second run has to wait for its own quit: if the first one were still pending, this loop
    // would return 5 instead of 3.
    QTimer::singleShot(10, [] { PostQuit(3); });
    EXPECT_EQ(RunMessageLoop(), 3);
}

TEST_F(QtLoops, PumpAndWaitsProcessPendingEvents) {
    bool fired = false;
    // A zero timer fires only when events are processed, so the flag tells whether Pump did that.
    QTimer::singleShot(0, [&] { fired = true; });
    Pump();
    EXPECT_TRUE(fired);

    // During a long wait the wait hook lets timers and painting run.
    fired = false;
    QTimer::singleShot(0, [&] { fired = true; });
    sys::Sleep(120);
    EXPECT_TRUE(fired);
}

TEST_F(QtLoops, StatusWindowWaitsForItsOkButton) {
    // Sets the global DlgStatus, which the test then uses to find the window's controls.
    // CloseStatus puts it back to kNoWindow.
    OpenStatus(kNoWindow);
    ASSERT_NE(DlgStatus, kNoWindow);
    QWidget* dialog = WindowWidget(DlgStatus);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->windowFlags() & Qt::FramelessWindowHint);
    StatusText("Resetting USB Korvane...");
    // The text is a printf format: with 32 it becomes the second list entry, index 1, compared
    // below.
    StatusText("Dumping %i KB PRG...", 32);
    StatusPercent(40);
    auto* list = qobject_cast<QListWidget*>(ControlWidget(DlgStatus, status_ids::kList));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(1)->text(), "Dumping 32 KB PRG...");
    auto* bar = qobject_cast<QProgressBar*>(ControlWidget(DlgStatus, status_ids::kProgress));
    EXPECT_EQ(bar->value(), 40);
    QWidget* ok = ControlWidget(DlgStatus, status_ids::kOk);
    // OK stays disabled while work is reported. StatusButton enables it for the wait, as the timer
    // checks, and it is disabled again afterwards.
    EXPECT_FALSE(ok->isEnabled());
    Screenshot(DlgStatus, "status_window");

    // The user presses OK while the command waits in the status window.
    QTimer::singleShot(30, [ok] {
        EXPECT_TRUE(ok->isEnabled());
        static_cast<QPushButton*>(ok)->click();
    });
    StatusButton();
    EXPECT_EQ(StatButton, 1);
    EXPECT_FALSE(ok->isEnabled());
    CloseStatus();
    EXPECT_EQ(DlgStatus, kNoWindow);
}

// --- the entry point ---

struct SavedEnv {
    const char* name;
    // Empty optional means the variable was not set, which the destructor restores with unsetenv
    // rather than with an empty value.
    std::optional<std::string> value;
    // The value is copied because a later setenv or unsetenv may invalidate the pointer from
    // getenv. The name is kept as a bare pointer and has to outlive this object; the tests pass
    // literals.
    explicit SavedEnv(const char* n) : name(n) {
        if (const char* v = std::getenv(n)) value = v;
    }
    // Runs on every way out of the test's scope, so a failed assertion does not leave the changed
    // environment to later tests.
    ~SavedEnv() {
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
};

bool g_clientRan = false;
bool g_qtInstalled = false;
bool g_timerFired = false;

// Reports through globals since it takes no arguments. A backend counts as Qt here if it is not
// the headless ScriptedUser. The zero timer can fire only if the sleep processes events, and the 7
// has to come back as RunApplication's result.
int ClientMain() {
    g_clientRan = true;
    g_qtInstalled = dynamic_cast<ui::headless::ScriptedUser*>(&ui::CurrentBackend()) == nullptr;
    QTimer::singleShot(0, [] { g_timerFired = true; });
    sys::Sleep(120);
    return 7;
}

TEST(QtApplication, WithoutADisplayItSaysSoAndStopsBeforeQt) {
    // Saved before the first change below, so that the destructors bring back the values from
    // before the test.
    SavedEnv a("QT_QPA_PLATFORM"), b("DISPLAY"), c("WAYLAND_DISPLAY");
    unsetenv("QT_QPA_PLATFORM");
    unsetenv("DISPLAY");
    setenv("WAYLAND_DISPLAY", "", 1);
    g_clientRan = false;
    testing::internal::CaptureStderr();
    int result = ui::qt::RunApplication(0, nullptr, ClientMain);
    std::string err = testing::internal::GetCapturedStderr();
    // 2 cannot be mistaken for the client's own 7, and the flag confirms that the client was not
    // started.
    EXPECT_EQ(result, 2);
    EXPECT_FALSE(g_clientRan);
    EXPECT_EQ(err,
              "korvane: no display available; start it from a desktop session (DISPLAY or "
              "WAYLAND_DISPLAY not set)\n");
}

TEST(QtApplication, RunsTheClientWithTheQtBackendAndTheWaitHook) {
    // Without a display RunApplication would stop with 2 before reaching the client, so the rest
    // would say nothing about the backend.
    ASSERT_TRUE(ui::qt::DisplayAvailable());
    g_clientRan = g_qtInstalled = g_timerFired = false;
    char name[] = "korvane_qt_tests";
    char* argv[] = {name, nullptr};
    EXPECT_EQ(ui::qt::RunApplication(1, argv, ClientMain), 7);
    EXPECT_TRUE(g_clientRan);
    EXPECT_TRUE(g_qtInstalled);
    EXPECT_TRUE(g_timerFired) << "the wait hook did not process events during the sleep";
    // Afterwards the default backend is back: it shows nothing and refuses every question.
    EXPECT_EQ(ui::MessageBox(ui::kNoWindow, "text", "caption", ui::BoxKind::YesNo),
              ui::Answer::Cancel);
}

}  // namespace
