// Dump Cart end to end: the virtual cartridge is dumped through its plugin into raw files, a CRC
// report and images.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>

#include "commands/console_commands.h"
#include "dialogs/prompts.h"
#include "dialogs/status_window.h"
#include "harness.h"
#include "link/io.h"
#include "startup/config.h"
#include "startup/device_choice.h"
#include "state/catalogue.h"
#include "state/settings.h"
#include "vcon/cartridge.h"

using harness::Box;
using harness::Harness;
using Bytes = std::vector<uint8_t>;

namespace {

// The numbers here fix both the image that Image() builds and what the tests expect back. PRG
// takes prg16 * 0x4000 bytes after the 16-byte header and CHR takes chr8 * 0x2000 after that, so a
// shape with 2 and 1 has PRG at 16 and CHR at 16 + 0x8000.
struct Shape {
    const char* name;
    int mapper;
    int prg16;  // 16 KiB units
    int chr8;   // 8 KiB units; 0 = CHR RAM
    bool battery;
    bool vertical;
    // Counts from 0 at the first entry of kRows; the heading row that SetUp puts in front is not
    // counted.
    int row;  // the dump plugin's row in the test catalogue
};

// A cartridge image with distinct bytes everywhere, so that a wrong bank shows.
Bytes Image(const Shape& s, uint32_t seed = 1) {
    // Byte 6 carries the low four mapper bits in its upper half, the battery in bit 1 and vertical
    // mirroring in bit 0; byte 7 carries the high mapper bits. Mapper 4 with a battery and
    // horizontal mirroring gives 0x42 and 0x00.
    Bytes image = {
        'N',
        'E',
        'S',
        0x1A,
        static_cast<uint8_t>(s.prg16),
        static_cast<uint8_t>(s.chr8),
        static_cast<uint8_t>(((s.mapper & 0x0F) << 4) | (s.vertical ? 1 : 0) | (s.battery ? 2 : 0)),
        static_cast<uint8_t>(s.mapper & 0xF0),
        0,
        0,
        0,
        0,
        0,
        0,
        0,
        0};
    uint32_t x = seed * 2654435761u + 12345;
    size_t bytes = static_cast<size_t>(s.prg16) * 0x4000 + static_cast<size_t>(s.chr8) * 0x2000;
    for (size_t i = 0; i < bytes; ++i) {
        x = x * 1103515245u + 12345u;
        // The low bits of this generator repeat quickly: the lowest byte of x comes round every
        // 256 steps, which would make all banks alike. Bits 16 to 23 repeat only after 2^24 steps,
        // far beyond the largest image here (768 KiB), so a swapped or repeated bank shows up in a
        // comparison.
        image.push_back(static_cast<uint8_t>(x >> 16));
    }
    return image;
}

// One dump category: fields at columns 1, 17, 33, 40, end 90; room for 10 plugins.
const char* const kRows[][3] = {
    {"NES-NROM-256", "dump_nrom.bin", "0"}, {"NES-CNROM", "dump_cnrom.bin", "3"},
    {"NES-UNROM", "dump_unrom.bin", "2"},   {"NES-SNROM", "dump_mmc1.bin", "1"},
    {"NES-AOROM", "dump_axrom.bin", "7"},   {"RAW-ONLY", "dump_nrom.bin", "999"},
    {"UNIF-ONLY", "dump_nrom.bin", "-1"},   {"NES-TLROM", "dump_mmc3.bin", "4"},
};

// Fixture for the dumps that run against the test catalogue. A test inserts an image, sets the
// console's dump options, queues the user's answers with Script() and the prompt helpers, and then
// calls Dump(), which uses those answers up.
class DumpTest : public ::testing::Test {
  protected:
    void SetUp() override {
        h.UseOutputFolders();
        // These settings are globals that outlive a test in the same process, so they go back to
        // off here and a test switches on only what it needs.
        SaveCRC = SaveFiles = MakeUnif = 0;
        // The first and last "*" rows enclose the single category, which is why Script() picks
        // category 0 for every row.
        std::vector<harness::CatalogueRow> rows = {{"*", "-", "0", "Dumpers"}};
        for (const auto& row : kRows) rows.push_back({row[0], row[1], row[2], "test dumper"});
        rows.push_back({"*", "-", "0", "end"});
        h.WriteCatalogue(10, rows);
        ASSERT_TRUE(BuildCatalogue(h.PathOf("mappers.dat"), nullptr));
        h.WritePlugin("clear.bin", "clear");
        for (const char* tag : {"dump_nrom", "dump_unrom", "dump_mmc1", "dump_axrom", "dump_mmc3"})
            h.WritePlugin(std::string(tag) + ".bin", tag);
        // This plugin is written apart from the others because it carries a layout string. The
        // digits are hexadecimal counts of 256 bytes: 00080 is 0x80 * 256 = 32 KiB, here for PRG
        // and for CHR, which matches the CNROM image of the UNIF test.
        h.WritePlugin("dump_cnrom.bin", "dump_cnrom", "P00080C00080");
        // The dump talks to the console over this port. A failed ASSERT in SetUp keeps the test
        // body from running, so no test reports follow-on errors from a dead link.
        ASSERT_EQ(OpenPort(), 1);
    }

