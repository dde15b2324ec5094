// Dump Cart with "Read twice and compare", end to end on a virtual cartridge behind a dirty
// contact: identical reads, reads that differ in one chip, a third read that settles them, and
// bytes that no two reads agree on.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "commands/console_commands.h"
#include "commands/dump_settings.h"
#include "harness.h"
#include "link/io.h"
#include "state/catalogue.h"
#include "state/settings.h"
#include "vcon/cartridge.h"
#include "vcon/dirty_contact.h"

using harness::Harness;
using Lines = std::vector<std::string>;

namespace {

// NROM, 32K PRG and 8K CHR of distinct bytes, vertical mirroring, a battery when asked.
std::string Image(bool battery) {
    std::string image =
        harness::Ines{.prg16 = 2, .chr8 = 1, .vertical = true, .battery = battery}.HeaderText();
    uint32_t x = 99;
    for (size_t i = 0; i < 0x8000 + 0x2000; ++i) {
        x = x * 1103515245u + 12345u;
        image.push_back(static_cast<char>(x >> 16));
    }
    return image;
}

// Offsets at which a and b differ.
std::vector<size_t> Differences(const std::string& a, const std::string& b) {
    std::vector<size_t> at;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i]) at.push_back(i);
    return at;
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class DumpTwiceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        h.UseOutputFolders();
        SaveCRC = SaveFiles = MakeUnif = 0;
        ReadTwice = 1;
        // The category rows leave the file and number fields blank.
        h.WriteCatalogue(10, {{"*", "", "", "0"},
                              {"NES-NROM-256", "dump_nrom.bin", "0", "test dumper"},
                              {"*", "", "", "0"}});
        ASSERT_TRUE(BuildCatalogue(h.PathOf("mappers.dat"), nullptr));
        h.WritePlugin("clear.bin", "clear");
        h.WritePlugin("dump_nrom.bin", "dump_nrom");
        ASSERT_EQ(OpenPort(), 1);
    }
    void TearDown() override { ReadTwice = 0; }

    void Insert(const std::string& image) { ASSERT_TRUE(h.InsertImage(image)); }

    void Contact(vcon::CartBus bus, uint16_t from, uint16_t to, uint8_t bits, uint32_t chance,
                 uint64_t seed) {
        vcon::DirtyContact c;
        c.enabled = true;
        c.bus = bus;
        c.from = from;
        c.to = to;
        c.bits = bits;
        c.chancePerMillion = chance;
        c.seed = seed;
        h.console().SetDirtyContact(c);
    }

    // Picks the plugin and the name; the status window's OK is queued by each test in its place.
    void Script() {
        h.ChoosePlugin(0, 0);
        h.AnswerPrompt("game");
    }

    int Dump() {
        int result = -1;
        EXPECT_TRUE(h.Run([&] { result = CMD_DUMPCART(); }));
        EXPECT_TRUE(h.user().ScriptDone());
        return result;
    }

    // The status lines after the later read's last block.
    Lines AfterLastBlock() {
        Lines lines = h.StatusLines();
        auto done = std::find(lines.rbegin(), lines.rend(), "...done!");
        return Lines(done.base(), lines.end());
    }

    std::vector<std::string> Programs() {
        std::vector<std::string> programs;
        for (const auto& r : h.console().Log())
            if (r.kind == vcon::Record::ProgramStart) programs.push_back(r.text);
        return programs;
    }

    Harness h;
};

}  // namespace

