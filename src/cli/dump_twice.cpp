#include "cli/dump_twice.h"

#include "commands/c_dumpcart_twice.h"
#include "commands/console_commands.h"
#include "commands/dump_settings.h"

namespace cli {
namespace {
bool g_readTwice = false;
}  // namespace

void PrepareReadTwice(const CommandLine& line, ui::terminal::TerminalBackend& b) {
    g_readTwice = line.Flag(kReadTwiceFlag);
    b.AddReply({ui::terminal::Ask::Question, kAskThirdRead, kThirdReadFlag,
                line.Flag(kThirdReadFlag) ? "yes" : "no"});
}

int RunDumpCart() {
    // The settings are read when the session opens, after the options were taken.
    if (g_readTwice) ReadTwice = 1;
    return CMD_DUMPCART();
}

}  // namespace cli
