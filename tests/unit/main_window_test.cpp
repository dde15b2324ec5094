// The main window end to end: start-up, buttons from the BIOS version, commands, close.
#include <gtest/gtest.h>

#include "harness.h"
#include "link/io.h"
#include "shell/KorvaneW.h"
#include "startup/device_choice.h"
#include "state/settings.h"

using harness::Box;
using harness::Harness;
using Kind = ui::BoxKind;

namespace {

// Which of the twenty buttons are enabled, in table order. (During start-up the window exists
// before topHWnd is set.)
std::vector<int> EnabledButtons() {
    // Starts from topHWnd and lets an open window built from the main resource replace it. A box
    // raised during start-up therefore still reads the real buttons, although topHWnd is not set
    // yet.
    ui::Window main = topHWnd;
    for (ui::Window w : ui::Windows())
        if (ui::TemplateOf(w)->resource == main_ids::kResource) main = w;
    // The ids are collected in table order, so the result compares with Expected() as a plain
    // vector and a changed order fails as well as a changed state.
    std::vector<int> out;
    for (int i = 0; i < CommandCount(); ++i)
        if (ui::IsEnabled(main, CommandTable()[i].control))
            out.push_back(CommandTable()[i].control);
    return out;
}

// A control counts as built when its table row has a non-null run. The first row with that id
// decides, and an id that is not in the table gives false.
bool Built(int control) {
    for (int i = 0; i < CommandCount(); ++i)
        if (CommandTable()[i].control == control) return CommandTable()[i].run != nullptr;
    return false;
}

// The buttons enabled with a console (all twenty) and without one (the console commands 1007 to
// 1018 stay grey), in table order.
std::vector<int> Expected(bool console) {
    // 1172, the reconnect button, is in both lists: with it grey, a user who starts without a
    // device could not get one afterwards. The lists are written out instead of computed from
    // CommandTable(), so a slip in the table shows up as a difference.
    if (!console) return {1000, 1001, 1002, 1003, 1004, 1005, 1006, 1172};
    return {1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009,
            1010, 1011, 1012, 1013, 1014, 1015, 1016, 1017, 1018, 1172};
}

// This just queues the click; it happens when WinMain later reaches its loop. topHWnd is read
// inside the lambda because at queueing time there is no window yet.
void Click(Harness& h, int control) {
    h.user().InLoop([control](ui::Window) { ui::UserClick(topHWnd, control); });
}

// Queue this last: closing the main window is what lets WinMain return in the tests that start
// with a catalogue, and steps queued behind it would find no window.
void CloseMain(Harness& h) {
    h.user().InLoop([](ui::Window) { ui::UserClose(topHWnd); });
}

}  // namespace

TEST(MainWindow, LayoutAndCaption) {
    Harness h;
    h.WriteCatalogue();
    std::vector<int> ids;
    // The window lives only while WinMain runs, so the layout is checked from a loop step. The ids
    // are gathered there by reference and compared after WinMain has returned.
    h.user().InLoop([&](ui::Window) {
        const ui::DialogTemplate* t = ui::TemplateOf(topHWnd);
        EXPECT_EQ(t->caption, "USB Korvane Win32 Client");
        EXPECT_EQ(t->w, 284);
        EXPECT_EQ(t->h, 127);
        for (const auto& c : t->controls)
            if (c.kind == ui::ControlKind::Button) ids.push_back(c.id);
        // Five rows of four, 64 x 16 each.
        const ui::ControlTemplate* first = t->Find(1000);
        // With four buttons to a row, 1000 to 1003 fill the first and 1004 must start the second
        // at the same x. 1016 is the seventeenth button and starts the fifth row; 1172 is the
        // twentieth and must end that row, hence the same y.
        const ui::ControlTemplate* fifth = t->Find(1004);
        const ui::ControlTemplate* last = t->Find(1172);
        EXPECT_EQ(first->w, 64);
        EXPECT_EQ(first->h, 16);
        EXPECT_EQ(fifth->x, first->x);
        EXPECT_GT(fifth->y, first->y);
        EXPECT_EQ(last->y, t->Find(1016)->y);
        EXPECT_TRUE(ui::IsVisible(topHWnd));
        for (int i = 0; i < CommandCount(); ++i) {  // a button not built yet says so
            if (!Built(CommandTable()[i].control)) {
                EXPECT_FALSE(ui::Tooltip(topHWnd, CommandTable()[i].control).empty());
            }
        }
    });
    CloseMain(h);
    int code = -1;
    // code starts at -1, so the 0 checked below can only come from WinMain having returned.
    ASSERT_TRUE(h.Run([&] { code = WinMain(Instance{}); }));
    EXPECT_EQ(code, 0);
    std::vector<int> expected;
    for (int c = 1000; c <= 1018; ++c) expected.push_back(c);
    expected.push_back(1172);
    EXPECT_EQ(ids, expected);
    // The global handle has to be cleared on close, as other code and later tests in the same
    // process read it.
    EXPECT_EQ(topHWnd, ui::kNoWindow);
}

