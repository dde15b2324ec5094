#include "platform/ui/qt/qt_focus.h"

#include <QApplication>
#include <QWidget>

namespace ui::qt {

void TakeKeyboard(QWidget* control) {
    if (!control) return;
    // A pop-up that does not close (it refuses to) must not hold the loop.
    for (int left = 8; left > 0; --left) {
        QWidget* popup = QApplication::activePopupWidget();
        if (!popup || popup->window() == control->window()) break;
        popup->close();
    }
    QWidget* window = control->window();
    if (window->isVisible() && !window->isActiveWindow()) window->activateWindow();
    control->setFocus(Qt::ActiveWindowFocusReason);
}

}  // namespace ui::qt
