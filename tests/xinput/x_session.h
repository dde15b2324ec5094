// A private X session for tests: Xvfb on a free display, a window manager on it, and real input
// through the XTest extension. Every wait is bounded; every process it starts ends with it (also
// when the test process itself is killed).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

struct _XDisplay;

namespace xinput {

using namespace std::chrono_literals;

// Polls `done` every few milliseconds until it holds or `limit` has passed.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit);

// A child process: started with its own environment and output file, killed and reaped at the
// end.
class Child {
  public:
    Child() = default;
    ~Child() { Stop(); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // `keepFd`: a descriptor of ours that the child gets as descriptor 3 (-1: none).
    bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
               const std::string& logPath, int keepFd = -1);
    bool Running();
    // Kills the process (when it still runs) and reaps it.
    void Stop();
    pid_t Pid() const { return pid_; }

  private:
    pid_t pid_ = -1;
};

// The environment of this process without the variables that choose a display or a Qt platform,
// with `extra` added.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& extra);

// A window that the window manager manages, as the program made it (the frame left out).
struct ClientWindow {
    unsigned long id = 0;
    std::string title;
    int x = 0, y = 0, width = 0, height = 0;  // root coordinates of the client area
};

class XSession {
  public:
    XSession() = default;
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    // Starts Xvfb and the window manager with `workDir` as their home; false with the reason
    // when either does not come up within a few seconds.
    bool Start(const std::string& workDir, std::string* error);
    // ":N", for DISPLAY.
    const std::string& DisplayName() const { return name_; }

    // The managed top-level windows of a process, in the window manager's order.
    std::vector<ClientWindow> ClientsOf(pid_t pid);

    // Whether the window manager stacks window `upper` above window `lower` (both managed).
    bool StackedAbove(unsigned long upper, unsigned long lower);

    // What a window manager does for the user: moves a window, asks a window to close.
    void Move(const ClientWindow& w, int x, int y);
    void RequestClose(const ClientWindow& w);

    // Real input: pointer moves, presses and releases, key strokes, as XTest makes them.
    void Click(int x, int y);
    // Two clicks as quick as a double click.
    void DoubleClick(int x, int y);
    void Key(const char* keysymName);
    void Type(const std::string& lowercaseText);
    // Pixels in a rectangle of the screen whose red, green and blue are all below `level`.
    int DarkPixels(int x, int y, int width, int height, int level = 80);
    // A window just mapped may still show what lay there before (its background is none), so
    // that pixels read from it can be stale. This paints the window over in a colour no window
    // uses and asks the program to draw it anew; false when the program has not drawn the
    // rectangle (root coordinates) again within `limit`.
    bool Redrawn(const ClientWindow& w, int x, int y, int width, int height,
                 std::chrono::milliseconds limit);
    // A picture of the whole screen, for the report of a failed test.
    bool SaveScreen(const std::string& pngPath);

  private:
    _XDisplay* display_ = nullptr;
    std::string name_;
    Child server_;
    Child windowManager_;
};

}  // namespace xinput
