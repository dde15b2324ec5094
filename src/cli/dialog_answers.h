// The modal dialogs that korvane-cli answers: each is worked as a user would work it, with the
// answers the terminal backend takes from the command line.
#pragma once

#include <optional>

#include "platform/ui/terminal/terminal_backend.h"

namespace cli {

// The one-line and the multi-line prompt, and the plugin selector.
void AnswerCommonDialogs(ui::terminal::TerminalBackend& backend);

// The NSF player: goes to `song` when one is given (1-based), plays until the wait for the user
// ends, then leaves.
void AnswerNsfPlayer(ui::terminal::TerminalBackend& backend, std::optional<int> song);

}  // namespace cli
