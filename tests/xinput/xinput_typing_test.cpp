// What the user types into the program's windows under a real X server and window manager, with
// real key events: Tallisk's hexadecimal fields show capitals, and a file chooser opens the image
// whose name was typed without its extension.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "x_program.h"

namespace fs = std::filesystem;
using namespace xinput;

namespace {

constexpr int kRamCart = 9;
constexpr int kTallisk = 16;
constexpr Layout kTalliskWindow{392, 226};
constexpr Rect kAddress{156, 4, 28, 12};
constexpr Rect kData{224, 4, 20, 12};
constexpr Rect kDumpFrom{324, 4, 28, 12};
constexpr Layout kSelector{268, 143};
constexpr Rect kSelectorOk{74, 126, 50, 14};

// A control's rectangle in root pixels, less a few pixels of its frame all round.
Rect Inside(const ClientWindow& w, Layout layout, Rect r) {
    constexpr int kFrame = 3;
    const int left = w.x + r.x * w.width / layout.w, top = w.y + r.y * w.height / layout.h;
    const int right = w.x + (r.x + r.w) * w.width / layout.w;
    const int bottom = w.y + (r.y + r.h) * w.height / layout.h;
    return {left + kFrame, top + kFrame, right - left - 2 * kFrame, bottom - top - 2 * kFrame};
}

using RealTyping = ProgramUnderX;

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
