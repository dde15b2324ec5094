// One command at a time: while a command holds the link, only the windows it opened take the
// user's input; every other window keeps its state and its procedure hears nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "harness.h"
#include "platform/ui/backend.h"

using namespace ui;

namespace {

enum : int { kBox = 10, kField = 11, kList = 12, kSlider = 13, kButton = 14 };

const DialogTemplate kTemplate{
    500,
    "Controls",
    100,
    100,
    "MS Sans Serif",
    8,
    kTitleBar,
    {
        {kBox, ControlKind::CheckBox, "Box", 0, 0, 50, 10},
        {kField, ControlKind::Edit, "text", 0, 10, 50, 10},
        {kList, ControlKind::ListBox, "", 0, 20, 50, 40},
        {kSlider, ControlKind::Slider, "", 0, 60, 50, 10},
        {kButton, ControlKind::Button, "Go", 0, 70, 50, 10},
    },
};

// What each window's procedure heard, and what a click on its button does.
std::vector<std::string> g_heard;
std::function<void(Window)> g_onButton;

bool Recorder(Window w, const Message& m) {
    if (m.kind == MsgKind::Command) {
        g_heard.push_back(std::to_string(w) + ":" + std::to_string(m.control));
        if (m.control == kButton && g_onButton) g_onButton(w);
    }
    if (m.kind == MsgKind::Close) g_heard.push_back(std::to_string(w) + ":close");
    return true;
}

Window Open() {
    Window w = CreateModeless(kTemplate, kNoWindow, Recorder);
    ListAdd(w, kList, "zero");
    ListAdd(w, kList, "one");
    SetRange(w, kSlider, 0, 10);
    return w;
}

struct Action {
    const char* name;
    std::function<void(Window)> act;
};

const Action kActions[] = {
    {"click the box", [](Window w) { UserClick(w, kBox); }},
    {"type", [](Window w) { UserSetText(w, kField, "typed"); }},
    {"pick a line", [](Window w) { UserSelect(w, kList, 1); }},
    {"double-click a line", [](Window w) { UserDoubleClick(w, kList, 1); }},
    {"move the slider", [](Window w) { UserSetPosition(w, kSlider, 7); }},
    {"click the button", [](Window w) { UserClick(w, kButton); }},
    {"Escape", [](Window w) { UserCommand(w, kCancelCommand); }},
    {"close", [](Window w) { UserClose(w); }},
};

// The state the user can change, in one line.
std::string StateOf(Window w) {
    return std::to_string(IsChecked(w, kBox)) + "|" + GetText(w, kField) + "|" +
           std::to_string(ListSelection(w, kList)) + "|" + std::to_string(Position(w, kSlider));
}

class OneCommand : public testing::Test {
  protected:
    void SetUp() override {
        g_heard.clear();
        g_onButton = nullptr;
    }
    void TearDown() override {
        for (Window w : Windows()) DestroyWindow(w);
        g_onButton = nullptr;
    }
    harness::Harness h;
};

TEST_F(OneCommand, AWindowOpenBeforeTheCommandIgnoresEveryActionAndKeepsItsState) {
    for (const Action& a : kActions) {
        SCOPED_TRACE(a.name);
        g_heard.clear();
        const Window before = Open();
        const std::string state = StateOf(before);
        {
            BusyScope command;
            const Window opened = Open();
            EXPECT_FALSE(TakesInput(before));
            EXPECT_TRUE(TakesInput(opened));
            a.act(before);
            EXPECT_EQ(StateOf(before), state);
            EXPECT_TRUE(g_heard.empty()) << g_heard.front();
            // The command's own window hears the same action.
            a.act(opened);
            ASSERT_EQ(g_heard.size(), 1u);
            EXPECT_EQ(g_heard[0].rfind(std::to_string(opened) + ":", 0), 0u) << g_heard[0];
            DestroyWindow(opened);
        }
        // Once the command is over the window takes input again.
        EXPECT_TRUE(TakesInput(before));
        DestroyWindow(before);
    }
}

// A click is a command while its procedure runs: the window it came from, and every other window
// open then, take nothing until it returns; what the procedure opens takes input.
TEST_F(OneCommand, AUserActionHoldsTheOtherWindowsUntilItsProcedureReturns) {
    const Window main = Open();
    const Window dialog = Open();
    std::vector<bool> seen;
    g_onButton = [&](Window w) {
        if (w != dialog) return;
        const Window status = Open();
        seen = {TakesInput(main), TakesInput(dialog), TakesInput(status), IsBusy()};
        UserClick(dialog, kBox);  // clicked during the wait: nothing
        UserClick(dialog, kButton);
        UserClick(status, kBox);  // the wait's own window: heard
        DestroyWindow(status);
    };
    UserClick(dialog, kButton);
    EXPECT_EQ(seen, (std::vector<bool>{false, false, true, true}));
    EXPECT_FALSE(IsChecked(dialog, kBox));
    ASSERT_EQ(g_heard.size(), 2u);
    EXPECT_EQ(g_heard[0], std::to_string(dialog) + ":" + std::to_string(kButton));
    EXPECT_EQ(g_heard[1].substr(g_heard[1].find(':')), ":" + std::to_string(kBox));
    EXPECT_FALSE(IsBusy());
    UserClick(dialog, kBox);
    EXPECT_TRUE(IsChecked(dialog, kBox));
}

}  // namespace
