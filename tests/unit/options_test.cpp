// The options dialog: directories, switches and the virtual console's set-up.
#include <gtest/gtest.h>

#include "harness.h"
#include "platform/sys/profile.h"
#include "shell/shell_commands.h"
#include "startup/config.h"
#include "state/settings.h"

using harness::Box;
using harness::Harness;

namespace {
constexpr int kResource = 106;

void Settings(Harness& h) {
    Path_MAIN = h.Dir();
    Path_PRG = "/srv/prg/";
    Path_CHR = "/srv/chr/";
    Path_WRAM = "/srv/wram/";
    Path_NES = "/srv/nes/";
    Path_CRC = "/srv/crc/";
    Path_NSF = "/srv/nsf/";
    Path_PLUG = "/srv/plug/";
    SaveCRC = 2;  // read from a hand-edited file
    SaveFiles = 1;
    MakeUnif = 0;
}
}  // namespace

TEST(Options, CancelChangesNothingEvenAfterPicks) {
    Harness h;
    Settings(h);
    h.user().InModal(kResource, [](ui::Window w) {
        EXPECT_EQ(ui::GetText(w, 1029), "/srv/prg/");
        EXPECT_FALSE(ui::IsChecked(w, 1027));  // 2 is not ticked
        EXPECT_TRUE(ui::IsChecked(w, 1028));
        ui::UserClick(w, 1030);  // "..." of the PRG row
    });
    h.user().AnswerFolder("/picked/dir");
    h.user().InModal(kResource, [](ui::Window w) {
        EXPECT_EQ(ui::GetText(w, 1029), "/picked/dir");
        ui::UserClick(w, 1028);
        ui::UserClick(w, 2);
    });
    ASSERT_TRUE(h.Run([] { EXPECT_EQ(CMD_OPTIONS(), 1); }));
    EXPECT_EQ(Path_PRG, "/srv/prg/");
    EXPECT_EQ(SaveCRC, 2);
    EXPECT_EQ(SaveFiles, 1);
    EXPECT_FALSE(h.Exists("USB Korvane.ini"));
}

TEST(Options, OkStoresTheEntries) {
    Harness h;
    Settings(h);
    h.user().InModal(kResource, [](ui::Window w) {
        ui::UserSetText(w, 1029, "/srv/dumps");   // separator added
        ui::UserSetText(w, 1031, "/srv/dumps/");  // kept
        ui::UserSetText(w, 1033, "");             // the program directory
        ui::UserSetText(w, 1035, "rel/dir");      // from the program directory
        ui::UserSetText(w, 1037, std::string(300, 'c'));
        ui::UserClick(w, 1040);  // "..." of the NSF row
    });
    h.user().AnswerFolder("/music");
    h.user().InModal(kResource, [](ui::Window w) {
        ui::UserClick(w, 1173);
        ui::UserClick(w, 1);
    });
    ASSERT_TRUE(h.Run([] { CMD_OPTIONS(); }));
    EXPECT_EQ(Path_PRG, "/srv/dumps/");
    EXPECT_EQ(Path_CHR, "/srv/dumps/");
    EXPECT_EQ(Path_WRAM, h.Dir());
    EXPECT_EQ(Path_NES, h.Dir() + "rel/dir/");
    EXPECT_EQ(Path_CRC, h.Dir() + std::string(259, 'c') + "/");
    EXPECT_EQ(Path_NSF, "/music/");
    EXPECT_EQ(Path_PLUG, "/srv/plug/");
    EXPECT_EQ(SaveCRC, 0);  // a setting of 2 becomes 0
    EXPECT_EQ(SaveFiles, 1);
    EXPECT_EQ(MakeUnif, 1);
}

