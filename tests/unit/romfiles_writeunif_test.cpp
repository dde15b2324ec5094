// The UNIF writer: chunk order and contents, chip layouts, the user's texts and its failures.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "file_faults.h"
#include "romfiles/misc.h"
#include "romfiles_testkit.h"

using romtest::Crc32;
using romtest::Le32;
using romtest::Pattern;
using romtest::ReadUnif;
using Ids = std::vector<std::string>;

namespace {

// Runs WriteUNIF on a 32 KB PRG and an 8 KB CHR file and takes the image apart with ReadUnif, so
// that chunk order, chunk contents and message boxes can be compared. Answers to the battery
// question and the four text prompts are queued before Write, since they are consumed while the
// writer runs. The global ROMstring selects between whole-file chunks and a chip layout, and
// SaveFiles adds one raw file per laid-out chunk. Failure cases also check that no image stays
// behind.
class WriteUnifTest : public romtest::RomFilesTest {
  protected:
    void SetUp() override {
        // Has to run first: it creates the directories that the files below go into.
        RomFilesTest::SetUp();
        prg = Pattern(32768, 1);
        chr = Pattern(8192, 2);
        h.WriteFile("prg/game.prg", prg);
        h.WriteFile("chr/game.chr", chr);
    }
    int Write(int battery = 0, int vertical = 0, int four = 0, int mapper = 0) {
        int result = -1;
        EXPECT_TRUE(h.Run(
            [&] { result = WriteUNIF("game", "NES-NROM-256", battery, vertical, four, mapper); }));
        return result;
    }
    romtest::Unif Image() const {
        romtest::Unif u = ReadUnif(h.ReadFile("nes/game.unf"));
        // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that
        // returns void. After a read error the test goes on with the chunks found so far.
        EXPECT_EQ(u.error, "");
        return u;
    }

