// The subcommands of korvane-cli: one for each command of the main window that is not a window
// of its own. Each runs the very command the button runs; what the command asks is answered from
// the subcommand's options and arguments.
#pragma once

#include <string>
#include <vector>

#include "cli/args.h"
#include "platform/ui/terminal/terminal_backend.h"

namespace cli {

enum class Needs {
    Files,      // the settings only
    Catalogue,  // the settings and mappers.dat
    Device,     // the settings, mappers.dat and a console that answers
};

struct Subcommand {
    const char* name;
    const char* summary;  // one line for korvane-cli --help
    const char* usage;    // what follows "korvane-cli NAME"
    const char* details;  // the rest of the subcommand's help
    std::vector<OptionSpec> options;
    size_t maxArguments;
    Needs needs;
    // Success is told by the command's result (1), not only by the absence of error boxes.
    bool resultCounts;
    // The command waits for the user's OK while the console plays: --time, or Enter on a
    // terminal, ends the wait.
    bool plays;
    // Checks the options and sets up the answers and waits; a usage error's text, or empty.
    std::string (*prepare)(const CommandLine& line, ui::terminal::TerminalBackend& backend);
    int (*run)(ui::terminal::TerminalBackend& backend);
};

const std::vector<Subcommand>& Subcommands();
const Subcommand* FindSubcommand(const std::string& name);

}  // namespace cli
