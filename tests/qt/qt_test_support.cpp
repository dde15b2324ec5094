/*
 * Gives each Qt backend test its own backend and a way to act on windows that appear inside a
 * nested event loop. SetUp installs the backend, a parent for the wait timers and a watchdog; a
 * test then opens windows with Open, or registers an action through WhenFound before it enters a
 * blocking call. Messages arrive in RecordingProc, which stores commands and close requests in one
 * static list. That list, the hook and g_waits outlive a test, so SetUp sets them anew.
 */
#include "qt_test_support.h"

#include <QMessageBox>
#include <QPixmap>
#include <filesystem>

#include "platform/ui/qt/qt_dialogs.h"

namespace qt_test {
namespace {

// Limits one wait in WhenFound. The watchdog acts only after twice this time, so a wait begun
// early in a test reports its own failure first.
constexpr auto kPatience = std::chrono::seconds(5);

// The running test's waits for windows.
QObject* g_waits = nullptr;

}  // namespace

std::vector<ui::Message>& Received() {
    static std::vector<ui::Message> messages;
    return messages;
}

std::vector<ui::Message> Commands() {
    std::vector<ui::Message> out;
    for (const auto& m : Received())
        if (m.kind == ui::MsgKind::Command) out.push_back(m);
    return out;
}

int Closes() {
    int n = 0;
    for (const auto& m : Received()) n += m.kind == ui::MsgKind::Close;
    return n;
}

std::function<bool(ui::Window, const ui::Message&)>& OnMessage() {
    static std::function<bool(ui::Window, const ui::Message&)> hook;
    return hook;
}

bool RecordingProc(ui::Window w, const ui::Message& m) {
    if (m.kind == ui::MsgKind::Command || m.kind == ui::MsgKind::Close) Received().push_back(m);
    // The message is already recorded here, whatever the hook answers. A hook that returns true
    // also skips the EndDialog below, so it must end a modal dialog itself.
    if (OnMessage() && OnMessage()(w, m)) return true;
    if (m.kind == ui::MsgKind::Close && ui::IsModal(w)) ui::EndDialog(w, -2);
    return true;
}

void ScreenshotWidget(QWidget* widget, const std::string& name) {
    ASSERT_NE(widget, nullptr);
    std::filesystem::create_directories(KORVANE_SCREENSHOT_DIR);
    std::string path = std::string(KORVANE_SCREENSHOT_DIR) + "/" + name + ".png";
    EXPECT_TRUE(widget->grab().save(QString::fromStdString(path), "PNG")) << path;
}

void Screenshot(ui::Window w, const std::string& name) {
    std::filesystem::create_directories(KORVANE_SCREENSHOT_DIR);
    std::string path = std::string(KORVANE_SCREENSHOT_DIR) + "/" + name + ".png";
    EXPECT_TRUE(ui::qt::SaveScreenshot(w, path)) << path;
}

void WhenFound(std::function<QWidget*()> find, std::function<void(QWidget*)> act) {
    auto* timer = new QTimer(g_waits ? g_waits : qApp);
    auto deadline = std::chrono::steady_clock::now() + kPatience;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, find, act, deadline] {
        if (QWidget* w = find()) {
            // Stopped before act runs, because act may enter another event loop in which this
            // timer would fire again. The timer is deleted later since its own signal is still
            // being delivered.
            timer->stop();
            timer->deleteLater();
            act(w);
            return;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "the expected window did not appear";
        }
    });
    timer->start(5);
}

NoMessageBox::NoMessageBox() {
    QObject::connect(&timer_, &QTimer::timeout, [] {
        if (auto* box = VisibleTopLevel<QMessageBox>()) {
            ADD_FAILURE() << "unexpected message box: " << box->text().toStdString();
            box->reject();
        }
    });
    timer_.start(5);
}

NoMessageBox::~NoMessageBox() = default;

ui::Window ModalWindow(int resource) {
    for (ui::Window w : ui::Windows()) {
        const ui::DialogTemplate* t = ui::TemplateOf(w);
        QWidget* widget = ui::qt::WindowWidget(w);
        if (t && t->resource == resource && ui::IsModal(w) && widget && widget->isVisible())
            return w;
    }
    return ui::kNoWindow;
}

void WhenModal(int resource, std::function<void(ui::Window)> act) {
    WhenFound([resource] { return ui::qt::WindowWidget(ModalWindow(resource)); },
              [resource, act](QWidget*) { act(ModalWindow(resource)); });
}

void QtTest::SetUp() {
    Received().clear();
    OnMessage() = nullptr;
    scope_ = std::make_unique<ui::qt::BackendScope>();
    waits_ = std::make_unique<QObject>();
    g_waits = waits_.get();
    ui::qt::SetNativeFileDialogs(false);
    started_ = std::chrono::steady_clock::now();
    quitPosted_ = false;
    watchdog_ = std::make_unique<QTimer>();
    QObject::connect(watchdog_.get(), &QTimer::timeout, [this] {
        if (std::chrono::steady_clock::now() - started_ < 2 * kPatience) return;
        // Each tick rejects one dialog, the active one, so nested dialogs close from the innermost
        // outwards. Only when none is left is the message loop ended, and that once.
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            ADD_FAILURE() << "a dialog was left open: " << d->windowTitle().toStdString();
            d->reject();
        } else if (!quitPosted_) {
            quitPosted_ = true;
            ADD_FAILURE() << "the test is still running after its time; ending its message loop";
            ui::PostQuit(-99);
        }
    });
    watchdog_->start(100);
}

void QtTest::TearDown() {
    OnMessage() = nullptr;
    // A wait that fired or timed out has stopped its timer, so an active one was never answered.
    // This must come before waits_ is reset, which deletes the timers.
    for (QTimer* t : waits_->findChildren<QTimer*>())
        if (t->isActive()) ADD_FAILURE() << "a window the test waited for never appeared";
    g_waits = nullptr;
    waits_.reset();
    // Windows go while the backend scope still exists; scope_ is released last.
    for (ui::Window w : ui::Windows()) ui::DestroyWindow(w);
    watchdog_.reset();
    ui::qt::SetNativeFileDialogs(true);
    scope_.reset();
}

const ui::DialogTemplate& QtTest::Keep(ui::DialogTemplate t) {
    // A deque keeps its elements in place on push_back, so references handed out earlier stay
    // valid while more templates are added.
    templates_.push_back(std::move(t));
    return templates_.back();
}

ui::Window QtTest::Open(ui::DialogTemplate t, ui::Window owner, bool show) {
    ui::Window w = ui::CreateModeless(Keep(std::move(t)), owner, RecordingProc);
    if (show && w != ui::kNoWindow) ui::ShowWindow(w, true);
    return w;
}

}  // namespace qt_test
