// The entry into a desktop session: the application object, the backend and the wait hook.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "platform/ui/qt/qt_internal.h"

namespace ui::qt {
namespace {

bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// While the application object is made, Qt's messages are held back: when no display can be
// reached (a DISPLAY naming no server) Qt ends the program with several lines of its own, and the
// user gets one clear line instead. The held messages of a start that worked are passed on.
std::vector<std::pair<QtMsgType, QString>>* g_held = nullptr;

void HoldMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtFatalMsg) {
        std::fputs(
            "korvane: no display available; the desktop session named by DISPLAY or "
            "WAYLAND_DISPLAY cannot be reached\n",
            stderr);
        std::_Exit(2);
    }
    if (g_held) g_held->emplace_back(type, message);
}

std::unique_ptr<QApplication> MakeApplication(int& argc, char** argv) {
    std::vector<std::pair<QtMsgType, QString>> held;
    g_held = &held;
    QtMessageHandler previous = qInstallMessageHandler(HoldMessage);
    auto app = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(previous);
    g_held = nullptr;
    for (const auto& [type, message] : held) qt_message_output(type, QMessageLogContext(), message);
    return app;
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
    if (!QApplication::instance()) app = MakeApplication(argc, argv);
    BackendScope scope;
    return clientMain();
}

}  // namespace ui::qt
