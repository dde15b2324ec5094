// Without a backend installed (a program before its window system is up, or a tool without a
// screen) every window and question is refused, so nothing waits for an answer that cannot come.
#include <gtest/gtest.h>

#include "platform/ui/ui.h"

namespace {

bool IgnoreAll(ui::Window, const ui::Message&) {
    return false;
}

TEST(DefaultUiBackend, RefusesWindowsQuestionsAndChoosers) {
    const ui::DialogTemplate tmpl{900, "Any", 100, 50, "MS Sans Serif", 8, ui::kTitleBar, {}};
    EXPECT_EQ(ui::CreateModeless(tmpl, ui::kNoWindow, IgnoreAll), ui::kNoWindow);
    EXPECT_EQ(ui::RunModal(tmpl, ui::kNoWindow, IgnoreAll), -1);
    EXPECT_EQ(ui::MessageBox(ui::kNoWindow, "Go on?", "Caption", ui::BoxKind::YesNo),
              ui::Answer::Cancel);
    std::string path = "unchanged";
    EXPECT_FALSE(ui::ChooseFile(ui::FileChooser{}, &path));
    EXPECT_FALSE(ui::BrowseForFolder(ui::kNoWindow, "Folder", "/tmp", &path));
    ui::PostQuit(3);
    EXPECT_EQ(ui::RunMessageLoop(), 3);
}

}  // namespace
