// "NES Info" against the virtual console's BIOS.
#include <gtest/gtest.h>

#include "dialogs/status_window.h"
#include "harness.h"
#include "link/io.h"
#include "shell/shell_commands.h"
#include "state/settings.h"

using harness::Harness;

// Runs CMD_NESINFO once per table row on a new virtual console and compares its result and the
// status window's lines, then checks that the window handle has been given back. The rows show
// that the text is displayed literally and cut at 256 bytes, and that a refusal or fault ends in
// result 0 with its own lines.
TEST(NesInfo, ShowsTheVersionText) {
    struct Case {
        const char* name;
        unsigned version;
        std::string text;
        std::function<void(vcon::Console&)> fault;
        int result;
        std::vector<std::string> lines;
    } cases[] = {
        {"plain", 4, "BIOS 4.1", nullptr, 1, {"Retrieving internal version string...", "BIOS 4.1"}},
        {"percent signs unchanged",
         4,
         "100% %s %n",
         nullptr,
         1,
         {"Retrieving internal version string...", "100% %s %n"}},
        {"256 bytes, no zero",
         4,
         std::string(300, 'v'),
         nullptr,
         1,
         {"Retrieving internal version string...", std::string(256, 'v')}},
        {"version 1 refuses", 1, "x", nullptr, 0, {"USB Korvane did not return a version reply"}},
        {"request fails",
         4,
         "x",
         [](vcon::Console& c) { c.FailCall(vcon::Call::Write); },
         0,
         {"Retrieving internal version string...", "FT STATUS = 4",
          "Failed to request version string!"}},
        {"text breaks off",
         4,
         "abcdef",
         [](vcon::Console& c) { c.DelayDeviceByte(3, 20'000'000); },
         0,
         {"Retrieving internal version string...", "Error reading version string!"}},
    };
    for (const Case& c : cases) {
        Harness h;
        ASSERT_EQ(OpenPort(), 1);
        ResetNES(0);
        h.console().SetBiosVersion(c.version);
        h.console().SetVersionText(c.text);
        // The host's idea of the version is set by hand to match the console's.
        HWVer = c.version;
        // The fault goes in after OpenPort and ResetNES, so it strikes the command's own traffic.
        if (c.fault) c.fault(h.console());
        // Queued beforehand, because the command waits for OK before it returns.
        h.PressStatusOk();
        int result = -1;
        ASSERT_TRUE(h.Run([&] { result = CMD_NESINFO(); })) << c.name;
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(h.StatusLines(), c.lines) << c.name;
        EXPECT_EQ(DlgStatus, ui::kNoWindow) << c.name;
    }
}
