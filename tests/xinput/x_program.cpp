/*
 * Gives each test a program of its own to drive: a fresh directory is filled, the X session comes
 * up in it, and the program is started on that display until its main window shows. The order
 * matters, since the program's environment names both the display and the directories. The waiting
 * helpers poll the windows of the program's process and report a timeout as an id of 0 or as
 * false, leaving it to the caller to fail the test.
 */
#include "x_program.h"

#include <stdlib.h>

#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <thread>

namespace xinput {

// The doubled sums keep half units until the single division: a control at 10 with width 64 gives
// 84, and in a 568 pixel window of 284 units that is 84 * 568 / 568 = 84 pixels.
Point Centre(const ClientWindow& w, Layout layout, Rect r) {
    return {w.x + (2 * r.x + r.w) * w.width / (2 * layout.w),
            w.y + (2 * r.y + r.h) * w.height / (2 * layout.h)};
}

// A file that cannot be opened reads as an empty string, so Logs also works before a log exists.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void ProgramUnderX::SetUp() {
    char name[] = "/tmp/korvane-xinput-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir_ = name;
    MakeProgramDirectory();
    // File choosers open in the program's working directory: names are typed there.
    fs::current_path(dir_);
    std::string error;
    ASSERT_TRUE(x_.Start(dir_.string(), &error)) << error;
    fs::create_directories(dir_ / "runtime");
    fs::permissions(dir_ / "runtime", fs::perms::owner_all);
    ASSERT_TRUE(
        program_.Start({(dir_ / "korvane").string()},
                       EnvironmentWith({"DISPLAY=" + x_.DisplayName(), "QT_QPA_PLATFORM=xcb",
                                        "QT_STYLE_OVERRIDE=Fusion", "HOME=" + dir_.string(),
                                        "XDG_RUNTIME_DIR=" + (dir_ / "runtime").string(),
                                        "XDG_CONFIG_HOME=" + (dir_ / "config").string()}),
                       (dir_ / "korvane.log").string()));
    main_ = WaitForWindow("USB Korvane Win32 Client");
    ASSERT_NE(main_.id, 0u) << "the main window did not appear" << Logs();
}

void ProgramUnderX::TearDown() {
    // Taken before the program stops, as its windows vanish with it.
    if (HasFailure()) x_.SaveScreen((dir_ / "screen.png").string());
    program_.Stop();
    fs::current_path(fs::temp_directory_path());
    if (HasFailure()) {
        std::cerr << Logs() << "\n(kept " << dir_ << ")\n";
        return;
    }
    // The X server and window manager run until x_ is destroyed, so removal may meet files in use;
    // the error code keeps it from throwing.
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
}

// ConsoleSettings goes last in the settings file, so its lines still belong to the [Virtual
// Console] section.
void ProgramUnderX::MakeProgramDirectory() {
    const fs::path set = KORVANE_PLUGIN_SET_DIR;
    fs::copy_file(KORVANE_EXE, dir_ / "korvane");
    fs::copy_file(set / "mappers.dat", dir_ / "mappers.dat");
    fs::copy_file(set / "demo.nes", dir_ / "demo.nes");
    fs::copy(set / "Plugdone", dir_ / "Plugdone");
    for (const char* sub : {"Parts", "Finished", "CRC", "NSF"}) fs::create_directories(dir_ / sub);
    // The console writes a trace of the link: what it received is read from there.
    std::ofstream(dir_ / "USB Korvane.ini")
        << "[Virtual Console]\nEnabled=1\nCartridge=demo.nes\nBiosVersion=4\n"
        << "Trace=trace.txt\n"
        << ConsoleSettings();
}

std::string ProgramUnderX::Logs() const {
    std::ostringstream out;
    for (const char* log : {"korvane.log", "wm.log", "xvfb.log"})
        out << "\n--- " << log << ":\n" << ReadAll(dir_ / log);
    return out.str();
}

ClientWindow ProgramUnderX::WaitForWindow(const std::function<bool(const std::string&)>& wanted) {
    ClientWindow found;
    WaitFor(
        [&] {
            for (const ClientWindow& w : Windows()) {
                if (wanted(w.title) && w.width > 0) {
                    found = w;
                    return true;
                }
            }
            return false;
        },
        kWindowLimit);
    return found;
}

ClientWindow ProgramUnderX::WaitForWindow(const std::string& title) {
    return WaitForWindow([&title](const std::string& t) { return t == title; });
}

void ProgramUnderX::KeyAfterReading(const char* key) {
    std::this_thread::sleep_for(300ms);
    x_.Key(key);
}

// Windows lists viewable windows only, so one that is merely hidden counts as gone too.
bool ProgramUnderX::Gone(unsigned long id) {
    return WaitFor(
        [&] {
            for (const ClientWindow& w : Windows())
                if (w.id == id) return false;
            return true;
        },
        kWindowLimit);
}

}  // namespace xinput
