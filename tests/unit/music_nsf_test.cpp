// Play NSF end to end: the upload on the wire, what the console's NSF player keeps, the player
// window's song stepping and replays, and the failures.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "commands/c_playnsf.h"
#include "commands/console_commands.h"
#include "harness.h"
#include "link/io.h"
#include "vcon/nsf_player.h"

using namespace nsf;

using harness::Box;
using harness::Harness;
using Bytes = std::vector<uint8_t>;
using namespace nsf_ids;

namespace {

// Goes from this source file up to the tests folder and down to data/nsf. It relies on __FILE__
// still leading to the source tree at run time; with a relative __FILE__, the working directory
// matters.
std::filesystem::path DataDir() {
    return std::filesystem::path(__FILE__).parent_path().parent_path() / "data" / "nsf";
}

// A file that cannot be opened gives an empty vector and no error, so callers have to check the
// size before they index into the header.
Bytes ReadData(const std::string& name) {
    std::ifstream in(DataDir() / name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// dataBytes comes first so that MakeNsf({300}) sets it alone and leaves the other fields at their
// defaults. The song numbers are single bytes, as in the header, so 255 is their limit.
struct Tune {
    size_t dataBytes = 0;
    uint8_t songs = 1;
    uint8_t start = 1;
    std::string name = "Name", artist = "Artist", copyright = "(c)";
};

// An NSF with a wrong magic (the client does not look at it) and distinct bytes everywhere.
Bytes MakeNsf(const Tune& t) {
    // The 128-byte header starts as zeros, so a text shorter than its field is terminated without
    // further work.
    Bytes f(128, 0);
    const char magic[] = "XXXX";
    std::copy(magic, magic + 4, f.begin());
    f[0x06] = t.songs;
    f[0x07] = t.start;
    // Three addresses, low byte first: load 0x8000 at offset 0x08, init 0x8003 at 0x0A and play
    // 0x8106 at 0x0C. They differ, so a swap shows.
    const uint8_t addresses[] = {0x00, 0x80, 0x03, 0x80, 0x06, 0x81};
    std::copy(std::begin(addresses), std::end(addresses), f.begin() + 8);
    // The text fields lie 32 bytes apart, so the copy is cut at 32 to keep a long name out of the
    // next field. A text of exactly 32 characters fills its field and has no terminator.
    auto text = [&](size_t at, const std::string& s) {
        std::copy(s.begin(), s.begin() + static_cast<long>(std::min<size_t>(s.size(), 32)),
                  f.begin() + static_cast<long>(at));
    };
    text(0x0E, t.name);
    text(0x2E, t.artist);
    text(0x4E, t.copyright);
    // The eight bank bytes are 0x10 to 0x17, all different, so a wrong order or offset is noticed
    // on the wire.
    for (int i = 0; i < 8; ++i) f[0x70 + i] = static_cast<uint8_t>(0x10 + i);
    // The data runs 3, 10, 17 and so on, modulo 256. As 7 is odd, the pattern repeats only after
    // 256 bytes, and a lost or doubled byte shifts everything behind it.
    for (size_t i = 0; i < t.dataBytes; ++i) f.push_back(static_cast<uint8_t>(i * 7 + 3));
    return f;
}

std::string AsString(const Bytes& b) {
    return std::string(b.begin(), b.end());
}

class PlayNsf : public testing::Test {
  protected:
    // The commands work on an open link, so each test starts with one. If the open fails, the
    // ASSERT here keeps the test body from running.
    void SetUp() override { ASSERT_EQ(OpenPort(), 1); }

    std::string Write(const std::string& name, const Bytes& content) {
        h.WriteFile(name, AsString(content));
        return h.PathOf(name);
    }

    // Runs the command on the file; `inPlayer` acts in the player window (nothing: Exit).
    int Play(const std::string& path, std::function<void(ui::Window)> inPlayer = nullptr) {
        h.AnswerFile(path);
        // The player is modal and would hold the command until someone leaves it, so this step is
        // queued before the run. Exit is clicked only if the window is still there and not already
        // ending, as inPlayer may have closed it or a failed replay may have ended it.
        h.user().InModal(kResource, [inPlayer](ui::Window w) {
            if (inPlayer) inPlayer(w);
            if (ui::IsWindow(w) && !ui::ModalEnded(w)) ui::UserClick(w, kExit);
        });
        int result = -1;
        EXPECT_TRUE(h.Run([&] { result = CMD_PLAYNSF(); }));
        return result;
    }

    // The player's record belongs to the console and not to one run of the command, so it can be
    // read after Play() returns and its upload count grows over several runs.
    vcon::NsfPlayer& Player() { return vcon::NsfPlayerOf(h.console()); }

    Harness h;
};

// The upload as the BIOS takes it: addresses, length, banks, songs, then the data.
Bytes ExpectedUpload(const Bytes& nsf) {
    // The fixed part is 1 + 6 + 3 + 8 + 2 = 20 bytes, and the data follows. A file with 300 data
    // bytes therefore makes 320 bytes on the wire, with the length at offsets 7 to 9.
    Bytes wire = {0x8E};
    wire.insert(wire.end(), nsf.begin() + 8, nsf.begin() + 14);
    // The length is what follows the header, sent as three bytes with the lowest first. The header
    // itself holds no such field that is copied here.
    const size_t length = nsf.size() - 128;
    wire.insert(wire.end(), {static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
                             static_cast<uint8_t>(length >> 16)});
    wire.insert(wire.end(), nsf.begin() + 0x70, nsf.begin() + 0x78);
    wire.insert(wire.end(), {nsf[6], nsf[7]});
    wire.insert(wire.end(), nsf.begin() + 128, nsf.end());
    return wire;
}

TEST_F(PlayNsf, RealFilesUploadAndThePlayerKeepsTheirHeaderAndMusicData) {
    for (const char* name : {"db_apu.nsf", "test_vrc7.nsf", "patch_vrc7.nsf", "nsf2_init_play.nsf",
                             "nsf_init_y.nsf"}) {
        SCOPED_TRACE(name);
        // Clears the bytes of the previous file, so that HostBytes() can be compared with a single
        // upload.
        h.console().ClearLog();
        const Bytes nsf = ReadData(name);
        ASSERT_GT(nsf.size(), 128u) << "missing test file " << (DataDir() / name);
        // Reads a 16-bit value stored low byte first. The shift binds tighter than the or, so
        // bytes 0x03 0x80 give 0x8003.
        auto word = [&](size_t at) { return static_cast<uint16_t>(nsf[at] | nsf[at + 1] << 8); };
        auto text = [&](size_t at) {
            std::string s(nsf.begin() + static_cast<long>(at),
                          nsf.begin() + static_cast<long>(at + 32));
            // Cuts at the first zero byte. Without one, find() returns npos and substr() keeps all
            // 32 characters.
            return s.substr(0, s.find('\0'));
        };
        // Playing and song are noted from inside the player window: when the command returns, its
        // final reset has already stopped the playback.
        bool playing = false;
        uint8_t playingSong = 0;
        EXPECT_EQ(Play((DataDir() / name).string(),
                       [&](ui::Window w) {
                           playing = vcon::NsfPlaying(h.console());
                           playingSong = Player().song;
                           EXPECT_EQ(ui::GetText(w, kName), text(0x0E));
                           EXPECT_EQ(ui::GetText(w, kArtist), text(0x2E));
                           EXPECT_EQ(ui::GetText(w, kCopyright), text(0x4E));
                           EXPECT_EQ(ui::GetText(w, kSong), std::to_string(nsf[7]));
                           EXPECT_EQ(ui::GetText(w, kTotal), std::to_string(nsf[6]));
                       }),
                  1);
        const vcon::NsfUpload& u = Player().upload;
        EXPECT_TRUE(u.complete);
        EXPECT_EQ(u.load, word(0x08));
        EXPECT_EQ(u.init, word(0x0A));
        EXPECT_EQ(u.play, word(0x0C));
        EXPECT_EQ(u.length, nsf.size() - 128);
        EXPECT_TRUE(std::equal(u.banks.begin(), u.banks.end(), nsf.begin() + 0x70));
        EXPECT_EQ(u.totalSongs, nsf[6]);
        EXPECT_EQ(u.startSong, nsf[7]);
        EXPECT_EQ(u.data, Bytes(nsf.begin() + 128, nsf.end()));
        // Nothing beyond the announced length reached the player.
        EXPECT_EQ(Player().extraBytes, 0u);
        // The whole stream is compared, so this also shows that leaving the player sends no
        // further byte; the closing reset works through the control lines.
        EXPECT_EQ(h.console().HostBytes(), ExpectedUpload(nsf));
        EXPECT_TRUE(playing);
        EXPECT_EQ(playingSong, nsf[7]);
        EXPECT_FALSE(vcon::NsfPlaying(h.console())) << "the command ends with a reset";
    }
    // One upload for each of the five files. ClearLog() empties the traffic log but leaves this
    // count alone.
    EXPECT_EQ(Player().uploads, 5);
}

TEST_F(PlayNsf, SendsTheAnnouncedLengthLowByteFirstAndExactlyThatManyBytes) {
    struct Case {
        size_t dataBytes;
        Bytes length;
    } cases[] = {{0, {0, 0, 0}}, {300, {0x2C, 0x01, 0x00}}, {70000, {0x70, 0x11, 0x01}}};
    // 300 is 0x00012C and goes out as 2C 01 00; 70000 is 0x011170 and goes out as 70 11 01, which
    // needs the third byte. With no data the header is sent alone and the length is zero.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dataBytes);
        h.console().ClearLog();
        // Status lines add up over the runs; clearing them lets each case expect exactly the five
        // lines of one upload.
        h.user().ClearEvents();
        const Bytes nsf = MakeNsf({c.dataBytes});
        EXPECT_EQ(Play(Write("tune.nsf", nsf)), 1);
        const Bytes wire = h.console().HostBytes();
        ASSERT_GE(wire.size(), 10u);
        EXPECT_EQ(Bytes(wire.begin() + 7, wire.begin() + 10), c.length);
        EXPECT_EQ(wire, ExpectedUpload(nsf));
        EXPECT_EQ(Player().upload.data.size(), c.dataBytes);
        EXPECT_EQ(Player().extraBytes, 0u);
        EXPECT_EQ(h.StatusLines(),
                  (std::vector<std::string>{
                      "Resetting USB Korvane...", "Setting USB Korvane to NSF player mode...",
                      "Uploading NSF header...", "Uploading NSF data...", "...done!"}));
    }
}

// The bar shows the index of the whole block in relation to the number of whole blocks. Three
// blocks give 0, 33 and 66, and the remaining 100 bytes then set 100. Two blocks without a
// remainder stop at 50, and with no data nothing but the status window's own 0 appears.
TEST_F(PlayNsf, ProgressMovesAfterEachWholeBlockAndReachesHundredAfterTheRemainder) {
    struct Case {
        size_t dataBytes;
        std::vector<int> progress;  // the first 0 is the status window's own
    } cases[] = {
        {3 * 4096 + 100, {0, 0, 33, 66, 100}},
        {2 * 4096, {0, 0, 50}},
        {100, {0, 100}},
        {0, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dataBytes);
        h.user().ClearEvents();
        EXPECT_EQ(Play(Write("tune.nsf", MakeNsf({c.dataBytes}))), 1);
        EXPECT_EQ(h.ProgressValues(), c.progress);
    }
}

// Songs count from 1 to the total and wrap at both ends: with five songs, Next on 5 gives 1 and
// Previous on 1 gives 5. A file with a single song replays it on each click. The row with 255
// songs checks that Next on 255 gives 1 and does not overflow the byte to 0.
TEST_F(PlayNsf, SongsStepAndWrapBothWaysAndEachChangeReplays) {
    struct Case {
        uint8_t songs, start;
        std::vector<int> clicks;
        std::vector<uint8_t> played;  // the song of each replay
    } cases[] = {
        {5, 5, {kNext}, {1}},
        {5, 1, {kPrevious}, {5}},
        {5, 3, {kNext, kNext, kNext, kPrevious, kReplay}, {4, 5, 1, 5, 5}},
        {1, 1, {kNext, kPrevious, kReplay}, {1, 1, 1}},
        {255, 255, {kNext, kPrevious, kPrevious}, {1, 255, 254}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.songs) + " songs from " + std::to_string(c.start));
        Tune t;
        t.songs = c.songs;
        t.start = c.start;
        t.dataBytes = 10;
        const Bytes nsf = MakeNsf(t);
        std::vector<std::string> shown;
        EXPECT_EQ(Play(Write("tune.nsf", nsf),
                       [&](ui::Window w) {
                           for (int id : c.clicks) {
                               // The click is handled before UserClick() returns, replay included,
                               // so the song label can be read straight after it.
                               ui::UserClick(w, id);
                               shown.push_back(ui::GetText(w, kSong));
                           }
                       }),
                  1);
        const auto& replays = Player().replays;
        // The list must hold this file's replays alone, so a new upload has to start it afresh.
        // The sizes are asserted because the loop indexes three lists in step.
        ASSERT_EQ(replays.size(), c.played.size());
        for (size_t i = 0; i < replays.size(); ++i) {
            EXPECT_EQ(replays[i].song, c.played[i]) << "replay " << i;
            EXPECT_EQ(shown[i], std::to_string(c.played[i]));
            EXPECT_EQ(replays[i].totalSongs, c.songs);
            EXPECT_TRUE(
                std::equal(replays[i].banks.begin(), replays[i].banks.end(), nsf.begin() + 0x70));
        }
        // The current song stays in the global after the window has closed. Each row has at least
        // one replay, so back() is valid.
        EXPECT_EQ(NSF_cursong, c.played.back());
    }
}

TEST_F(PlayNsf, AReplayResetsSendsTheCommandWaitsThenTheBanksAndSongs) {
    Tune t;
    t.songs = 3;
    t.dataBytes = 20;
    const Bytes nsf = MakeNsf(t);
    size_t before = 0;
    EXPECT_EQ(Play(Write("tune.nsf", nsf),
                   [&](ui::Window w) {
                       // Marks where the log stands just before the click. What was recorded up to
                       // here belongs to the upload and is cut off below.
                       before = h.console().Log().size();
                       ui::UserClick(w, kNext);
                   }),
              1);
    const auto& log = h.console().Log();
    std::vector<vcon::Record> after(log.begin() + static_cast<long>(before), log.end());
    // The reset comes first, then 0x9F, a pause, and the ten bytes.
    auto reset = std::find_if(after.begin(), after.end(),
                              [](const vcon::Record& r) { return r.kind == vcon::Record::Reset; });
    // Must hold before the iterator is used as the start of the loop below. The log also contains
    // the reset made on leaving, but the search stops at the first one, which is the replay's.
    ASSERT_NE(reset, after.end());
    std::vector<vcon::Record> bytes;
    for (auto it = reset; it != after.end(); ++it)
        if (it->kind == vcon::Record::HostByte) bytes.push_back(*it);
    Bytes wire;
    for (const auto& r : bytes) wire.push_back(static_cast<uint8_t>(r.value));
    Bytes expected = {0x9F};
    expected.insert(expected.end(), nsf.begin() + 0x70, nsf.begin() + 0x78);
    // The total comes first and the song second: 3 songs, and Next from the default start song 1
    // plays 2.
    expected.insert(expected.end(), {3, 2});
    EXPECT_EQ(wire, expected);
    ASSERT_EQ(bytes.size(), 11u);
    // The times are in microseconds. At least 100 ms must lie between the command byte and the
    // first bank byte, as the console needs that time to be ready for the ten bytes.
    EXPECT_GE(bytes[1].timeUs - bytes[0].timeUs, 100'000u);
    EXPECT_TRUE(Player().upload.complete) << "a replay keeps the uploaded data";
    EXPECT_EQ(Player().upload.data.size(), 20u);
}

TEST_F(PlayNsf, TextsOfThirtyTwoCharactersWithoutTerminatorShowInFull) {
    Tune t;
    t.name = std::string(32, 'N');
    t.artist = "Short";
    t.copyright = std::string(31, 'C');
    EXPECT_EQ(Play(Write("tune.nsf", MakeNsf(t)),
                   [](ui::Window w) {
                       EXPECT_EQ(ui::GetText(w, kName), std::string(32, 'N'));
                       EXPECT_EQ(ui::GetText(w, kArtist), "Short");
                       EXPECT_EQ(ui::GetText(w, kCopyright), std::string(31, 'C'));
                   }),
              1);
    EXPECT_EQ(NSF_name, std::string(32, 'N'));
}

TEST_F(PlayNsf, AFileShorterThanItsHeaderIsRefusedBeforeAnythingIsSent) {
    // 127 is one byte short of the header, the largest size that must be refused. LoadNSF() is
    // called directly, as no chooser or player takes part.
    EXPECT_EQ(LoadNSF(Write("short.nsf", Bytes(127, 0x4E))), 0);
    EXPECT_EQ(h.Boxes(), (std::vector<Box>{{"USB Korvane - Play NSF",
                                            "Not an NSF file: shorter than its 128-byte header!",
                                            ui::BoxKind::PlainError}}));
    EXPECT_TRUE(h.console().HostBytes().empty());
    EXPECT_TRUE(harness::ControlEvents(h.console()).empty()) << "not even a reset";
    // The size is checked before the status window opens, so the user sees the box and nothing
    // else.
    EXPECT_TRUE(h.user().EventsOf(ui::headless::Event::WindowOpened).empty());
}

TEST_F(PlayNsf, AFileThatCannotBeOpenedSaysSoAndNothingHappens) {
    const std::string fifo = h.PathOf("pipe.nsf");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Opening a pipe for reading can block until someone writes to it. The call is therefore tried
    // in a child process first, and if it does not return there, the test stops here instead of
    // hanging.
    ASSERT_TRUE(harness::ReturnsInChild([&] { LoadNSF(fifo); }));
    // A path that does not exist and one that is no regular file must end in the same box, with no
    // status window text.
    for (const std::string& path : {h.PathOf("missing.nsf"), fifo}) {
        h.user().ClearEvents();
        EXPECT_EQ(LoadNSF(path), 0);
        EXPECT_EQ(h.Boxes(), (std::vector<Box>{{"USB Korvane - Play NSF", "Unable to open file!",
                                                ui::BoxKind::PlainError}}));
        EXPECT_TRUE(h.StatusLines().empty());
    }
    EXPECT_TRUE(h.console().HostBytes().empty());
}

TEST_F(PlayNsf, CancelledChooserDoesNothing) {
    h.CancelFile();
    int result = -1;
    EXPECT_TRUE(h.Run([&] { result = CMD_PLAYNSF(); }));
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(h.console().HostBytes().empty());
    EXPECT_TRUE(harness::ControlEvents(h.console()).empty());
}

TEST_F(PlayNsf, AFailedWriteIsTheLinksBoxThenTheCommandStopsAndResets) {
    // Writes: 0x8E, the header, the music data (one each, collected); the data fails.
    h.console().FailCall(vcon::Call::Write, 2, 1);
    // The 5000 data bytes are one full block of 4096 and a remainder. The first two writes,
    // command and header, pass, and the failure hits the data.
    h.AnswerFile(Write("tune.nsf", MakeNsf({5000})));
    int result = -1;
    EXPECT_TRUE(h.Run([&] { result = CMD_PLAYNSF(); }));
    EXPECT_EQ(result, 0);
    // The transcript holds lines and boxes in one sequence, so it proves the order: the status
    // code is written first and the link's box follows.
    const std::vector<std::string> transcript = h.Transcript();
    ASSERT_GE(transcript.size(), 2u);
    EXPECT_EQ(transcript[transcript.size() - 2], "line: FT STATUS = 4");
    EXPECT_EQ(transcript.back(), "box: [WriteByteEx] USB Error: Write Failed");
    // The link has already told the user, so the command must not add a box of its own.
    EXPECT_EQ(h.Boxes().size(), 1u);
    EXPECT_FALSE(Player().upload.complete);
    EXPECT_EQ(h.console().Log().back().kind, vcon::Record::Purge) << "the final reset";
}

TEST_F(PlayNsf, AFailedReplayClosesThePlayerWithZero) {
    h.AnswerFile(Write("tune.nsf", MakeNsf({10})));
    h.user().InModal(kResource, [&](ui::Window w) {
        // The failure is set when the player is already open, so the upload is not affected and
        // the replay is the first write to fail.
        h.console().FailCall(vcon::Call::Write);
        ui::UserClick(w, kReplay);
        // No Exit click is queued in this test: the failed replay itself has to end the window, or
        // the command would not return.
        EXPECT_TRUE(ui::ModalEnded(w));
    });
    int result = -1;
    EXPECT_TRUE(h.Run([&] { result = CMD_PLAYNSF(); }));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(h.Boxes().back(),
              (Box{"WriteByteEx", "USB Error: Write Failed", ui::BoxKind::Error}));
}

}  // namespace
