/*
 * Runs a private X server and window manager as child processes and, over one Xlib connection,
 * reads windows and pixels and sends input. Start brings the parts up in turn: the server reports
 * its display number through a pipe, the connection is opened to that number, and only then is the
 * window manager started on it. The calls that query windows or send input use this connection, so
 * Start must have opened it. Requests that change something are followed by XSync, which means the
 * server has handled them, not that a program or the window manager has reacted yet.
 */
#include "x_session.h"

// Qt before Xlib, whose macros (Status, None, ...) would break Qt's headers.
#include <QImage>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace xinput {
namespace {

constexpr auto kStartLimit = 10s;

// A window may go away between listing it and asking about it: such errors are expected.
int IgnoreErrors(Display*, XErrorEvent*) {
    return 0;
}

// Reads a property made of 32-bit items, such as window ids or a process id. The result is true
// only when the property has the wanted type and format; an absent property gives false.
bool Property(Display* d, Window w, const char* name, Atom type, std::vector<unsigned long>* out) {
    // With True the atom is not created: if nobody has interned the name yet, no window can carry
    // the property.
    Atom atom = XInternAtom(d, name, True);
    if (atom == None) return false;
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // The length is counted in 32-bit units, so at most 4096 items are read.
    if (XGetWindowProperty(d, w, atom, 0, 4096, False, type, &actual, &format, &count, &after,
                           &data) != Success ||
        !data) {
        return false;
    }
    out->clear();
    if (format == 32) {
        // Xlib hands out format 32 items as longs, which take 8 bytes each on 64-bit systems, so
        // they must not be read as 32-bit integers.
        auto* longs = reinterpret_cast<unsigned long*>(data);
        out->assign(longs, longs + count);
    }
    XFree(data);
    return actual == type && format == 32;
}

// Empty when the window has no UTF-8 title. The limit of 1024 units of 32 bits allows 4096 bytes.
std::string Title(Display* d, Window w) {
    Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    Atom name = XInternAtom(d, "_NET_WM_NAME", False);
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(d, w, name, 0, 1024, False, utf8, &actual, &format, &count, &after,
                           &data) == Success &&
        data) {
        title.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
    }
    return title;
}

// Reads the display number Xvfb writes to the descriptor once it accepts connections.
bool ReadDisplayNumber(int fd, std::string* number) {
    auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    std::string got;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        // The short timeout brings the loop back to its deadline; an interrupted poll is simply
        // tried again.
        if (poll(&p, 1, 50) <= 0) continue;
        char buffer[32];
        ssize_t n = read(fd, buffer, sizeof buffer);
        // End of file means that no write end is left open, so the server ended without giving a
        // number.
        if (n <= 0) return false;
        got.append(buffer, static_cast<size_t>(n));
        // The number may arrive in pieces: "1" and then "2\n" make "12". Only the newline shows
        // that it is complete.
        if (got.find('\n') != std::string::npos) {
            *number = got.substr(0, got.find('\n'));
            return !number->empty();
        }
    }
    return false;
}

}  // namespace

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // The condition is tested before the deadline, so it is tried at least once even with a
        // limit of zero. A slow condition can overrun the limit, as it is not interrupted.
        if (done()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(10ms);
    }
}