TEST_F(DumpTwiceTest, IdenticalReadsSayOneLineAndTheDumpGoesOn) {
    const std::string image = Image(true);
    Insert(image);
    // Resets every 16 KB: the second read takes its reset exchanges as the first does.
    h.console().Dump().firstIntervalKB = 16;
    SaveCRC = 1;
    Script();
    h.PressStatusOk();
    h.AnswerQuestion(ui::Answer::Yes, "Really has battery?");
    ASSERT_EQ(Dump(), 1);
    const Lines lines = h.StatusLines();
    auto second = std::find(lines.begin(), lines.end(), "Reading the cartridge a second time...");
    ASSERT_NE(second, lines.end());
    // The second read starts as the first: reset, clear.bin, reset, the plugin.
    EXPECT_EQ(Lines(second + 1, second + 6),
              (Lines{"Resetting USB Korvane...", "Unloading any existing plugin...",
                     "Resetting USB Korvane...", "Loading plugin...", "Running plugin..."}));
    EXPECT_EQ(std::count(second, lines.end(), "Resetting USB Korvane as requested by plugin..."),
              3);  // after KB 16, 32 and 48 of 32 + 8 + 8
    for (const char* block :
         {"Dumping 32K PRG ROM (second read)...", "Dumping 8K CHR ROM (second read)...",
          "Dumping 8K WRAM (second read)..."})
        EXPECT_NE(std::find(second, lines.end(), block), lines.end()) << block;
    EXPECT_EQ(AfterLastBlock(),
              (Lines{"Read twice: PRG, CHR and WRAM identical.", "Dump complete!"}));
    const std::vector<std::string> programs = Programs();
    EXPECT_EQ(std::count(programs.begin(), programs.end(), "clear"), 2);
    EXPECT_EQ(std::count(programs.begin(), programs.end(), "dump_nrom"), 2 * 4);
    // As after one read: the image, no raw PRG and CHR, no files of the second read.
    EXPECT_EQ(h.ReadFile("Finished/game.nes"), image);
    EXPECT_FALSE(h.Exists("Parts/game.prg"));
    EXPECT_FALSE(h.Exists("Parts/game.2.prg"));
    EXPECT_FALSE(h.Exists("Chars/game.2.chr"));
    EXPECT_FALSE(h.Exists("Saves/game.2.sav"));
    const std::string report = h.ReadFile("CRC/game.txt");
    EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 3);
}

