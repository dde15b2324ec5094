// The dump check end to end: Dump Cart of a virtual cartridge and Make .NES, with the verdict in
// the status window, the CRC report and the information box; a database that cannot be used
// costs one line and nothing else.
#include <gtest/gtest.h>

#include <algorithm>

#include "commands/c_makenes.h"
#include "commands/console_commands.h"
#include "dumpdb/dumpdb_verify.h"
#include "dumpdb_testkit.h"
#include "harness.h"
#include "link/io.h"
#include "romfiles/file_tools.h"
#include "state/catalogue.h"
#include "state/settings.h"
#include "vcon/cartridge.h"

using dbtest::Pattern;
using harness::Box;
using harness::Harness;
using Lines = std::vector<std::string>;

namespace {

// The verdict for PRG Pattern(1) and CHR Pattern(2) with vertical mirroring. The Japanese entry
// lists the same chips, and the mirroring decides which of the two is named first:
// MakeNesTellsWhatTheNewImageIs gets them the other way round when it answers "no".
const char* const kOne =
    "Known dump: Korvane Test One (Europe) (2024, Test House), board "
    "NES-NROM-256: PRG matches, CHR matches.";
const char* const kAlsoJapan = "Also listed as: Korvane Test One (Japan).";

class DumpCheckTest : public ::testing::Test {
  protected:
    void SetUp() override {
        h.UseOutputFolders();
        SaveCRC = SaveFiles = MakeUnif = 0;
        VerifyEnabled = 1;
        VerifyDatabase = dbtest::TestList();
        // Dump's row counts the boards between the two "*" lines from 0, and the third column is
        // the mapper the dump gets. Row 2 reads with the NROM plugin but declares mapper 3, so the
        // same bytes arrive under another board.
        h.WriteCatalogue(10, {{"*", "-", "0", "test dumper"},
                              {"NES-NROM-256", "dump_nrom.bin", "0", "test dumper"},
                              {"NES-UNROM", "dump_unrom.bin", "2", "test dumper"},
                              {"NES-CNROM", "dump_nrom.bin", "3", "test dumper"},
                              {"*", "-", "0", "test dumper"}});
        // The catalogue must be written before it is built. A failed ASSERT in SetUp keeps the
        // test body from running.
        ASSERT_TRUE(BuildCatalogue(h.PathOf("mappers.dat"), nullptr));
        h.WritePlugin("clear.bin", "clear");
        h.WritePlugin("dump_nrom.bin", "dump_nrom");
        h.WritePlugin("dump_unrom.bin", "dump_unrom");
        ASSERT_EQ(OpenPort(), 1);
    }

    void Insert(const std::string& image) { ASSERT_TRUE(h.InsertImage(image)); }

    // Dumps with the plugin of that row; 1 when the command completed.
    int Dump(int row = 0) {
        // The answers are queued before the command runs, and ScriptDone then checks that it asked
        // for them all. The name "game" turns up again in CRC/game.txt and Finished/game.nes.
        h.ChoosePlugin(0, row);
        h.AnswerPrompt("game");
        h.PressStatusOk();
        // Starts at a value no test expects, so a command that never returned is not taken for a
        // completed one. The checks below are EXPECT because ASSERT cannot be used in a function
        // that returns a value.
        int result = -1;
        EXPECT_TRUE(h.Run([&] { result = CMD_DUMPCART(); }));
        EXPECT_TRUE(h.user().ScriptDone());
        return result;
    }

    // The status lines between the last block and "Dump complete!".
    Lines Verdict() {
        Lines lines = h.StatusLines();
        // Searched from the back, since a "...done!" may follow each block. The base() of a
        // reverse iterator is the element after the one found, so "...done!", X, Y, "Dump
        // complete!" gives X and Y. The end is the first match from the front, so the lines must
        // be those of a single dump.
        auto done = std::find(lines.rbegin(), lines.rend(), "...done!");
        auto complete = std::find(lines.begin(), lines.end(), "Dump complete!");
        // A missing marker gives a line that no test expects; an empty result would look like a
        // dump with nothing said about it.
        if (done == lines.rend() || complete == lines.end()) return {"<no end of dump>"};
        return Lines(done.base(), complete);
    }

    // Declared before the harness, so it is destroyed after it.
    dbtest::SettingsReset reset;
    Harness h;
};

}  // namespace