// Only the failed open leaves the console commands grey. Versions 2 and 255 raise an error box but
// still enable all twenty buttons, so a version the client does not know is a warning and not a
// lock. The empty set-up of the second row leaves the harness console as it is, which is version
// 4.
TEST(MainWindow, ButtonsFollowTheBiosVersion) {
    struct Case {
        const char* name;
        std::function<void(vcon::Console&)> setup;
        bool console;
        std::vector<Box> boxes;
    } cases[] = {
        {"no device",
         [](vcon::Console& c) { c.FailCall(vcon::Call::OpenA); },
         false,
         {{"OpenPort", "USB Error: Open USB Korvane A Failed!", Kind::Error}}},
        {"version 4", [](vcon::Console&) {}, true, {}},
        {"version 2",
         [](vcon::Console& c) { c.SetBiosVersion(2); },
         true,
         {{"USB Korvane", "Unrecognized USB Korvane BIOS version detected!", Kind::Error}}},
        {"version 255",
         [](vcon::Console& c) { c.SetBiosVersion(255); },
         true,
         {{"USB Korvane", "USB Korvane connect failed!  Try reconnecting.", Kind::Error}}},
    };
    for (const Case& c : cases) {
        // A new harness for each row keeps the boxes, the failure set-up and the BIOS version of
        // one case out of the next.
        Harness h;
        h.WriteCatalogue();
        c.setup(h.console());
        std::vector<int> enabled;
        std::vector<Box> boxesAtStart;
        h.user().InLoop([&](ui::Window) {
            enabled = EnabledButtons();
            // The boxes are copied while the window is still open and read again after the close,
            // which separates those of start-up from those that closing might add.
            boxesAtStart = h.Boxes();
        });
        CloseMain(h);
        ASSERT_TRUE(h.Run([] { WinMain(Instance{}); })) << c.name;
        EXPECT_EQ(enabled, Expected(c.console)) << c.name;
        EXPECT_EQ(boxesAtStart, c.boxes) << c.name;
        EXPECT_EQ(h.Boxes(), c.boxes) << c.name;  // closing adds nothing
    }
}

// The steps run in the order they are queued: read, reconnect, read, close. The second reading
// relies on the click being handled completely before the next loop step.
TEST(MainWindow, ReconnectEnablesTheConsoleCommands) {
    Harness h;
    h.WriteCatalogue();
    // The two numbers are the calls to let through and the calls to fail: 0 and 1 fail just the
    // first open, so the one made by Reconnect succeeds.
    h.console().FailCall(vcon::Call::OpenA, 0, 1);  // unplugged at start, there afterwards
    std::vector<int> before, after;
    h.user().InLoop([&](ui::Window) { before = EnabledButtons(); });
    Click(h, 1172);
    h.user().InLoop([&](ui::Window) { after = EnabledButtons(); });
    CloseMain(h);
    ASSERT_TRUE(h.Run([] { WinMain(Instance{}); }));
    EXPECT_EQ(before, Expected(false));
    EXPECT_EQ(after, Expected(true));
    EXPECT_EQ(HWVer, 4u);
    EXPECT_EQ(h.StatusLines().back(), "USB Korvane identified as version 4.");
}

