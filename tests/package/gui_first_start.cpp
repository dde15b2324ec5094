// Starts the desktop client once under a private X server and window manager, as a user starts
// an installed copy for the first time: it must say once that it runs on the virtual console,
// show its main window and end when the window manager asks the window to close (its close box).
//
//   korvane_gui_first_start PROGRAM HOME WORKDIR
//
// HOME is the user's (empty) home folder; WORKDIR takes the X server's and the program's logs.
// Exits 0 when all of that happened, 1 (saying what did not) otherwise.
#include <sys/stat.h>

#include <iostream>
#include <string>

#include "x_session.h"

using namespace xinput;

namespace {

constexpr auto kLimit = 15s;

ClientWindow WaitForWindow(XSession& x, Child& program, const std::string& title) {
    ClientWindow found;
    WaitFor(
        [&] {
            for (const ClientWindow& w : x.ClientsOf(program.Pid())) {
                if (w.title == title && w.width > 0) {
                    found = w;
                    return true;
                }
            }
            return false;
        },
        kLimit);
    return found;
}

bool Gone(XSession& x, Child& program, unsigned long id) {
    return WaitFor(
        [&] {
            for (const ClientWindow& w : x.ClientsOf(program.Pid()))
                if (w.id == id) return false;
            return true;
        },
        kLimit);
}

int Fail(XSession& x, const std::string& work, const std::string& what) {
    std::cerr << "gui_first_start: " << what << " (logs and screen.png in " << work << ")\n";
    x.SaveScreen(work + "/screen.png");
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: korvane_gui_first_start PROGRAM HOME WORKDIR\n";
        return 2;
    }
    const std::string program = argv[1], home = argv[2], work = argv[3];
    XSession x;
    std::string error;
    if (!x.Start(work, &error)) {
        std::cerr << "gui_first_start: " << error << "\n";
        return 1;
    }
    const std::string runtime = work + "/runtime";
    mkdir(runtime.c_str(), 0700);
    Child client;
    if (!client.Start({program},
                      EnvironmentWith({"DISPLAY=" + x.DisplayName(), "QT_QPA_PLATFORM=xcb",
                                       "QT_STYLE_OVERRIDE=Fusion", "HOME=" + home,
                                       "XDG_RUNTIME_DIR=" + runtime}),
                      work + "/korvane.log"))
        return Fail(x, work, "the program did not start");

    // The first start says once that it uses the virtual console; the box is closed as a user
    // closes it, by its close box.
    const ClientWindow note = WaitForWindow(x, client, "USB Korvane");
    if (note.id == 0) return Fail(x, work, "no box said that the virtual console is used");
    x.RequestClose(note);
    if (!Gone(x, client, note.id)) return Fail(x, work, "the box did not close");

    const ClientWindow main = WaitForWindow(x, client, "USB Korvane Win32 Client");
    if (main.id == 0) return Fail(x, work, "the main window did not appear");
    for (const ClientWindow& w : x.ClientsOf(client.Pid()))
        if (w.id != main.id && w.title == "USB Korvane")
            return Fail(x, work, "a second box came up: " + w.title);
    x.RequestClose(main);
    if (!WaitFor([&] { return !client.Running(); }, kLimit))
        return Fail(x, work, "the program did not end when its window was closed");
    std::cout << "gui_first_start: the note, the main window and its close box worked\n";
    return 0;
}
