// The real program in a folder of its own (as the run script lays out run/: the program, the
// generated plugin set, the demo cartridge, output folders, settings that choose the virtual
// console), started on the test's own X server; and where the windows' controls are.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "x_session.h"

namespace xinput {

namespace fs = std::filesystem;

inline constexpr auto kWindowLimit = 10s;

// Where the windows' controls are, in dialog units of their templates: a control's place in
// pixels follows from the window's size in pixels.
struct Rect {
    int x, y, w, h;
};
struct Layout {
    int w, h;
};
struct Point {
    int x, y;
};
inline constexpr Layout kMainWindow{284, 127};
// The main window's buttons stand in a grid of four columns.
constexpr Rect MainButton(int index) {
    return {10 + index % 4 * 68, 22 + index / 4 * 20, 64, 16};
}
// The middle of a control, in root pixels.
Point Centre(const ClientWindow& w, Layout layout, Rect r);

std::string ReadAll(const fs::path& path);

class ProgramUnderX : public testing::Test {
  protected:
    void SetUp() override;
    // A failed test leaves its directory with the logs and a picture of the screen.
    void TearDown() override;

    // More lines of the virtual console's settings.
    virtual std::string ConsoleSettings() const { return ""; }

    std::string Logs() const;
    std::vector<ClientWindow> Windows() { return x_.ClientsOf(program_.Pid()); }
    // The program's shown window whose title passes `wanted` (or is `title`); an empty id when
    // none came in time.
    ClientWindow WaitForWindow(const std::function<bool(const std::string&)>& wanted);
    ClientWindow WaitForWindow(const std::string& title);
    // Whether the window went away in time.
    bool Gone(unsigned long id);

    void Click(Point p) { x_.Click(p.x, p.y); }
    // A key a person presses in a box or wait that has just shown: after reading it first, so
    // the key comes once the window manager has handed the box the keyboard.
    void KeyAfterReading(const char* key);
    void ClickMain(int index) { Click(Centre(main_, kMainWindow, MainButton(index))); }

    fs::path dir_;
    XSession x_;
    Child program_;
    ClientWindow main_;

  private:
    void MakeProgramDirectory();
};

}  // namespace xinput
