// The program's entry point: the main window on the desktop, the USB bridge through libftdi.
#include "platform/bridge/ftdi/ftdi_driver.h"
#include "platform/ui/qt/qt_backend.h"
#include "shell/KorvaneW.h"
#include "startup/device_choice.h"

namespace {
Instance g_instance;
int ClientMain() {
    return WinMain(g_instance);
}
}  // namespace

int main(int argc, char** argv) {
    g_instance = Instance{argc, argv};
    SetHardwareDriverFactory(&MakeFtdiDriver);
    return ui::qt::RunApplication(argc, argv, &ClientMain);
}
