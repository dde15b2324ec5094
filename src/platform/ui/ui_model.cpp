// The dialog model: the state of every window and control, kept apart from any screen.
#include <algorithm>
#include <exception>
#include <map>
#include <memory>
#include <stdexcept>
#include <utility>

#include "platform/sys/clock.h"
#include "platform/ui/backend.h"
#include "platform/ui/ui.h"

namespace ui {
namespace {

// Keeps windows and controls in one table keyed by handle and carries changes in two directions.
// Program calls such as SetText look the control up, change its state and then tell the backend,
// without calling the dialog procedure. User actions come in through the User functions, which
// first check that the window takes input, then change the state where the action has one, and
// last call the procedure through Deliver inside a BusyScope. Handles grow with each creation, and
// the stack of running commands relies on that to tell new windows from old ones. Calls on an
// unknown window or control do nothing or return a neutral value.
struct ControlState {
    ControlKind kind = ControlKind::Label;
    std::string text;
    std::string tooltip;
    bool checked = false;
    bool enabled = true;
    bool visible = true;
    std::vector<std::string> lines;
    int selection = -1;
    std::vector<int> tabStops;
    int low = 0, high = 100, position = 0;
    std::shared_ptr<Picture> picture;  // canvases
};

// The template is held by pointer, not copied, so it must outlive the window.
struct WindowState {
    const DialogTemplate* tmpl = nullptr;
    Window owner = kNoWindow;
    DialogProc proc = nullptr;
    bool modal = false;
    bool ended = false;
    bool visible = false;
    intptr_t result = 0;
    // 0 until SetFocus has named an existing control.
    int focus = 0;
    // Ids in template order; the map below sorts them by number and so loses that order.
    std::vector<int> order;
    std::map<int, ControlState> controls;
};

// Owns the window states. Pointers from Find and Control die with the entry, so look them up again
// after anything that may run a dialog procedure.
std::map<Window, std::unique_ptr<WindowState>> g_windows;
// Starts at 1 because 0 is kNoWindow. It only counts up, so a handle is not given out again and a
// larger one means a later window; TakesInput depends on this.
Window g_next = 1;
// For each command that holds the link, innermost last: the first window opened after it began.
std::vector<Window> g_commands;

WindowState* Find(Window w) {
    auto it = g_windows.find(w);
    return it == g_windows.end() ? nullptr : it->second.get();
}

ControlState* Control(Window w, int id) {
    WindowState* ws = Find(w);
    if (!ws) return nullptr;
    auto it = ws->controls.find(id);
    return it == ws->controls.end() ? nullptr : &it->second;
}

// Called after the model has changed, so a backend that reads the control back sees the new state.
void Notify(Window w, int id, Change change, std::string_view text = {}, int value = 0) {
    CurrentBackend().ControlChanged(w, id, change, text, value);
}

Window Create(const DialogTemplate& tmpl, Window owner, DialogProc proc, bool modal) {
    auto ws = std::make_unique<WindowState>();
    ws->tmpl = &tmpl;
    ws->owner = owner;
    ws->proc = proc;
    ws->modal = modal;
    for (const auto& c : tmpl.controls) {
        // A control with a negative id gets no state: the functions here cannot reach it and
        // ControlIds does not list it.
        if (c.id < 0) continue;
        ControlState cs;
        cs.kind = c.kind;
        cs.text = c.text;
        cs.enabled = !(c.style & kDisabled);
        ws->controls[c.id] = cs;
        ws->order.push_back(c.id);
    }
    Window w = g_next++;
    // Registered before the backend hears of it, so that WindowCreated can already query the
    // window by its handle.
    g_windows[w] = std::move(ws);
    if (!CurrentBackend().WindowCreated(w)) {
        // A refused window disappears without Init or Destroy reaching its procedure; its handle
        // number stays used up.
        g_windows.erase(w);
        return kNoWindow;
    }
    return w;
}

}  // namespace

Window CreateModeless(const DialogTemplate& tmpl, Window owner, DialogProc proc, intptr_t param) {
    Window w = Create(tmpl, owner, proc, false);
    if (w != kNoWindow) Deliver(w, Message{.kind = MsgKind::Init, .param = param});
    return w;
}

// The result is read before the local Destroyer runs, so the return value survives the removal of
// the window. The result is 0 if the loop ends without EndDialog while the window still exists.
intptr_t RunModal(const DialogTemplate& tmpl, Window owner, DialogProc proc, intptr_t param) {
    Window w = Create(tmpl, owner, proc, true);
    if (w == kNoWindow) return -1;
    // Destroys the dialog on every way out, the scripted user's aborts included.
    struct Destroyer {
        Window w;
        ~Destroyer() { DestroyWindow(w); }
    } destroyer{w};
    Deliver(w, Message{.kind = MsgKind::Init, .param = param});
    // Init may have destroyed the window, which gives -1, or already called EndDialog; then the
    // dialog is never shown and its result is returned at once.
    WindowState* ws = Find(w);
    if (!ws) return -1;
    if (!ws->ended) {
        ShowWindow(w, true);
        CurrentBackend().RunModalLoop(w);
    }
    // Looked up anew because procedures run inside the loop may have destroyed the window, leaving
    // the earlier pointer dangling.
    ws = Find(w);
    return ws ? ws->result : -1;
}

// Only records the result and marks the end; the window stays usable until RunModal leaves its
// loop and destroys it. A later call replaces the result of an earlier one.
void EndDialog(Window w, intptr_t result) {
    if (WindowState* ws = Find(w)) {
        ws->ended = true;
        ws->result = result;
    }
}

// A window that no longer exists counts as ended, so a loop waiting on this does not wait for it
// forever.
bool ModalEnded(Window w) {
    WindowState* ws = Find(w);
    return !ws || ws->ended;
}

void DestroyWindow(Window w) {
    if (!Find(w)) return;
    // The order matters: the procedure can still read its controls during Destroy, the backend is
    // told while the state exists, and only then is the entry erased. A second call for the same
    // handle finds nothing and returns.
    Deliver(w, Message{MsgKind::Destroy});
    CurrentBackend().WindowDestroyed(w);
    g_windows.erase(w);
}

bool IsWindow(Window w) {
    return Find(w) != nullptr;
}

const DialogTemplate* TemplateOf(Window w) {
    WindowState* ws = Find(w);
    return ws ? ws->tmpl : nullptr;
}

void ShowWindow(Window w, bool visible) {
    if (WindowState* ws = Find(w)) {
        ws->visible = visible;
        CurrentBackend().WindowShown(w, visible);
    }
}

void RepaintNow(Window w) {
    if (Find(w)) CurrentBackend().Repaint(w);
}

void SetText(Window w, int id, std::string_view text) {
    if (ControlState* c = Control(w, id)) {
        c->text = std::string(text);
        Notify(w, id, Change::Text, text);
    }
}

std::string GetText(Window w, int id) {
    ControlState* c = Control(w, id);
    return c ? c->text : std::string();
}

void SetChecked(Window w, int id, bool checked) {
    if (ControlState* c = Control(w, id)) {
        c->checked = checked;
        Notify(w, id, Change::Checked, {}, checked);
    }
}

bool IsChecked(Window w, int id) {
    ControlState* c = Control(w, id);
    return c && c->checked;
}

void Enable(Window w, int id, bool enabled) {
    if (ControlState* c = Control(w, id)) {
        c->enabled = enabled;
        Notify(w, id, Change::Enabled, {}, enabled);
    }
}

bool IsEnabled(Window w, int id) {
    ControlState* c = Control(w, id);
    return c && c->enabled;
}

void SetVisible(Window w, int id, bool visible) {
    if (ControlState* c = Control(w, id)) {
        c->visible = visible;
        Notify(w, id, Change::Visible, {}, visible);
    }
}

void SetTooltip(Window w, int id, std::string_view text) {
    if (ControlState* c = Control(w, id)) {
        c->tooltip = std::string(text);
        Notify(w, id, Change::Tooltip, text);
    }
}

std::string Tooltip(Window w, int id) {
    ControlState* c = Control(w, id);
    return c ? c->tooltip : std::string();
}

void SetFocus(Window w, int id) {
    WindowState* ws = Find(w);
    if (!ws || !ws->controls.count(id)) return;
    ws->focus = id;
    Notify(w, id, Change::Focus);
}

int FocusedControl(Window w) {
    WindowState* ws = Find(w);
    return ws ? ws->focus : 0;
}

void ListAdd(Window w, int id, std::string_view line) {
    if (ControlState* c = Control(w, id)) {
        c->lines.emplace_back(line);
        // The value sent is the index of the new line: the third line added to an empty list is
        // reported as 2.
        Notify(w, id, Change::ListAdd, line, static_cast<int>(c->lines.size()) - 1);
    }
}

void ListInsert(Window w, int id, int index, std::string_view line) {
    if (ControlState* c = Control(w, id)) {
        int n = static_cast<int>(c->lines.size());
        // An index outside 0 to n appends instead, which also keeps the insert iterator valid.
        if (index < 0 || index > n) index = n;
        c->lines.insert(c->lines.begin() + index, std::string(line));
        // Keeps the same line selected: with row 2 selected, an insert at 1 moves the selection to
        // 3. With no selection, -1 is below any index here and stays.
        if (c->selection >= index) ++c->selection;
        Notify(w, id, Change::ListInsert, line, index);
    }
}

void ListClear(Window w, int id) {
    if (ControlState* c = Control(w, id)) {
        c->lines.clear();
        c->selection = -1;
        Notify(w, id, Change::ListClear);
    }
}

void ListSelect(Window w, int id, int index) {
    if (ControlState* c = Control(w, id)) {
        // Any row that does not exist clears the selection, so the stored value is -1 or a valid
        // index.
        if (index < 0 || index >= static_cast<int>(c->lines.size())) index = -1;
        c->selection = index;
        Notify(w, id, Change::ListSelect, {}, index);
    }
}

int ListSelection(Window w, int id) {
    ControlState* c = Control(w, id);
    return c ? c->selection : -1;
}

int ListCount(Window w, int id) {
    ControlState* c = Control(w, id);
    return c ? static_cast<int>(c->lines.size()) : 0;
}

std::vector<std::string> ListLines(Window w, int id) {
    ControlState* c = Control(w, id);
    return c ? c->lines : std::vector<std::string>{};
}

void ListScrollToEnd(Window w, int id) {
    if (Control(w, id)) Notify(w, id, Change::ListScroll);
}

void SetTabStops(Window w, int id, std::vector<int> stops) {
    if (ControlState* c = Control(w, id)) {
        c->tabStops = std::move(stops);
        Notify(w, id, Change::TabStops);
    }
}

void SetRange(Window w, int id, int low, int high) {
    if (ControlState* c = Control(w, id)) {
        c->low = low;
        c->high = high;
        // The ends may come in descending order, while std::clamp needs the lower bound first;
        // hence min and max. A position of 50 under a new range of 20 to 0 becomes 20.
        c->position = std::clamp(c->position, std::min(low, high), std::max(low, high));
        Notify(w, id, Change::Range, {}, low);
    }
}

void GetRange(Window w, int id, int* low, int* high) {
    ControlState* c = Control(w, id);
    *low = c ? c->low : 0;
    *high = c ? c->high : 0;
}

std::vector<int> TabStops(Window w, int id) {
    ControlState* c = Control(w, id);
    return c ? c->tabStops : std::vector<int>{};
}

void SetPosition(Window w, int id, int position) {
    if (ControlState* c = Control(w, id)) {
        c->position = std::clamp(position, std::min(c->low, c->high), std::max(c->low, c->high));
        // Reports the clamped value, not the one asked for.
        Notify(w, id, Change::Position, {}, c->position);
    }
}

int Position(Window w, int id) {
    ControlState* c = Control(w, id);
    return c ? c->position : 0;
}

void CanvasCreate(Window w, int id, int width, int height) {
    ControlState* c = Control(w, id);
    // Only canvas controls get a picture. The backend is not told here; CanvasPresent does that.
    // Replacing a picture drops this reference to the old one, so fetch the pointer from
    // CanvasPicture again afterwards.
    if (c && c->kind == ControlKind::Canvas) c->picture = std::make_shared<Picture>(width, height);
}

Picture* CanvasPicture(Window w, int id) {
    ControlState* c = Control(w, id);
    return c ? c->picture.get() : nullptr;
}

void CanvasPresent(Window w, int id) {
    ControlState* c = Control(w, id);
    if (c && c->picture) Notify(w, id, Change::Picture);
}

Answer MessageBox(Window owner, std::string_view text, std::string_view caption, BoxKind kind) {
    // An owner that has since been destroyed is replaced by none, so the box is still shown.
    if (owner != kNoWindow && !Find(owner)) owner = kNoWindow;
    return CurrentBackend().ShowMessageBox(owner, text, caption, kind);
}

void Pump() {
    sys::RunFlushHook();
    CurrentBackend().Pump();
}

void FlushPendingInput() {
    CurrentBackend().FlushPendingInput();
}

bool ChooseFile(const FileChooser& chooser, std::string* path) {
    // Emptied first, so that a cancelled chooser leaves no earlier path behind.
    path->clear();
    return CurrentBackend().ChooseFile(chooser, path);
}

bool BrowseForFolder(Window owner, const std::string& title, const std::string& startDirectory,
                     std::string* path) {
    // The output must not be the same string as title or startDirectory, which would be emptied
    // before the backend reads them.
    path->clear();
    return CurrentBackend().BrowseForFolder(owner, title, startDirectory, path);
}

int RunMessageLoop() {
    return CurrentBackend().RunMessageLoop();
}
void PostQuit(int code) {
    CurrentBackend().PostQuit(code);
}

bool IsBusy() {
    return !g_commands.empty();
}

bool TakesInput(Window w) {
    // Only the innermost command counts. If it began when the next handle was 5, windows 1 to 4
    // are deaf and 5 onwards listen; a nested command begun at 7 silences 5 and 6 too, until it
    // ends.
    return g_commands.empty() || w >= g_commands.back();
}

BusyScope::BusyScope() : passes_(CurrentBackend().EventPasses()) {
    // Records the handle the next window will get, so every window existing now falls below the
    // mark.
    g_commands.push_back(g_next);
}

// Flushes only if events were processed since the command began, and not during unwinding, where a
// second exception leaving this destructor would end the program. The mark is popped last so that
// it still filters input during the flush. Scopes must end in reverse order of their start.
BusyScope::~BusyScope() {
    // A click that came after the last wait is still in the queue: it is handled now, while the
    // command's windows take no input, rather than starting something once the command is over.
    if (std::uncaught_exceptions() == 0 && CurrentBackend().EventPasses() != passes_)
        CurrentBackend().FlushPendingInput();
    g_commands.pop_back();
}

// --- user actions ---

bool Deliver(Window w, const Message& message) {
    WindowState* ws = Find(w);
    if (!ws || !ws->proc) return false;
    // The procedure may destroy its own window, so ws must not be used after this call.
    return ws->proc(w, message);
}

namespace {

// A control the user can act on now: it exists, is enabled, and its window takes input.
ControlState* Usable(Window w, int id) {
    ControlState* c = Control(w, id);
    return c && c->enabled && TakesInput(w) ? c : nullptr;
}

// The user's action reaches the procedure as a command of its own.
void DeliverAction(Window w, const Message& message) {
    // The window acted on is older than the mark set here, so it ignores further input until its
    // procedure returns; dialogs the procedure opens do take input.
    BusyScope command;
    Deliver(w, message);
}

}  // namespace

void UserSetText(Window w, int id, std::string_view text) {
    ControlState* c = Control(w, id);
    if (!c || !TakesInput(w)) return;
    // Stored before delivery, so that GetText inside the procedure returns what the user typed.
    c->text = std::string(text);
    DeliverAction(w, Message{MsgKind::Command, id, kTextChanged});
}

void UserClick(Window w, int id) {
    ControlState* c = Usable(w, id);
    if (!c) return;
    // A check box toggles, while a radio button is only ever set: clicking one that is already on
    // leaves it on. Other kinds just send the command.
    if (c->kind == ControlKind::CheckBox) {
        c->checked = !c->checked;
    } else if (c->kind == ControlKind::RadioButton) {
        c->checked = true;
    }
    DeliverAction(w, Message{MsgKind::Command, id, kClicked});
}

void UserSelect(Window w, int id, int row) {
    ControlState* c = Usable(w, id);
    // Rows outside the list are ignored. Choosing the row already selected still sends a
    // notification.
    if (!c || row < 0 || row >= static_cast<int>(c->lines.size())) return;
    c->selection = row;
    DeliverAction(w, Message{MsgKind::Command, id, kSelectionChanged});
}

void UserDoubleClick(Window w, int id, int row) {
    ControlState* c = Usable(w, id);
    if (!c || row < 0 || row >= static_cast<int>(c->lines.size())) return;
    // The selection moves along, so the procedure can ask ListSelection for the row; no separate
    // kSelectionChanged is sent from here.
    c->selection = row;
    DeliverAction(w, Message{MsgKind::Command, id, kDoubleClicked});
}

void UserSetPosition(Window w, int id, int position) {
    ControlState* c = Usable(w, id);
    if (!c) return;
    position = std::clamp(position, std::min(c->low, c->high), std::max(c->low, c->high));
    // A key at the end of the range moves nothing: no move is reported.
    if (position == c->position) return;
    c->position = position;
    DeliverAction(w, Message{MsgKind::Command, id, kSliderMoved});
}

void UserClose(Window w) {
    // Asks only: the window remains until its procedure destroys it or ends the dialog.
    if (Find(w) && TakesInput(w)) DeliverAction(w, Message{MsgKind::Close});
}

void UserCommand(Window w, int id) {
    // Unlike UserClick, this needs no control with that id and changes no state, so Escape can
    // send kCancelCommand to a window without a Cancel button.
    if (Find(w) && TakesInput(w)) DeliverAction(w, Message{MsgKind::Command, id, kClicked});
}

// Returns a copy in ascending handle order, which is creation order; the caller may destroy
// windows while going through it.
std::vector<Window> Windows() {
    std::vector<Window> out;
    for (const auto& [w, ws] : g_windows) out.push_back(w);
    return out;
}

Window OwnerOf(Window w) {
    WindowState* ws = Find(w);
    return ws ? ws->owner : kNoWindow;
}

bool IsModal(Window w) {
    WindowState* ws = Find(w);
    return ws && ws->modal;
}

bool IsVisible(Window w) {
    WindowState* ws = Find(w);
    return ws && ws->visible;
}

ControlKind KindOf(Window w, int id) {
    ControlState* c = Control(w, id);
    // Label also stands for a missing control, so this cannot tell whether one exists.
    return c ? c->kind : ControlKind::Label;
}

std::vector<int> ControlIds(Window w) {
    WindowState* ws = Find(w);
    return ws ? ws->order : std::vector<int>{};
}

}  // namespace ui
