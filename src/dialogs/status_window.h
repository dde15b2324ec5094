// The modeless status window: appended lines, a progress bar and the OK button commands wait for.
#pragma once

#include "platform/ui/ui.h"

// The open status window; kNoWindow when none is open.
extern ui::Window DlgStatus;
// Set when the user pressed OK; cleared by StatusButton and StatusButtonAsync.
extern int StatButton;

void OpenStatus(ui::Window parent);
void CloseStatus();
// Appends one line, printf-style; at most 1023 characters are kept. Nothing when no window is open.
void StatusText(const char* format, ...) __attribute__((format(printf, 1, 2)));
void StatusPercent(int percent);
// Enables OK and waits until it is pressed; the window stays open.
void StatusButton();
void StatusButtonAsync(int enable);
int StatusButtonPressed();
// StatusButton, then CloseStatus.
void StatusOK();
bool DLG_Status(ui::Window window, const ui::Message& message);

namespace status_ids {
enum : int { kResource = 108, kList = 1024, kOk = 1025, kProgress = 1026 };
}