    void Insert(const Bytes& image) { ASSERT_TRUE(h.InsertImage(image)); }

    // Picks the plugin and the name; the status window's OK at the end.
    void Script(int row, const std::string& base = "game") {
        // Both answers are queued before the command runs. PressStatusOk is left to the caller,
        // because a dump that ends on a link failure closes the status window by itself and would
        // leave that answer unused.
        h.ChoosePlugin(0, row);
        h.AnswerPrompt(base);
    }

    int Dump() {
        // -1 is neither of the command's results, so a run that stops before the command returns
        // cannot pass for a 0 or a 1. EXPECT is used because ASSERT does not compile in a function
        // that returns a value.
        int result = -1;
        EXPECT_TRUE(h.Run([&] { result = CMD_DUMPCART(); }));
        return result;
    }

    Bytes File(const std::string& relative) {
        std::string s = h.ReadFile(relative);
        return Bytes(s.begin(), s.end());
    }

    Harness h;
};

uint32_t Crc(const Bytes& data) {
    return static_cast<uint32_t>(crc32(0, data.data(), static_cast<uInt>(data.size())));
}

std::string CrcLine(const std::string& name, const Bytes& data) {
    // The format is the name, a blank, eight upper-case hex digits and a newline. That leaves room
    // for a name of 53 characters before snprintf would cut the line; the names used here have 8.
    char line[64];
    snprintf(line, sizeof line, "%s %08X\n", name.c_str(), Crc(data));
    return line;
}

}  // namespace

TEST_F(DumpTest, RoundTripsForEveryBoardShape) {
    const Shape shapes[] = {
        {"NROM-128", 0, 1, 1, false, true, 0},
        {"NROM-256", 0, 2, 1, false, false, 0},
        {"UNROM 128K CHR RAM", 2, 8, 0, false, true, 2},
        {"MMC1 256K+128K battery", 1, 16, 16, true, false, 3},
        {"CNROM 32K CHR", 3, 2, 4, false, true, 1},
        {"AxROM 128K", 7, 8, 0, false, false, 4},
        {"MMC3 512K+256K battery", 4, 32, 32, true, false, 7},
    };
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.name);
        // The shapes share the base name, so a raw file left by the shape before could stand in
        // for one this dump failed to write. The report is not removed: the exact comparison below
        // also shows that a new dump replaces it instead of adding to it.
        for (const char* f : {"Parts/game.prg", "Chars/game.chr", "Saves/game.sav"})
            std::remove(h.PathOf(f).c_str());
        Bytes image = Image(s);
        Insert(image);
        Bytes wram(0x2000);
        if (s.battery) {
            // The RAM is filled after Insert(), since Cart() then refers to the cartridge just put
            // in. As 13 is odd, any 256 bytes in a row hold 256 different values: 7, 20, 33 and so
            // on.
            for (size_t i = 0; i < wram.size(); ++i) wram[i] = static_cast<uint8_t>(i * 13 + 7);
            h.console().Cart()->Wram() = wram;
        }
        SaveCRC = 1;
        SaveFiles = 1;
        Script(s.row);
        h.PressStatusOk();
        // The .nes writer asks this only for a cartridge with a battery. Queued for the other
        // shapes, the answer would be left over and ScriptDone() below would fail.
        if (s.battery) h.AnswerQuestion(ui::Answer::Yes, "Really has battery?");
        ASSERT_EQ(Dump(), 1);
        // The comparison includes the 16 header bytes, so mapper, mirroring, battery flag and bank
        // counts have to survive the round trip as well as the data.
        EXPECT_EQ(File("Finished/game.nes"), image);
        Bytes prg(image.begin() + 16, image.begin() + 16 + s.prg16 * 0x4000);
        Bytes chr(image.begin() + 16 + s.prg16 * 0x4000, image.end());
        // The report is built in the order in which the blocks arrive: PRG, CHR, then save RAM. A
        // cartridge with CHR RAM sends no CHR block and so gets no line for it.
        std::string report = CrcLine("game.prg", prg);
        if (s.chr8) report += CrcLine("game.chr", chr);
        if (s.battery) {
            EXPECT_EQ(File("Saves/game.sav"), wram);
            report += CrcLine("game.sav", wram);
        }
        EXPECT_EQ(h.ReadFile("CRC/game.txt"), report);
        EXPECT_TRUE(h.user().ScriptDone());
        h.user().ClearEvents();
    }
}

