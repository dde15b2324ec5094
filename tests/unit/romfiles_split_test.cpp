// Split .NES and Split .UNIF: images taken apart into raw files, and what damaged or crafted
// images do to them.
#include <gtest/gtest.h>

#include <filesystem>

#include "file_faults.h"
#include "romfiles/file_tools.h"
#include "romfiles/misc.h"
#include "romfiles_testkit.h"

using romtest::Le32;
using romtest::Pattern;
using Ids = std::vector<std::string>;
using Boxes = std::vector<harness::Box>;

namespace {

// Takes iNES and UNIF images apart with SplitIt, CMD_SPLITNES and CMD_SPLITUNIF and checks the
// result, the boxes and the files written. iNES images are put together from a header and pattern
// bytes. UNIF images are built up in the shared string content: Unif starts a new one, the chunk
// helpers append to it, and SplitUnif writes it to a file and runs the command. Many cases are
// damaged on purpose, and they pin down which damage ends the command with 0 and which is merely
// reported on the way to "Done!".
constexpr const char* kNes = "USB Korvane - Split .NES";
constexpr const char* kUnif = "USB Korvane - Split UNIF";

// PRG is counted in units of 16384 bytes and CHR in units of 8192, so (2, 1) announces 40960 bytes
// after the 16-byte header.
std::string InesHeader(int prgUnits, int chrUnits) {
    return harness::Ines{.prg16 = prgUnits, .chr8 = chrUnits}.HeaderText();
}

class SplitTest : public romtest::RomFilesTest {
  public:
    // Calls SplitIt directly, without the file chooser. The pieces are named after the fixed "out"
    // and not after the image.
    int Split(const std::string& image) {
        int result = -1;
        EXPECT_TRUE(h.Run([&] { result = SplitIt(h.PathOf(image), "out"); }));
        return result;
    }
    // Writes content as it stands at this moment, so the image has to be complete before the call.
    // The pieces take their base name from the file: game.unf gives game.pr0. content is not
    // emptied afterwards, which lets a test split the same image twice.
    int SplitUnif(const std::string& file) {
        h.WriteFile("in/" + file, content);
        h.AnswerFile(h.PathOf("in/" + file));
        int result = -1;
        EXPECT_TRUE(h.Run([&] { result = CMD_SPLITUNIF(); }));
        EXPECT_TRUE(h.user().ScriptDone());
        return result;
    }
    // A UNIF image made by hand: header, then the chunks as given.
    void Unif() { content = std::string("UNIF\x07", 5) + std::string(27, '\0'); }
    // A chunk is a four-character ID, the length as a 32-bit little-endian number, and the data.
    // It is appended to content, so Unif has to come first, as it replaces the whole string.
    void Chunk(const std::string& id, const std::string& data) {
        content += id + Le32(static_cast<uint32_t>(data.size())) + data;
    }
    // Like Chunk, but the length field may disagree with the data that follows, for files cut
    // short or with absurd lengths.
    void ChunkClaiming(const std::string& id, uint32_t length, const std::string& data) {
        content += id + Le32(length) + data;
    }
    // Lays out the 204 bytes of a DINF chunk: 100 for the name, one for the day, one for the
    // month, two for the year with the low byte first, and 100 for the program. The year 2005 is
    // 0x07D5, stored as D5 07. The name may be at most 100 bytes long, or it would run into the
    // date.
    std::string Dinf(const std::string& name, int y, int m, int d) {
        std::string dinf(204, '\0');
        dinf.replace(0, name.size(), name);
        dinf[100] = static_cast<char>(d);
        dinf[101] = static_cast<char>(m);
        dinf[102] = static_cast<char>(y & 0xFF);
        dinf[103] = static_cast<char>(y >> 8);
        dinf.replace(104, 4, "prog");
        return dinf;
    }
    Boxes Info(std::initializer_list<std::string> texts) {
        Boxes b;
        for (const auto& t : texts) b.push_back({kUnif, t, ui::BoxKind::Information});
        return b;
    }