TEST_F(DumpTwiceTest, ReadsThatDifferInOneChipMakeNoImageAndKeepBothReads) {
    const std::string image = Image(true);
    const std::string prg = image.substr(16, 0x8000);
    const std::string chr = image.substr(16 + 0x8000);
    const std::string wram(0x2000, '\0');
    struct Case {
        const char* chip;
        vcon::CartBus bus;
        uint16_t from, to;
        const char* file;    // the chip's raw file
        std::string data;    // what the cartridge holds
        const char* second;  // the second read's file
    };
    const Case cases[] = {
        {"PRG", vcon::CartBus::Cpu, 0x8000, 0xFFFF, "Parts/game.prg", prg, "Parts/game.2.prg"},
        {"CHR", vcon::CartBus::Ppu, 0x0000, 0x1FFF, "Chars/game.chr", chr, "Chars/game.2.chr"},
        {"WRAM", vcon::CartBus::Cpu, 0x6000, 0x7FFF, "Saves/game.sav", wram, "Saves/game.2.sav"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chip);
        for (const char* f : {"Parts/game.prg", "Chars/game.chr", "Saves/game.sav",
                              "Parts/game.2.prg", "Chars/game.2.chr", "Saves/game.2.sav"})
            std::filesystem::remove(h.PathOf(f));
        h.user().ClearEvents();
        Insert(image);
        Contact(c.bus, c.from, c.to, 0x08, 2000, 7);
        SaveCRC = 1;
        Script();
        h.AnswerQuestion(ui::Answer::No, "third time");
        h.PressStatusOk();
        ASSERT_EQ(Dump(), 0);

        // Both reads are there, raw, whatever SaveFiles says; no image.
        const std::string first = h.ReadFile(c.file);
        const std::string second = h.ReadFile(c.second);
        ASSERT_EQ(first.size(), c.data.size());
        ASSERT_EQ(second.size(), c.data.size());
        for (const std::string* read : {&first, &second})
            for (size_t at : Differences(*read, c.data))
                EXPECT_EQ((*read)[at] ^ c.data[at], 0x08) << at;
        EXPECT_FALSE(h.Exists("Finished/game.nes"));
        for (const Case& other : cases) {
            if (&other == &c) continue;
            EXPECT_EQ(h.ReadFile(other.file), other.data) << other.file;
            EXPECT_EQ(h.ReadFile(other.second), other.data) << other.second;
        }

        // Which chip, how many bytes, and the first offset with both values.
        const std::vector<size_t> differ = Differences(first, second);
        ASSERT_FALSE(differ.empty());
        char where[64];
        snprintf(where, sizeof where, "at 0x%04zX (0x%02X first read, 0x%02X second read)",
                 differ[0], static_cast<uint8_t>(first[differ[0]]),
                 static_cast<uint8_t>(second[differ[0]]));
        const std::string line = std::string(c.chip) +
                                 " differs: " + std::to_string(differ.size()) + " bytes of " +
                                 std::to_string(c.data.size()) + ", " + where;
        const Lines after = AfterLastBlock();
        ASSERT_EQ(after.size(), 3u);
        EXPECT_EQ(after[0], "The two reads differ:");
        EXPECT_TRUE(Contains(after[1], line)) << after[1] << "\n" << line;
        EXPECT_EQ(after[2], "Dump stopped: the reads differ, so no image was made.");
        const std::vector<harness::Box> boxes = h.Boxes();
        ASSERT_EQ(boxes.size(), 2u);  // the question, then the warning
        EXPECT_TRUE(Contains(boxes[0].text, after[1]));
        EXPECT_EQ(boxes[1].kind, ui::BoxKind::Warning);
        EXPECT_TRUE(Contains(boxes[1].text, after[1]));
        EXPECT_TRUE(Contains(boxes[1].text, h.PathOf(c.file)));
        EXPECT_TRUE(Contains(boxes[1].text, h.PathOf(c.second)));
        // The CRC report has a line for every raw file of both reads.
        const std::string report = h.ReadFile("CRC/game.txt");
        for (const char* name :
             {"game.prg ", "game.chr ", "game.sav ", "game.2.prg ", "game.2.chr ", "game.2.sav "})
            EXPECT_TRUE(Contains(report, name)) << name;
    }
}

TEST_F(DumpTwiceTest, AThirdReadSettlesByMajorityAndTheImageIsMadeFromIt) {
    const std::string image = Image(false);
    Insert(image);
    Contact(vcon::CartBus::Cpu, 0x8000, 0xFFFF, 0x02, 1000, 3);
    Script();
    h.AnswerQuestion(ui::Answer::Yes, "third time");
    h.PressStatusOk();
    ASSERT_EQ(Dump(), 1);
    // The reads were dirty, yet the image is the cartridge's.
    EXPECT_EQ(h.ReadFile("Finished/game.nes"), image);
    const std::string first = h.ReadFile("Parts/game.1.prg");
    const std::string second = h.ReadFile("Parts/game.2.prg");
    const std::string third = h.ReadFile("Parts/game.3.prg");
    EXPECT_NE(first, image.substr(16, 0x8000));
    EXPECT_NE(third, image.substr(16, 0x8000));
    // The settled raw PRG is in the image and goes as usual; CHR read alike has no first copy.
    EXPECT_FALSE(h.Exists("Parts/game.prg"));
    EXPECT_FALSE(h.Exists("Chars/game.1.chr"));
    EXPECT_EQ(h.ReadFile("Chars/game.3.chr"), image.substr(16 + 0x8000));
    const std::string settled = std::to_string(Differences(first, second).size()) + " bytes";
    EXPECT_EQ(AfterLastBlock(),
              (Lines{"Third read: " + settled + " settled by majority.",
                     "Read three times: " + settled +
                         " settled by majority; the images are made from the settled data.",
                     "Dump complete!"}));
    const std::vector<harness::Box> boxes = h.Boxes();
    ASSERT_EQ(boxes.size(), 3u);  // the question, the warning, the image's message
    EXPECT_EQ(boxes[1].kind, ui::BoxKind::Warning);
    EXPECT_TRUE(Contains(boxes[1].text, "settled all " + settled +
                                            " by majority, and the images are made from the "
                                            "settled data"));
    EXPECT_TRUE(Contains(boxes[2].text, ".NES created successfully!"));
}

