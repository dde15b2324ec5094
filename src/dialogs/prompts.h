// Text prompts and the open and save file choosers.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/ui.h"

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
enum : int {
    kShort = 105,
    kLong = 107,
    kQuestion = 1019,
    kAnswer = 1020,
    kOk = 1,
    kCancel = ui::kCancelCommand
};
}