// True means only that the fork worked. A program that cannot be executed ends with status 127,
// which the caller notices through Running or a wait that fails.
bool Child::Start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                  const std::string& logPath, int keepFd) {
    // The pointer arrays are built before the fork, because the child of a process with several
    // threads should make only simple system calls until execve. They borrow the strings of argv
    // and env.
    std::vector<char*> args, envp;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const pid_t parent = getpid();
    pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        // Ends with the test, however the test ends.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died before prctl took effect, its death signal would never come; a
        // changed parent id reveals that.
        if (getppid() != parent) _exit(127);
        // A process group of its own keeps the terminal's Ctrl-C from reaching the child directly.
        setpgid(0, 0);
        int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        int null = open("/dev/null", O_RDONLY);
        if (log >= 0) {
            dup2(log, 1);
            dup2(log, 2);
        }
        if (null >= 0) dup2(null, 0);
        // dup2 puts the kept descriptor at 3, over whatever was opened there; the loop below then
        // starts at 4 to spare it.
        if (keepFd >= 0) dup2(keepFd, 3);
        // Closes what was inherited from the test, such as pipe ends and the X connection, so that
        // the child does not hold them open.
        for (int fd = keepFd >= 0 ? 4 : 3; fd < 1024; ++fd) close(fd);
        execve(args[0], args.data(), envp.data());
        // _exit skips the exit handlers and buffered output that the child copied from the test
        // process.
        _exit(127);
    }
    pid_ = pid;
    return true;
}

// Finding the process ended also reaps it and clears pid_, so a later Stop cannot signal a process
// that has since been given the same number.
bool Child::Running() {
    if (pid_ <= 0) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
    }
    return true;
}

void Child::Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    int status = 0;
    // Waits for the killed process to be reaped; clearing pid_ then makes a second Stop, as from
    // the destructor, do nothing.
    waitpid(pid_, &status, 0);
    pid_ = -1;
}

// The inherited variables listed here are removed before extra is appended, so each has one value.
// A variable newly passed in extra should be listed too, or an inherited value would stand before
// it.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& extra) {
    static const char* const kDropped[] = {"DISPLAY=",
                                           "WAYLAND_DISPLAY=",
                                           "QT_QPA_PLATFORM=",
                                           "QT_NO_GLIB=",
                                           "XAUTHORITY=",
                                           "HOME=",
                                           "XDG_RUNTIME_DIR=",
                                           "XDG_CONFIG_HOME=",
                                           "XDG_CACHE_HOME=",
                                           "QT_STYLE_OVERRIDE=",
                                           "DBUS_SESSION_BUS_ADDRESS="};
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        bool dropped = false;
        // The names include the equals sign, so "HOME=" does not also match a longer name that
        // starts with HOME.
        for (const char* name : kDropped) dropped |= std::strncmp(*e, name, std::strlen(name)) == 0;
        if (!dropped) env.emplace_back(*e);
    }
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

XSession::~XSession() {
    // The connection closes while the server still runs: Xlib treats a lost server as fatal and
    // ends the process.
    if (display_) XCloseDisplay(display_);
    windowManager_.Stop();
    server_.Stop();
}

bool XSession::Start(const std::string& workDir, std::string* error) {
    // Xlib's default handler exits on any protocol error. The replacement holds for the whole
    // process, not just this connection.
    XSetErrorHandler(IgnoreErrors);
    int fds[2];
    if (pipe(fds) != 0) {
        *error = "no pipe";
        return false;
    }
    // -displayfd: the server takes the first free display number and tells it.
    bool started = server_.Start(
        {KORVANE_XVFB, "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp"},
        EnvironmentWith({"HOME=" + workDir}), workDir + "/xvfb.log", fds[1]);
    // Our copy of the write end must go, or ReadDisplayNumber would never see end of file when the
    // server dies early.
    close(fds[1]);
    std::string number;
    bool told = started && ReadDisplayNumber(fds[0], &number);
    close(fds[0]);
    if (!told) {
        *error = "Xvfb did not start (see " + workDir + "/xvfb.log)";
        return false;
    }
    name_ = ":" + number;
    display_ = XOpenDisplay(name_.c_str());
    if (!display_) {
        *error = "cannot connect to Xvfb on " + name_;
        return false;
    }
    int event = 0, errorBase = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display_, &event, &errorBase, &major, &minor)) {
        *error = "the X server has no XTest extension";
        return false;
    }
    // The result is not checked here: a window manager that fails to start never sets the property
    // awaited below.
    windowManager_.Start({KORVANE_WINDOW_MANAGER, "--sm-disable"},
                         EnvironmentWith({"DISPLAY=" + name_, "HOME=" + workDir,
                                          "XDG_CONFIG_HOME=" + workDir + "/config",
                                          "XDG_CACHE_HOME=" + workDir + "/cache"}),
                         workDir + "/wm.log");
    // The window manager is up once it names itself on the root window.
    Window root = DefaultRootWindow(display_);
    bool up = WaitFor(
        [&] {
            std::vector<unsigned long> check;
            return Property(display_, root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, &check) &&
                   !check.empty() && check[0] != 0;
        },
        kStartLimit);
    if (!up) {
        *error = "the window manager did not start (see " + workDir + "/wm.log)";
        return false;
    }
    return true;
}

