// Play Regdump end to end: the plugin of each dialect, the pairs and frame markers on the wire, the
// progress per frame, what the console's register-dump program decoded, and the failures.
#include <gtest/gtest.h>

#include <filesystem>

#include "commands/c_regplay.h"
#include "commands/console_commands.h"
#include "harness.h"
#include "link/io.h"
#include "vcon/music_programs.h"

using harness::Box;
using harness::Harness;
using Bytes = std::vector<uint8_t>;
using vcon::RegWrite;
using Writes = std::vector<RegWrite>;

namespace {

// The command's own boxes carry this caption. Those raised by the link carry the name of the link
// function instead, such as LoadPlugin.
constexpr const char* kCaption = "USB Korvane - Play Register Dump";

class RegPlay : public testing::Test {
  protected:
    // Both plugin files are in place for each test, so the one about a missing plugin has to
    // remove its file first.
    void SetUp() override {
        h.WritePlugin("rdump1.bin", "rdump1");
        h.WritePlugin("rdump2.bin", "rdump2");
        ASSERT_EQ(OpenPort(), 1);
    }

    // Plays a dump of the dialect (true: NES) through the command; the OK at the end.
    int Play(const std::string& text, bool nes) {
        // The answers are queued in the order the command asks for them: the file, the dialect,
        // then OK in the status window. All must be there before the run, as nobody can step in
        // during it.
        h.WriteFile("dump.txt", text);
        h.AnswerFile(h.PathOf("dump.txt"));
        h.AnswerQuestion(nes ? ui::Answer::Yes : ui::Answer::No,
                         "What type of register dump is this?");
        h.PressStatusOk();
        // Clears what opening the port recorded. The log of a run then begins with the command's
        // reset, and Stream() can count its offset from the first byte.
        h.console().ClearLog();
        int result = -1;
        EXPECT_TRUE(h.Run([&] { result = CMD_REGPLAY(); }));
        return result;
    }

    // What the command sent after the plugin's load and run frames.
    Bytes Stream() {
        Bytes all = h.console().HostBytes();
        // A 5-byte load frame, the 1024-byte code block and a 5-byte run frame make 1034 bytes. If
        // fewer were sent, playback never began and the result is empty, which keeps the iterator
        // in range.
        const size_t frames = 5 + 1024 + 5;
        return all.size() < frames ? Bytes{} : Bytes(all.begin() + frames, all.end());
    }

    // When no dump program ran, the test is marked as failed and an empty record is returned, so
    // the checks that follow can go on without a null pointer.
    const vcon::RegDumpRecord& Record() {
        const vcon::RegDumpRecord* r = vcon::RegDumpOf(h.console());
        static const vcon::RegDumpRecord none;
        EXPECT_NE(r, nullptr) << "no register-dump program ran";
        return r ? *r : none;
    }

