// The iNES writer: header bytes, what is copied, and what happens when it cannot write.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "file_faults.h"
#include "romfiles/misc.h"
#include "romfiles_testkit.h"

using romtest::Pattern;
using romtest::ReadInes;

namespace {

// Runs WriteNES on raw files laid out in the harness directories and checks what comes back three
// ways: the return value, the image as ReadInes decodes it, and the message boxes shown. A test
// first writes its PRG and CHR input, queues an answer if the battery question will come up, and
// then calls Write. Tests that loop over a case table share one harness, so files, events and
// global paths from one case have to be cleared or rewritten before the next.
class WriteNesTest : public romtest::RomFilesTest {
  protected:
    // A negative chr writes no CHR file but does not remove one left by an earlier call, while 0
    // creates an empty file. The seeds 1 and 2 give PRG and CHR different bytes, so swapped data
    // would show.
    void Raw(size_t prg, long chr) {
        h.WriteFile("prg/game.prg", Pattern(prg, 1));
        if (chr >= 0) h.WriteFile("chr/game.chr", Pattern(static_cast<size_t>(chr), 2));
    }
    int Write(int mapper, int battery, int vertical, int four) {
        // Starts as neither 0 nor 1, so a run that never stores a result fails both kinds of
        // check.
        int result = -1;
        EXPECT_TRUE(h.Run([&] { result = WriteNES("game", mapper, battery, vertical, four); }));
        return result;
    }
};

// The mapper's low four bits go to the top of byte 6 and the next four to the top of byte 7.
// Mapper 69 is 0x45: 0x50 and 0x40. Vertical adds 0x01, a confirmed battery 0x02 and four-screen
// 0x08, which gives 0x5B with all three set. Answering No to the question drops only the battery
// bit, 0x43 against 0x41.
TEST_F(WriteNesTest, HeaderFlagsAndMapperBits) {
    struct Case {
        int mapper, battery, vertical, four;
        ui::Answer reallyBattery;  // asked only when battery is set
        uint8_t byte6, byte7;
    } cases[] = {
        {4, 1, 1, 0, ui::Answer::Yes, 0x43, 0x00},
        {4, 1, 1, 0, ui::Answer::No, 0x41, 0x00},
        {69, 0, 0, 0, ui::Answer::Ok, 0x50, 0x40},
        {69, 1, 1, 1, ui::Answer::Yes, 0x5B, 0x40},
        {0, 0, 0, 1, ui::Answer::Ok, 0x08, 0x00},
        {0, 0, 0, 0, ui::Answer::Ok, 0x00, 0x00},
        {255, 0, 1, 0, ui::Answer::Ok, 0xF1, 0xF0},
        {256 + 4, 0, 0, 0, ui::Answer::Ok, 0x40, 0x00},  // bits above 255 are lost
        {1, 7, 2, 3, ui::Answer::Yes, 0x1B, 0x00},       // any non-zero flag counts as set
    };
    Raw(32768, 8192);
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mapper " << c.mapper << " battery " << c.battery);
        // The box counts below are per case, so boxes of the previous case must go first.
        h.user().ClearEvents();
        if (c.battery) h.AnswerQuestion(c.reallyBattery, "Really has battery?");
        EXPECT_EQ(Write(c.mapper, c.battery, c.vertical, c.four), 1);
        romtest::Ines image = ReadInes(h.ReadFile("nes/game.nes"));
        ASSERT_EQ(image.error, "");
        EXPECT_EQ(image.flags6, c.byte6);
        EXPECT_EQ(image.flags7, c.byte7);
        std::vector<harness::Box> boxes = h.Boxes();
        // front() and back() are undefined on an empty vector, so the test has to stop here.
        ASSERT_FALSE(boxes.empty());
        if (c.battery) {
            EXPECT_EQ(boxes.front(),
                      (harness::Box{"NES", "Really has battery?", ui::BoxKind::YesNo}));
        }
        EXPECT_EQ(boxes.size(), c.battery ? 2u : 1u);  // battery 0: no question at all
        EXPECT_EQ(boxes.back(),
                  (harness::Box{"USB Korvane", ".NES created successfully!", ui::BoxKind::Plain}));
    }
}

TEST_F(WriteNesTest, UnitCountsAndCopiedData) {
    // Counts are rounded down to whole units of 16384 and 8192 bytes: 40960 PRG bytes give 2,
    // 12288 CHR bytes give 1 and 4096 give 0.
    struct Case {
        size_t prg;
        long chr;  // -1: no CHR file
        int prgUnits, chrUnits;
    } cases[] = {
        {32768, 8192, 2, 1},  {40960, 8192, 2, 1},  // only the first 32768 bytes are copied
        {32768, -1, 2, 0},                          // CHR RAM: no CHR data, still a success
        {16384, 12288, 1, 1},                       // a CHR tail under 8 KB is left out
        {16384, 4096, 1, 0},  {8192, 0, 0, 0},      // under one unit: no PRG data can be counted
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.prg << " / " << c.chr);
        // Raw leaves the CHR file alone for -1, so without this the case would pick up the 8192
        // bytes of the case before it.
        std::filesystem::remove(h.PathOf("chr/game.chr"));
        Raw(c.prg, c.chr);
        h.user().ClearEvents();
        EXPECT_EQ(Write(0, 0, 0, 0), 1);
        std::string file = h.ReadFile("nes/game.nes");
        romtest::Ines image = ReadInes(file);
        ASSERT_EQ(image.error, "");
        EXPECT_EQ(image.prgUnits, c.prgUnits);
        EXPECT_EQ(image.chrUnits, c.chrUnits);
        EXPECT_EQ(image.prg, Pattern(c.prg, 1).substr(0, c.prgUnits * 16384u));
        // With -1 the size passed to Pattern would wrap to a huge size_t. The chrUnits check
        // already covers that case.
        if (c.chr >= 0) {
            EXPECT_EQ(image.chr, Pattern(c.chr, 2).substr(0, c.chrUnits * 8192u));
        }
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{".NES created successfully!"});
    }
}