TEST(MainWindow, FailedReconnectDisablesTheConsoleCommands) {
    Harness h;
    h.WriteCatalogue();
    std::vector<int> after;
    // The failure is set from a loop step, when start-up has already opened the port. Set before
    // the run, it would hit the start-up open and there would be no working console to lose.
    h.user().InLoop([&](ui::Window) { h.console().FailCall(vcon::Call::OpenB); });
    Click(h, 1172);
    h.user().InLoop([&](ui::Window) { after = EnabledButtons(); });
    CloseMain(h);
    ASSERT_TRUE(h.Run([] { WinMain(Instance{}); }));
    // The version found at start-up must not survive the failed reconnect: HWVer goes back to 0
    // and the console buttons go grey with it.
    EXPECT_EQ(HWVer, 0u);
    EXPECT_EQ(after, Expected(false));
    EXPECT_EQ(h.Boxes().back(),
              (Box{"OpenPort", "USB Error: Open USB Korvane B Failed!", Kind::Error}));
}

// No catalogue is written and no close is queued, so WinMain has to end by itself after the box.
// It still returns 0, and the settings file exists even on this early exit.
TEST(MainWindow, MissingCatalogueClosesTheProgram) {
    Harness h;
    int code = -1;
    ASSERT_TRUE(h.Run([&] { code = WinMain(Instance{}); }));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(h.Boxes(),
              (std::vector<Box>{
                  {"USB Korvane", "Unable to open mappers.dat plugin list!", Kind::Error}}));
    EXPECT_TRUE(h.Exists("USB Korvane.ini"));
    EXPECT_TRUE(ui::Windows().empty());
}

// The clicks made while NES Info waits must be dropped, not kept for later. A delayed close would
// leave no window for the next loop step, and a delayed Reconnect would add its own status lines
// after the version text.
TEST(MainWindow, NothingStartsWhileACommandWaitsInTheStatusWindow) {
    Harness h;
    h.WriteCatalogue();
    h.console().SetVersionText("text");
    Click(h, 1007);  // NES Info: waits for OK in the status window
    // While it waits, the user clicks Options and Reconnect and the close box: nothing starts.
    h.user().DuringPump([](ui::Window) {
        ui::UserClick(topHWnd, 1006);
        ui::UserClick(topHWnd, 1172);
        ui::UserClose(topHWnd);
    });
    h.PressStatusOk(1);
    bool alive = false;
    // This step runs after the command has finished: the window must still exist and the busy
    // state must be over, or the next command could not start.
    h.user().InLoop([&](ui::Window) { alive = ui::IsWindow(topHWnd) && !ui::IsBusy(); });
    CloseMain(h);
    ASSERT_TRUE(h.Run([] { WinMain(Instance{}); }));
    EXPECT_TRUE(alive);
    std::vector<std::string> lines = h.StatusLines();
    ASSERT_GE(lines.size(), 2u);
    // The last two lines both belong to NES Info. A reconnect would have put "USB Korvane
    // identified as version 4." behind them.
    EXPECT_EQ(lines[lines.size() - 2], "Retrieving internal version string...");
    EXPECT_EQ(lines.back(), "text");
    EXPECT_TRUE(h.Boxes().empty());
}

