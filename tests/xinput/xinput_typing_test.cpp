// What the user types into the program's windows under a real X server and window manager, with
// real key events: Tallisk's hexadecimal fields show capitals, and a file chooser opens the image
// whose name was typed without its extension.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "x_session.h"

namespace fs = std::filesystem;
using namespace xinput;

namespace {

constexpr auto kWindowLimit = 10s;

// Places in dialog units of the templates; pixels follow from a window's size.
struct Rect {
    int x, y, w, h;
};
struct Layout {
    int w, h;
};
constexpr Layout kMainWindow{284, 127};
// The main window's buttons stand in a grid of four columns.
constexpr Rect MainButton(int index) {
    return {10 + index % 4 * 68, 22 + index / 4 * 20, 64, 16};
}
constexpr int kRamCart = 9;
constexpr int kTallisk = 16;
constexpr Layout kTalliskWindow{392, 226};
constexpr Rect kAddress{156, 4, 28, 12};
constexpr Rect kData{224, 4, 20, 12};
constexpr Rect kDumpFrom{324, 4, 28, 12};
constexpr Layout kSelector{268, 143};
constexpr Rect kSelectorOk{74, 126, 50, 14};

struct Point {
    int x, y;
};
Point Centre(const ClientWindow& w, Layout layout, Rect r) {
    return {w.x + (2 * r.x + r.w) * w.width / (2 * layout.w),
            w.y + (2 * r.y + r.h) * w.height / (2 * layout.h)};
}
// A control's rectangle in root pixels, less a few pixels of its frame all round.
Rect Inside(const ClientWindow& w, Layout layout, Rect r) {
    constexpr int kFrame = 3;
    const int left = w.x + r.x * w.width / layout.w, top = w.y + r.y * w.height / layout.h;
    const int right = w.x + (r.x + r.w) * w.width / layout.w;
    const int bottom = w.y + (r.y + r.h) * w.height / layout.h;
    return {left + kFrame, top + kFrame, right - left - 2 * kFrame, bottom - top - 2 * kFrame};
}

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class RealTyping : public testing::Test {
  protected:
    void SetUp() override {
        char name[] = "/tmp/korvane-xtyping-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir_ = name;
        const fs::path set = KORVANE_PLUGIN_SET_DIR;
        fs::copy_file(KORVANE_EXE, dir_ / "korvane");
        fs::copy_file(set / "mappers.dat", dir_ / "mappers.dat");
        fs::copy_file(set / "demo.nes", dir_ / "demo.nes");
        fs::copy(set / "Plugdone", dir_ / "Plugdone");
        for (const char* sub : {"Parts", "Finished", "CRC", "NSF"})
            fs::create_directories(dir_ / sub);
        std::ofstream(dir_ / "USB Korvane.ini")
            << "[Virtual Console]\nEnabled=1\nCartridge=demo.nes\nBiosVersion=4\n";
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
        main_ = WaitForWindow([](const std::string& t) { return t == "USB Korvane Win32 Client"; });
        ASSERT_NE(main_.id, 0u) << "the main window did not appear" << Logs();
    }

    // A failed test leaves its directory with the logs and a picture of the screen.
    void TearDown() override {
        if (HasFailure()) x_.SaveScreen((dir_ / "screen.png").string());
        program_.Stop();
        if (HasFailure()) {
            std::cerr << "\n(kept " << dir_ << ")\n";
            return;
        }
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    std::string Logs() const {
        std::ostringstream out;
        for (const char* log : {"korvane.log", "wm.log", "xvfb.log"})
            out << "\n--- " << log << ":\n" << ReadAll(dir_ / log);
        return out.str();
    }

    // The program's shown window whose title passes `wanted`; an empty id when none came in time.
    template <class Wanted>
    ClientWindow WaitForWindow(Wanted wanted) {
        ClientWindow found;
        WaitFor(
            [&] {
                for (const ClientWindow& w : x_.ClientsOf(program_.Pid())) {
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

    void Click(Point p) { x_.Click(p.x, p.y); }
    void ClickMain(int index) { Click(Centre(main_, kMainWindow, MainButton(index))); }

    fs::path dir_;
    XSession x_;
    Child program_;
    ClientWindow main_;
};

TEST_F(RealTyping, TalliskHexFieldsShowCapitalsOfLowerCaseKeys) {
    ClickMain(kTallisk);
    ClientWindow tallisk =
        WaitForWindow([](const std::string& t) { return t.rfind("Tallisk", 0) == 0; });
    ASSERT_NE(tallisk.id, 0u) << "no Tallisk window" << Logs();
    // Lower-case keys into the address field; the same keys with Caps Lock on into the dump
    // start field, as wide: both must then show the same capitals.
    Click(Centre(tallisk, kTalliskWindow, kAddress));
    x_.Type("e0fa");
    Click(Centre(tallisk, kTalliskWindow, kDumpFrom));
    x_.Key("Caps_Lock");
    x_.Type("e0fa");
    x_.Key("Caps_Lock");
    // The focus (and its blinking cursor) goes to a third field.
    Click(Centre(tallisk, kTalliskWindow, kData));
    const Rect typed = Inside(tallisk, kTalliskWindow, kAddress);
    const Rect capitals = Inside(tallisk, kTalliskWindow, kDumpFrom);
    int typedInk = 0, capitalInk = 0;
    const bool same = WaitFor(
        [&] {
            typedInk = x_.DarkPixels(typed.x, typed.y, typed.w, typed.h);
            capitalInk = x_.DarkPixels(capitals.x, capitals.y, capitals.w, capitals.h);
            return capitalInk > 0 && typedInk == capitalInk;
        },
        3s);
    EXPECT_TRUE(same) << "ink of the typed field " << typedInk << ", of capitals " << capitalInk;
    EXPECT_TRUE(program_.Running());
}

TEST_F(RealTyping, RamCartChooserOpensTheImageNamedWithoutItsExtension) {
    fs::copy_file(dir_ / "demo.nes", dir_ / "Finished" / "game.nes");
    ClickMain(kRamCart);
    ClientWindow selector =
        WaitForWindow([](const std::string& t) { return t == "Select a plugin..."; });
    ASSERT_NE(selector.id, 0u) << "no plugin selector" << Logs();
    Click(Centre(selector, kSelector, kSelectorOk));
    ClientWindow chooser =
        WaitForWindow([](const std::string& t) { return t == "Select an iNES ROM..."; });
    ASSERT_NE(chooser.id, 0u) << "no file chooser" << Logs();
    // The chooser starts in Finished with the name field in focus.
    x_.Type("game");
    x_.Key("Return");
    // The loader says what to set the cartridge to only once it has read the image.
    ClientWindow loaded =
        WaitForWindow([](const std::string& t) { return t == "USB Korvane - RAM Cart"; });
    EXPECT_NE(loaded.id, 0u) << "game.nes was not opened" << Logs();
    EXPECT_TRUE(program_.Running());
}

}  // namespace
