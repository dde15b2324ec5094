// The shared dialogs: the modeless status window (prompts and the plugin selector join it later).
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

// --- prompts and file choosers ---
#include <string>
#include <vector>

// The question text for Prompt and PromptLong; may hold CR LF line breaks.
extern std::string PromptTitle;
// The last accepted answer (at most 1023 characters); a cancelled question leaves it as it was,
// an empty answer empties it.
extern std::string PromptResult;

// One-line answer; 1 when OK was pressed with a non-empty answer, else 0.
int Prompt(ui::Window parent);
// Several lines (CR LF between them), same rules.
int PromptLong(ui::Window parent);
// The open (save == 0) or save chooser. `path` receives the full path, `name` (when given) the
// file's name without its directory; both are cleared first. Non-zero when a file was chosen.
int PromptFile(ui::Window parent, const std::vector<ui::FileFilter>& filter, std::string* path,
               std::string* name, const char* startDirectory, const char* title,
               const char* defaultExtension, int save);
bool DLG_Prompt(ui::Window window, const ui::Message& message);

namespace prompt_ids {
enum : int { kShort = 105, kLong = 107, kQuestion = 1019, kAnswer = 1020, kOk = 1, kCancel = 2 };
}

// --- the plugin selector ---
struct PluginInfo;
// The chosen plugin of a category of this type (an entry of Plugins, or custplug), or null.
PluginInfo* PromptPlugin(int type);
bool DLG_SelectPlugin(ui::Window window, const ui::Message& message);

namespace plugin_ids {
enum : int {
    kResource = 103,
    kCategories = 1021,
    kPlugins = 1022,
    kDescription = 1023,
    kOk = 1,
    kCancel = 2
};
}
