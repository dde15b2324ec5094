// korvane-cli: every command of the main window that is not a window of its own, from the
// terminal and from scripts, through the same command code as the desktop client.
#pragma once

#include <string>
#include <vector>

namespace cli {

// Exit codes.
inline constexpr int kSuccess = 0;
inline constexpr int kFailed = 1;  // the command failed; its message was printed
inline constexpr int kUsage = 2;   // a usage error or a missing answer

// Runs one command line (without the program name); the exit code.
int Run(const std::vector<std::string>& args);

}  // namespace cli