    Harness h;
};

// The first byte is 0x80, plus 0x40 when the value's top bit is set, plus the low five bits of the
// register; the second is the value's low seven bits. For 0x4008 and 0xF8 that is 0x80 + 0x40 +
// 0x08 = 0xC8 and 0x78. The top bit is set in first bytes and clear in second ones, so the two can
// be told apart.
TEST(RegDumpEncoding, PairsFollowTheFormula) {
    struct Case {
        unsigned reg, value;
        uint8_t first, second;
    } cases[] = {
        {0x4015, 0x0F, 0x95, 0x0F},
        {0x4008, 0xF8, 0xC8, 0x78},
        {0x4010, 0x80, 0xD0, 0x00},
        {0x30, 0xA5, 0xD0, 0x25},
        {0x10, 0x20, 0x90, 0x20},
        // 0x80 | 0x40 | 0x1F: never the frame marker 0xFF.
        {0x401F, 0x80, 0xDF, 0x00},
        {0x401F, 0xFF, 0xDF, 0x7F},
        {0x4000, 0x00, 0x80, 0x00},
    };
    for (const Case& c : cases) {
        RegPair p = EncodeRegWrite(c.reg, c.value);
        EXPECT_EQ(p.first, c.first) << std::hex << c.reg << " " << c.value;
        EXPECT_EQ(p.second, c.second) << std::hex << c.reg << " " << c.value;
    }
}

TEST_F(RegPlay, NesDumpSendsPairsAndAMarkerPerFrameWithProgressPerFrame) {
    // The dump mixes what the parser has to accept (indentation, no blanks after "Write:", a
    // carriage return) with what it must ignore: a comment and a lower-case "frame", which is a
    // keyword in the other dialect.
    const std::string dump =
        "\n\n   ; a log\n"
        "Write:  4015:0F\n"
        "Frame 1\n"
        "Write:  4008:F8\n"
        "  Write:  4010:80\n"
        "frame (not a keyword here)\n"
        "Frame 2\n"
        "Frame 3\n"
        "Write:4000:3F\r\n"
        "Write:  401F:80\n"
        "Frame 4\n";
    EXPECT_EQ(Play(dump, true), 1);
    EXPECT_EQ(h.console().Log().front().kind, vcon::Record::SetRts) << "reset first";
    // Each of the four frame lines becomes one 0xFF, and the empty frame 3 shows as two in a row.
    // The closing 95 00 is not in the dump: it is the end, a write of 0 to register 0x15.
    EXPECT_EQ(Stream(), (Bytes{0x95, 0x0F, 0xFF, 0xC8, 0x78, 0xD0, 0x00, 0xFF, 0xFF, 0x80, 0x3F,
                               0xDF, 0x00, 0xFF, 0x95, 0x00}));
    // After the zeros of the start, each frame adds its share, 25 for one of four. The second 100
    // is set at the end of playback and not by a frame.
    EXPECT_EQ(h.ProgressValues(), (std::vector<int>{0, 0, 0, 25, 50, 75, 100, 100}));
    EXPECT_EQ(h.StatusLines(),
              (std::vector<std::string>{"Resetting USB Korvane...", "Loading plugin...",
                                        "Initializing plugin...", "Playing...", "...done!"}));
    const vcon::RegDumpRecord& r = Record();
    EXPECT_EQ(r.program, "rdump1");
    ASSERT_EQ(r.frames.size(), 4u);
    EXPECT_EQ(r.frames[0].writes, (Writes{{0x15, 0x0F}}));
    EXPECT_EQ(r.frames[1].writes, (Writes{{0x08, 0xF8}, {0x10, 0x80}}));
    EXPECT_TRUE(r.frames[2].writes.empty());
    EXPECT_EQ(r.frames[3].writes, (Writes{{0x00, 0x3F}, {0x1F, 0x80}}));
    // The end pair comes after the last marker, so it stays in the frame that is still open and
    // the count of finished frames remains four.
    EXPECT_EQ(r.open.writes, (Writes{{0x15, 0x00}}));
    EXPECT_TRUE(r.Ended());
    EXPECT_EQ(r.strayBytes, 0u);
    EXPECT_EQ(h.console().Log().back().kind, vcon::Record::Purge) << "reset after the OK";
}

// With no frame line there is nothing to divide the progress by: it stays at 0 and goes to 100 at
// the end. The pairs are sent all the same and stay in the open frame.
TEST_F(RegPlay, NesDumpWithoutFramesSendsItsPairsAndTheEndOnly) {
    EXPECT_EQ(Play("Write:  4000:30\nWrite:  4001:08\n", true), 1);
    EXPECT_EQ(Stream(), (Bytes{0x80, 0x30, 0x81, 0x08, 0x95, 0x00}));
    EXPECT_EQ(h.ProgressValues(), (std::vector<int>{0, 0, 0, 100}));
    EXPECT_TRUE(Record().frames.empty());
    EXPECT_TRUE(Record().Ended());
}

TEST_F(RegPlay, LeadingEmptyLinesChangeNothing) {
    const std::string dump = "Write:  4015:0F\nFrame\nWrite:  4003:FF\nFrame\n";
    EXPECT_EQ(Play(dump, true), 1);
    // The stream is copied before the second run, because Play() clears the log. The added lines
    // include one with just a carriage return and one with just blanks and a tab.
    const Bytes plain = Stream();
    EXPECT_EQ(Play("\n\n\r\n   \t\n" + dump, true), 1);
    EXPECT_EQ(Stream(), plain);
}

// In this dialect "frame" is the keyword and "Frame" is not. The low byte of the address goes
// through the same formula, so 9030 and 9010 both arrive as register 0x10, the first as D0 25
// because 0xA5 has its top bit set.
TEST_F(RegPlay, Vrc7DumpPausesPerFrameAndSendsNoMarker) {
    const std::string dump =
        "9030  A5\n"
        "9010  20\n"
        "frame\n"
        "Frame (not a keyword here)\n"
        "9020 1F\n"
        "frame\n"
        "frame\n"
        "Write:  4015:0F (not a VRC7 line)\n"
        "9000  01\n";
    EXPECT_EQ(Play(dump, false), 1);
    EXPECT_EQ(Stream(), (Bytes{0xD0, 0x25, 0x90, 0x20, 0x80, 0x1F, 0x80, 0x01, 0x95, 0x00}));
    EXPECT_EQ(h.ProgressValues(), (std::vector<int>{0, 0, 0, 33, 66, 100, 100}));
    // The pauses: 16 ms after each frame line.
    std::vector<uint64_t> times;
    for (const auto& r : h.console().Log())
        if (r.kind == vcon::Record::HostByte) times.push_back(r.timeUs);
    // The first frame sends four bytes, at offsets 0 to 3, and the second sends two. Offsets 4 and
    // 6 are thus the first bytes after a pause.
    const size_t pairsStart = 5 + 1024 + 5;
    ASSERT_EQ(times.size(), pairsStart + 10);
    EXPECT_EQ(times[pairsStart + 4] - times[pairsStart + 3], 16'000u);
    // Two frame lines follow each other here, so their pauses add up to 2 x 16 ms.
    EXPECT_EQ(times[pairsStart + 6] - times[pairsStart + 5], 32'000u);
    const vcon::RegDumpRecord& r = Record();
    EXPECT_EQ(r.program, "rdump2");
    // Three frame lines give two recorded frames: without markers the program can tell frames
    // apart only by the pauses, and the double one is a single gap to it.
    ASSERT_EQ(r.frames.size(), 2u);
    EXPECT_EQ(r.frames[0].writes, (Writes{{0x10, 0xA5}, {0x10, 0x20}}));
    EXPECT_EQ(r.frames[1].writes, (Writes{{0x00, 0x1F}}));
    EXPECT_EQ(r.open.writes, (Writes{{0x00, 0x01}, {0x15, 0x00}}));
    EXPECT_TRUE(r.Ended());
}

TEST_F(RegPlay, LongLinesAreJudgedByTheirStartAndUnreadableWritesAreSkippedAndCounted) {
    const std::string dump =
        "Write:  4015:0F      ; a comment that makes this line much longer than 31\n"
        ";;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;Frame (a comment, not a frame line)\n"
        "Write: something\n"
        "Frame\n"
        "Write:  40zz:01\n"
        "Write:  4002:FE\n";
    EXPECT_EQ(Play(dump, true), 1);
    // The first line is read in spite of its long comment, and the "Frame" far inside the second
    // adds no marker. 4002:FE becomes 0x80 + 0x40 + 0x02 = C2 and then 7E.
    EXPECT_EQ(Stream(), (Bytes{0x95, 0x0F, 0xFF, 0xC2, 0x7E, 0x95, 0x00}));
    // The two skipped lines are the third, which has no register, and the fifth, where 40zz is not
    // a number. The note stands where "...done!" would be, and the command still returns 1.
    EXPECT_EQ(h.StatusLines().back(),
              "2 write lines could not be read and were skipped (the first: line 3).");
    EXPECT_EQ(h.ProgressValues(), (std::vector<int>{0, 0, 0, 100, 100}));
}

TEST_F(RegPlay, CancelInTheChooserOrTheQuestionDoesNothing) {
    h.CancelFile();
    int result = -1;
    EXPECT_TRUE(h.Run([&] { result = CMD_REGPLAY(); }));
    EXPECT_EQ(result, 0);
    h.WriteFile("dump.txt", "Frame\n");
    h.AnswerFile(h.PathOf("dump.txt"));
    // The second run gets past the chooser and is cancelled at the dialect question, so the
    // question is the one box recorded for both runs.
    h.AnswerQuestion(ui::Answer::Cancel);
    EXPECT_TRUE(h.Run([&] { result = CMD_REGPLAY(); }));
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(h.console().HostBytes().empty());
    EXPECT_TRUE(harness::ControlEvents(h.console()).empty());
    EXPECT_EQ(h.Boxes(),
              (std::vector<Box>{
                  {kCaption, "What type of register dump is this?\nYES => Standard NES\nNO => VRC7",
                   ui::BoxKind::YesNoCancel}}));
}

TEST_F(RegPlay, ADumpThatCannotBeOpenedSaysSo) {
    int result = -1;
    EXPECT_TRUE(h.Run([&] { result = RegPlayNES(h.PathOf("gone.txt")); }));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(h.Boxes(), (std::vector<Box>{{kCaption, "Unable to open the register dump!",
                                            ui::BoxKind::PlainError}}));
    // The plugin is already loaded and started when the dump is opened, so this error comes late,
    // and the status window has to be closed on the way out.
    EXPECT_EQ(h.StatusLines().back(), "Initializing plugin...");
    EXPECT_TRUE(h.user().EventsOf(ui::headless::Event::WindowClosed).size() == 1);
}

TEST_F(RegPlay, AMissingPluginIsTheLinksBox) {
    std::filesystem::remove(h.PathOf("Plugdone/rdump2.bin"));
    h.WriteFile("dump.txt", "9010 20\n");
    int result = -1;
    EXPECT_TRUE(h.Run([&] { result = RegPlayVRC7(h.PathOf("dump.txt")); }));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(
        h.Boxes(),
        (std::vector<Box>{{"LoadPlugin", "Failed to open plugin file!", ui::BoxKind::Error}}));
}

TEST_F(RegPlay, AFailedWriteStopsThePlaybackAfterTheLinksBox) {
    std::string dump;
    // Each frame holds two writes and a marker, which are collected and sent as one write. That is
    // why the count of writes to let through, 5 + 1 + 5 + 2 = 13, makes the third frame fail.
    for (int f = 0; f < 5; ++f) dump += "Write:  4000:30\nWrite:  4001:08\nFrame\n";
    h.WriteFile("dump.txt", dump);
    // Writes: load frame (5), code block, run frame (5), then one per frame; the third fails.
    h.console().FailCall(vcon::Call::Write, 5 + 1 + 5 + 2, 1);
    int result = -1;
    EXPECT_TRUE(h.Run([&] { result = RegPlayNES(h.PathOf("dump.txt")); }));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(h.Boxes(),
              (std::vector<Box>{{"WriteByteEx", "USB Error: Write Failed", ui::BoxKind::Error}}));
    EXPECT_EQ(Record().frames.size(), 2u) << "nothing after the failed frame";
    EXPECT_FALSE(Record().Ended());
    // The bar had reached the third of five frames, 60, when playback stopped. It must not go on
    // to 100 as it does after a complete run.
    EXPECT_EQ(h.ProgressValues().back(), 60);
    EXPECT_EQ(h.user().EventsOf(ui::headless::Event::WindowClosed).size(), 1u);
}

// The plugin set built for the virtual console starts these programs.
TEST(MusicPlugins, TheGeneratedPluginsStartTheirDevicePrograms) {
#ifdef KORVANE_PLUGIN_SET_DIR
    Harness h;
    ASSERT_EQ(OpenPort(), 1);
    for (const char* name : {"rdump1", "rdump2", "regtest"}) {
        SCOPED_TRACE(name);
        const std::string file = std::string(name) + ".bin";
        // Copies the built plugin into the harness's folder, where LoadPlugin() looks for it, and
        // replaces a file of the same name if there is one.
        std::filesystem::copy_file(std::string(KORVANE_PLUGIN_SET_DIR) + "/Plugdone/" + file,
                                   h.PathOf("Plugdone/" + file),
                                   std::filesystem::copy_options::overwrite_existing);
        // The reset stops the program of the previous round. Loading comes next and RunCode()
        // last, since it starts what has just been loaded.
        ResetNES(0);
        ASSERT_EQ(LoadPlugin(file), 1);
        ASSERT_EQ(RunCode(), 1);
        ReadByteReady();  // the console catches up
        EXPECT_EQ(h.console().RunningProgram(), name);
    }
#else
    GTEST_SKIP() << "built without the plugin set";
#endif
}

}  // namespace
