// The VRC7 tuner's sliders under a real X server and window manager, moved by real pointer and key
// events: the program itself (on the virtual console) opens an instrument set, the user picks
// another instrument and turns its volume up with the pointer and the keyboard, saves and leaves;
// the file must hold exactly that edit.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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
constexpr Rect kVrc7TunerButton{10 + 2 * 68, 22 + 4 * 20, 64, 16};
constexpr Layout kTuner{328, 200};
constexpr Rect kInstrumentSlider{52, 6, 96, 14};
constexpr Rect kVolumeSlider{167 + 46, 108, 84, 14};
constexpr Rect kSave{236, 23, 40, 14};
constexpr Rect kExit{279, 23, 40, 14};

struct Point {
    int x, y;
};
Point At(const ClientWindow& w, Layout layout, Rect r, int percentAcross = 50) {
    return {w.x + (r.x * 100 + r.w * percentAcross) * w.width / (layout.w * 100),
            w.y + (2 * r.y + r.h) * w.height / (2 * layout.h)};
}

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class RealSliders : public testing::Test {
  protected:
    void SetUp() override {
        char name[] = "/tmp/korvane-xslider-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir_ = name;
        const fs::path set = KORVANE_PLUGIN_SET_DIR;
        fs::copy_file(KORVANE_EXE, dir_ / "korvane");
        fs::copy_file(set / "mappers.dat", dir_ / "mappers.dat");
        fs::copy_file(set / "demo.nes", dir_ / "demo.nes");
        fs::copy(set / "Plugdone", dir_ / "Plugdone");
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
        main_ = WaitForWindow("USB Korvane Win32 Client");
        ASSERT_NE(main_.id, 0u) << "the main window did not appear" << Logs();
    }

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

    std::string Logs() const {
        std::ostringstream out;
        for (const char* log : {"korvane.log", "wm.log", "xvfb.log"})
            out << "\n--- " << log << ":\n" << ReadAll(dir_ / log);
        return out.str();
    }

    ClientWindow WaitForWindow(const std::string& title) {
        ClientWindow found;
        WaitFor(
            [&] {
                for (const ClientWindow& w : x_.ClientsOf(program_.Pid())) {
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

    bool Gone(unsigned long id) {
        return WaitFor(
            [&] {
                for (const ClientWindow& w : x_.ClientsOf(program_.Pid()))
                    if (w.id == id) return false;
                return true;
            },
            kWindowLimit);
    }

    void Click(Point p) { x_.Click(p.x, p.y); }

    fs::path dir_;
    XSession x_;
    Child program_;
    ClientWindow main_;
};

TEST_F(RealSliders, TheTunersSlidersTakeThePointerAndKeysAndSaveWhatTheyShow) {
    std::string set(128, '\0');
    for (int i = 0; i < 128; ++i) set[i] = static_cast<char>(i * 5 + 1);
    std::ofstream(dir_ / "set.bin", std::ios::binary) << set;

    Click(At(main_, kMainWindow, kVrc7TunerButton));
    ClientWindow chooser = WaitForWindow("Please select an instrument set...");
    ASSERT_NE(chooser.id, 0u) << "no file chooser" << Logs();
    // The chooser starts in the program directory with the name field in focus.
    x_.Type("set");
    x_.Key("period");
    x_.Type("bin");
    x_.Key("Return");

    ClientWindow tuner = WaitForWindow("VRC7 Tuner");
    ASSERT_NE(tuner.id, 0u) << "no tuner" << Logs();
    // Instrument 2: a click gives the slider the focus (and may page it), then the keys.
    Click(At(tuner, kTuner, kInstrumentSlider, 5));
    x_.Key("Home");
    x_.Key("Right");
    // Its volume to the top: a click on the groove pages towards it, End goes all the way.
    Click(At(tuner, kTuner, kVolumeSlider, 90));
    x_.Key("End");
    Click(At(tuner, kTuner, kSave));
    Click(At(tuner, kTuner, kExit));
    ASSERT_TRUE(Gone(tuner.id)) << "the tuner stayed open: the set was not saved" << Logs();

    std::string expected = set;
    expected[2 * 8 + 2] = static_cast<char>((set[2 * 8 + 2] & 0xE0) | 0x1F);
    EXPECT_EQ(ReadAll(dir_ / "set.bin"), expected);
    EXPECT_TRUE(program_.Running());
}

}  // namespace
