// "Reconnect USB": close and reopen the link, then identify the console again.
#include "link/io.h"
#include "shell/shell_commands.h"
#include "startup/config.h"
#include "startup/device_choice.h"
#include "state/settings.h"

int CMD_RECONNECT() {
    ClosePort();
    // A change between the USB device and the virtual console takes effect here.
    SelectDriver();
    if (!OpenPort()) {
        HWVer = 0;
        return 0;
    }
    ResetNES(0);
    HWVer = FindVersion();
    return 1;
}