TEST_F(DumpTest, TheCommandsWordsInOrder) {
    Insert(Image({"NROM", 0, 1, 1, false, true, 0}));
    Script(0);
    h.PressStatusOk();
    ASSERT_EQ(Dump(), 1);
    // The transcript joins status lines and boxes in one sequence, so this also fixes that the
    // image writer's box comes after "Dump complete!".
    EXPECT_EQ(h.Transcript(), (std::vector<std::string>{
                                  "line: Resetting USB Korvane...",
                                  "line: Unloading any existing plugin...",
                                  "line: Resetting USB Korvane...",
                                  "line: Loading plugin...",
                                  "line: Running plugin...",
                                  "line: Dumping 16K PRG ROM...",
                                  "line: ...done!",
                                  "line: Dumping 8K CHR ROM...",
                                  "line: ...done!",
                                  "line: Dump complete!",
                                  "box: [USB Korvane] .NES created successfully!",
                              }));
    std::vector<int> progress = h.ProgressValues();
    // 0 after each upload, then per KB of the 16 KB block: 0, 6, 12, ... 93, 100.
    std::vector<int> prg(progress.begin() + 3, progress.begin() + 3 + 17);
    // The values are KB done * 100 / 16, rounded down: 1 gives 6, 15 gives 93 and 16 gives 100.
    // With the starting 0 that makes 17 values for the block.
    EXPECT_EQ(prg.front(), 0);
    EXPECT_EQ(prg[1], 6);
    EXPECT_EQ(prg[15], 93);
    EXPECT_EQ(prg[16], 100);
    // The raw files are gone without SaveFiles; the image stays.
    EXPECT_FALSE(h.Exists("Parts/game.prg"));
    EXPECT_FALSE(h.Exists("Chars/game.chr"));
    EXPECT_TRUE(h.Exists("Finished/game.nes"));
    // clear.bin, then the plugin, each after a reset into the BIOS.
    std::vector<std::string> programs;
    for (const auto& r : h.console().Log())
        if (r.kind == vcon::Record::ProgramStart) programs.push_back(r.text);
    EXPECT_EQ(programs, (std::vector<std::string>{"clear", "dump_nrom"}));
    // On the wire: load frame, code block and run frame, for clear.bin and then the plugin.
    Bytes sent = h.console().HostBytes();
    // The exact total of 2068 bytes also shows that the host sends nothing while the data comes
    // in; its traffic is the two uploads alone.
    ASSERT_EQ(sent.size(), 2u * (5 + 1024 + 5));
    for (size_t at : {size_t{0}, size_t{5 + 1024 + 5}}) {
        EXPECT_EQ(Bytes(sent.begin() + at, sent.begin() + at + 5),
                  (Bytes{0x4B, 0x00, 0x04, 0x04, 0xB4}));
        EXPECT_EQ(Bytes(sent.begin() + at + 5 + 1024, sent.begin() + at + 5 + 1024 + 5),
                  (Bytes{0x7E, 0x00, 0x04, 0x00, 0xE7}));
    }
}

TEST_F(DumpTest, UnifImageFollowsThePluginsLayout) {
    Bytes image = Image({"CNROM", 3, 2, 4, false, false, 1});
    Insert(image);
    MakeUnif = 1;
    Script(1);
    h.PressStatusOk();
    // The four answers have to be queued in the order in which the UNIF writer asks. Cancelling
    // them does not stop the image from being written.
    h.CancelPrompt();      // dumper's name
    h.CancelPrompt();      // cartridge name
    h.CancelPrompt();      // controllers
    h.CancelLongPrompt();  // description
    ASSERT_EQ(Dump(), 1);
    EXPECT_EQ(ROMstring, "P00080C00080");
    Bytes unif = File("Finished/game.unf");
    ASSERT_GT(unif.size(), 32u);
    // Walk the chunks: MAPR, DINF, MIRR, then PRG0/PCK0 and CHR0/CCK0 as the layout says.
    std::vector<std::string> ids;
    Bytes prg0, chr0;
    // A UNIF file has a 32-byte header and then chunks: a 4-byte ID, a 4-byte length with the low
    // byte first, and the data. The MAPR chunk at 32 holds 10 bytes, so the next one starts at 32
    // + 8 + 10 = 50. The loop condition keeps the ID and length reads inside the file.
    for (size_t at = 32; at + 8 <= unif.size();) {
        std::string id(unif.begin() + at, unif.begin() + at + 4);
        uint32_t len = unif[at + 4] | unif[at + 5] << 8 | unif[at + 6] << 16 | unif[at + 7] << 24;
        Bytes data(unif.begin() + at + 8, unif.begin() + at + 8 + len);
        if (id == "PRG0") prg0 = data;
        if (id == "CHR0") chr0 = data;
        if (id == "MAPR") {
            // The board name is stored with its closing zero byte: 9 letters and the zero make 10.
            // The length is passed explicitly because a string built from the literal alone would
            // stop at the zero.
            EXPECT_EQ(std::string(data.begin(), data.end()), std::string("NES-CNROM\0", 10));
        }
        if (id == "MIRR") {
            EXPECT_EQ(data, Bytes{0});  // horizontal
        }
        ids.push_back(id);
        at += 8 + len;
    }
    // With a layout, each ROM chunk is followed by its checksum chunk. For a plugin without a
    // layout, the test in dumpcart_safety_test.cpp expects the checksum first, PCK0 before PRG0,
    // so the order depends on which way the writer goes.
    EXPECT_EQ(ids,
              (std::vector<std::string>{"MAPR", "DINF", "MIRR", "PRG0", "PCK0", "CHR0", "CCK0"}));
    EXPECT_EQ(prg0, Bytes(image.begin() + 16, image.begin() + 16 + 0x8000));
    EXPECT_EQ(chr0, Bytes(image.begin() + 16 + 0x8000, image.end()));
}