TEST(Options, VirtualConsoleSettingsGoToTheirSection) {
    Harness h;
    Settings(h);
    h.WriteIni("; mine\n[Virtual Console]\nEnabled=1\nBiosVersion=4\n");
    h.WriteFile("carts/demo.nes", "NES\x1a");
    h.user().InModal(kResource, [](ui::Window w) {
        EXPECT_TRUE(ui::IsChecked(w, 1200));
        EXPECT_EQ(ui::GetText(w, 1203), "4");
        ui::UserClick(w, 1200);
        ui::UserSetText(w, 1203, "256");
        ui::UserClick(w, 1);  // refused: the dialog stays open
        ui::UserSetText(w, 1203, "6");
        ui::UserClick(w, 1202);
    });
    h.AnswerFile(h.PathOf("carts/demo.nes"));
    h.user().InModal(kResource, [](ui::Window w) { ui::UserClick(w, 1); });
    ASSERT_TRUE(h.Run([] { CMD_OPTIONS(); }));
    EXPECT_EQ(h.Boxes(), (std::vector<Box>{{"USB Korvane - Options",
                                            "The BIOS version must be a number from 0 to 255!",
                                            ui::BoxKind::Error}}));
    // The settings section follows (OK writes it too).
    EXPECT_EQ(h.ReadFile("USB Korvane.ini")
                  .rfind("; mine\n[Virtual Console]\nEnabled=0\nBiosVersion=6\n"
                         "Cartridge=" +
                             h.PathOf("carts/demo.nes") + "\n[USB Korvane]\n",
                         0),
              0u);
}

// OK writes the settings file at once, as shutdown would, so that a crash or a kill later does
// not lose what was typed; the file's other lines stay.
TEST(Options, OkWritesTheSettingsFileAsShutdownWould) {
    Harness h;
    Settings(h);
    Path_PRG = h.Dir() + "Parts/";  // stored relative to the program directory
    h.WriteIni("; mine\n[Virtual Console]\nEnabled=1\nBiosVersion=4\n");
    h.user().InModal(kResource, [](ui::Window w) {
        ui::UserSetText(w, 1029, ui::GetText(w, 1029) + "dumps");
        ui::UserClick(w, 1027);  // Save CRC-32
        ui::UserClick(w, 1);
    });
    ASSERT_TRUE(h.Run([] { CMD_OPTIONS(); }));
    const std::string written = h.ReadFile("USB Korvane.ini");
    EXPECT_NE(written.find("; mine\n"), std::string::npos) << written;
    EXPECT_NE(written.find("PRGPath=Parts/dumps/\n"), std::string::npos) << written;
    EXPECT_NE(written.find("SaveCRC=1\n"), std::string::npos) << written;
    ASSERT_TRUE(WriteConfig());
    EXPECT_EQ(h.ReadFile("USB Korvane.ini"), written);
}

// Each "..." starts browsing in the folder its field names now, typed or not (a relative one
// from the program directory).
TEST(Options, FolderBrowserStartsInTheFieldsFolder) {
    Harness h;
    Settings(h);
    h.user().InModal(kResource, [](ui::Window w) {
        ui::UserSetText(w, 1029, "/typed/now");
        ui::UserClick(w, 1030);
    });
    h.user().AnswerFolder("/picked");
    h.user().InModal(kResource, [](ui::Window w) {
        ui::UserSetText(w, 1031, "rel");
        ui::UserClick(w, 1032);
    });
    h.user().CancelFile();
    h.user().InModal(kResource, [](ui::Window w) { ui::UserClick(w, 1034); });
    h.user().CancelFile();
    h.user().InModal(kResource, [](ui::Window w) {
        EXPECT_EQ(ui::GetText(w, 1029), "/picked");
        ui::UserClick(w, 2);
    });
    ASSERT_TRUE(h.Run([] { CMD_OPTIONS(); }));
    std::vector<std::string> starts;
    for (const auto& e : h.user().EventsOf(ui::headless::Event::Chooser)) starts.push_back(e.text);
    EXPECT_EQ(starts, (std::vector<std::string>{"/typed/now", h.Dir() + "rel", "/srv/wram/"}));
}