TEST_F(WriteNesTest, MapperMinusOneWritesNothingAndAsksNothing) {
    Raw(32768, 8192);
    // The battery flag is set on purpose: an empty box list then shows that the mapper is checked
    // before the question is asked.
    EXPECT_EQ(Write(-1, 1, 1, 1), 0);
    EXPECT_FALSE(h.Exists("nes/game.nes"));
    EXPECT_TRUE(h.Boxes().empty());
}

TEST_F(WriteNesTest, ReplacesAnExistingImage) {
    Raw(16384, -1);
    // Far longer than the new image of 16400 bytes, so an old tail left in place would show in the
    // size.
    h.WriteFile("nes/game.nes", std::string(100000, 'x'));
    EXPECT_EQ(Write(0, 0, 0, 0), 1);
    EXPECT_EQ(h.ReadFile("nes/game.nes").size(), 16u + 16384u);
}

// Every failure: a box that names the file, no success message, and no image that could pass for
// a good one (an older image of the same name is left alone when nothing was written yet).
TEST_F(WriteNesTest, FailuresNameTheFileAndLeaveNoImage) {
    struct Case {
        const char* what;
        std::function<void(harness::Harness&)> setUp;
        std::string message;  // start of the error text
        std::string file;     // the path the message names, relative to the harness directory
        bool oldImageKept;
        bool fullDisk = false;  // the image cannot grow past 4 KiB
    } cases[] = {
        {"missing PRG", [](harness::Harness&) {}, "Unable to open PRG file:", "prg/game.prg", true},
        {"PRG is a directory", [](harness::Harness& h) { h.MakeDir("prg/game.prg"); },
         "PRG file is a directory, not a file:", "prg/game.prg", true},
        {"CHR is a directory",
         [](harness::Harness& h) {
             h.WriteFile("prg/game.prg", Pattern(16384, 1));
             h.MakeDir("chr/game.chr");
         },
         "CHR file is a directory, not a file:", "chr/game.chr", true},
        {"PRG of 4 MB",
         [](harness::Harness& h) { romtest::SparseFile(h.PathOf("prg/game.prg"), 4u << 20); },
         "PRG file is too large for an iNES image", "prg/game.prg", true},
        {"CHR of 2 MB",
         [](harness::Harness& h) {
             h.WriteFile("prg/game.prg", Pattern(16384, 1));
             romtest::SparseFile(h.PathOf("chr/game.chr"), 2u << 20);
         },
         "CHR file is too large for an iNES image", "chr/game.chr", true},
        {"image directory missing",
         [](harness::Harness& h) {
             h.WriteFile("prg/game.prg", Pattern(16384, 1));
             Path_NES = h.PathOf("nowhere/");
         },
         "Unable to create image file:", "nowhere/game.nes", true},
        {"disk full",
         [](harness::Harness& h) {
             h.WriteFile("prg/game.prg", Pattern(65536, 1));
             std::filesystem::remove(h.PathOf("nes/game.nes"));
         },
         "Unable to write image file:", "nes/game.nes", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(h.PathOf("prg/game.prg"));
        std::filesystem::remove_all(h.PathOf("chr/game.chr"));
        std::filesystem::remove(h.PathOf("nes/game.nes"));
        Path_NES = h.PathOf("nes/");
        h.WriteFile("nes/game.nes", "old image");
        c.setUp(h);
        h.user().ClearEvents();
        {
            std::optional<file_faults::FileSizeLimit> limit;
            if (c.fullDisk) limit.emplace(4096);
            EXPECT_EQ(Write(0, 0, 0, 0), 0);
        }
        std::vector<harness::Box> boxes = h.Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].kind, ui::BoxKind::Error);
        EXPECT_EQ(boxes[0].caption, "USB Korvane");
        EXPECT_EQ(boxes[0].text.rfind(c.message, 0), 0u) << boxes[0].text;
        EXPECT_NE(boxes[0].text.find(h.PathOf(c.file)), std::string::npos) << boxes[0].text;
        if (c.oldImageKept) {
            EXPECT_EQ(h.ReadFile("nes/game.nes"), "old image");
        } else {
            EXPECT_FALSE(std::filesystem::is_symlink(h.PathOf("nes/game.nes")));
            EXPECT_FALSE(h.Exists("nes/game.nes"));
        }
    }
}

TEST_F(WriteNesTest, LargestCountsStillFit) {
    // One byte under the limit is 255 whole units plus a tail of 16383 bytes, or 8191 for CHR. The
    // tails are dropped, so the image is 6266896 bytes long.
    romtest::SparseFile(h.PathOf("prg/game.prg"), (4u << 20) - 1);
    romtest::SparseFile(h.PathOf("chr/game.chr"), (2u << 20) - 1);
    EXPECT_EQ(Write(0, 0, 0, 0), 1);
    std::string file = h.ReadFile("nes/game.nes");
    ASSERT_GE(file.size(), 16u);
    // Where char is signed, 0xFF would otherwise compare as -1.
    EXPECT_EQ(static_cast<unsigned char>(file[4]), 255);
    EXPECT_EQ(static_cast<unsigned char>(file[5]), 255);
    EXPECT_EQ(file.size(), 16u + 255u * 16384 + 255u * 8192);
}

}  // namespace