// A stream is one mirroring byte and then blocks with a 3-byte header: the length in units of 256
// bytes, low byte first, and the type, where 0 ends the dump. Length 2 means 512 bytes, which
// rounds down to 0 KB, so no data follows the header, yet the raw file is created empty and gets a
// report line.
TEST_F(DumpTest, EdgeCasesOfTheStream) {
    struct Case {
        const char* name;
        Bytes stream;
        std::vector<std::string> prgLines;  // status lines about blocks
        size_t prgBytes;
        int crcLines;
    } cases[] = {
        {"end only", {0x00, 0x00, 0x00, 0x00}, {}, 0, 0},
        {"length 2 is 0 KB",
         {0x00, 0x02, 0x00, 0x01, 0x00, 0x00, 0x00},
         {"Dumping 0K PRG ROM...", "...done!"},
         0,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        h.user().ClearEvents();
        h.console().Dump().rawStream = c.stream;
        SaveCRC = 1;
        SaveFiles = 1;
        std::remove(h.PathOf("Parts/game.prg").c_str());
        Script(0);
        h.PressStatusOk();
        ASSERT_EQ(Dump(), 1);
        std::vector<std::string> lines = h.StatusLines();
        // Drops the five lines of the two uploads at the front and "Dump complete!" at the back,
        // which leaves only what was said about blocks.
        std::vector<std::string> blocks(lines.begin() + 5, lines.end() - 1);
        EXPECT_EQ(blocks, c.prgLines);
        EXPECT_EQ(h.Exists("Parts/game.prg"), !c.prgLines.empty());
        EXPECT_EQ(h.ReadFile("Parts/game.prg").size(), c.prgBytes);
        std::string report = h.ReadFile("CRC/game.txt");
        EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), c.crcLines);
        // The writers were still called: without a PRG file they build nothing.
        if (c.prgLines.empty()) {
            EXPECT_FALSE(h.Exists("Finished/game.nes"));
        }
    }
}

TEST_F(DumpTest, FourScreenImagesComeBackAsTheyWent) {
    Bytes image = Image({"NROM four-screen", 0, 1, 1, false, false, 0});
    // Bit 3 marks four-screen mirroring, which Shape has no field for. Byte 6 becomes 0x08 and has
    // to come back with bit 0 still clear.
    image[6] |= 0x08;
    Insert(image);
    Script(0);
    h.PressStatusOk();
    ASSERT_EQ(Dump(), 1);
    EXPECT_TRUE(File("Finished/game.nes") == image);
}

TEST_F(DumpTest, RawOnlyAndTheFilesThatAreNeverDeleted) {
    Insert(Image({"NROM battery", 0, 1, 1, true, true, 0}));
    SaveCRC = 1;
    SaveFiles = 0;
    // No battery answer is queued although the cartridge has a battery: the image writers are what
    // ask, and none runs for this row.
    Script(5);  // mapper 999: raw files only, none deleted
    h.PressStatusOk();
    ASSERT_EQ(Dump(), 1);
    for (const char* f : {"Parts/game.prg", "Chars/game.chr", "Saves/game.sav", "CRC/game.txt"})
        EXPECT_TRUE(h.Exists(f)) << f;
    EXPECT_FALSE(h.Exists("Finished/game.nes"));
    // With an image built and SaveFiles 0, the raw PRG and CHR go; the .sav and the report stay.
    h.user().ClearEvents();
    // The same cartridge is still inserted and the raw files of the first dump still exist, so the
    // checks below show files being removed, not merely missing.
    Script(0);
    h.PressStatusOk();
    h.AnswerQuestion(ui::Answer::Yes, "Really has battery?");
    ASSERT_EQ(Dump(), 1);
    EXPECT_FALSE(h.Exists("Parts/game.prg"));
    EXPECT_FALSE(h.Exists("Chars/game.chr"));
    EXPECT_TRUE(h.Exists("Saves/game.sav"));
    EXPECT_TRUE(h.Exists("CRC/game.txt"));
}

