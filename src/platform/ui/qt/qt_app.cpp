// The entry into a desktop session: the application object, the backend and the wait hook.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/ui/qt/qt_internal.h"

namespace ui::qt {
namespace {

bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

}  // namespace

bool DisplayAvailable() {
    return IsSet("QT_QPA_PLATFORM") || IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY");
}

int RunApplication(int argc, char** argv, int (*clientMain)()) {
    if (!DisplayAvailable()) {
        std::fputs(
            "korvane: no display available; start it from a desktop session (DISPLAY or "
            "WAYLAND_DISPLAY not set)\n",
            stderr);
        return 2;
    }
    // Qt keeps a reference to argc for the application's lifetime: this frame outlives it.
    std::unique_ptr<QApplication> app;
    if (!QApplication::instance()) app = std::make_unique<QApplication>(argc, argv);
    BackendScope scope;
    return clientMain();
}

}  // namespace ui::qt