TEST_F(DumpCheckTest, AKnownCartridgeIsNamedInTheStatusWindowAndTheReportKeepsItsLines) {
    const std::string image = dbtest::NesImage(Pattern(1, 32768), Pattern(2, 8192), 0, true);
    Insert(image);
    SaveCRC = 1;
    ASSERT_EQ(Dump(), 1);
    EXPECT_EQ(Verdict(), (Lines{kOne, kAlsoJapan}));
    char crcs[64];
    // The CRCs are taken from the image past its 16-byte header; CHR starts at 16 + 32768 = 32784.
    // The text needs 2 x 18 characters and the final zero, 37 of the 64 bytes.
    snprintf(crcs, sizeof crcs, "game.prg %08X\ngame.chr %08X\n",
             dumpdb::Crc32(image.data() + 16, 32768),
             dumpdb::Crc32(image.data() + 16 + 32768, 8192));
    // The report is read by other tools: one line per raw file, and nothing of the verdict.
    EXPECT_EQ(h.ReadFile("CRC/game.txt"), crcs);
    // The dump goes on to its image as before.
    EXPECT_EQ(h.ReadFile("Finished/game.nes"), image);
    EXPECT_TRUE(h.Exists(kDumpDatabaseCache));

    // The next dump takes the database from memory, and says the same.
    h.user().ClearEvents();
    // Reading the list again would write the cache file again, so its absence after the second
    // dump shows that the database came from memory.
    std::filesystem::remove(h.PathOf(kDumpDatabaseCache));
    ASSERT_EQ(Dump(), 1);
    EXPECT_EQ(Verdict(), (Lines{kOne, kAlsoJapan}));
    EXPECT_FALSE(h.Exists(kDumpDatabaseCache));
}