TEST_F(DumpTest, AnIntervalBlockOfZeroStopsResetsAndTheCounterKeepsItsValue) {
    // 16 KB PRG and 8 KB CHR in 4 KB blocks (PRG 0-3, CHR 4-5). Interval 8 first; after the
    // first 4 KB it is turned off (counter 4); before the last PRG block it is 8 again: the
    // counter reaches 8 after 4 more KB (KB 16), then again at KB 24.
    Bytes image = Image({"NROM", 0, 1, 1, false, true, 0});
    Insert(image);
    h.console().Dump().splitKB = 4;
    h.console().Dump().firstIntervalKB = 8;
    h.console().Dump().intervalBlocks = {{1, 0}, {3, 8}};
    SaveFiles = 1;
    Script(5);
    h.PressStatusOk();
    ASSERT_EQ(Dump(), 1);
    std::vector<std::string> lines = h.StatusLines();
    // Nothing is counted while the interval is off, so the 4 KB from the first block are still
    // there when block 3 brings the count to 8. Had the counter been cleared, it would reach 8 at
    // KB 20 and there would be one reset, not two.
    EXPECT_EQ(
        std::count(lines.begin(), lines.end(), "Resetting USB Korvane as requested by plugin..."),
        2);
    // Each 4 KB block replaces the file of the one before: the last CHR block is what is left.
    EXPECT_TRUE(File("Chars/game.chr") == Bytes(image.end() - 0x1000, image.end()));
}

TEST_F(DumpTest, PluginThatCannotBeLoaded) {
    for (const char* missing : {"clear.bin", "dump_nrom.bin"}) {
        SCOPED_TRACE(missing);
        h.user().ClearEvents();
        std::remove(h.PathOf(std::string("Plugdone/") + missing).c_str());
        // No status OK is queued: after a failed load the window has to close without the user,
        // which the DlgStatus check confirms.
        Script(0);
        ASSERT_EQ(Dump(), 0);
        EXPECT_EQ(
            h.Boxes(),
            (std::vector<Box>{{"LoadPlugin", "Failed to open plugin file!", ui::BoxKind::Error}}));
        EXPECT_EQ(DlgStatus, ui::kNoWindow);
        EXPECT_FALSE(h.Exists("Parts/game.prg"));
        // Puts clear.bin back, because it is loaded first; without it the second round would stop
        // there again and not get as far as the missing dump plugin.
        h.WritePlugin("clear.bin", "clear");
    }
}

TEST_F(DumpTest, StoppingAtAByteIsAReadTimeout) {
    Insert(Image({"NROM", 0, 1, 1, false, true, 0}));
    // The first 4 bytes are the mirroring byte and the block header, so exactly 100 bytes of PRG
    // arrive, and they have to be on disk after the timeout.
    h.console().Dump().stopAtByte = 4 + 100;
    Script(0);
    ASSERT_EQ(Dump(), 0);
    EXPECT_EQ(h.ReadFile("Parts/game.prg").size(), 100u);
}

TEST_F(DumpTest, TwoPrgBlocksReplaceTheFileAndGiveTwoReportLines) {
    Bytes image = Image({"NROM-256", 0, 2, 1, false, true, 0});
    Insert(image);
    h.console().Dump().splitKB = 16;
    SaveCRC = 1;
    SaveFiles = 1;
    // A raw-only row keeps the writers out of it: the raw file ends up with just the second 16 KB,
    // and an image made from that would hold half the PRG.
    Script(5);  // mapper 999: raw files only
    h.PressStatusOk();
    ASSERT_EQ(Dump(), 1);
    Bytes second(image.begin() + 16 + 0x4000, image.begin() + 16 + 0x8000);
    Bytes chr(image.begin() + 16 + 0x8000, image.end());
    EXPECT_EQ(File("Parts/game.prg"), second);
    EXPECT_EQ(h.ReadFile("CRC/game.txt"),
              CrcLine("game.prg", Bytes(image.begin() + 16, image.begin() + 16 + 0x4000)) +
                  CrcLine("game.prg", second) + CrcLine("game.chr", chr));
    EXPECT_FALSE(h.Exists("Finished/game.nes"));  // 999: no image, nothing deleted
    EXPECT_EQ(h.StatusLines().back(), "Dump complete!");
}

