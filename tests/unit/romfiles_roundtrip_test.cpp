// Round trips: raw files made into images and taken apart again give back the same bytes.
#include <gtest/gtest.h>

#include "commands/c_makenes.h"
#include "romfiles/file_tools.h"
#include "romfiles/misc.h"
#include "romfiles_testkit.h"

using romtest::Pattern;

namespace {

// Writes raw PRG and CHR files into an image, splits that image again and compares the pieces with
// the original bytes, both through the writer functions and through the commands. The order
// matters: the writer reads from the configured directories, so SplitIntoOut may redirect them
// only once the image exists. Reset then brings back the settings and the raw files for the next
// case.
class RoundTripTest : public romtest::RomFilesTest {
  public:
    void SetUp() override {
        RomFilesTest::SetUp();
        prg = Pattern(65536, 11);
        chr = Pattern(16384, 12);
        Reset();
    }
    // Fresh settings, raw files and output directories for each case.
    void Reset() {
        // Undoes what the last case changed, including the output directories, so that the next
        // image is again made from prg/ and chr/.
        ResetSettings();
        h.WriteFile("prg/game.prg", prg);
        h.WriteFile("chr/game.chr", chr);
        // Deleted and made anew, because the UNIF test counts the files in it and leftovers would
        // be counted too.
        std::filesystem::remove_all(h.PathOf("out"));
        for (const char* d : {"out/prg", "out/chr"}) h.MakeDir(d);
    }
    // Split outputs go elsewhere, so that nothing compares a file with itself.
    void SplitIntoOut() {
        Path_PRG = h.PathOf("out/prg/");
        Path_CHR = h.PathOf("out/chr/");
    }

    std::string prg;
    std::string chr;
};

TEST_F(RoundTripTest, RawToNesAndBack) {
    struct Case {
        int mapper;
        bool withChr;
    } cases[] = {{0, true}, {4, true}, {2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mapper);
        Reset();
        // Has to follow Reset, which writes the CHR file again for each case.
        if (!c.withChr) std::filesystem::remove(h.PathOf("chr/game.chr"));
        ASSERT_TRUE(h.Run([&] { WriteNES("game", c.mapper, 0, 1, 0); }));
        romtest::Ines image = romtest::ReadInes(h.ReadFile("nes/game.nes"));
        ASSERT_EQ(image.error, "");
        EXPECT_EQ(image.mapper, c.mapper);
        SplitIntoOut();
        int result = 0;
        ASSERT_TRUE(h.Run([&] { result = SplitIt(h.PathOf("nes/game.nes"), "game"); }));
        EXPECT_EQ(result, 1);
        EXPECT_EQ(h.ReadFile("out/prg/game.prg"), prg);
        EXPECT_EQ(h.ReadFile("out/chr/game.chr"), c.withChr ? chr : "");
    }
}

TEST_F(RoundTripTest, RawToUnifAndBack) {
    struct Case {
        const char* layout;
        // Sizes follow the layout's hexadecimal digits times 256: P00040 and P10040 are 16384
        // bytes each and P20080 is 32768, together the 65536 bytes of the PRG file. C00020 and
        // C10020 are 8192 each, together 16384. An empty layout gives one piece for each chip.
        std::vector<std::pair<std::string, std::string>> pieces;  // split output, its bytes
    } cases[] = {
        {"", {{"out/prg/game.pr0", prg}, {"out/chr/game.ch0", chr}}},
        {"P00080P10080C00040",
         {{"out/prg/game.pr0", prg.substr(0, 32768)},
          {"out/prg/game.pr1", prg.substr(32768)},
          {"out/chr/game.ch0", chr}}},
        {"P00040P10040P20080C00020C10020",
         {{"out/prg/game.pr0", prg.substr(0, 16384)},
          {"out/prg/game.pr1", prg.substr(16384, 16384)},
          {"out/prg/game.pr2", prg.substr(32768)},
          {"out/chr/game.ch0", chr.substr(0, 8192)},
          {"out/chr/game.ch1", chr.substr(8192)}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        Reset();
        ROMstring = c.layout;
        // Keeps the writer's own piece files, which are compared below along with the split
        // output.
        SaveFiles = 1;
        CancelUnifTexts();
        ASSERT_TRUE(h.Run([] { WriteUNIF("game", "BOARD", 0, 0, 0, 0); }));
        ASSERT_EQ(romtest::ReadUnif(h.ReadFile("nes/game.unf")).error, "");

        SplitIntoOut();
        h.AnswerFile(h.PathOf("nes/game.unf"));
        int result = 0;
        ASSERT_TRUE(h.Run([&] { result = CMD_SPLITUNIF(); }));
        EXPECT_EQ(result, 1);
        size_t files = romtest::FilesIn(h.PathOf("out/prg/")).size() +
                       romtest::FilesIn(h.PathOf("out/chr/")).size();
        // Comparing the listed pieces alone would not notice an extra one.
        EXPECT_EQ(files, c.pieces.size());
        for (const auto& [path, bytes] : c.pieces) {
            EXPECT_EQ(h.ReadFile(path), bytes) << path;
            // The writer's own piece files, kept with SaveFiles, hold the same bytes.
            if (std::string(c.layout) != "") {
                // Dropping the four characters of "out/" leads from the split output to the
                // writer's file of the same name.
                std::string kept = path.substr(4);  // "prg/game.pr0"
                EXPECT_EQ(h.ReadFile(kept), bytes) << kept;
            }
        }
    }
}

TEST_F(RoundTripTest, MakeNesThenSplitNesThroughTheCommands) {
    h.WriteFile("roms/g.prg", prg);
    h.WriteFile("roms/g.chr", chr);
    h.AnswerFile(h.PathOf("roms/g.prg"));
    h.AnswerPrompt("1");
    // With No for the battery there is no confirmation to answer, so three answers are enough.
    for (int i = 0; i < 3; ++i) h.AnswerQuestion(ui::Answer::No);
    ASSERT_TRUE(h.Run([] { CMD_MAKENES(); }));
    // The command made the image beside the chosen file, but the split writes to the configured
    // directories, which are set here.
    SplitIntoOut();
    h.AnswerFile(h.PathOf("roms/g.nes"));
    int result = 0;
    ASSERT_TRUE(h.Run([&] { result = CMD_SPLITNES(); }));
    EXPECT_EQ(result, 1);
    EXPECT_EQ(h.ReadFile("out/prg/g.prg"), prg);
    EXPECT_EQ(h.ReadFile("out/chr/g.chr"), chr);
}

}  // namespace
