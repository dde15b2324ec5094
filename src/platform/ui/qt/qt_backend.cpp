// The Qt backend: windows from templates, the model mirrored on them, modal and message loops.
#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <climits>
#include <map>
#include <utility>
#include <vector>

#include "platform/sys/clock.h"
#include "platform/ui/backend.h"
#include "platform/ui/qt/qt_dialogs.h"
#include "platform/ui/qt/qt_internal.h"
#include "platform/ui/qt/qt_window.h"

namespace ui::qt {

class QtBackend : public Backend {
  public:
    ~QtBackend() override;

    bool WindowCreated(Window window) override;
    void WindowDestroyed(Window window) override;
    void WindowShown(Window window, bool visible) override;
    void ControlChanged(Window window, int id, Change change, std::string_view text,
                        int value) override;
    void Repaint(Window window) override;
    void RunModalLoop(Window window) override;
    Answer ShowMessageBox(Window owner, std::string_view text, std::string_view caption,
                          BoxKind kind) override;
    void Pump() override;
    void FlushPendingInput() override;
    unsigned long EventPasses() const override;
    bool ChooseFile(const FileChooser& chooser, std::string* path) override;
    bool BrowseForFolder(Window owner, const std::string& title, const std::string& startDirectory,
                         std::string* path) override;
    int RunMessageLoop() override;
    void PostQuit(int code) override;

    DialogWindow* Find(Window window) const;
    // The window of ours that an event goes to (one of its widgets, or its window-system
    // window); nullptr for anything else (boxes, choosers, menus).
    DialogWindow* Owning(QObject* target) const;

  private:
    struct ModalLoop {
        Window window;
        QEventLoop* loop;
    };

    void EndFinishedModalLoops();
    std::pair<int, int> ModelRange(Window window, int id);

    std::map<Window, QPointer<DialogWindow>> windows_;
    std::vector<ModalLoop> modalLoops_;
    QEventLoop* messageLoop_ = nullptr;
    bool quitPosted_ = false;
    int quitCode_ = 0;
};

namespace {

QtBackend* g_installed = nullptr;
unsigned long g_eventPasses = 0;

bool IsUserInput(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
        case QEvent::InputMethod:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::DragEnter:
        case QEvent::Drop:
            return true;
        default:
            return false;
    }
}

// While a command holds the link, the pointer and the keys do nothing to a window that takes no
// input: its widgets never change (a check box does not toggle), no focus moves to them, and
// their window's procedure hears nothing. Stopped before Qt hands the event to a widget, at the
// window-system window, so that nothing of the event's usual handling happens either.
class InputGate : public QObject {
  public:
    explicit InputGate(const QtBackend& backend) : backend_(backend) {}

  protected:
    bool eventFilter(QObject* target, QEvent* event) override {
        if (!IsBusy() || !IsUserInput(event->type())) return false;
        const DialogWindow* d = backend_.Owning(target);
        return d && !TakesInput(d->Handle());
    }

  private:
    const QtBackend& backend_;
};

// EndDialog only marks the model; a modal loop also looks this often whether its dialog ended
// (after user actions on our widgets it looks at once).
constexpr int kModalPollMs = 10;

}  // namespace

