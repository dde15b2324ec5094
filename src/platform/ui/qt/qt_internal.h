// The Qt backend's own view of its windows, for the entry point and for tests.
#pragma once

#include <memory>

#include "platform/ui/qt/qt_backend.h"

class QObject;
class QWidget;

namespace ui::qt {

class QtBackend;

// Installs the Qt backend and the wait hook while it lives (a QApplication must exist), and puts
// the default backend and no hook back at the end.
class BackendScope {
  public:
    BackendScope();
    ~BackendScope();
    BackendScope(const BackendScope&) = delete;
    BackendScope& operator=(const BackendScope&) = delete;

  private:
    std::unique_ptr<QtBackend> backend_;
    std::unique_ptr<QObject> gate_;
};

// The screen form of a window and of one of its numbered controls; nullptr when there is none.
QWidget* WindowWidget(Window w);
QWidget* ControlWidget(Window w, int id);

// Whether a display is there to start Qt on.
bool DisplayAvailable();
// What the pump and the wait hook do: lets Qt handle every pending event, user input included.
void ProcessPendingEvents();

}  // namespace ui::qt