    std::string prg;
    std::string chr;
};

TEST_F(WriteUnifTest, WholeFilesWithEverythingCancelled) {
    CancelUnifTexts();
    EXPECT_EQ(Write(), 1);
    std::string file = h.ReadFile("nes/game.unf");
    const size_t name = std::string("NES-NROM-256").size();
    // Header, then MAPR with its closing zero, DINF, MIRR, the two CRC chunks, PRG0 and CHR0, each
    // with 8 bytes of ID and length. The sum is 41274.
    EXPECT_EQ(file.size(), 32 + (8 + name + 1) + 212 + 9 + 12 + 12 + 32776 + 8200);
    // The explicit length keeps the zero bytes; built from the literal alone, the string would end
    // at the first one.
    EXPECT_EQ(file.substr(0, 8), std::string("UNIF\x07\0\0\0", 8));
    romtest::Unif u = Image();
    EXPECT_EQ(u.revision, 7u);
    // A cancelled text leaves its chunk out (NAME, CTRL, READ), but DINF is still written with a
    // default name.
    EXPECT_EQ(u.Ids(), (Ids{"MAPR", "DINF", "MIRR", "PCK0", "CCK0", "PRG0", "CHR0"}));
    EXPECT_EQ(u.Data("MAPR"), std::string("NES-NROM-256\0", 13));
    EXPECT_EQ(u.Data("MIRR"), std::string(1, '\0'));
    EXPECT_EQ(u.Data("PCK0"), Le32(Crc32(prg)));
    EXPECT_EQ(u.Data("CCK0"), Le32(Crc32(chr)));
    EXPECT_EQ(u.Data("PRG0"), prg);
    EXPECT_EQ(u.Data("CHR0"), chr);

    // Dumper information: the default name, 14 March 2005, the program.
    std::string dinf = u.Data("DINF");
    // 100 bytes of name, 4 of date and 100 of program text, the texts padded with zeros.
    ASSERT_EQ(dinf.size(), 204u);
    EXPECT_EQ(dinf.substr(0, 10), "Vintermoss");
    EXPECT_EQ(dinf.substr(10, 90), std::string(90, '\0'));
    // Day 14, month 3, then the year low byte first: 0x07D5 is 2005. The date comes from the
    // override set in ResetSettings.
    EXPECT_EQ(dinf.substr(100, 4), std::string("\x0E\x03\xD5\x07", 4));
    std::string program = "USB Korvane V4.0.0";
    EXPECT_EQ(dinf.substr(104), program + std::string(100 - program.size(), '\0'));

    EXPECT_EQ(h.Boxes(), (std::vector<harness::Box>{
                             {"USB Korvane", ".UNIF created successfully!", ui::BoxKind::Plain}}));
}

TEST_F(WriteUnifTest, NoChrFileGivesPrgChunksOnly) {
    // The CHR checksum chunk has to vanish along with the data; a missing CHR file is not an
    // error.
    std::filesystem::remove(h.PathOf("chr/game.chr"));
    CancelUnifTexts();
    EXPECT_EQ(Write(), 1);
    EXPECT_EQ(Image().Ids(), (Ids{"MAPR", "DINF", "MIRR", "PCK0", "PRG0"}));
}

TEST_F(WriteUnifTest, TextsControllersAndBatteryInOrder) {
    h.AnswerQuestion(ui::Answer::Yes, "Really has battery?");
    h.AnswerPrompt("A. Dumper");
    h.AnswerPrompt("My Game");
    h.AnswerPrompt("0 1 5");
    h.AnswerLongPrompt("line one\r\nline two");
    EXPECT_EQ(Write(1, 1, 0, 0), 1);
    romtest::Unif u = Image();
    // The optional chunks have fixed places: the texts between DINF and MIRR, BATR right after
    // MIRR, and the checksums ahead of the data.
    EXPECT_EQ(u.Ids(), (Ids{"MAPR", "DINF", "NAME", "CTRL", "READ", "MIRR", "BATR", "PCK0", "CCK0",
                            "PRG0", "CHR0"}));
    EXPECT_EQ(u.Data("DINF").substr(0, 10), std::string("A. Dumper\0", 10));
    EXPECT_EQ(u.Data("NAME"), std::string("My Game\0", 8));
    // Each number in the answer sets that bit of a 32-bit little-endian mask: bits 0, 1 and 5 give
    // 1 + 2 + 32 = 0x23.
    EXPECT_EQ(u.Data("CTRL"), std::string("\x23\0\0\0", 4));
    // The line break is kept as typed: 8 + 2 + 8 characters and the closing zero make 19 bytes.
    EXPECT_EQ(u.Data("READ"), std::string("line one\r\nline two\0", 19));
    EXPECT_EQ(u.Data("MIRR"), "\x01");
    EXPECT_EQ(u.Data("BATR"), "\x01");
    EXPECT_EQ(h.Boxes().front(), (harness::Box{"UNIF", "Really has battery?", ui::BoxKind::YesNo}));
}

// The mirroring flags have a precedence: mapper control gives 5 whatever else is set, then
// four-screen gives 4, then vertical gives 1, and none gives 0. A battery that the user denies
// leaves BATR out rather than writing a zero.
TEST_F(WriteUnifTest, BatteryFlagAndMirroring) {
    struct Case {
        int battery, vertical, four, mapper;
        ui::Answer answer;
        char mirr;
        bool batr;
    } cases[] = {
        {0, 0, 0, 0, ui::Answer::Ok, 0, false}, {0, 1, 0, 0, ui::Answer::Ok, 1, false},
        {0, 0, 1, 0, ui::Answer::Ok, 4, false}, {0, 1, 1, 0, ui::Answer::Ok, 4, false},
        {0, 1, 0, 1, ui::Answer::Ok, 5, false}, {0, 0, 1, 1, ui::Answer::Ok, 5, false},
        {1, 0, 0, 0, ui::Answer::Yes, 0, true}, {1, 0, 0, 0, ui::Answer::No, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.battery << c.vertical << c.four << c.mapper);
        h.user().ClearEvents();
        if (c.battery) h.AnswerQuestion(c.answer, "Really has battery?");
        CancelUnifTexts();
        EXPECT_EQ(Write(c.battery, c.vertical, c.four, c.mapper), 1);
        romtest::Unif u = Image();
        EXPECT_EQ(u.Data("MIRR"), std::string(1, c.mirr));
        Ids ids = u.Ids();
        ASSERT_GE(ids.size(), 4u);
        // With all texts cancelled the first three chunks are MAPR, DINF and MIRR, so index 3 is
        // whatever follows MIRR.
        EXPECT_EQ(ids[3], c.batr ? "BATR" : "PCK0");  // BATR follows MIRR at once
        if (c.batr) {
            EXPECT_EQ(u.Data("BATR"), "\x01");
        }
        EXPECT_EQ(h.Boxes().size(), c.battery ? 2u : 1u);
    }
}

// In "9 40 x" only the 9 counts: it sets 0x200, stored as 00 02 00 00. 40 lies outside the 32 bits
// and x is no number, and neither spoils the rest of the answer.
TEST_F(WriteUnifTest, ControllerMaskAndLongDumperName) {
    struct Case {
        const char* answer;
        std::string ctrl;
    } cases[] = {{"0 1 5", std::string("\x23\0\0\0", 4)},
                 {"4", std::string("\x10\0\0\0", 4)},
                 {"9 40 x", std::string("\0\x02\0\0", 4)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        // The name field holds 100 bytes including a closing zero, so 150 letters are cut to 99.
        h.AnswerPrompt(std::string(150, 'd'));
        h.CancelPrompt();
        h.AnswerPrompt(c.answer);
        h.CancelLongPrompt();
        EXPECT_EQ(Write(), 1);
        romtest::Unif u = Image();
        EXPECT_EQ(u.Data("CTRL"), c.ctrl);
        EXPECT_EQ(u.Data("DINF").substr(0, 100), std::string(99, 'd') + '\0');
    }
}

// A record is P or C, a chunk digit and four hex digits counting 256-byte blocks: P00080 is 128
// blocks, 32768 bytes for PRG0. Records of one kind take consecutive parts of the file, so P10040
// after P00040 starts at byte 16384. Here each data chunk is followed by its checksum, and data no
// record asks for is left out.
TEST_F(WriteUnifTest, LayoutRecordsAndPieceFiles) {
    std::string bigPrg = Pattern(65536, 3);
    std::string bigChr = Pattern(16384, 4);
    h.WriteFile("prg/game.prg", bigPrg);
    h.WriteFile("chr/game.chr", bigChr);
    struct Case {
        const char* layout;
        int saveFiles;
        Ids ids;
        // Lines up with pieces by index: when pieces are saved, piece i must hold exactly the data
        // of chunk i.
        std::vector<std::pair<std::string, std::string>> chunks;  // data chunk, its data
        Ids pieces;                                               // "prg/game.pr0" ...
    } cases[] = {
        {"P00080C00040",
         0,
         {"PRG0", "PCK0", "CHR0", "CCK0"},
         {{"PRG0", bigPrg.substr(0, 32768)}, {"CHR0", bigChr}},
         {}},
        {"P00080C00040",
         1,
         {"PRG0", "PCK0", "CHR0", "CCK0"},
         {{"PRG0", bigPrg.substr(0, 32768)}, {"CHR0", bigChr}},
         {"prg/game.pr0", "chr/game.ch0"}},
        {"P00040P10040",
         0,
         {"PRG0", "PCK0", "PRG1", "PCK1"},
         {{"PRG0", bigPrg.substr(0, 16384)}, {"PRG1", bigPrg.substr(16384, 16384)}},
         {}},
        {"P00040P10040",
         1,
         {"PRG0", "PCK0", "PRG1", "PCK1"},
         {{"PRG0", bigPrg.substr(0, 16384)}, {"PRG1", bigPrg.substr(16384, 16384)}},
         {"prg/game.pr0", "prg/game.pr1"}},
        {"P000A0", 0, {"PRG0", "PCK0"}, {{"PRG0", bigPrg.substr(0, 40960)}}, {}},
        {"P900a0\r\n", 0, {"PRG9", "PCK9"}, {{"PRG9", bigPrg.substr(0, 40960)}}, {}},
        // Not a whole record: the single PRG0/CHR0 form, never an image without ROM data.
        {"P0008", 0, {"PCK0", "CCK0", "PRG0", "CHR0"}, {{"PRG0", bigPrg}, {"CHR0", bigChr}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.layout << " SaveFiles " << c.saveFiles);
        // Pieces of an earlier case would upset the file count below.
        for (const char* p : {"prg/game.pr0", "prg/game.pr1", "chr/game.ch0"})
            std::filesystem::remove(h.PathOf(p));
        ROMstring = c.layout;
        SaveFiles = c.saveFiles;
        CancelUnifTexts();
        EXPECT_EQ(Write(), 1);
        romtest::Unif u = Image();
        Ids ids = u.Ids();
        // MAPR, DINF and MIRR come first; the layout decides only what follows them.
        ASSERT_EQ(ids.size(), 3 + c.ids.size());
        EXPECT_EQ(Ids(ids.begin() + 3, ids.end()), c.ids);
        for (const auto& [id, data] : c.chunks) {
            EXPECT_EQ(u.Data(id), data) << id;
            // The checksum chunk carries the same number as its data chunk: PRG1 goes with PCK1,
            // CHR0 with CCK0.
            std::string crcId = (id[0] == 'P' ? "PCK" : "CCK") + id.substr(3);
            EXPECT_EQ(u.Data(crcId), Le32(Crc32(data))) << crcId;
        }
        // The two raw files plus the expected pieces and nothing else, so with SaveFiles off no
        // piece may appear.
        EXPECT_EQ(romtest::FilesIn(Path_PRG).size() + romtest::FilesIn(Path_CHR).size(),
                  2 + c.pieces.size());
        for (size_t i = 0; i < c.pieces.size(); ++i)
            EXPECT_EQ(h.ReadFile(c.pieces[i]), c.chunks[i].second) << c.pieces[i];
    }
}

// Refused before anything is written: no image, no questions, a message that says why.
TEST_F(WriteUnifTest, LayoutsThatCannotBeWrittenAreRefused) {
    // The limit applies to the sum of all records of a kind: P00040P10041 asks for 64 + 65 = 129
    // blocks, 33024 bytes, although each record alone would fit. C00021 is 33 blocks, 8448 bytes.
    struct Case {
        const char* layout;
        bool chrFile;
        std::string says;
    } cases[] = {
        {"P00081", true, "asks for 33024 bytes, but the file holds only 32768"},
        {"P00040P10041", true, "asks for 33024 bytes"},
        {"C00021", true, "asks for 8448 bytes, but the file holds only 8192"},
        {"C00020", false, "asks for CHR data, but there is no CHR file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        std::filesystem::remove(h.PathOf("nes/game.unf"));
        if (!c.chrFile) std::filesystem::remove(h.PathOf("chr/game.chr"));
        ROMstring = c.layout;
        h.user().ClearEvents();
        EXPECT_EQ(Write(), 0);
        EXPECT_FALSE(h.Exists("nes/game.unf"));
        std::vector<harness::Box> boxes = h.Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].kind, ui::BoxKind::Error);
        EXPECT_NE(boxes[0].text.find(c.says), std::string::npos) << boxes[0].text;
        EXPECT_EQ(romtest::FilesIn(Path_PRG), Ids{"game.prg"});
        // Puts back the CHR file a case may have removed, so that each case starts with both
        // files.
        h.WriteFile("chr/game.chr", chr);
    }
}

// A text that is no layout: the files go in whole, and the user is told once.
TEST_F(WriteUnifTest, UnreadableLayoutsFallBackToWholeChunks) {
    // An unknown letter, a chunk number that is not a decimal digit, and a line break between
    // records. A break after the last record is accepted, as the P900a0 case above shows.
    for (const char* layout : {"X00080", "P00080CA0020", "P00080\r\nC00040"}) {
        SCOPED_TRACE(layout);
        ROMstring = layout;
        h.user().ClearEvents();
        for (int i = 0; i < 3; ++i) h.CancelPrompt();
        h.CancelLongPrompt();
        EXPECT_EQ(Write(), 1);
        std::vector<harness::Box> boxes = h.Boxes();
        // The warning comes first and the writer still finishes, so exactly one more box follows
        // it.
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[0].kind, ui::BoxKind::Warning);
        EXPECT_NE(boxes[0].text.find("cannot be read"), std::string::npos) << boxes[0].text;
        std::vector<std::string> ids = Image().Ids();
        ASSERT_GE(ids.size(), 4u);
        // Counted from the end, because the chunks ahead of these do not depend on the layout.
        EXPECT_EQ(std::vector<std::string>(ids.end() - 4, ids.end()),
                  (std::vector<std::string>{"PCK0", "CCK0", "PRG0", "CHR0"}));
    }
}

TEST_F(WriteUnifTest, FailuresNameTheFileAndLeaveNoImage) {
    struct Case {
        const char* what;
        std::function<void(harness::Harness&)> setUp;
        int prompts;  // the texts asked before the failure shows
        std::string message;
        std::string file;
        bool fullDisk = false;  // the image cannot grow past 4 KiB
    } cases[] = {
        {"missing PRG",
         [](harness::Harness& h) { std::filesystem::remove(h.PathOf("prg/game.prg")); }, 0,
         "Unable to open PRG file:", "prg/game.prg"},
        {"PRG is a directory",
         [](harness::Harness& h) {
             std::filesystem::remove(h.PathOf("prg/game.prg"));
             h.MakeDir("prg/game.prg");
         },
         0, "PRG file is a directory, not a file:", "prg/game.prg"},
        {"image directory missing", [](harness::Harness& h) { Path_NES = h.PathOf("none/"); }, 0,
         "Unable to create image file:", "none/game.unf"},
        {"disk full", [](harness::Harness&) {}, 4, "Unable to write image file:", "nes/game.unf",
         true},
        {"PRG of 4 GB",
         [](harness::Harness& h) {
             romtest::SparseFile(h.PathOf("prg/game.prg"), uintmax_t{1} << 32);
         },
         0, "File is too large for a UNIF image", "prg/game.prg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(h.PathOf("nes/game.unf"));
        Path_NES = h.PathOf("nes/");
        std::filesystem::remove_all(h.PathOf("prg/game.prg"));
        h.WriteFile("prg/game.prg", prg);
        c.setUp(h);
        h.user().ClearEvents();
        if (c.prompts) CancelUnifTexts();
        {
            std::optional<file_faults::FileSizeLimit> limit;
            if (c.fullDisk) limit.emplace(4096);
            EXPECT_EQ(Write(), 0);
        }
        EXPECT_TRUE(h.user().ScriptDone());
        std::vector<harness::Box> boxes = h.Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].kind, ui::BoxKind::Error);
        EXPECT_EQ(boxes[0].text.rfind(c.message, 0), 0u) << boxes[0].text;
        EXPECT_NE(boxes[0].text.find(h.PathOf(c.file)), std::string::npos) << boxes[0].text;
        EXPECT_FALSE(h.Exists("nes/game.unf"));
        EXPECT_FALSE(std::filesystem::is_symlink(h.PathOf("nes/game.unf")));
    }
}

TEST_F(WriteUnifTest, UnifChunkWritesHeaderAndOptionalData) {
    std::string path = h.PathOf("chunk.bin");
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(UNIFchunk(f, "MIRR", "\x05", 1));
    // Only the 8-byte header is written, with the length low byte first: 04 03 02 01. Together
    // with the 9 bytes of MIRR that makes 17.
    EXPECT_TRUE(UNIFchunk(f, "PRG0", nullptr, 0x01020304));  // the caller streams the data
    // Flushes the buffered bytes, which the read below depends on.
    fclose(f);
    // Compared as raw bytes because ReadUnif would reject this: there is no file header and the
    // announced data is absent.
    EXPECT_EQ(h.ReadFile("chunk.bin"), std::string("MIRR\x01\0\0\0\x05PRG0\x04\x03\x02\x01", 17));
}

}  // namespace