TEST_F(DumpCheckTest, WhatTheDumpIsToldForEachKindOfCartridge) {
    struct Case {
        const char* what;
        std::string image;
        int row;
        Lines verdict;
    };
    std::string changed = Pattern(1, 32768);
    // One flipped bit is enough, as CRC-32 catches every single-bit change. The CHR stays as
    // listed, which is how the verdict can still name the cartridge.
    changed[0x7FFC] = static_cast<char>(changed[0x7FFC] ^ 0x20);
    const std::string small = Pattern(3, 16384);
    // NesImage's last argument is true for vertical mirroring. The mirroring and board cases share
    // their PRG and CHR and change one thing each, the mirroring or the plugin row, so each gets
    // just its own extra line. The small cartridge's 16K appear twice in the 32K its plugin reads.
    const Case cases[] = {
        {"a changed byte",
         dbtest::NesImage(changed, Pattern(2, 8192), 0, true),
         0,
         {"CHR matches Korvane Test One (Europe), PRG does not: 6AE2712B expected."}},
        {"an overdumped cartridge",
         dbtest::NesImage(small + small, Pattern(4, 8192), 0, false),
         0,
         {"Known dump: Korvane Small & Mirrored (2024, Test House), board NES-NROM-128: PRG "
          "matches, CHR matches.",
          "PRG is overdumped: the 32K dumped are 2 copies of 16K; the real size is 16K."}},
        {"CHR RAM",
         dbtest::NesImage(Pattern(5, 131072), "", 2, true),
         1,
         {"Known dump: Korvane Test Three (2023), board NES-UNROM: PRG matches, no CHR ROM."}},
        {"another mirroring",
         dbtest::NesImage(Pattern(9, 32768), Pattern(2, 8192), 0, false),
         0,
         {"Known dump: Korvane Test One (USA, Rev A) (2025, Test House), board NES-NROM-256: PRG "
          "matches, CHR matches.",
          "Mirroring differs: the database says vertical for Korvane Test One (USA, Rev A); the "
          "dump has horizontal."}},
        {"a plugin for another board",
         dbtest::NesImage(Pattern(9, 32768), Pattern(2, 8192), 0, true),
         2,
         {"Known dump: Korvane Test One (USA, Rev A) (2025, Test House), board NES-NROM-256: PRG "
          "matches, CHR matches.",
          "Board differs: the database says NES-NROM-256 (mapper 0) for Korvane Test One (USA, "
          "Rev A); the dump is mapper 3."}},
        {"unknown",
         dbtest::NesImage(Pattern(50, 32768), Pattern(51, 8192), 0, true),
         0,
         {"Not in the dump database (11 cartridges known)."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Insert(c.image);
        ASSERT_EQ(Dump(c.row), 1);
        EXPECT_EQ(Verdict(), c.verdict);
        // Cleared so that the next case's verdict is read from its own dump.
        h.user().ClearEvents();
    }
}

// Real images (tests/data/roms), listed in the test database.
TEST_F(DumpCheckTest, RealImagesAreNamed) {
    struct Case {
        const char* file;
        int row;
        const char* verdict;
    };
    const Case cases[] = {
        {"roms/nes15-NTSC.nes", 0,
         "Known dump: nes15 (test image) (homebrew), board NES-NROM-128: PRG matches, CHR "
         "matches."},
        {"roms/uorom-template.nes", 1,
         "Known dump: UOROM template (test image) (homebrew), board NES-UOROM: PRG matches, no "
         "CHR ROM."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Insert(dbtest::Slurp(dbtest::DataFile(c.file)));
        ASSERT_EQ(Dump(c.row), 1);
        // The whole list is compared, so an extra remark would fail. The UOROM image is dumped
        // through the UNROM row: another board name draws no remark while the mapper, 2, is the
        // same.
        EXPECT_EQ(Verdict(), Lines{c.verdict});
        h.user().ClearEvents();
    }
}

TEST_F(DumpCheckTest, ADatabaseThatCannotBeUsedCostsOneLineAndTheDumpGoesOn) {
    // A cartridge the test list knows, so the missing verdict can only come from the database.
    const std::string image = dbtest::NesImage(Pattern(1, 32768), Pattern(2, 8192), 0, true);
    h.WriteFile("cut.xml", dbtest::Slurp(dbtest::TestList()).substr(0, 1000));
    h.WriteFile("other.xml", "<?xml version=\"1.0\"?><catalogue/>");
    struct Case {
        std::string database;
        std::string line;  // how the one line starts
    };
    const Case cases[] = {
        {h.PathOf("none.xml"),
         "Dump not checked: the dump database " + h.PathOf("none.xml") + " is not there."},
        {h.PathOf("cut.xml"),
         "Dump not checked: the dump database " + h.PathOf("cut.xml") + " is damaged (line "},
        {h.PathOf("other.xml"), "Dump not checked: the dump database " + h.PathOf("other.xml") +
                                    " is damaged (it is not a software list)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.database);
        VerifyDatabase = c.database;
        Insert(image);
        ASSERT_EQ(Dump(), 1);
        Lines verdict = Verdict();
        ASSERT_EQ(verdict.size(), 1u);
        // With position 0, rfind can match only at the start, so this asks whether the line begins
        // with the expected text. For the cut file the line number that follows is left open.
        EXPECT_EQ(verdict[0].rfind(c.line, 0), 0u) << verdict[0];
        EXPECT_EQ(h.ReadFile("Finished/game.nes"), image);
        EXPECT_EQ(
            h.Boxes(),
            (std::vector<Box>{{"USB Korvane", ".NES created successfully!", ui::BoxKind::Plain}}));
        // Otherwise the next case could pass on this case's image.
        std::filesystem::remove(h.PathOf("Finished/game.nes"));
        h.user().ClearEvents();
    }
}

TEST_F(DumpCheckTest, ADumpWithoutPrgDataIsNotChecked) {
    // An empty PRG block, then none at all.
    for (const std::vector<uint8_t>& stream :
         {std::vector<uint8_t>{0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00},
          std::vector<uint8_t>{0x00, 0x00, 0x00, 0x00}}) {
        // The bytes the console sends are set directly, with no cartridge inserted.
        h.console().Dump().rawStream = stream;
        ASSERT_EQ(Dump(), 1);
        // The last line but one is read directly, as Verdict depends on a "...done!" line.
        EXPECT_EQ(h.StatusLines().end()[-2], "Dump not checked: the cartridge sent no PRG data.");
        h.user().ClearEvents();
    }
}

TEST_F(DumpCheckTest, TurnedOffNothingIsChecked) {
    VerifyEnabled = 0;
    Insert(dbtest::NesImage(Pattern(1, 32768), Pattern(2, 8192), 0, true));
    ASSERT_EQ(Dump(), 1);
    // Empty means that both markers were found with nothing between them. The missing cache file
    // then shows that the list was not loaded either.
    EXPECT_EQ(Verdict(), Lines{});
    EXPECT_FALSE(h.Exists(kDumpDatabaseCache));
}

TEST_F(DumpCheckTest, ThePackagedListNamesTheCartridgeItsChecksumsBelongTo) {
    if (!dbtest::RealListInstalled()) GTEST_SKIP() << kPackagedDumpDatabase << " is not installed";
    VerifyDatabase.clear();
    // No real cartridge's bytes here: bytes with the CRC-32s of a listed cartridge's chips are
    // found by them, and told apart by the SHA-1.
    std::string prg = Pattern(60, 32768), chr = Pattern(61, 8192);
    // Changes the bytes in place, so it has to come before NesImage builds the image. The lookup
    // goes by size as well as CRC-32, so the 32768 and 8192 bytes must also be the sizes of the
    // listed chips.
    dbtest::ForceCrc(prg, 0xDF58FC5Au);
    dbtest::ForceCrc(chr, 0x2B8336EEu);
    Insert(dbtest::NesImage(prg, chr, 0, false));
    ASSERT_EQ(Dump(), 1);
    Lines verdict = Verdict();
    ASSERT_EQ(verdict.size(), 3u);
    EXPECT_EQ(verdict[0].rfind("Not in the dump database (", 0), 0u) << verdict[0];
    EXPECT_EQ(verdict[1], "PRG has the CRC-32 of 10-Yard Fight (Europe, USA) but not its SHA-1.");
    EXPECT_EQ(verdict[2], "CHR has the CRC-32 of 10-Yard Fight (Europe, USA) but not its SHA-1.");

    h.user().ClearEvents();
    // The counterpart: bytes that share no checksum with the list get the first line alone.
    Insert(dbtest::NesImage(Pattern(62, 32768), Pattern(63, 8192), 0, false));
    ASSERT_EQ(Dump(), 1);
    verdict = Verdict();
    ASSERT_EQ(verdict.size(), 1u);
    EXPECT_EQ(verdict[0].rfind("Not in the dump database (", 0), 0u) << verdict[0];
    // The opening text up to and including the bracket is 26 characters long, and stoi stops at
    // the first character that is no digit. The test list's "11 cartridges known" would give 11.
    EXPECT_GT(std::stoi(verdict[0].substr(26)), 4000);
    EXPECT_TRUE(h.Exists(kDumpDatabaseCache));
}

TEST_F(DumpCheckTest, MakeNesTellsWhatTheNewImageIs) {
    struct Case {
        std::string prg, chr;
        const char* vertical;  // the answer to "Vertical mirroring?"
        std::string text;
    };
    // The first two cases differ only in the mirroring answer, which swaps the entry named and the
    // one also listed. In the fourth, the CHR has the listed 8K size but is one 4K block twice, so
    // its CRC differs and its halves are equal.
    const Case cases[] = {
        {Pattern(1, 32768), Pattern(2, 8192), "yes", std::string(kOne) + "\n" + kAlsoJapan},
        {Pattern(1, 32768), Pattern(2, 8192), "no",
         "Known dump: Korvane Test One (Japan) (2023, Test House), board HVC-NROM-256: PRG "
         "matches, CHR matches.\nAlso listed as: Korvane Test One (Europe)."},
        {Pattern(9, 32768), Pattern(2, 8192), "no",
         "Known dump: Korvane Test One (USA, Rev A) (2025, Test House), board NES-NROM-256: PRG "
         "matches, CHR matches.\nMirroring differs: the database says vertical for Korvane Test "
         "One (USA, Rev A); the image has horizontal."},
        {Pattern(1, 32768), Pattern(2, 4096) + Pattern(2, 4096), "yes",
         "PRG matches Korvane Test One (Europe), CHR does not: 236EA6E2 expected.\nCHR's halves "
         "are equal: it may be overdumped, the real size 4K."},
        // A homebrew build the database does not know: nothing is said about it.
        {Pattern(70, 16384), "", "yes", ""},
    };
    const char* make = "USB Korvane - Make .NES";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        h.WriteFile("roms/game.prg", c.prg);
        // A CHR file left by the case before would be taken into this image, since only the PRG
        // file is chosen and the CHR is found beside it. Removing a file that is not there is no
        // error.
        std::filesystem::remove(h.PathOf("roms/game.chr"));
        if (!c.chr.empty()) h.WriteFile("roms/game.chr", c.chr);
        h.AnswerFile(h.PathOf("roms/game.prg"));
        h.AnswerPrompt("0");
        h.AnswerQuestion(ui::Answer::No, "Battery-backed RAM?");
        // The string is built to compare text; == on two char pointers would compare addresses.
        h.AnswerQuestion(std::string(c.vertical) == "yes" ? ui::Answer::Yes : ui::Answer::No,
                         "Vertical mirroring?");
        h.AnswerQuestion(ui::Answer::No, "4-screen VRAM?");
        ASSERT_TRUE(h.Run([] { CMD_MAKENES(); }));
        EXPECT_TRUE(h.user().ScriptDone());
        std::vector<Box> boxes = h.Boxes();
        // The three questions are boxes 0 to 2, the success message is box 3 and the verdict, if
        // there is one, box 4. The count is an ASSERT because the lines below index into the list.
        ASSERT_EQ(boxes.size(), c.text.empty() ? 4u : 5u);
        EXPECT_EQ(boxes[3].text, ".NES created successfully!");
        if (!c.text.empty()) {
            EXPECT_EQ(boxes[4], (Box{make, c.text, ui::BoxKind::Information}));
        }
        h.user().ClearEvents();
    }
    // Nothing written, nothing checked.
    h.AnswerFile(h.PathOf("roms/game.prg"));
    h.AnswerPrompt("-1");
    for (const char* q : {"Battery-backed RAM?", "Vertical mirroring?", "4-screen VRAM?"})
        h.AnswerQuestion(ui::Answer::No, q);
    ASSERT_TRUE(h.Run([] { CMD_MAKENES(); }));
    // Only the three questions: neither a success message nor a verdict.
    EXPECT_EQ(h.Boxes().size(), 3u);
}