TEST_F(DumpTwiceTest, BytesAllThreeReadsDisagreeOnAreNotSettled) {
    const std::string image = Image(false);
    Insert(image);
    // Two bits that flip half the time in the first 16 bytes: some bytes come back three ways.
    Contact(vcon::CartBus::Cpu, 0x8000, 0x800F, 0x03, 500000, 11);
    SaveFiles = 1;
    Script();
    h.AnswerQuestion(ui::Answer::Yes, "third time");
    h.PressStatusOk();
    ASSERT_EQ(Dump(), 0);
    EXPECT_FALSE(h.Exists("Finished/game.nes"));
    const std::string first = h.ReadFile("Parts/game.prg");
    const std::string second = h.ReadFile("Parts/game.2.prg");
    const std::string third = h.ReadFile("Parts/game.3.prg");
    size_t threeWays = 0, settled = 0;
    for (size_t i = 0; i < first.size(); ++i) {
        if (first[i] == second[i]) continue;
        if (third[i] != first[i] && third[i] != second[i])
            ++threeWays;
        else
            ++settled;
    }
    ASSERT_GT(threeWays, 0u);
    const Lines lines = h.StatusLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "The two reads differ:"), lines.end());
    const Lines after = AfterLastBlock();  // after the third read
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[0], "Third read: " + std::to_string(settled) + " bytes settled by majority.");
    EXPECT_TRUE(Contains(after[1], "PRG: " + std::to_string(threeWays) + " byte"));
    EXPECT_TRUE(Contains(after[1], "in all three reads"));
    EXPECT_EQ(after[2], "Dump stopped: the reads cannot be settled, so no image was made.");
    const std::vector<harness::Box> boxes = h.Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(Contains(boxes[1].text, after[1]));
    EXPECT_TRUE(Contains(boxes[1].text, "no image was made"));
    // The first read stays where it was; nothing was settled into it.
    EXPECT_FALSE(h.Exists("Parts/game.1.prg"));
}

TEST_F(DumpTwiceTest, ABaseNameLeavesRoomForTheLaterReadsFiles) {
    h.ChoosePlugin(0, 0);
    h.AnswerPrompt(std::string(250, 'n'));  // 250 + ".2.prg" is more than a file name takes
    int result = -1;
    ASSERT_TRUE(h.Run([&] { result = CMD_DUMPCART(); }));
    EXPECT_EQ(result, 0);
    ASSERT_EQ(h.Boxes().size(), 1u);
    EXPECT_EQ(h.Boxes()[0].text, "The file name is too long!");
}

TEST_F(DumpTwiceTest, ASecondReadThatBreaksOffFailsTheDumpAndKeepsTheFirst) {
    const std::string image = Image(false);
    Insert(image);
    // A byte of the second read's end block lost: its last read times out.
    const uint64_t stream = 1 + 3 + 0x8000 + 3 + 0x2000 + 3;
    h.console().DropDeviceByte(2 * stream - 2);
    Script();
    ASSERT_EQ(Dump(), 0);
    const Lines lines = h.StatusLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Dumping 32K PRG ROM (second read)..."),
              lines.end());
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "Dump complete!"), lines.end());
    ASSERT_EQ(h.Boxes().size(), 1u);  // the link's own error
    EXPECT_EQ(h.Boxes()[0].kind, ui::BoxKind::Error);
    EXPECT_EQ(h.ReadFile("Parts/game.prg"), image.substr(16, 0x8000));
    EXPECT_FALSE(h.Exists("Parts/game.2.prg"));
    EXPECT_FALSE(h.Exists("Finished/game.nes"));
}