std::vector<ClientWindow> XSession::ClientsOf(pid_t pid) {
    std::vector<ClientWindow> out;
    Window root = DefaultRootWindow(display_);
    std::vector<unsigned long> clients;
    // Lets the server finish earlier requests before the list is read.
    XSync(display_, False);
    if (!Property(display_, root, "_NET_CLIENT_LIST", XA_WINDOW, &clients)) return out;
    for (unsigned long id : clients) {
        std::vector<unsigned long> owner;
        // The program itself sets the process id on its windows; a window without one is left out.
        if (!Property(display_, id, "_NET_WM_PID", XA_CARDINAL, &owner) || owner.empty() ||
            static_cast<pid_t>(owner[0]) != pid) {
            continue;
        }
        XWindowAttributes attributes;
        // Skips windows that are gone or not shown, for instance hidden or minimised ones.
        if (!XGetWindowAttributes(display_, id, &attributes) ||
            attributes.map_state != IsViewable) {
            continue;
        }
        ClientWindow c;
        c.id = id;
        c.title = Title(display_, id);
        Window child = 0;
        // The position in the attributes is relative to the parent, which may be the window
        // manager's frame, so the client area's corner is translated to root coordinates.
        XTranslateCoordinates(display_, id, root, 0, 0, &c.x, &c.y, &child);
        c.width = attributes.width;
        c.height = attributes.height;
        out.push_back(c);
    }
    return out;
}

bool XSession::StackedAbove(unsigned long upper, unsigned long lower) {
    std::vector<unsigned long> order;  // bottom first
    XSync(display_, False);
    if (!Property(display_, DefaultRootWindow(display_), "_NET_CLIENT_LIST_STACKING", XA_WINDOW,
                  &order))
        return false;
    auto at = [&](unsigned long id) { return std::find(order.begin(), order.end(), id); };
    // The list runs from bottom to top, so a later place is higher: in {5, 9}, window 9 is above
    // 5. A window missing from the list gives false.
    return at(upper) != order.end() && at(lower) != order.end() && at(upper) > at(lower);
}

void XSession::Move(const ClientWindow& w, int x, int y) {
    // The window manager receives this as a request and acts on it in its own time, so callers
    // must wait for the new position.
    XMoveWindow(display_, w.id, x, y);
    XSync(display_, False);
}

// Sends the standard close message and does not force anything: the program may refuse and keep
// the window.
void XSession::RequestClose(const ClientWindow& w) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = w.id;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, w.id, False, NoEventMask, &event);
    XSync(display_, False);
}

void XSession::Click(int x, int y) {
    // Paced like a hand: the pointer arrives, then the button goes down and comes up.
    XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
    // Xlib buffers requests; without a sync before each pause, the movement, press and release
    // could reach the server together.
    XSync(display_, False);
    std::this_thread::sleep_for(30ms);
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    XSync(display_, False);
    std::this_thread::sleep_for(60ms);
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    XSync(display_, False);
}

