// Shared pieces of the Qt backend tests: the installed backend, a recording dialog procedure,
// finding windows that a nested loop shows, and screenshots to look at.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/backend.h"
#include "platform/ui/qt/qt_backend.h"
#include "platform/ui/qt/qt_internal.h"

namespace qt_test {

// What the recording procedure received (Init and Destroy are left out).
std::vector<ui::Message>& Received();
std::vector<ui::Message> Commands();
int Closes();
// Runs first for every message; its answer is the procedure's.
std::function<bool(ui::Window, const ui::Message&)>& OnMessage();
// Records commands and close requests. A modal dialog that is asked to close ends with -2, so
// that a failing test cannot leave a loop running.
bool RecordingProc(ui::Window w, const ui::Message& m);

// Writes <screenshot dir>/<name>.png of a window (or of any widget).
void Screenshot(ui::Window w, const std::string& name);
void ScreenshotWidget(QWidget* widget, const std::string& name);

// Calls `act` once, from the event loop, as soon as `find` returns a visible widget; fails the
// test when none appears within a few seconds or before the test ends.
void WhenFound(std::function<QWidget*()> find, std::function<void(QWidget*)> act);

// The first visible top-level widget of type T.
template <class T>
T* VisibleTopLevel() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (T* t = qobject_cast<T*>(w); t && t->isVisible()) return t;
    return nullptr;
}

template <class T>
void WhenShown(std::function<void(T*)> act) {
    WhenFound([] { return static_cast<QWidget*>(VisibleTopLevel<T>()); },
              [act](QWidget* w) { act(static_cast<T*>(w)); });
}

// While it lives, any message box that shows up fails the test and is dismissed.
class NoMessageBox {
  public:
    NoMessageBox();
    ~NoMessageBox();

  private:
    QTimer timer_;
};

// The shown modal window of the model with this template resource.
ui::Window ModalWindow(int resource);
void WhenModal(int resource, std::function<void(ui::Window)> act);

// Every test gets the Qt backend and the wait hook, and a watchdog that rejects dialogs left
// open and ends a message loop left running, so that a failing test ends instead of hanging.
class QtTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Keeps the template alive as long as its window (the model keeps a pointer to it).
    const ui::DialogTemplate& Keep(ui::DialogTemplate t);
    ui::Window Open(ui::DialogTemplate t, ui::Window owner = ui::kNoWindow, bool show = true);

  private:
    std::unique_ptr<ui::qt::BackendScope> scope_;
    std::deque<ui::DialogTemplate> templates_;
    std::unique_ptr<QTimer> watchdog_;
    std::unique_ptr<QObject> waits_;  // parent of the WhenFound timers of this test
    std::chrono::steady_clock::time_point started_;
    bool quitPosted_ = false;
};

}  // namespace qt_test
