// The program itself (on the virtual console, with Qt's default event dispatcher) under a real X
// server and window manager, pressed by real pointer and key events: the status window's OK must
// take them while a command waits for it, and the command must go on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "x_session.h"

namespace fs = std::filesystem;
using namespace xinput;

namespace {

constexpr auto kWindowLimit = 10s;

// Where the windows' controls are, in dialog units of their templates: a control's place in
// pixels follows from the window's size in pixels.
struct Rect {
    int x, y, w, h;
};
struct Layout {
    int w, h;
};
constexpr Layout kMainWindow{284, 127};
constexpr Layout kStatusWindow{240, 124};
constexpr Rect kStatusOk{183, 103, 50, 14};
constexpr Layout kSelector{268, 143};
constexpr Rect kSelectorOk{74, 126, 50, 14};
constexpr Layout kPrompt{168, 76};
constexpr Rect kPromptAnswer{4, 40, 160, 12};
constexpr Rect kPromptOk{27, 58, 50, 14};

// The main window's buttons stand in a grid of four columns.
Rect MainButton(int index) {
    return {10 + index % 4 * 68, 22 + index / 4 * 20, 64, 16};
}
constexpr int kOptionsButton = 6;
constexpr int kNesInfo = 7;
constexpr int kDumpCart = 12;
constexpr int kReconnect = 19;
constexpr Layout kOptions{268, 290};
constexpr Rect kReadTwiceBox{10, 258, 10, 10};  // the box itself, left of its text
constexpr Rect kOptionsOk{10, 272, 50, 14};

struct Point {
    int x, y;
};

Point Centre(const ClientWindow& w, Layout layout, Rect r) {
    return {w.x + (2 * r.x + r.w) * w.width / (2 * layout.w),
            w.y + (2 * r.y + r.h) * w.height / (2 * layout.h)};
}

// The middle of a control, in root pixels (its caption is drawn there).
Rect Middle(const ClientWindow& w, Layout layout, Rect r) {
    Rect inner{r.x + r.w / 4, r.y + r.h / 5, r.w / 2, r.h * 3 / 5};
    return {w.x + inner.x * w.width / layout.w, w.y + inner.y * w.height / layout.h,
            inner.w * w.width / layout.w, inner.h * w.height / layout.h};
}

// Whether a window has a template's size, on the scale of the main window (all templates use
// the same font): within 3 %.
bool Sized(const ClientWindow& w, Layout layout, const ClientWindow& main) {
    const double across = double(w.width) * kMainWindow.w / (double(main.width) * layout.w);
    const double down = double(w.height) * kMainWindow.h / (double(main.height) * layout.h);
    return across > 0.97 && across < 1.03 && down > 0.97 && down < 1.03;
}

bool Overlap(const ClientWindow& a, const ClientWindow& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
}

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class RealInput : public testing::Test {
  protected:
    void SetUp() override {
        char name[] = "/tmp/korvane-xinput-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir_ = name;
        MakeProgramDirectory();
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
        ASSERT_NE(main_.id, 0u) << "the main window did not appear";
    }

    // A failed test leaves its directory with the logs and a picture of the screen.
    void TearDown() override {
        if (HasFailure()) x_.SaveScreen((dir_ / "screen.png").string());
        program_.Stop();
        if (HasFailure()) {
            std::cerr << Logs() << "\n(kept " << dir_ << ")\n";
            return;
        }
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    // A program directory as the run script makes it: the program, the generated plugin set
    // and demo cartridge, and settings that choose the virtual console.
    void MakeProgramDirectory() {
        const fs::path set = KORVANE_PLUGIN_SET_DIR;
        fs::copy_file(KORVANE_EXE, dir_ / "korvane");
        fs::copy_file(set / "mappers.dat", dir_ / "mappers.dat");
        fs::copy_file(set / "demo.nes", dir_ / "demo.nes");
        fs::copy(set / "Plugdone", dir_ / "Plugdone");
        for (const char* sub : {"Parts", "Finished", "CRC", "NSF"})
            fs::create_directories(dir_ / sub);
        std::ofstream(dir_ / "USB Korvane.ini")
            << "[Virtual Console]\nEnabled=1\nCartridge=demo.nes\nBiosVersion=4\n";
    }

    std::string Logs() const {
        std::ostringstream out;
        for (const char* log : {"korvane.log", "wm.log", "xvfb.log"})
            out << "\n--- " << log << ":\n" << ReadAll(dir_ / log);
        return out.str();
    }

    std::vector<ClientWindow> Windows() { return x_.ClientsOf(program_.Pid()); }

    // The program's shown window with this title; an empty id when none came in time.
    ClientWindow WaitForWindow(const std::string& title) {
        ClientWindow found;
        WaitFor(
            [&] {
                for (const ClientWindow& w : Windows()) {
                    if (w.title == title && w.width > 0) {
                        found = w;
                        return true;
                    }
                }
                return false;
            },
            kWindowLimit);
        return found;
    }

    // The status window (it has no caption: it is known by its shape) once its OK is drawn enabled:
    // the command waits.
    ClientWindow WaitForStatusOk() {
        ClientWindow found;
        WaitFor(
            [&] {
                for (const ClientWindow& w : Windows()) {
                    if (w.id == main_.id || !Sized(w, kStatusWindow, main_)) continue;
                    Rect m = Middle(w, kStatusWindow, kStatusOk);
                    // The caption of an enabled button is drawn dark, of a disabled one grey:
                    // read as the program draws it now, not what lay there before.
                    if (!x_.Redrawn(w, m.x, m.y, m.w, m.h, 2s)) continue;
                    if (x_.DarkPixels(m.x, m.y, m.w, m.h) >= 3) {
                        found = w;
                        return true;
                    }
                }
                return false;
            },
            kWindowLimit);
        return found;
    }

    bool Gone(unsigned long id) {
        return WaitFor(
            [&] {
                for (const ClientWindow& w : Windows())
                    if (w.id == id) return false;
                return true;
            },
            kWindowLimit);
    }

    void ClickMain(int index) {
        Point p = Centre(main_, kMainWindow, MainButton(index));
        x_.Click(p.x, p.y);
    }

    fs::path dir_;
    XSession x_;
    Child program_;
    ClientWindow main_;
};

TEST_F(RealInput, StatusOkTakesEveryClickWhileNesInfoWaits) {
    for (int round = 1; round <= 5; ++round) {
        SCOPED_TRACE("NES Info, round " + std::to_string(round));
        ClickMain(kNesInfo);
        ClientWindow status = WaitForStatusOk();
        ASSERT_NE(status.id, 0u) << "no status window waiting for OK";
        Point ok = Centre(status, kStatusWindow, kStatusOk);
        x_.Click(ok.x, ok.y);
        ASSERT_TRUE(Gone(status.id)) << "the status window stayed after a click on OK";
    }
    EXPECT_TRUE(program_.Running());
}

TEST_F(RealInput, TheMainWindowStartsNothingWhileACommandWaitsNorAfterwards) {
    ClickMain(kNesInfo);
    ClientWindow status = WaitForStatusOk();
    ASSERT_NE(status.id, 0u) << "no status window waiting for OK";
    // The status window stands over the main window's buttons: out of the way with it.
    x_.Move(status, 0, 0);
    ASSERT_TRUE(WaitFor(
        [&] {
            for (const ClientWindow& w : Windows())
                if (w.id == status.id && !Overlap(w, main_)) return true;
            return false;
        },
        kWindowLimit));
    ClickMain(kNesInfo);
    ClickMain(kDumpCart);
    x_.RequestClose(main_);
    status = WaitForStatusOk();
    ASSERT_NE(status.id, 0u) << "the status window went away without OK";
    Point ok = Centre(status, kStatusWindow, kStatusOk);
    x_.Click(ok.x, ok.y);
    ASSERT_TRUE(Gone(status.id)) << "the status window stayed after a click on OK";
    // Nothing that was clicked meanwhile comes now: no window opens, the program stays.
    EXPECT_FALSE(WaitFor([&] { return Windows().size() != 1; }, 1s));
    EXPECT_TRUE(program_.Running());
    ASSERT_EQ(Windows().size(), 1u);
    EXPECT_EQ(Windows()[0].id, main_.id);
}

TEST_F(RealInput, StatusOkTakesReturnAndSpace) {
    for (const char* key : {"Return", "space"}) {
        SCOPED_TRACE(key);
        ClickMain(kNesInfo);
        ClientWindow status = WaitForStatusOk();
        ASSERT_NE(status.id, 0u) << "no status window waiting for OK";
        x_.Key(key);
        ASSERT_TRUE(Gone(status.id)) << "the status window stayed after " << key;
    }
}

TEST_F(RealInput, DumpCartGoesOnAfterOkAndWritesTheImage) {
    ClickMain(kDumpCart);
    ClientWindow selector = WaitForWindow("Select a plugin...");
    ASSERT_NE(selector.id, 0u) << "no plugin selector";
    // The first dump plugin (NROM, the demo cartridge's board) is chosen when it opens.
    Point ok = Centre(selector, kSelector, kSelectorOk);
    x_.Click(ok.x, ok.y);

    ClientWindow prompt = WaitForWindow("Prompt");
    ASSERT_NE(prompt.id, 0u) << "no name prompt";
    Point answer = Centre(prompt, kPrompt, kPromptAnswer);
    x_.Click(answer.x, answer.y);
    x_.Type("demo");
    ok = Centre(prompt, kPrompt, kPromptOk);
    x_.Click(ok.x, ok.y);

    ClientWindow status = WaitForStatusOk();
    ASSERT_NE(status.id, 0u) << "no status window waiting for OK";
    ok = Centre(status, kStatusWindow, kStatusOk);
    x_.Click(ok.x, ok.y);
    ASSERT_TRUE(Gone(status.id)) << "the status window stayed after a click on OK";

    // The image is complete once the program says so.
    ASSERT_NE(WaitForWindow("USB Korvane").id, 0u) << "no word that the image was written";
    const std::string written = ReadAll(dir_ / "Finished" / "demo.nes");
    const std::string cartridge = ReadAll(dir_ / "demo.nes");
    ASSERT_GT(written.size(), 16u);
    EXPECT_EQ(written.substr(16), cartridge.substr(16));
    EXPECT_EQ(written.substr(0, 4), "NES\x1A");
}

TEST_F(RealInput, ReadTwiceTickedInOptionsKeepsBothReadsOfADirtyCartridge) {
    // A dirty contact on the PRG lines of the slot, taken up at Reconnect USB.
    std::ofstream(dir_ / "USB Korvane.ini", std::ios::app)
        << "DirtyBus=cpu\nDirtyFrom=0x8000\nDirtyTo=0xFFFF\nDirtyBits=0x04\nDirtyChance=2000\n"
           "DirtySeed=3\n";
    ClickMain(kOptionsButton);
    ClientWindow options = WaitForWindow("Configuration");
    ASSERT_NE(options.id, 0u) << "no Options dialog";
    Point p = Centre(options, kOptions, kReadTwiceBox);
    x_.Click(p.x, p.y);
    p = Centre(options, kOptions, kOptionsOk);
    x_.Click(p.x, p.y);
    ASSERT_TRUE(Gone(options.id)) << "Options stayed after OK";
    EXPECT_NE(ReadAll(dir_ / "USB Korvane.ini").find("[Dump]\nReadTwice=1"), std::string::npos)
        << ReadAll(dir_ / "USB Korvane.ini");

    ClickMain(kReconnect);
    // The reconnect's status window comes and goes by itself.
    std::this_thread::sleep_for(2s);
    ASSERT_TRUE(WaitFor([&] { return Windows().size() == 1; }, kWindowLimit));

    ClickMain(kDumpCart);
    ClientWindow selector = WaitForWindow("Select a plugin...");
    ASSERT_NE(selector.id, 0u) << "no plugin selector";
    p = Centre(selector, kSelector, kSelectorOk);
    x_.Click(p.x, p.y);
    ClientWindow prompt = WaitForWindow("Prompt");
    ASSERT_NE(prompt.id, 0u) << "no name prompt";
    p = Centre(prompt, kPrompt, kPromptAnswer);
    x_.Click(p.x, p.y);
    x_.Type("demo");
    p = Centre(prompt, kPrompt, kPromptOk);
    x_.Click(p.x, p.y);

    // The reads differ: the question of a third read is declined with Escape.
    ClientWindow question = WaitForWindow("USB Korvane - Dump Cart");
    ASSERT_NE(question.id, 0u) << "no question after two differing reads";
    x_.Key("Escape");
    ASSERT_TRUE(Gone(question.id)) << "the question stayed after Escape";
    ClientWindow status = WaitForStatusOk();
    ASSERT_NE(status.id, 0u) << "no status window waiting for OK";
    p = Centre(status, kStatusWindow, kStatusOk);
    x_.Click(p.x, p.y);
    ASSERT_TRUE(Gone(status.id)) << "the status window stayed after a click on OK";
    ClientWindow warning = WaitForWindow("USB Korvane - Dump Cart");
    ASSERT_NE(warning.id, 0u) << "no warning of the differing reads";
    x_.Key("Return");
    ASSERT_TRUE(Gone(warning.id));

    const std::string first = ReadAll(dir_ / "Parts" / "demo.prg");
    const std::string second = ReadAll(dir_ / "Parts" / "demo.2.prg");
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.size(), second.size());
    EXPECT_NE(first, second);
    EXPECT_FALSE(fs::exists(dir_ / "Finished" / "demo.nes"));
}

}  // namespace
