// Getting the keyboard for a window that waits for the user.
#pragma once

class QWidget;

namespace ui::qt {

// Asks for the keyboard for `window` until it has it, a few times, 100 ms apart: a window
// manager may leave the focus with (or hand it back to) the window that had it before, such as
// the one a closing box or chooser returns it to.
void ClaimKeyboard(QWidget* window);

}  // namespace ui::qt
