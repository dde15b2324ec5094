// The status window: lines, progress, the OK wait and its flag.
#include <gtest/gtest.h>

#include "dialogs/status_window.h"
#include "harness.h"

using namespace status_ids;

TEST(StatusWindow, TextWithoutWindowIsHarmless) {
    harness::Harness h;
    StatusText("nobody sees %d", 1);
    StatusPercent(50);
    StatusOK();  // returns at once
    EXPECT_EQ(StatButton, 0);
    EXPECT_TRUE(h.StatusLines().empty());
    // No pump at all proves that StatusOK did not enter its wait; with no window there would be no
    // button to end it.
    EXPECT_EQ(h.user().Pumps(), 0);
}

TEST(StatusWindow, SecondOpenKeepsLinesAndLongLinesAreCut) {
    harness::Harness h;
    OpenStatus(ui::kNoWindow);
    StatusText("one");
    StatusText("two %s", "2");
    StatusPercent(40);
    ui::Window first = DlgStatus;
    OpenStatus(ui::kNoWindow);
    EXPECT_EQ(DlgStatus, first);
    // The text is 2000 characters long and the line keeps the first 1023. Opening the window again
    // before this must not have cleared the two earlier lines, so this one is at index 2.
    StatusText("%s", std::string(2000, 'x').c_str());
    std::vector<std::string> lines = ui::ListLines(DlgStatus, kList);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2], std::string(1023, 'x'));
    EXPECT_EQ(ui::Position(DlgStatus, kProgress), 40);
    // A device text with a percent sign goes through "%s" unchanged.
    StatusText("%s", "100% done %n");
    EXPECT_EQ(ui::ListLines(DlgStatus, kList).back(), "100% done %n");
    CloseStatus();
    EXPECT_EQ(DlgStatus, ui::kNoWindow);
}

TEST(StatusWindow, OkEndsTheWaitAndStaysPressedUntilTheNextWait) {
    harness::Harness h;
    OpenStatus(ui::kNoWindow);
    EXPECT_FALSE(ui::IsEnabled(DlgStatus, kOk));
    // The click becomes due after three pumps and is taken by the fourth. Four rounds of 10 ms
    // give the 40,000 microseconds checked below.
    h.user().ClickAfterPumps(kResource, kOk, 3);
    uint64_t start = h.clock().NowUs();
    ASSERT_TRUE(h.Run([] { StatusButton(); }));
    EXPECT_EQ(StatButton, 1);
    EXPECT_FALSE(ui::IsEnabled(DlgStatus, kOk));
    EXPECT_EQ(h.user().Pumps(), 4);
    EXPECT_EQ(h.clock().NowUs() - start, 40'000u);  // polled every 10 ms
    // The flag stays set for pollers until the next wait starts.
    EXPECT_EQ(StatusButtonPressed(), 1);
    EXPECT_EQ(StatusButtonPressed(), 1);
    // Begins a new wait without blocking, which is what clears the flag; asking for the flag, as
    // done twice above, does not reset it.
    StatusButtonAsync(0);
    EXPECT_EQ(StatButton, 0);
    EXPECT_EQ(StatusButtonPressed(), 0);
    EXPECT_TRUE(ui::IsWindow(DlgStatus));
}

TEST(StatusWindow, EscapeAndCloseDoNotEndTheWait) {
    harness::Harness h;
    OpenStatus(ui::kNoWindow);
    StatusButtonAsync(1);
    EXPECT_EQ(ui::FocusedControl(DlgStatus), kOk);
    // Neither event may set the flag or destroy the window, since callers rely on OK alone to end
    // a wait.
    ui::UserClose(DlgStatus);         // Escape / close request
    ui::UserClick(DlgStatus, kList);  // any other command
    EXPECT_EQ(StatButton, 0);
    EXPECT_TRUE(ui::IsWindow(DlgStatus));
    ui::UserClick(DlgStatus, kOk);  // Enter on the focused OK
    EXPECT_EQ(StatButton, 1);
}

TEST(StatusWindow, UnexpectedWaitFailsInsteadOfHanging) {
    harness::Harness h;
    OpenStatus(ui::kNoWindow);
    // No click is scripted, so the wait could never end; the headless interface throws instead.
    EXPECT_THROW(StatusButton(), ui::headless::UnexpectedInteraction);
}

TEST(StatusWindow, WindowThatCannotBeCreatedDropsEverything) {
    harness::Harness h;
    h.user().FailCreationOf(kResource);
    OpenStatus(ui::kNoWindow);
    EXPECT_EQ(DlgStatus, ui::kNoWindow);
    StatusText("lost");
    StatusOK();
    EXPECT_TRUE(h.StatusLines().empty());
}

TEST(StatusWindow, StatusOkWaitsThenCloses) {
    harness::Harness h;
    OpenStatus(ui::kNoWindow);
    StatusText("done");
    // Zero pumps makes the click due at once, so the wait ends on its first round.
    h.user().ClickAfterPumps(kResource, kOk, 0);
    ASSERT_TRUE(h.Run([] { StatusOK(); }));
    EXPECT_EQ(DlgStatus, ui::kNoWindow);
    // The lines can still be read here although the window is already gone.
    EXPECT_EQ(h.StatusLines(), std::vector<std::string>{"done"});
}
