// Terminal entry point: starts the client, shows the start-up exchange and shuts down again.
#include <cstdio>

#include "platform/bridge/ftdi/ftdi_driver.h"
#include "platform/ui/terminal/terminal_backend.h"
#include "shell/config.h"
#include "shell/device_choice.h"
#include "shell/globals.h"

int main() {
    ui::TerminalBackend terminal;
    ui::SetBackend(&terminal);
    SetHardwareDriverFactory(&MakeFtdiDriver);
    int started = Startup();
    if (started) printf("USB Korvane BIOS version: %u\n", HWVer);
    Shutdown();
    ui::SetBackend(nullptr);
    return started ? 0 : 1;
}
