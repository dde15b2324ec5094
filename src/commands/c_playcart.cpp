// "Play Cart": the console runs the cartridge in its slot until the user presses OK.
#include "commands/console_commands.h"
#include "link/io.h"
#include "state/settings.h"

int CMD_PLAYCART() {
    ResetNES(1);
    ui::MessageBox(topHWnd, kTellPlayingGame, "USB Korvane - Play Cartridge", ui::BoxKind::Plain);
    ResetNES(0);
    return 1;
}