TEST(MainWindow, ConsoleCommandsReinitialiseTheLinkFirst) {
    Harness h;
    h.WriteCatalogue();
    std::vector<std::string> afterOptions, afterNesInfo;
    std::vector<uint8_t> sent;
    // Reduces the control events to their names, in order. The result is a copy, because the log
    // it is read from is cleared between the two commands.
    auto names = [&h] {
        std::vector<std::string> out;
        for (const auto& e : harness::ControlEvents(h.console())) out.push_back(e.what);
        return out;
    };
    // Start-up opens and checks the link itself; without clearing the log here, its events would
    // be counted as those of Options.
    h.user().InLoop([&](ui::Window) { h.console().ClearLog(); });
    Click(h, 1006);  // Options: off-line, no power check
    // Options opens a modal window from resource 106. Control 2 has to be clicked in it before the
    // main loop can go on to the next step.
    h.user().InModal(106, [](ui::Window w) { ui::UserClick(w, 2); });
    h.user().InLoop([&](ui::Window) {
        afterOptions = names();
        h.console().ClearLog();
    });
    Click(h, 1007);  // NES Info: power check and purges, then the request
    h.PressStatusOk();
    h.user().InLoop([&](ui::Window) {
        afterNesInfo = names();
        sent = h.console().HostBytes();
    });
    CloseMain(h);
    ASSERT_TRUE(h.Run([] { WinMain(Instance{}); }));
    EXPECT_TRUE(afterOptions.empty());
    EXPECT_EQ(afterNesInfo, (std::vector<std::string>{"Modem", "PurgeA", "PurgeB"}));
    // The log was cleared after Options, so 0xA1 is the whole traffic of NES Info: the link check
    // before it uses control calls and sends no byte.
    EXPECT_EQ(sent, std::vector<uint8_t>{0xA1});
}

TEST(MainWindow, ReconnectSwitchesBetweenTheVirtualConsoleAndTheUsbDevice) {
    Harness h;
    h.WriteCatalogue();
    // Takes away the driver the harness put in place, so that the device is chosen from the
    // settings file written next.
    SetDriverOverride(nullptr);
    h.WriteIni("[Virtual Console]\nEnabled=1\nBiosVersion=6\n");
    unsigned before = 0;
    h.user().InLoop([&](ui::Window) {
        // A version of 6 shows that the settings were followed at start-up. The file is then
        // rewritten while the program runs, so Reconnect must read it again instead of relying on
        // what it read at start.
        before = HWVer;
        // Options switched to the USB device (none is attached, and no bridge in this build).
        h.WriteIni("[Virtual Console]\nEnabled=0\n");
    });
    Click(h, 1172);
    CloseMain(h);
    ASSERT_TRUE(h.Run([] { WinMain(Instance{}); }));
    EXPECT_EQ(before, 6u);
    EXPECT_EQ(HWVer, 0u);
    EXPECT_EQ(h.Boxes().back(),
              (Box{"OpenPort", "USB Error: Open USB Korvane A Failed!", Kind::Error}));
}

namespace {
// Notes which buttons are enabled when each box appears.
class ButtonWatcher : public ui::headless::ScriptedUser {
  public:
    std::vector<std::vector<int>> atBoxes;
    ui::Answer ShowMessageBox(ui::Window owner, std::string_view text, std::string_view caption,
                              ui::BoxKind kind) override {
        // The buttons are read before the call is passed on, so the list shows their state at the
        // moment the box appears. The base class still records and answers the box.
        atBoxes.push_back(EnabledButtons());
        return ScriptedUser::ShowMessageBox(owner, text, caption, kind);
    }
};
}  // namespace

TEST(MainWindow, UnrecognisedVersionIsToldAfterTheButtonsAreEnabled) {
    Harness h;
    h.WriteCatalogue();
    h.console().SetBiosVersion(2);
    ButtonWatcher watcher;
    ui::SetBackend(&watcher);
    // CloseMain() would queue the close on the harness's user, which is not the active backend
    // here, so the step goes to the watcher directly.
    watcher.InLoop([](ui::Window) { ui::UserClose(topHWnd); });
    bool ran = h.Run([] { WinMain(Instance{}); });
    // The harness's user is put back before the assertions: a failed ASSERT leaves the function at
    // once, and the backend would then point to a watcher that no longer exists.
    ui::SetBackend(&h.user());
    ASSERT_TRUE(ran);
    // Exactly one box must have appeared, which also makes the index 0 below valid.
    ASSERT_EQ(watcher.atBoxes.size(), 1u);
    EXPECT_EQ(watcher.atBoxes[0], Expected(true));
}
