// Make .NES and Make .UNIF: from a chosen PRG file to an image next to it, with the configured
// directories unchanged afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "commands/c_makenes.h"
#include "file_faults.h"
#include "romfiles/file_tools.h"
#include "romfiles_testkit.h"
#include "state/catalogue.h"

using romtest::Pattern;
using Ids = std::vector<std::string>;

namespace {

// Runs CMD_MAKENES and CMD_MAKEUNIF from a chosen PRG file and reads the resulting image back with
// the test kit's parsers. SetUp provides a PRG and CHR pair and a catalogue, and a test then
// queues its answers in the order of the commands' questions before calling Run. The image has to
// land beside the chosen file, while Path_PRG, Path_CHR and Path_NES keep their configured values.
// Both commands return 0 whether or not an image was made, so the tests judge by files and boxes.
class MakeTest : public romtest::RomFilesTest {
  public:
    // The base class goes first, and the catalogue file is written before BuildCatalogue is given
    // its path. If the catalogue cannot be built, the test stops here.
    void SetUp() override {
        RomFilesTest::SetUp();
        h.WriteFile("roms/game.prg", Pattern(32768, 1));
        h.WriteFile("roms/game.chr", Pattern(8192, 2));
        h.WriteCatalogue();
        ASSERT_TRUE(BuildCatalogue(h.PathOf("mappers.dat"), nullptr));
    }
    // Compares the three globals with the directories they had before the command. A command that
    // leaves one pointing at roms/ would send later output to the wrong place.
    void ExpectPathsRestored() {
        EXPECT_EQ(Path_PRG, h.PathOf("prg/"));
        EXPECT_EQ(Path_CHR, h.PathOf("chr/"));
        EXPECT_EQ(Path_NES, h.PathOf("nes/"));
    }
    bool fullDisk = false;  // set by a case: no file may grow past 4 KiB while it runs
    // The -1 shows up if the command does not return a value of its own. Unused answers fail the
    // check too, so a case must not queue a question that its path does not reach.
    int Run(int (*command)()) {
        int result = -1;
        EXPECT_TRUE(h.Run([&] { result = command(); }));
        EXPECT_TRUE(h.user().ScriptDone());
        return result;
    }
    // The order of the three calls is the order in which CMD_MAKENES asks. A Yes for the battery
    // leads to a further question, "Really has battery?", which the caller has to queue after
    // these.
    void AnswerNesQuestions(ui::Answer battery, ui::Answer vertical, ui::Answer four) {
        h.AnswerQuestion(battery, "Battery-backed RAM?");
        h.AnswerQuestion(vertical, "Vertical mirroring?");
        h.AnswerQuestion(four, "4-screen VRAM?");
    }
};

TEST_F(MakeTest, NesImageLandsNextToTheChosenFile) {
    h.AnswerFile(h.PathOf("roms/game.prg"));
    h.AnswerPrompt("4");
    AnswerNesQuestions(ui::Answer::Yes, ui::Answer::Yes, ui::Answer::No);
    h.AnswerQuestion(ui::Answer::Yes, "Really has battery?");
    EXPECT_EQ(Run(CMD_MAKENES), 0);
    romtest::Ines image = romtest::ReadInes(h.ReadFile("roms/game.nes"));
    ASSERT_EQ(image.error, "");
    // The low four bits of the mapper number go into the high half of byte 6: mapper 4 gives 0x40.
    // Battery adds 0x02 and vertical mirroring 0x01, together 0x43.
    EXPECT_EQ(image.flags6, 0x43);
    EXPECT_EQ(image.mapper, 4);
    EXPECT_EQ(image.prg, Pattern(32768, 1));
    EXPECT_EQ(image.chr, Pattern(8192, 2));
    // The configured image directory stays empty, as the image goes to roms/.
    EXPECT_TRUE(romtest::FilesIn(Path_NES).empty());
    ExpectPathsRestored();
    const char* make = "USB Korvane - Make .NES";
    EXPECT_EQ(h.Boxes(), (std::vector<harness::Box>{
                             {make, "Battery-backed RAM?", ui::BoxKind::YesNo},
                             {make, "Vertical mirroring?", ui::BoxKind::YesNo},
                             {make, "4-screen VRAM?", ui::BoxKind::YesNo},
                             {"NES", "Really has battery?", ui::BoxKind::YesNo},
                             {"USB Korvane", ".NES created successfully!", ui::BoxKind::Plain},
                         }));
}

TEST_F(MakeTest, NesAnswersAndNames) {
    h.WriteFile("roms/my.game.prg", Pattern(16384, 3));
    struct Case {
        const char* file;
        const char* mapper;
        ui::Answer really;  // Ok: the battery question is answered No, so not confirmed
        const char* image;  // empty: none
        // Mapper 69 is 0x45, so its 5 goes to byte 6 and its 4 to byte 7: 0x50 with battery and
        // vertical mirroring is 0x53, and byte 7 is 0x40. Declining the confirmation drops the
        // battery bit, which leaves 0x41 for mapper 4. "abc" is taken as mapper 0, while "-1"
        // gives no image.
        uint8_t byte6, byte7;
    } cases[] = {
        {"roms/game.prg", "4", ui::Answer::No, "roms/game.nes", 0x41, 0x00},
        {"roms/my.game.prg", "69", ui::Answer::Yes, "roms/my.game.nes", 0x53, 0x40},
        {"roms/game.prg", "abc", ui::Answer::Yes, "roms/game.nes", 0x03, 0x00},
        {"roms/game.prg", "-1", ui::Answer::Yes, "", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mapper);
        // Several cases write this same image, and one left by an earlier case would break the
        // check that "-1" makes none.
        std::filesystem::remove(h.PathOf("roms/game.nes"));
        h.user().ClearEvents();
        h.AnswerFile(h.PathOf(c.file));
        h.AnswerPrompt(c.mapper);
        AnswerNesQuestions(ui::Answer::Yes, ui::Answer::Yes, ui::Answer::No);
        bool asked = std::string(c.image) != "";
        // Queued only where an image is expected: for "-1" the question is not asked, and the
        // unused answer would fail Run.
        if (asked) h.AnswerQuestion(c.really, "Really has battery?");
        EXPECT_EQ(Run(CMD_MAKENES), 0);
        ExpectPathsRestored();
        if (!asked) {
            EXPECT_EQ(h.Boxes().size(), 3u);  // the three questions: no image, no message
            EXPECT_FALSE(h.Exists("roms/game.nes"));
            continue;
        }
        romtest::Ines image = romtest::ReadInes(h.ReadFile(c.image));
        ASSERT_EQ(image.error, "");
        EXPECT_EQ(image.flags6, c.byte6);
        EXPECT_EQ(image.flags7, c.byte7);
    }
}

TEST_F(MakeTest, UnifImageForTheChosenBoard) {
    h.ChoosePlugin(0, 0);
    h.AnswerFile(h.PathOf("roms/game.prg"));
    h.AnswerQuestion(ui::Answer::Yes, "Vertical mirroring?");
    h.AnswerQuestion(ui::Answer::No, "4-screen VRAM?");
    h.AnswerQuestion(ui::Answer::No, "Mapper-controlled mirroring?");
    h.AnswerQuestion(ui::Answer::Yes, "Battery-backed RAM?");
    h.AnswerQuestion(ui::Answer::Yes, "Really has battery?");
    CancelUnifTexts();
    EXPECT_EQ(Run(CMD_MAKEUNIF), 0);
    ExpectPathsRestored();
    romtest::Unif u = romtest::ReadUnif(h.ReadFile("roms/game.unf"));
    ASSERT_EQ(u.error, "");
    EXPECT_EQ(u.Ids(), (Ids{"MAPR", "DINF", "MIRR", "BATR", "PCK0", "CCK0", "PRG0", "CHR0"}));
    // The board name is stored with its closing zero byte. The length is given because a string
    // built from the bare literal would end before that byte.
    EXPECT_EQ(u.Data("MAPR"), std::string("NROM\0", 5));
    EXPECT_EQ(u.Data("MIRR"), "\x01");
    std::vector<harness::Box> boxes = h.Boxes();
    // Five questions and the closing message. The first four carry the command's caption and the
    // battery confirmation carries "UNIF".
    ASSERT_EQ(boxes.size(), 6u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(boxes[i].caption, "USB Korvane - Make UNIF");
    EXPECT_EQ(boxes[4].caption, "UNIF");
    EXPECT_EQ(boxes[5].text, ".UNIF created successfully!");
}

TEST_F(MakeTest, UnifUsesTheLayoutOfThePluginLoadedLast) {
    h.WriteFile("roms/game.prg", Pattern(32768, 5));
    // After the letter and the piece number come four hexadecimal digits that count units of 256
    // bytes: 0040 is 64 units, or 16384 bytes. Two such pieces make up the 32768 bytes of the PRG
    // file.
    ROMstring = "P00040P10040";
    h.ChoosePlugin(0, 0);
    h.AnswerFile(h.PathOf("roms/game.prg"));
    for (int i = 0; i < 4; ++i) h.AnswerQuestion(ui::Answer::No);
    CancelUnifTexts();
    EXPECT_EQ(Run(CMD_MAKEUNIF), 0);
    romtest::Unif u = romtest::ReadUnif(h.ReadFile("roms/game.unf"));
    ASSERT_EQ(u.error, "");
    // The layout names no C piece, so there is no CHR chunk although game.chr lies beside the PRG
    // file.
    EXPECT_EQ(u.Ids(), (Ids{"MAPR", "DINF", "MIRR", "PRG0", "PCK0", "PRG1", "PCK1"}));
    // PRG1 starts where the 16384 bytes of PRG0 end.
    EXPECT_EQ(u.Data("PRG1"), Pattern(32768, 5).substr(16384));
    // The piece files went next to the chosen file and were removed again.
    EXPECT_EQ(romtest::FilesIn(h.PathOf("roms/")), (Ids{"game.chr", "game.prg", "game.unf"}));
    ExpectPathsRestored();
}

TEST_F(MakeTest, UnifWithTheUserDefinedBoardName) {
    h.WriteFile("Plugdone/custom.bin", std::string(1152, '\0'));
    // This choice brings two prompts and a chooser for custom.bin before the usual chooser for the
    // PRG file. The queued answers follow that order.
    h.ChoosePlugin(0, 1);
    h.AnswerPrompt("4");
    h.AnswerPrompt("MY-BOARD");
    h.AnswerFile(h.PathOf("Plugdone/custom.bin"));
    h.AnswerFile(h.PathOf("roms/game.prg"));
    for (int i = 0; i < 4; ++i) h.AnswerQuestion(ui::Answer::No);
    CancelUnifTexts();
    EXPECT_EQ(Run(CMD_MAKEUNIF), 0);
    romtest::Unif u = romtest::ReadUnif(h.ReadFile("roms/game.unf"));
    EXPECT_EQ(u.Data("MAPR"), std::string("MY-BOARD\0", 9));
}

// The configured directories come back however the command ends.
TEST_F(MakeTest, DirectoriesAreRestoredOnEveryPath) {
    struct Case {
        const char* what;
        int (*command)();
        // Gets the fixture as an argument, so that a case can queue answers and also set the
        // globals or flags it needs.
        std::function<void(MakeTest&)> script;
    } cases[] = {
        {"NES: chooser cancelled", CMD_MAKENES, [](MakeTest& t) { t.h.CancelFile(); }},
        {"NES: mapper cancelled", CMD_MAKENES,
         [](MakeTest& t) {
             t.h.AnswerFile(t.h.PathOf("roms/game.prg"));
             t.h.CancelPrompt();
         }},
        {"NES: empty mapper answer", CMD_MAKENES,
         [](MakeTest& t) {
             t.h.AnswerFile(t.h.PathOf("roms/game.prg"));
             t.h.AnswerPrompt("");
         }},
        {"NES: image cannot be written", CMD_MAKENES,
         [](MakeTest& t) {
             // Only sets the flag. The limit itself starts around Run, so files written by the
             // test's own preparation are not held to it. The image would need 16 + 32768 + 8192 =
             // 40976 bytes, far beyond 4096.
             t.fullDisk = true;
             t.h.AnswerFile(t.h.PathOf("roms/game.prg"));
             t.h.AnswerPrompt("0");
             t.AnswerNesQuestions(ui::Answer::No, ui::Answer::No, ui::Answer::No);
         }},
        {"UNIF: selector cancelled", CMD_MAKEUNIF, [](MakeTest& t) { t.h.CancelPluginSelector(); }},
        {"UNIF: chooser cancelled", CMD_MAKEUNIF,
         [](MakeTest& t) {
             t.h.ChoosePlugin(0, 0);
             t.h.CancelFile();
         }},
        {"UNIF: layout refused", CMD_MAKEUNIF,
         [](MakeTest& t) {
             // Asks for one piece of 0x0100 units, or 65536 bytes, while game.prg has 32768.
             ROMstring = "P00100";
             t.h.ChoosePlugin(0, 0);
             t.h.AnswerFile(t.h.PathOf("roms/game.prg"));
             for (int i = 0; i < 4; ++i) t.h.AnswerQuestion(ui::Answer::No);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The layout and the flag are reset before the script runs, because the script may set
        // them for its own case.
        ROMstring.clear();
        h.user().ClearEvents();
        fullDisk = false;
        c.script(*this);
        {
            // Lives in a block of its own, so the limit ends before the checks below and the next
            // case's preparation.
            std::optional<file_faults::FileSizeLimit> limit;
            if (fullDisk) limit.emplace(4096);
            EXPECT_EQ(Run(c.command), 0);
        }
        ExpectPathsRestored();
        EXPECT_FALSE(h.Exists("roms/game.nes"));
        EXPECT_FALSE(h.Exists("roms/game.unf"));
        EXPECT_TRUE(romtest::FilesIn(Path_NES).empty());
        // A command that failed or was cancelled must not report success, whatever other boxes it
        // showed.
        for (const auto& b : h.Boxes()) EXPECT_EQ(b.text.find("successfully"), std::string::npos);
        std::filesystem::remove(h.PathOf("roms/game.nes"));
    }
}

}  // namespace
