// The status window: a growing list of lines, a progress bar and an OK button that ends waits.
#include <cstdarg>
#include <cstdio>

#include "dialogs/status_window.h"
#include "platform/sys/clock.h"

using namespace ui;
using namespace status_ids;

Window DlgStatus = kNoWindow;
int StatButton = 0;

namespace {

const DialogTemplate kStatusTemplate{
    .resource = kResource,
    .caption = "",
    .w = 240,
    .h = 124,
    .font = "MS Sans Serif",
    .pointSize = 8,
    .style = kPlainFrame,
    .controls =
        {
            {.id = kList,
             .kind = ControlKind::ListBox,
             .text = "",
             .x = 7,
             .y = 7,
             .w = 226,
             .h = 82,
             .style = kBorder | kVScroll | kNoSelection,
             .name = "Status messages"},
            {-1, ControlKind::CenteredLabel, "Upload/Download Progress", 7, 92, 226, 8},
            {kProgress, ControlKind::ProgressBar, "", 7, 103, 170, 14, kSmooth},
            {kOk, ControlKind::DefaultButton, "&OK", 183, 103, 50, 14},
        },
    .name = "USB Korvane status",
};

// The wait's poll interval.
constexpr unsigned kPollMs = 10;

// Delivers pending messages once and then sleeps, so that a loop around it keeps the window alive
// without using a whole processor. StatButton and DlgStatus may both have changed when it returns.
void PumpAndWait() {
    ui::Pump();
    sys::Sleep(kPollMs);
}

}  // namespace

bool DLG_Status(Window window, const Message& message) {
    switch (message.kind) {
        case MsgKind::Init:
            SetRange(window, kProgress, 0, 100);
            SetPosition(window, kProgress, 0);
            Enable(window, kOk, false);
            ShowWindow(window, true);
            return true;
        case MsgKind::Command:
            // Only the flag is set here. StatusButton and StatusButtonPressed see it once the pump
            // returns, and they disable OK again.
            if (message.control == kOk && message.notification == kClicked) StatButton = 1;
            return true;  // every other command, Escape included, is ignored
        case MsgKind::Close:
            return true;  // no close box: only CloseStatus removes the window
        case MsgKind::Destroy:
            return true;
    }
    return false;
}

void OpenStatus(Window parent) {
    // A second call keeps the window that is open, with its lines, and ignores the new parent.
    if (DlgStatus != kNoWindow) return;
    DlgStatus = CreateModeless(kStatusTemplate, parent, DLG_Status);
    if (DlgStatus != kNoWindow) RepaintNow(DlgStatus);
}

void CloseStatus() {
    if (DlgStatus == kNoWindow) return;
    Window w = DlgStatus;
    // Cleared before the window goes, so that code run during the destruction already finds no
    // open window.
    DlgStatus = kNoWindow;
    DestroyWindow(w);
}

void StatusText(const char* format, ...) {
    if (DlgStatus == kNoWindow) return;
    char line[1024];
    va_list args;
    va_start(args, format);
    // Cuts a longer text and still ends it with a zero: of 2000 characters, 1023 stay.
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    ListAdd(DlgStatus, kList, line);
    ListScrollToEnd(DlgStatus, kList);
    RepaintNow(DlgStatus);
}

void StatusPercent(int percent) {
    if (DlgStatus == kNoWindow) return;
    SetPosition(DlgStatus, kProgress, percent);
    RepaintNow(DlgStatus);
}

void StatusButton() {
    if (DlgStatus == kNoWindow) return;
    // A press left from before would end the wait at once.
    StatButton = 0;
    Enable(DlgStatus, kOk, true);
    SetFocus(DlgStatus, kOk);
    while (!StatButton && DlgStatus != kNoWindow) PumpAndWait();
    // The wait also ends when a message handler closed the window, and then there is no button
    // left to disable.
    if (DlgStatus != kNoWindow) Enable(DlgStatus, kOk, false);
}

// Does not wait: the caller polls StatusButtonPressed. Either value of enable forgets an earlier
// press.
void StatusButtonAsync(int enable) {
    if (DlgStatus == kNoWindow) return;
    StatButton = 0;
    Enable(DlgStatus, kOk, enable != 0);
    if (enable) SetFocus(DlgStatus, kOk);
}

int StatusButtonPressed() {
    if (DlgStatus == kNoWindow) return 0;
    // Each poll pumps once and sleeps 10 ms, so a caller's loop needs no pause of its own.
    PumpAndWait();
    if (StatButton && DlgStatus != kNoWindow) Enable(DlgStatus, kOk, false);
    return StatButton;
}

void StatusOK() {
    StatusButton();
    CloseStatus();
}