void XSession::DoubleClick(int x, int y) {
    XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
    XSync(display_, False);
    std::this_thread::sleep_for(30ms);
    for (int i = 0; i < 2; ++i) {
        XTestFakeButtonEvent(display_, 1, True, CurrentTime);
        XSync(display_, False);
        // The second press comes about 60 ms after the first: 20 held and 40 between.
        std::this_thread::sleep_for(20ms);
        XTestFakeButtonEvent(display_, 1, False, CurrentTime);
        XSync(display_, False);
        std::this_thread::sleep_for(40ms);
    }
}

// Takes a keysym name, so a full stop is "period". No Shift is pressed, so "A" would type the same
// as "a".
void XSession::Key(const char* keysymName) {
    KeyCode code = XKeysymToKeycode(display_, XStringToKeysym(keysymName));
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XSync(display_, False);
    std::this_thread::sleep_for(40ms);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    XSync(display_, False);
    std::this_thread::sleep_for(20ms);
}

// Works for characters whose keysym name is the character itself, that is letters and digits.
void XSession::Type(const std::string& lowercaseText) {
    for (char c : lowercaseText) {
        const char name[2] = {c, 0};
        Key(name);
    }
}

// The rectangle must lie within the screen, or no image comes back and the count is 0.
int XSession::DarkPixels(int x, int y, int width, int height, int level) {
    XImage* image =
        XGetImage(display_, DefaultRootWindow(display_), x, y, static_cast<unsigned>(width),
                  static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image) return 0;
    int dark = 0;
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            unsigned long p = XGetPixel(image, column, row);
            // The fixed shifts expect 8 bits per colour with red highest. At level 80, 0x202020
            // counts as dark (32 each), while 0x20A020 does not, as its green is 160.
            int r = static_cast<int>((p & image->red_mask) >> 16);
            int g = static_cast<int>((p & image->green_mask) >> 8);
            int b = static_cast<int>(p & image->blue_mask);
            dark += r < level && g < level && b < level;
        }
    }
    XDestroyImage(image);
    return dark;
}

namespace {
constexpr unsigned long kOverpaint = 0xFF00FF;
}  // namespace

bool XSession::Redrawn(const ClientWindow& w, int x, int y, int width, int height,
                       std::chrono::milliseconds limit) {
    XSetWindowBackground(display_, w.id, kOverpaint);
    // Zero width and height mean the whole window, and True makes the server send the Expose event
    // that prompts the program to draw.
    XClearArea(display_, w.id, 0, 0, 0, 0, True);
    // The colour must be on the screen before the first look, or the old pixels would pass for a
    // new drawing.
    XSync(display_, False);
    return WaitFor(
        [&] {
            XImage* image =
                XGetImage(display_, DefaultRootWindow(display_), x, y, static_cast<unsigned>(width),
                          static_cast<unsigned>(height), AllPlanes, ZPixmap);
            if (!image) return false;
            bool overpainted = false;
            // One pixel left in the marking colour is enough to look again; the mask drops bits
            // above the 24 of the colour.
            for (int row = 0; row < height && !overpainted; ++row)
                for (int column = 0; column < width && !overpainted; ++column)
                    overpainted = (XGetPixel(image, column, row) & 0xFFFFFF) == kOverpaint;
            XDestroyImage(image);
            return !overpainted;
        },
        limit);
}

bool XSession::SaveScreen(const std::string& pngPath) {
    Window root = DefaultRootWindow(display_);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, root, &attributes)) return false;
    XImage* image = XGetImage(display_, root, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (!image) return false;
    // The screen's pixels already have the red, green, blue order of Format_RGB32, so they are
    // copied without conversion.
    QImage picture(attributes.width, attributes.height, QImage::Format_RGB32);
    for (int row = 0; row < attributes.height; ++row)
        for (int column = 0; column < attributes.width; ++column)
            picture.setPixel(column, row,
                             static_cast<QRgb>(XGetPixel(image, column, row) & 0xFFFFFF));
    XDestroyImage(image);
    return picture.save(QString::fromStdString(pngPath), "PNG");
}

}  // namespace xinput
