// The client's window system: dialog windows built from templates, their control model, message
// boxes, the pump and the rule of one command at a time. Client code uses only this API; a backend
// (Qt, or the scripted user of the headless backend) puts it on a screen.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/canvas.h"
#include "platform/ui/dialog_template.h"

namespace ui {

// A window handle; 0 is "no window" (null).
using Window = int;
constexpr Window kNoWindow = 0;

enum class MsgKind { Init, Command, Close, Destroy };

// Notifications carried by a Command message.
enum : int {
    kClicked = 0,
    kSelectionChanged = 1,
    kDoubleClicked = 2,
    kTextChanged = 3,
    kSliderMoved = 4,
};

// The id of a dialog's OK button.
constexpr int kOkCommand = 1;
// The id of a dialog's Cancel button. Escape sends its command whether the window has the button
// or not; a window without one ignores it.
constexpr int kCancelCommand = 2;

struct Message {
    MsgKind kind;
    int control = 0;       // Command: the control's id
    int notification = 0;  // Command: kClicked, kSelectionChanged, ...
    intptr_t param = 0;    // Init: the creation parameter
};

// A dialog procedure: returns whether it handled the message.
using DialogProc = bool (*)(Window window, const Message& message);

// --- windows ---
// Creates a modeless window; kNoWindow when it could not be created. The procedure receives Init
// before the call returns.
Window CreateModeless(const DialogTemplate& tmpl, Window owner, DialogProc proc,
                      intptr_t param = 0);
// Shows a modal dialog and returns the value given to EndDialog (or -1 when it could not be shown).
intptr_t RunModal(const DialogTemplate& tmpl, Window owner, DialogProc proc, intptr_t param = 0);
void EndDialog(Window window, intptr_t result);
// Destroys a window: the procedure receives Destroy, then the handle is invalid.
void DestroyWindow(Window window);
bool IsWindow(Window window);
const DialogTemplate* TemplateOf(Window window);
void ShowWindow(Window window, bool visible);
// Draws the window now rather than at the next pump.
void RepaintNow(Window window);

// --- the control model ---
void SetText(Window w, int id, std::string_view text);
std::string GetText(Window w, int id);
void SetChecked(Window w, int id, bool checked);
bool IsChecked(Window w, int id);
void Enable(Window w, int id, bool enabled);
bool IsEnabled(Window w, int id);
void SetVisible(Window w, int id, bool visible);
void SetTooltip(Window w, int id, std::string_view text);
std::string Tooltip(Window w, int id);
void SetFocus(Window w, int id);
int FocusedControl(Window w);
void ListAdd(Window w, int id, std::string_view line);
void ListInsert(Window w, int id, int index, std::string_view line);
void ListClear(Window w, int id);
void ListSelect(Window w, int id, int index);  // -1: no selection
int ListSelection(Window w, int id);           // -1 when none
int ListCount(Window w, int id);
std::vector<std::string> ListLines(Window w, int id);
void ListScrollToEnd(Window w, int id);
void SetTabStops(Window w, int id, std::vector<int> stops);
std::vector<int> TabStops(Window w, int id);
void SetRange(Window w, int id, int low, int high);
void GetRange(Window w, int id, int* low, int* high);
void SetPosition(Window w, int id, int position);
int Position(Window w, int id);

// --- canvases ---
// Gives a canvas control a picture of this many pixels, white all over (replacing any before).
void CanvasCreate(Window w, int id, int width, int height);
// The picture to draw into; nullptr when the control has none. It lives until the window goes.
Picture* CanvasPicture(Window w, int id);
// Shows the picture as it now is, in one piece, at the control's top-left corner.
void CanvasPresent(Window w, int id);

// --- message boxes ---
// PlainError: a failure told in a box without an icon, shown as Plain; a front end without
// windows reports it as an error.
enum class BoxKind { Error, Plain, Information, Warning, YesNo, YesNoCancel, PlainError };
enum class Answer { Ok, Yes, No, Cancel };
Answer MessageBox(Window owner, std::string_view text, std::string_view caption, BoxKind kind);

// --- file choosers and the folder browser ---
struct FileFilter {
    std::string description;  // "USB Korvane Plugins (*.bin)"
    std::string pattern;      // "*.bin" (several patterns separated by ';')
};
struct FileChooser {
    Window owner = kNoWindow;
    std::vector<FileFilter> filters;  // the first one is selected when the chooser opens
    std::string startDirectory;       // empty: the system's choice
    std::string title;
    std::string defaultExtension;  // without the dot, added to a typed name without one
    bool save = false;  // open: the file must exist; save: any name, no question before replacing
};
// The chosen file's full path; false when the user cancelled.
bool ChooseFile(const FileChooser& chooser, std::string* path);
// The chosen directory's full path; false when the user cancelled.
bool BrowseForFolder(Window owner, const std::string& title, const std::string& startDirectory,
                     std::string* path);

// --- the message loop ---
// Runs until PostQuit; returns its code.
int RunMessageLoop();
void PostQuit(int code);

// --- the pump and one command at a time ---
// Handles every pending event once (input, painting, the scripted user's next step).
void Pump();
// Handles the user input that came after the last wait of a command, while the command still
// holds the link (so that it starts nothing); nothing else of the scripted user's.
void FlushPendingInput();
// Whether a command holds the link. Every user action on a window is one for as long as its
// procedure runs; a BusyScope marks one that starts elsewhere.
bool IsBusy();
// While a command holds the link, user input reaches only the windows opened since it began
// (its status window, its dialogs): the waiting code listens to nothing else. Every other window
// ignores what the user does to it, keeps the state the model gives it, and no procedure is
// called for it. Without a command every window takes input.
bool TakesInput(Window w);
class BusyScope {
  public:
    BusyScope();
    // Input that came after the command's last wait is handled (and dropped) before it ends.
    ~BusyScope();
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

  private:
    unsigned long passes_;
};

}  // namespace ui
