// korvane-cli dump's read twice: --read-twice turns the comparison on for this run, and
// --third-read answers the question whether to settle differing reads with a third.
#pragma once

#include "cli/args.h"
#include "platform/ui/terminal/terminal_backend.h"

namespace cli {

inline constexpr const char* kReadTwiceFlag = "--read-twice";
inline constexpr const char* kThirdReadFlag = "--third-read";

void PrepareReadTwice(const CommandLine& line, ui::terminal::TerminalBackend& backend);
// Dump Cart, with the comparison on when the flag asked for it (the settings file is not
// changed).
int RunDumpCart();

}  // namespace cli