// The count starts again after a reset, and the plugin may then send a new interval. Over 32 KB, 8
// throughout gives resets at 8, 16, 24 and 32; 8 then 16 gives them at 8 and 24, with 8 KB left
// over; 8 then 0 gives the one at 8.
TEST_F(DumpTest, ResetIntervals) {
    struct Case {
        const char* name;
        int first;
        std::deque<int> after;
        int resets;
    } cases[] = {
        {"every 8 KB of 32", 8, {}, 4},
        {"interval changed after the first reset", 8, {16}, 2},
        {"turned off after the first reset", 8, {0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness& hh = h;
        hh.user().ClearEvents();
        hh.console().ClearLog();
        Bytes image = Image({"NROM-256", 0, 2, 0, false, true, 0});
        Insert(image);
        hh.console().Dump().firstIntervalKB = c.first;
        hh.console().Dump().intervalsAfterReset = c.after;
        SaveFiles = 1;
        Script(5);
        hh.PressStatusOk();
        ASSERT_EQ(Dump(), 1);
        // The image has no CHR, so everything after the header is PRG. Equality shows that the
        // dump goes on at the right byte after a reset, with nothing lost or sent twice.
        EXPECT_EQ(File("Parts/game.prg"), Bytes(image.begin() + 16, image.end()));
        std::vector<std::string> lines = hh.StatusLines();
        EXPECT_EQ(std::count(lines.begin(), lines.end(),
                             "Resetting USB Korvane as requested by plugin..."),
                  c.resets);
        // Each exchange: reset, reload, rerun, in this order.
        auto at = std::find(lines.begin(), lines.end(),
                            "Resetting USB Korvane as requested by plugin...");
        ASSERT_NE(at, lines.end());
        EXPECT_EQ(*(at + 1), "Reloading plugin...");
        EXPECT_EQ(*(at + 2), "Rerunning plugin...");
    }
}

TEST_F(DumpTest, IntervalResetsAfterTheLastKbComeBeforeItsProgress) {
    Insert(Image({"NROM-256", 0, 2, 0, false, true, 0}));
    h.console().Dump().firstIntervalKB = 8;
    SaveFiles = 1;
    Script(5);
    h.PressStatusOk();
    ASSERT_EQ(Dump(), 1);
    // Progress values between the resets: the reset after KB 32 precedes the value for KB 31.
    std::vector<std::string> t = h.Transcript();
    auto last = std::find(t.rbegin(), t.rend(), "line: Rerunning plugin...");
    ASSERT_NE(last, t.rend());
    // The search runs backwards, so last - 1 is the entry that came next in time. The reset due at
    // KB 32 therefore falls inside the block, before its closing line.
    EXPECT_EQ(*(last - 1), "line: ...done!");
}

TEST_F(DumpTest, MirroringByteReachesBothImages) {
    // Bit 0 set means horizontal, the reverse of the iNES flag: 0x00 gives flag 0x01 and 0x01
    // gives 0x00. 0x02 adds the four-screen bit, 0x08 | 0x01 = 0x09. For 0x04 the .nes gets the
    // same 0x01 as for 0x00, and only the UNIF value 5 tells them apart.
    struct Case {
        uint8_t mirroring;
        uint8_t flags6;  // of the .nes image (mapper 0)
        uint8_t mirr;    // UNIF MIRR
    } cases[] = {{0x00, 0x01, 1}, {0x01, 0x00, 0}, {0x02, 0x09, 4}, {0x04, 0x01, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mirroring));
        h.user().ClearEvents();
        // The header reads 0x0040 units of 256 bytes, which is the 16384 bytes appended next, and
        // type 1 for PRG.
        Bytes stream = {c.mirroring, 0x40, 0x00, 0x01};
        stream.resize(stream.size() + 16384, 0xEA);
        stream.insert(stream.end(), {0x00, 0x00, 0x00});
        h.console().Dump().rawStream = stream;
        MakeUnif = 1;
        Script(0);
        h.PressStatusOk();
        h.CancelPrompt();
        h.CancelPrompt();
        h.CancelPrompt();
        h.CancelLongPrompt();
        ASSERT_EQ(Dump(), 1);
        Bytes nes = File("Finished/game.nes");
        ASSERT_GE(nes.size(), 16u);
        EXPECT_EQ(nes[6], c.flags6);
        Bytes unif = File("Finished/game.unf");
        std::string text(unif.begin(), unif.end());
        // A plain text search is enough because the PRG is 0xEA throughout and cannot contain the
        // tag. The value sits 8 bytes on, after the ID and the length.
        size_t mirr = text.find("MIRR");
        ASSERT_NE(mirr, std::string::npos);
        EXPECT_EQ(unif[mirr + 8], c.mirr);
    }
}

TEST_F(DumpTest, MapperMinusOneBuildsOnlyTheUnifImage) {
    Bytes image = Image({"NROM", 0, 1, 1, true, true, 6});
    Insert(image);
    MakeUnif = 1;
    Script(6);
    h.PressStatusOk();
    h.AnswerQuestion(ui::Answer::No, "Really has battery?");  // asked by the UNIF writer only
    h.CancelPrompt();
    h.CancelPrompt();
    h.CancelPrompt();
    h.CancelLongPrompt();
    ASSERT_EQ(Dump(), 1);
    EXPECT_FALSE(h.Exists("Finished/game.nes"));
    EXPECT_TRUE(h.Exists("Finished/game.unf"));
    // Unlike mapper 999, which builds nothing and keeps its raw files, -1 yields a UNIF image that
    // holds the data, so PRG and CHR are removed.
    EXPECT_FALSE(h.Exists("Parts/game.prg"));
    EXPECT_FALSE(h.Exists("Chars/game.chr"));
    EXPECT_TRUE(h.Exists("Saves/game.sav"));  // never deleted
    EXPECT_TRUE(h.user().ScriptDone());
}

TEST_F(DumpTest, BatteryIsAskedOncePerWriter) {
    Insert(Image({"NROM", 0, 1, 1, true, true, 0}));
    MakeUnif = 1;
    Script(0);
    h.PressStatusOk();
    h.AnswerQuestion(ui::Answer::Yes, "Really has battery?");
    h.AnswerQuestion(ui::Answer::Yes, "Really has battery?");
    h.CancelPrompt();
    h.CancelPrompt();
    h.CancelPrompt();
    h.CancelLongPrompt();
    ASSERT_EQ(Dump(), 1);
    EXPECT_TRUE(h.user().ScriptDone());
    int questions = 0;
    // Questions are recorded among the boxes, so counting them shows that each writer asked for
    // itself and the first answer was not reused.
    for (const Box& b : h.Boxes())
        if (b.text == "Really has battery?") ++questions;
    EXPECT_EQ(questions, 2);
    EXPECT_EQ(File("Finished/game.nes")[6] & 0x02, 0x02);
}

// A byte that never comes, anywhere in the stream: the link's box, the window closes, 0, and
// everything received so far stays as it is.
TEST_F(DumpTest, MissingByteAtAnyPosition) {
    // Stream: mirroring byte, PRG header (3), 16 KB, CHR header, 8 KB, end block.
    struct Case {
        const char* name;
        // Counted from 0: byte 0 is the mirroring, 1 to 3 the PRG header, and data starts at 4. An
        // announced interval adds a 3-byte block before the PRG header, so after 8 KB the reply to
        // the reset starts at 1 + 3 + 3 + 8192 = 8199 and its second byte is 8200.
        int64_t position;  // the device byte that comes too late
        bool interval;     // a reset every 8 KB, announced first
        size_t prgBytes;   // in the raw file afterwards
        bool prgExists;
    } cases[] = {
        {"mirroring byte", 0, false, 0, false},
        {"first header byte", 1, false, 0, false},
        {"block type", 3, false, 0, false},
        {"first data byte", 4, false, 0, true},
        {"inside the data", 4 + 5000, false, 5000, true},
        {"next header", 4 + 16384, false, 16384, true},
        {"first interval byte after a reset", 1 + 3 + 3 + 8192, true, 8192, true},
        {"second interval byte after a reset", 1 + 3 + 3 + 8192 + 1, true, 8192, true},
    };
    Bytes image = Image({"NROM", 0, 1, 1, false, true, 0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        h.user().ClearEvents();
        std::remove(h.PathOf("Parts/game.prg").c_str());
        Insert(image);
        // Clears the interval that an earlier case may have set; it would shift the positions of
        // the later bytes.
        h.console().Dump() = {};
        if (c.interval) h.console().Dump().firstIntervalKB = 8;
        h.console().DelayDeviceByte(static_cast<uint64_t>(c.position), 60'000'000);
        Script(0);
        ASSERT_EQ(Dump(), 0);
        EXPECT_EQ(
            h.Boxes(),
            (std::vector<Box>{{"ReadByteEx", "USB Error: Read Timeout", ui::BoxKind::Error}}));
        EXPECT_EQ(DlgStatus, ui::kNoWindow);
        // The raw file is created once the block type is known. A type byte that does not come
        // (position 3) leaves no file, while a missing first data byte (position 4) leaves an
        // empty one.
        EXPECT_EQ(h.Exists("Parts/game.prg"), c.prgExists);
        if (c.prgExists) {
            EXPECT_EQ(File("Parts/game.prg"),
                      Bytes(image.begin() + 16, image.begin() + 16 + c.prgBytes));
        }
        EXPECT_FALSE(h.Exists("Finished/game.nes"));
        EXPECT_TRUE(h.user().ScriptDone());
        h.console().ClearFaults();
        // The late byte arrives long after; a new dump starts clean.
        h.clock().SleepUs(120'000'000);
    }
}

TEST_F(DumpTest, FilesThatCannotBeCreated) {
    Insert(Image({"NROM", 0, 1, 1, false, true, 0}));
    SaveCRC = 1;
    // The two missing folders weigh differently: without the report the dump goes on after one
    // status line, but a raw file that cannot be opened ends it. The PRG folder exists, so the
    // failure comes at the CHR block.
    Path_CRC = h.PathOf("no-such-dir/");
    Path_CHR = h.PathOf("no-chr-dir/");
    Script(0);
    h.PressStatusOk();  // after "Unable to open output file!"
    ASSERT_EQ(Dump(), 0);
    std::vector<std::string> lines = h.StatusLines();
    EXPECT_EQ(std::count_if(
                  lines.begin(), lines.end(),
                  [](const std::string& l) { return l.find("CRC report") != std::string::npos; }),
              1);
    EXPECT_EQ(lines.back(), "Unable to open output file!");
    EXPECT_EQ(h.ReadFile("Parts/game.prg").size(), 16384u);  // the PRG block is kept
}

TEST_F(DumpTest, ARawFileThatCannotBeWrittenIsNoSuccess) {
    Insert(Image({"NROM", 0, 1, 1, false, true, 0}));
    // /dev/full can be opened but refuses the data with a disk-full error, so the failure shows up
    // when writing and gives a different message from a file that cannot be opened.
    std::filesystem::create_symlink("/dev/full", h.PathOf("Parts/game.prg"));
    Script(0);
    h.PressStatusOk();
    ASSERT_EQ(Dump(), 0);
    EXPECT_EQ(h.StatusLines().back(), "Unable to write output file!");
    EXPECT_FALSE(h.Exists("Finished/game.nes"));
    EXPECT_TRUE(h.Boxes().empty());
}

TEST_F(DumpTest, UnknownBlockTypeAborts) {
    Insert(Image({"NROM", 0, 1, 1, false, true, 0}));
    // The PRG block goes through first, so the unknown type is met in the middle of a dump with
    // data already received, and still no image may be built from it.
    h.console().Dump().unknownTypeAfterBlocks = 1;
    Script(0);
    h.PressStatusOk();
    ASSERT_EQ(Dump(), 0);
    EXPECT_EQ(h.StatusLines().back(), "Unknown block type 9! Aborting...");
    EXPECT_FALSE(h.Exists("Finished/game.nes"));
}

TEST_F(DumpTest, CancelsAndNames) {
    h.CancelPluginSelector();
    EXPECT_EQ(Dump(), 0);
    h.ChoosePlugin(0, 0);
    h.CancelPrompt();
    EXPECT_EQ(Dump(), 0);
    h.ChoosePlugin(0, 0);
    h.AnswerPrompt("");
    EXPECT_EQ(Dump(), 0);
    h.ChoosePlugin(0, 0);
    h.AnswerPrompt(std::string(300, 'n'));
    EXPECT_EQ(Dump(), 0);
    // The events are not cleared between the four attempts, so the exact list also shows that both
    // cancels and the empty name end without a box.
    EXPECT_EQ(h.Boxes(), (std::vector<Box>{{"USB Korvane - Dump Cart", "The file name is too long!",
                                            ui::BoxKind::Error}}));
    // The selector and the name are settled before the first upload, so none of these attempts
    // sends the console a byte.
    EXPECT_TRUE(h.console().HostBytes().empty());
}

// The program's own plugin set and demo cartridge, as the run command installs them.
TEST(DumpWithThePluginSet, DemoCartridgeComesBackAsItWent) {
    Harness h;
    const std::string set = KORVANE_PLUGIN_SET_DIR;
    std::filesystem::copy(set + "/Plugdone", h.PathOf("Plugdone"),
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(set + "/mappers.dat", h.PathOf("mappers.dat"));
    std::filesystem::copy_file(set + "/demo.nes", h.PathOf("demo.nes"));
    // The cartridge comes from the ini here and not from Insert(), so Startup() has to find the
    // virtual console and load the image through the program's own configuration.
    h.WriteIni("[Virtual Console]\nEnabled=1\nCartridge=demo.nes\n");
    SetDriverOverride(nullptr);
    ASSERT_TRUE(h.Run([] { Startup(); }));
    ASSERT_EQ(HWVer, 4u);
    // The dump does not create its folders; as FilesThatCannotBeCreated shows, a missing one ends
    // it.
    for (const char* dir : {"Parts", "Finished"}) h.MakeDir(dir);
    h.ChoosePlugin(0, 0);  // NES-NROM
    h.AnswerPrompt("demo-dump");
    h.PressStatusOk();
    int result = -1;
    ASSERT_TRUE(h.Run([&] { result = CMD_DUMPCART(); }));
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(h.ReadFile("Finished/demo-dump.nes") == h.ReadFile("demo.nes"));
}
