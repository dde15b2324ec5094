// The options dialog: directories, switches and the virtual console's set-up.
#include <gtest/gtest.h>

#include "harness.h"
#include "platform/sys/profile.h"
#include "shell/shell_commands.h"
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
        ui::UserSetText(w, 1035, "rel/dir");      // kept as typed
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
    EXPECT_EQ(Path_NES, "rel/dir/");
    EXPECT_EQ(Path_CRC, std::string(259, 'c') + "/");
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
    EXPECT_EQ(h.ReadFile("USB Korvane.ini"),
              "; mine\n[Virtual Console]\nEnabled=0\nBiosVersion=6\n"
              "Cartridge=" +
                  h.PathOf("carts/demo.nes") + "\n");
}