    // Shared by the chunk helpers and SplitUnif, and also set directly by cases that need a file
    // without a proper header.
    std::string content;
};

TEST_F(SplitTest, NesSizesAgainstTheHeader) {
    std::string prg = Pattern(32768, 1);
    std::string chr = Pattern(8192, 2);
    struct Case {
        int extra;  // bytes beyond (or short of) 16 + 40960
        int result;
        Boxes boxes;
    } cases[] = {
        {0, 1, {{kNes, "Done splitting!", ui::BoxKind::Plain}}},
        {512,
         1,
         {{kNes, "Warning! file too large, splitting anyways...", ui::BoxKind::Warning},
          {kNes, "Done splitting!", ui::BoxKind::Plain}}},
        {-1, 0, {{kNes, "File too small!", ui::BoxKind::Error}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extra);
        for (const char* f : {"prg/out.prg", "chr/out.chr"}) std::filesystem::remove(h.PathOf(f));
        std::string file = InesHeader(2, 1) + prg + chr + Pattern(512, 9);
        // The built file has 512 bytes more than the header announces, and the cut fixes its size:
        // extra 0 keeps exactly 40976 bytes, 512 keeps the surplus and -1 takes away one byte that
        // is needed.
        h.WriteFile("game.nes", file.substr(0, 16 + 40960 + c.extra));
        h.user().ClearEvents();
        EXPECT_EQ(Split("game.nes"), c.result);
        EXPECT_EQ(h.Boxes(), c.boxes);
        if (c.result) {
            EXPECT_EQ(h.ReadFile("prg/out.prg"), prg);
            EXPECT_EQ(h.ReadFile("chr/out.chr"), chr);
        } else {
            // The outputs were removed before the split, so a file found here would come from the
            // refused run.
            EXPECT_FALSE(h.Exists("prg/out.prg"));
            EXPECT_FALSE(h.Exists("chr/out.chr"));
        }
    }
}

TEST_F(SplitTest, NesWithoutChrStillGivesAnEmptyChrFile) {
    std::string prg = Pattern(16384, 1);
    h.WriteFile("game.nes", InesHeader(1, 0) + prg);
    EXPECT_EQ(Split("game.nes"), 1);
    EXPECT_EQ(h.ReadFile("prg/out.prg"), prg);
    EXPECT_TRUE(h.Exists("chr/out.chr"));
    EXPECT_EQ(h.ReadFile("chr/out.chr"), "");
}

TEST_F(SplitTest, NesTrainerFlagIsNotLookedAt) {
    std::string header = InesHeader(1, 0);
    // In the iNES format this bit announces a 512-byte trainer between header and PRG. The split
    // takes PRG from offset 16 all the same, and the file here holds no trainer.
    header[6] = 0x04;
    std::string prg = Pattern(16384, 1);
    h.WriteFile("game.nes", header + prg);
    EXPECT_EQ(Split("game.nes"), 1);
    EXPECT_EQ(h.ReadFile("prg/out.prg"), prg);
}

// The signature is judged before the size: three bytes are no iNES image, while six bytes with the
// right signature are merely too small. A header of 255/255 announces 4177920 + 2088960 = 6266880
// bytes against the 1000 that follow.
TEST_F(SplitTest, DamagedNesImages) {
    struct Case {
        const char* what;
        std::string file;
        std::string error;
    } cases[] = {
        {"empty", "", "File is not a valid iNES ROM image!"},
        {"three bytes", "NES", "File is not a valid iNES ROM image!"},
        {"wrong signature", std::string("NES\x1B", 4) + std::string(12, '\0'),
         "File is not a valid iNES ROM image!"},
        {"garbage", Pattern(40976, 7), "File is not a valid iNES ROM image!"},
        {"header cut short", std::string("NES\x1A\x01\x00", 6), "File too small!"},
        {"header only", InesHeader(1, 1), "File too small!"},
        {"announces 255/255", InesHeader(255, 255) + Pattern(1000, 1), "File too small!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        h.WriteFile("bad.nes", c.file);
        h.user().ClearEvents();
        EXPECT_EQ(Split("bad.nes"), 0);
        EXPECT_EQ(h.Boxes(), (Boxes{{kNes, c.error, ui::BoxKind::Error}}));
        // Both directories stay empty, so the size has to be compared with the header before an
        // output file is created.
        EXPECT_TRUE(romtest::FilesIn(Path_PRG).empty());
        EXPECT_TRUE(romtest::FilesIn(Path_CHR).empty());
    }
}

TEST_F(SplitTest, NesInputAndOutputFailures) {
    h.WriteFile("game.nes", InesHeader(1, 1) + Pattern(16384 + 8192, 1));
    struct Case {
        const char* what;
        // Runs after the directories and outputs have been put back, so it has the last word on
        // them.
        std::function<void(SplitTest&)> setUp;
        const char* image;
        std::string error;
        bool prgLeft;       // prg/out.prg exists afterwards
        bool fifo = false;  // chr/out.chr is a FIFO, and stays one
    } cases[] = {
        {"no input", [](SplitTest&) {}, "missing.nes", "Unable to open input file!", false},
        {"PRG directory missing", [](SplitTest& t) { Path_PRG = t.h.PathOf("none/"); }, "game.nes",
         "Unable to open PRG output file!", false},
        // The PRG file was created first; it must not stay behind empty.
        {"CHR directory missing", [](SplitTest& t) { Path_CHR = t.h.PathOf("none/"); }, "game.nes",
         "Unable to open CHR output file!", false},
        // A PRG file that was there before is not the command's to remove.
        {"CHR directory missing, PRG there before",
         [](SplitTest& t) {
             t.h.WriteFile("prg/out.prg", "old");
             Path_CHR = t.h.PathOf("none/");
         },
         "game.nes", "Unable to open CHR output file!", true},
        // Nobody reads it: refused at once, and left as it is.
        {"CHR output is a FIFO",
         [](SplitTest& t) { ASSERT_TRUE(file_faults::MakeFifo(t.h.PathOf("chr/out.chr"))); },
         "game.nes", "Unable to open CHR output file!", false, true},
        {"PRG disk full",
         [](SplitTest& t) {
             std::filesystem::create_symlink("/dev/full", t.h.PathOf("prg/out.prg"));
         },
         "game.nes", "Unable to write PRG output file!", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Path_PRG = h.PathOf("prg/");
        Path_CHR = h.PathOf("chr/");
        // Removing a symbolic link deletes the link and not its target, so a link to /dev/full
        // from an earlier case goes and the device stays.
        std::filesystem::remove(h.PathOf("prg/out.prg"));
        std::filesystem::remove(h.PathOf("chr/out.chr"));
        c.setUp(*this);
        // Opening a FIFO for writing normally blocks until somebody reads it. The split is
        // therefore tried in a child first: if it hangs there, this case fails and the rest still
        // run.
        if (c.fifo && !harness::ReturnsInChild([&] { Split(c.image); })) {
            ADD_FAILURE() << "the split did not return";
            continue;
        }
        h.user().ClearEvents();
        EXPECT_EQ(Split(c.image), 0);
        // Checked for every case: the FIFO must not have been replaced by a plain file, and no
        // other case may leave one.
        EXPECT_EQ(file_faults::IsFifo(h.PathOf("chr/out.chr")), c.fifo);
        EXPECT_EQ(h.Boxes(), (Boxes{{kNes, c.error, ui::BoxKind::Error}}));
        // is_symlink looks at the link itself and does not follow it to the device.
        EXPECT_EQ(std::filesystem::is_symlink(h.PathOf("prg/out.prg")) || h.Exists("prg/out.prg"),
                  c.prgLeft);
    }
}

// The image shrinks while the command runs (a read error has the same effect): the piece cut
// short is an error and is not left behind.
TEST_F(SplitTest, ImageCutShortDuringTheSplitIsAnError) {
    Path_PRG = h.PathOf("prg/");
    Path_CHR = h.PathOf("chr/");
    // The 512 surplus bytes are there to bring up the "file too large" warning, which gives the
    // test a moment between the size check and the copying.
    h.WriteFile("game.nes", InesHeader(2, 1) + Pattern(32768 + 8192 + 512, 1));
    // While the warning is open the file shrinks to 20000 bytes after the header, so the PRG piece
    // of 32768 bytes can no longer be read in full.
    h.user().DuringBox("file too large",
                       [this] { std::filesystem::resize_file(h.PathOf("game.nes"), 16 + 20000); });
    EXPECT_EQ(Split("game.nes"), 0);
    EXPECT_EQ(h.Boxes(),
              (Boxes{{kNes, "Warning! file too large, splitting anyways...", ui::BoxKind::Warning},
                     {kNes, "Unable to read input file!", ui::BoxKind::Error}}));
    EXPECT_FALSE(h.Exists("prg/out.prg"));

    Unif();
    // Comes before PRG0 so that its box opens before any piece is copied, as the file is cut while
    // that box is shown.
    Chunk("MAPR", "NES-NROM-256");
    Chunk("PRG0", Pattern(65536, 3));
    Chunk("CHR0", Pattern(8192, 4));
    h.user().ClearEvents();
    h.WriteFile("in/game.unf", content);
    h.AnswerFile(h.PathOf("in/game.unf"));
    h.user().DuringBox("Board name", [this] {
        // Keeps the 32-byte header, the MAPR chunk with 8 + 12 bytes, the 8-byte head of PRG0 and
        // 30000 of its 65536 data bytes.
        std::filesystem::resize_file(h.PathOf("in/game.unf"), 32 + 8 + 12 + 8 + 30000);
    });
    int result = -1;
    ASSERT_TRUE(h.Run([&] { result = CMD_SPLITUNIF(); }));
    // An image that is already short when the command starts is treated differently: there the
    // missing end is reported, the bytes present are kept and the result is 1. Here bytes vanish
    // during the run, and the command fails.
    EXPECT_EQ(result, 0);
    EXPECT_EQ(h.Boxes(), (Boxes{{kUnif, "Board name: NES-NROM-256", ui::BoxKind::Information},
                                {kUnif, "Unable to read input file!", ui::BoxKind::Error}}));
    EXPECT_FALSE(h.Exists("prg/game.pr0"));
    EXPECT_FALSE(h.Exists("chr/game.ch0"));
}

TEST_F(SplitTest, NesCommandUsesTheChosenNameAndConfiguredDirectories) {
    std::string prg = Pattern(16384, 1);
    h.WriteFile("in/my.game.nes", InesHeader(1, 0) + prg);
    h.AnswerFile(h.PathOf("in/my.game.nes"));
    int result = -1;
    EXPECT_TRUE(h.Run([&] { result = CMD_SPLITNES(); }));
    EXPECT_EQ(result, 1);
    // Only the last extension is replaced, so "my.game.nes" becomes "my.game.prg".
    EXPECT_EQ(h.ReadFile("prg/my.game.prg"), prg);
    EXPECT_TRUE(h.Exists("chr/my.game.chr"));
    // Unlike the Make commands, the split puts nothing beside the chosen file.
    EXPECT_EQ(romtest::FilesIn(h.PathOf("in/")), Ids{"my.game.nes"});

    h.CancelFile();
    EXPECT_TRUE(h.Run([&] { result = CMD_SPLITNES(); }));
    EXPECT_EQ(result, 0);
}

TEST_F(SplitTest, UnifFromTheWriterShowsItsInformationInChunkOrder) {
    std::string prg = Pattern(32768, 1);
    std::string chr = Pattern(8192, 2);
    h.WriteFile("prg/game.prg", prg);
    h.WriteFile("chr/game.chr", chr);
    CancelUnifTexts();
    ASSERT_TRUE(h.Run([] { WriteUNIF("game", "NROM", 0, 0, 0, 0); }));
    // Split into the same directory as the raw files: the pieces still get names of their own.
    Path_CHR = Path_PRG;
    h.user().ClearEvents();
    content = h.ReadFile("nes/game.unf");
    EXPECT_EQ(SplitUnif("game.unf"), 1);
    // The boxes follow the order of the chunks in the file: MAPR, DINF, then MIRR.
    Boxes expected =
        Info({"Board name: NROM", "Dumped by Vintermoss on 2005/3/14 using USB Korvane V4.0.0",
              "Mirroring type: Horizontal"});
    expected.push_back({kUnif, "Done!", ui::BoxKind::Plain});
    EXPECT_EQ(h.Boxes(), expected);
    // The extensions .pr0 and .ch0 keep the pieces apart from each other and from the raw game.prg
    // in the same directory.
    EXPECT_EQ(h.ReadFile("prg/game.pr0"), prg);
    EXPECT_EQ(h.ReadFile("prg/game.ch0"), chr);
}

TEST_F(SplitTest, UnifMirroringNames) {
    const char* names[] = {"Horizontal",  "Vertical",          "Single-screen L", "Single-screen H",
                           "Four-screen", "Mapper-controlled", "Unknown (6)",     "Unknown (255)"};
    const int values[] = {0, 1, 2, 3, 4, 5, 6, 255};
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(values[i]);
        h.user().ClearEvents();
        Unif();
        // The cast matters for 255, which becomes the byte 0xFF. The box has to show it as 255, so
        // the byte must be read as unsigned.
        Chunk("MIRR", std::string(1, static_cast<char>(values[i])));
        EXPECT_EQ(SplitUnif("m.unf"), 1);
        EXPECT_EQ(BoxTexts(), (Ids{std::string("Mirroring type: ") + names[i], "Done!"}));
    }
}

TEST_F(SplitTest, UnifPiecesFromEveryPrgAndChrChunk) {
    Unif();
    Chunk("PRG0", "p0");
    Chunk("PCK0", Le32(1));
    Chunk("PRG1", "p1");
    Chunk("CHR0", "c0");
    Chunk("NAME", std::string("x\0", 2));
    Chunk("CTRL", Le32(1));
    Chunk("READ", std::string("r\0", 2));
    Chunk("BATR", "\x01");
    Chunk("CHRB", "cb");
    Chunk("prg2", "no");  // lower case: not a PRG chunk
    EXPECT_EQ(SplitUnif("game.unif"), 1);
    // The ID's fourth character ends the extension: PRG1 becomes .pr1 and CHRB becomes .chB, with
    // its case kept.
    EXPECT_EQ(romtest::FilesIn(Path_PRG), (Ids{"game.pr0", "game.pr1"}));
    EXPECT_EQ(romtest::FilesIn(Path_CHR), (Ids{"game.ch0", "game.chB"}));
    EXPECT_EQ(h.ReadFile("prg/game.pr1"), "p1");
    EXPECT_EQ(h.ReadFile("chr/game.chB"), "cb");
    // PCK0, NAME, CTRL, READ, BATR and the lower-case prg2 pass without a box and without a file.
    EXPECT_EQ(BoxTexts(), Ids{"Done!"});
}

// A chunk ID ends the output name: anything but a letter or digit is refused, so no crafted ID
// can reach another directory or give a name of another form.
TEST_F(SplitTest, UnifChunkIdsCannotChooseTheOutputPath) {
    struct Case {
        std::string id;
        // The ID as the warning prints it. Bytes that cannot be printed appear as \x and two
        // hexadecimal digits, while a space, a slash or a backslash appears as it is.
        std::string shown;
    } cases[] = {
        {"PRG/", "PRG/"},        {"CHR.", "CHR."},      {std::string("PRG\0", 4), "PRG\\x00"},
        {"PRG\x01", "PRG\\x01"}, {"CHR\n", "CHR\\x0A"}, {"PRG\xFF", "PRG\\xFF"},
        {"CHR ", "CHR "},        {"PRG\\", "PRG\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        h.user().ClearEvents();
        Unif();
        Chunk(c.id, "evil");
        // Must still come out, which shows that a refused chunk is passed over by its length and
        // the reading goes on behind it.
        Chunk("PRG0", "good");
        EXPECT_EQ(SplitUnif("game.unf"), 1);
        EXPECT_EQ(BoxTexts(),
                  (Ids{"Chunk " + c.shown +
                           " skipped: its fourth character cannot be used in a file name.",
                       "Done!"}));
        EXPECT_EQ(h.Boxes()[0].kind, ui::BoxKind::Warning);
        EXPECT_EQ(romtest::FilesIn(Path_PRG), Ids{"game.pr0"});
        EXPECT_EQ(h.ReadFile("prg/game.pr0"), "good");
        EXPECT_TRUE(romtest::FilesIn(Path_CHR).empty());
        // Lists the root of the test directory, to show that an ID such as "PRG/" put nothing
        // outside the expected directories.
        EXPECT_EQ(romtest::FilesIn(h.Dir()), (Ids{"Plugdone", "chr", "in", "nes", "prg"}));
    }
}

TEST_F(SplitTest, UnifChunksShorterThanExpected) {
    struct Case {
        const char* what;
        std::function<void(SplitTest&)> build;
        Ids boxes;
    } cases[] = {
        {"empty MIRR before another chunk",
         [](SplitTest& t) {
             // The MIRR chunk has no data, so the next byte in the file is already the M of MAPR.
             // It must not be taken for a mirroring value.
             t.Chunk("MIRR", "");
             t.Chunk("MAPR", std::string("NROM\0", 5));
         },
         {"MIRR chunk too short: 0 bytes, 1 expected!", "Board name: NROM", "Done!"}},
        {"MIRR longer than one byte",
         [](SplitTest& t) {
             // Only the first byte counts. The other two have to be skipped, or the next chunk
             // header would be read two bytes too early.
             t.Chunk("MIRR", "\x04\x01\x01");
             t.Chunk("MIRR", "\x01");
         },
         {"Mirroring type: Four-screen", "Mirroring type: Vertical", "Done!"}},
        {"short DINF",
         [](SplitTest& t) {
             // The seven bytes are skipped after the message, and the MIRR chunk behind them is
             // found.
             t.Chunk("DINF", "Someone");
             t.Chunk("MIRR", "\x05");
         },
         {"DINF chunk too short: 7 bytes, 204 expected!", "Mirroring type: Mapper-controlled",
          "Done!"}},
        {"long DINF",
         [](SplitTest& t) {
             // With 209 bytes, the 204 known ones are used and the last five passed over.
             t.Chunk("DINF", t.Dinf("Me", 1999, 12, 31) + "extra");
             t.Chunk("MIRR", std::string(1, '\0'));
         },
         {"Dumped by Me on 1999/12/31 using prog", "Mirroring type: Horizontal", "Done!"}},
        {"DINF texts without zero bytes",
         [](SplitTest& t) {
             // Both texts fill their 100 bytes to the end without a zero byte. The name must stop
             // before the day byte, and the program name must stop at the end of the chunk.
             std::string d = t.Dinf(std::string(100, 'n'), 2005, 3, 14);
             d.replace(104, 100, std::string(100, 'p'));
             t.Chunk("DINF", d);
         },
         {"Dumped by " + std::string(100, 'n') + " on 2005/3/14 using " + std::string(100, 'p'),
          "Done!"}},
        {"MAPR without a zero byte",
         [](SplitTest& t) { t.Chunk("MAPR", "BOARD"); },
         {"Board name: BOARD", "Done!"}},
        {"MAPR of 100000 bytes",
         [](SplitTest& t) {
             // The box shows no more than 1023 characters of the name, but the whole 100000 bytes
             // are passed over, as the MIRR chunk behind them is still read.
             t.Chunk("MAPR", std::string(100000, 'B'));
             t.Chunk("MIRR", "\x01");
         },
         {"Board name: " + std::string(1023, 'B'), "Mirroring type: Vertical", "Done!"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        h.user().ClearEvents();
        Unif();
        c.build(*this);
        EXPECT_EQ(SplitUnif("game.unf"), 1);
        EXPECT_EQ(BoxTexts(), c.boxes);
    }
}

TEST_F(SplitTest, UnifTruncatedAndGarbageFiles) {
    struct Case {
        const char* what;
        std::function<void(SplitTest&)> build;
        // 0 stands for a file without the UNIF signature. Once the signature is there, a premature
        // end is reported and the command still finishes with 1.
        int result;
        Ids boxes;
        std::string pr0;  // "<none>": no file
    } cases[] = {
        {"not UNIF",
         [](SplitTest& t) { t.content = "NES\x1A" + Pattern(100, 1); },
         0,
         {"This is not a UNIF ROM image!"},
         "<none>"},
        {"empty file",
         [](SplitTest& t) { t.content = ""; },
         0,
         {"This is not a UNIF ROM image!"},
         "<none>"},
        {"garbage",
         [](SplitTest& t) { t.content = Pattern(5000, 3); },
         0,
         {"This is not a UNIF ROM image!"},
         "<none>"},
        {"signature only",
         [](SplitTest& t) { t.content = "UNIF"; },
         1,
         {"Unexpected end of file in the UNIF header!", "Done!"},
         "<none>"},
        {"header only", [](SplitTest& t) { t.Unif(); }, 1, {"Done!"}, "<none>"},
        {"half a chunk header",
         [](SplitTest& t) {
             // Five bytes remain where a chunk header needs eight: the ID and one byte of the
             // length.
             t.Unif();
             t.content += "PRG0\x10";
         },
         1,
         {"Unexpected end of file in a chunk header!", "Done!"},
         "<none>"},
        {"PRG chunk cut short",
         [](SplitTest& t) {
             t.Unif();
             // Ten of the announced 100 bytes are there, and those ten are kept as the piece.
             t.ChunkClaiming("PRG0", 100, "only ten b");
         },
         1,
         {"Unexpected end of file in chunk PRG0!", "Done!"},
         "only ten b"},
        {"PRG chunk of length 0xFFFFFFFF",
         [](SplitTest& t) {
             t.Unif();
             // The largest length the field can hold, which would be -1 as a signed 32-bit number.
             // It has to be handled as a size that reaches past the end of the file.
             t.ChunkClaiming("PRG0", 0xFFFFFFFFu, "abc");
         },
         1,
         {"Unexpected end of file in chunk PRG0!", "Done!"},
         "abc"},
        {"unknown chunk of length 0xFFFFFFFF",
         [](SplitTest& t) {
             t.Unif();
             // The claimed length takes in the PRG0 chunk that follows, so no piece comes of it.
             t.ChunkClaiming("XXXX", 0xFFFFFFFFu, "abc");
             t.Chunk("PRG0", "never reached");
         },
         1,
         {"Unexpected end of file in chunk XXXX!", "Done!"},
         "<none>"},
        {"MAPR of length 0xFFFFFFFF",
         [](SplitTest& t) {
             t.Unif();
             // The name is shown from the bytes that are there, and the early end is reported
             // after it. A DINF or MIRR chunk cut short shows no information at all.
             t.ChunkClaiming("MAPR", 0xFFFFFFFFu, std::string("NROM\0", 5));
         },
         1,
         {"Board name: NROM", "Unexpected end of file in chunk MAPR!", "Done!"},
         "<none>"},
        {"MIRR with its byte missing",
         [](SplitTest& t) {
             t.Unif();
             // Differs from an empty MIRR: the length promises a byte that the file does not have,
             // so the message is about the end of the file and not about a short chunk.
             t.ChunkClaiming("MIRR", 1, "");
         },
         1,
         {"Unexpected end of file in chunk MIRR!", "Done!"},
         "<none>"},
        {"DINF cut short",
         [](SplitTest& t) {
             t.Unif();
             t.ChunkClaiming("DINF", 204, "Me");
         },
         1,
         {"Unexpected end of file in chunk DINF!", "Done!"},
         "<none>"},
        {"garbage after the header",
         [](SplitTest& t) {
             t.Unif();
             t.Chunk("PRG0", "data");
             // Three bytes are too few for another chunk header. The PRG0 piece before them is
             // complete and stays.
             t.content += Pattern(3, 4);
         },
         1,
         {"Unexpected end of file in a chunk header!", "Done!"},
         "data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Several cases expect no piece, so one written by an earlier case must be gone before the
        // run.
        std::filesystem::remove(h.PathOf("prg/game.pr0"));
        h.user().ClearEvents();
        c.build(*this);
        EXPECT_EQ(SplitUnif("game.unf"), c.result);
        EXPECT_EQ(BoxTexts(), c.boxes);
        if (c.result == 0) {
            EXPECT_EQ(h.Boxes()[0].kind, ui::BoxKind::Error);
        }
        if (c.pr0 == "<none>") {
            EXPECT_FALSE(h.Exists("prg/game.pr0"));
        } else {
            EXPECT_EQ(h.ReadFile("prg/game.pr0"), c.pr0);
        }
    }
}

TEST_F(SplitTest, UnifOutputFailuresAndCancel) {
    Unif();
    Chunk("PRG0", "data");
    Path_PRG = h.PathOf("none/");
    // An output that cannot be opened ends the command with 0 and without "Done!", unlike a
    // damaged chunk, which is reported and passed.
    EXPECT_EQ(SplitUnif("game.unf"), 0);
    EXPECT_EQ(h.Boxes(), (Boxes{{kUnif, "Unable to open PRG output file!", ui::BoxKind::Error}}));

    h.user().ClearEvents();
    Path_PRG = h.PathOf("prg/");
    // The directory is valid again and the link can be opened, so the failure now comes from the
    // writing. SplitUnif uses the same content as before.
    std::filesystem::create_symlink("/dev/full", h.PathOf("prg/game.pr0"));
    EXPECT_EQ(SplitUnif("game.unf"), 0);
    EXPECT_EQ(h.Boxes(), (Boxes{{kUnif, "Unable to write PRG output file!", ui::BoxKind::Error}}));

    h.CancelFile();
    int result = -1;
    EXPECT_TRUE(h.Run([&] { result = CMD_SPLITUNIF(); }));
    // The result started at -1, so the 0 comes from the cancelled command itself.
    EXPECT_EQ(result, 0);
}

}  // namespace
