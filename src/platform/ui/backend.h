// What a ui backend implements. The dialog model (ui.h) calls these; backends turn user actions
// into model changes and commands through the functions at the end of this file.
#pragma once

#include <string_view>

#include "platform/ui/ui.h"

namespace ui {

enum class Change {
    Text,
    Checked,
    Enabled,
    Visible,
    Tooltip,
    Focus,
    ListAdd,
    ListInsert,
    ListClear,
    ListSelect,
    ListScroll,
    TabStops,
    Range,
    Position,
    Picture,  // a canvas was presented: show its picture (CanvasPicture) in one piece
};

class Backend {
  public:
    virtual ~Backend() = default;
    // A window's model exists; the backend may build its screen form. False: it cannot be made.
    virtual bool WindowCreated(Window window) = 0;
    virtual void WindowDestroyed(Window window) = 0;
    virtual void WindowShown(Window window, bool visible) = 0;
    // Client code changed a control. `text`/`value` carry the change's argument.
    virtual void ControlChanged(Window window, int id, Change change, std::string_view text,
                                int value) = 0;
    virtual void Repaint(Window window) = 0;
    // Runs until the modal dialog has ended (ModalEnded).
    virtual void RunModalLoop(Window window) = 0;
    virtual Answer ShowMessageBox(Window owner, std::string_view text, std::string_view caption,
                                  BoxKind kind) = 0;
    virtual void Pump() = 0;
    // Input that arrived after the last wait (waits handle input as it comes).
    virtual void FlushPendingInput() {}
    // How often pending events were handled so far (the pump, the waits); a command that saw no
    // such pass has no input left over to flush.
    virtual unsigned long EventPasses() const { return 0; }
    virtual bool ChooseFile(const FileChooser& chooser, std::string* path) = 0;
    virtual bool BrowseForFolder(Window owner, const std::string& title,
                                 const std::string& startDirectory, std::string* path) = 0;
    // Runs the program's message loop until PostQuit.
    virtual int RunMessageLoop() = 0;
    virtual void PostQuit(int code) = 0;
};

// The backend in use (not owned); one that shows nothing and refuses every question unless
// another was installed.
Backend& CurrentBackend();
void SetBackend(Backend* backend);

bool ModalEnded(Window window);

// --- user actions, for backends: they change the model without echo and send the command ---
// Each is a command while its procedure runs. A window that takes no input now (TakesInput)
// ignores them: its model stays as it was and the backend shows the model again.
void UserSetText(Window w, int id, std::string_view text);
void UserClick(Window w, int id);  // buttons; check boxes and radio buttons toggle first
void UserSelect(Window w, int id, int row);
void UserDoubleClick(Window w, int id, int row);
void UserSetPosition(Window w, int id, int position);
void UserClose(Window w);  // the close box or Escape
// A command that comes from no control of the window (Escape's kCancelCommand).
void UserCommand(Window w, int id);
// Sends a message to a window's procedure; false when it is gone or did not handle it.
bool Deliver(Window w, const Message& message);

// Windows that exist, oldest first.
std::vector<Window> Windows();
Window OwnerOf(Window w);
bool IsModal(Window w);
bool IsVisible(Window w);
ControlKind KindOf(Window w, int id);
// Ids of a window's controls, in template order (controls without a number are left out).
std::vector<int> ControlIds(Window w);

}  // namespace ui