QtBackend::~QtBackend() {
    // Newest first, so owned windows go before their owners.
    for (auto it = windows_.rbegin(); it != windows_.rend(); ++it) {
        if (DialogWindow* d = it->second) {
            d->Retire();
            delete d;
        }
    }
    windows_.clear();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

DialogWindow* QtBackend::Find(Window window) const {
    auto it = windows_.find(window);
    return it == windows_.end() ? nullptr : it->second.data();
}

bool QtBackend::WindowCreated(Window window) {
    const DialogTemplate* tmpl = TemplateOf(window);
    if (!tmpl) return false;
    QWidget* owner = Find(OwnerOf(window));
    // A window that a command opens for its waits (the status window) is what the command
    // listens to: the window system keeps it above its owner, which takes no input meanwhile.
    const bool modal = IsModal(window) || (owner && IsBusy());
    windows_[window] =
        new DialogWindow(window, *tmpl, owner, modal, [this] { EndFinishedModalLoops(); });
    return true;
}

void QtBackend::WindowDestroyed(Window window) {
    auto it = windows_.find(window);
    if (it == windows_.end()) return;
    QPointer<DialogWindow> d = it->second;
    windows_.erase(it);
    if (d) {
        d->Retire();
        // Destroyed from inside one of its own signals: Qt must leave that signal first.
        if (d->InUserAction())
            d->deleteLater();
        else
            delete d;
    }
    EndFinishedModalLoops();
}

void QtBackend::WindowShown(Window window, bool visible) {
    if (DialogWindow* d = Find(window)) d->setVisible(visible);
}

DialogWindow* QtBackend::Owning(QObject* target) const {
    if (target->isWidgetType())
        return dynamic_cast<DialogWindow*>(static_cast<QWidget*>(target)->window());
    if (!target->isWindowType()) return nullptr;
    for (const auto& [handle, d] : windows_)
        if (d && d->windowHandle() == target) return d;
    return nullptr;
}

std::pair<int, int> QtBackend::ModelRange(Window window, int id) {
    int low = 0, high = 0;
    GetRange(window, id, &low, &high);
    return {low, high};
}

void QtBackend::ControlChanged(Window window, int id, Change change, std::string_view text,
                               int value) {
    DialogWindow* d = Find(window);
    if (!d) return;
    if (change == Change::Range) {
        auto [low, high] = ModelRange(window, id);
        d->MirrorRange(id, low, high, Position(window, id));
        return;
    }
    d->Mirror(id, change, text, value);
}

void QtBackend::Repaint(Window window) {
    // Pending layout and paint work first, so the picture is the model's current state.
    ProcessPendingEvents();
    if (DialogWindow* d = Find(window)) d->repaint();
}

void QtBackend::EndFinishedModalLoops() {
    for (const ModalLoop& m : modalLoops_)
        if (ModalEnded(m.window)) m.loop->quit();
}

void QtBackend::RunModalLoop(Window window) {
    if (ModalEnded(window)) return;
    QEventLoop loop;
    modalLoops_.push_back({window, &loop});
    QTimer poll;
    poll.setInterval(kModalPollMs);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&loop, window] {
        if (ModalEnded(window)) loop.quit();
    });
    poll.start();
    if (!ModalEnded(window)) loop.exec(QEventLoop::DialogExec);
    modalLoops_.erase(std::find_if(modalLoops_.begin(), modalLoops_.end(),
                                   [&](const ModalLoop& m) { return m.loop == &loop; }));
}

Answer QtBackend::ShowMessageBox(Window owner, std::string_view text, std::string_view caption,
                                 BoxKind kind) {
    return ShowMessageBoxOn(Find(owner), text, caption, kind);
}

void QtBackend::Pump() {
    ProcessPendingEvents();
}

void QtBackend::FlushPendingInput() {
    // Waits handle input as it comes; what came after the last of them is handled here, while
    // the command still counts as running.
    ProcessPendingEvents();
}

unsigned long QtBackend::EventPasses() const {
    return g_eventPasses;
}

bool QtBackend::ChooseFile(const FileChooser& chooser, std::string* path) {
    return ChooseFileOn(Find(chooser.owner), chooser, path);
}

bool QtBackend::BrowseForFolder(Window owner, const std::string& title,
                                const std::string& startDirectory, std::string* path) {
    return BrowseForFolderOn(Find(owner), title, startDirectory, path);
}

int QtBackend::RunMessageLoop() {
    // A quit posted before the loop ends it at once.
    if (!quitPosted_) {
        QEventLoop loop;
        QEventLoop* outer = std::exchange(messageLoop_, &loop);
        loop.exec();
        messageLoop_ = outer;
    }
    quitPosted_ = false;
    return quitCode_;
}

void QtBackend::PostQuit(int code) {
    quitCode_ = code;
    quitPosted_ = true;
    if (messageLoop_) messageLoop_->exit(code);
}

// --- installation and access ---

BackendScope::BackendScope() : backend_(std::make_unique<QtBackend>()) {
    // Our loops end by PostQuit; Qt's quitting after the last window would end every loop.
    QApplication::setQuitOnLastWindowClosed(false);
    gate_ = std::make_unique<InputGate>(*backend_);
    QCoreApplication::instance()->installEventFilter(gate_.get());
    g_installed = backend_.get();
    SetBackend(backend_.get());
    sys::SetWaitHook(&ProcessPendingEvents);
}

BackendScope::~BackendScope() {
    sys::SetWaitHook(nullptr);
    SetBackend(nullptr);
    g_installed = nullptr;
    QCoreApplication::instance()->removeEventFilter(gate_.get());
    gate_.reset();
    backend_.reset();
}

void ProcessPendingEvents() {
    // All events, input included: input held back from a pass is not reliably handed out by a
    // later one (Qt's glib dispatcher drops it), so the status window's OK would miss clicks and
    // keys. The input gate keeps the windows that take no input now from hearing of it.
    ++g_eventPasses;
    if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

QWidget* WindowWidget(Window w) {
    return g_installed ? g_installed->Find(w) : nullptr;
}

QWidget* ControlWidget(Window w, int id) {
    DialogWindow* d = g_installed ? g_installed->Find(w) : nullptr;
    return d ? d->Control(id) : nullptr;
}

bool SaveScreenshot(Window w, const std::string& pngPath) {
    QWidget* widget = WindowWidget(w);
    if (!widget) return false;
    return widget->grab().save(QFile::decodeName(pngPath.c_str()), "PNG");
}

}  // namespace ui::qt
