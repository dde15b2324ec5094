// Giving a control the keyboard, as a box or a wait needs it: Enter, Space and Escape must
// reach it, not the window that was active before.
#pragma once

class QWidget;

namespace ui::qt {

// Closes the pop-ups still open (a finished chooser's completion list keeps every key while it
// shows), makes the control's window the active one and gives the control the focus.
void TakeKeyboard(QWidget* control);

}  // namespace ui::qt
