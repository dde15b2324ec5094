// The VRC7 tuner's sliders under a real X server and window manager, moved by real pointer and key
// events: the program itself (on the virtual console) opens an instrument set, the user picks
// another instrument and turns its volume up with the pointer and the keyboard, saves and leaves;
// the file must hold exactly that edit.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "x_program.h"

namespace fs = std::filesystem;
using namespace xinput;

namespace {

constexpr Rect kVrc7TunerButton{10 + 2 * 68, 22 + 4 * 20, 64, 16};
constexpr Layout kTuner{328, 200};
constexpr Rect kInstrumentSlider{52, 6, 96, 14};
constexpr Rect kVolumeSlider{167 + 46, 108, 84, 14};
constexpr Rect kSave{236, 23, 40, 14};
constexpr Rect kExit{279, 23, 40, 14};

Point At(const ClientWindow& w, Layout layout, Rect r, int percentAcross = 50) {
    return {w.x + (r.x * 100 + r.w * percentAcross) * w.width / (layout.w * 100),
            w.y + (2 * r.y + r.h) * w.height / (2 * layout.h)};
}

using RealSliders = ProgramUnderX;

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
