/*
 * Repeats the activation request from a timer that is a child of the window, so the polling ends
 * with the window at the latest.
 */
#include "platform/ui/qt/qt_focus.h"

#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace ui::qt {
namespace {
constexpr int kFocusRetryMs = 100;
constexpr int kFocusTries = 20;
}  // namespace

void ClaimKeyboard(QWidget* window) {
    auto* claim = new QTimer(window);
    QObject::connect(claim, &QTimer::timeout, window, [claim, window, tries = 0]() mutable {
        const bool has = QGuiApplication::focusWindow() == window->windowHandle();
        // Tries are counted last: ticks 1 to 20 ask for activation, tick 21 deletes the timer, 2.1
        // s in.
        if (has || !window->isVisible() || ++tries > kFocusTries) {
            claim->deleteLater();
            return;
        }
        window->activateWindow();
    });
    claim->start(kFocusRetryMs);
}

}  // namespace ui::qt
