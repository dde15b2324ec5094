// The VRC7 tuner end to end: the instrument set shown on the controls, edits kept across
// instrument switches, Save, the discard question, the Play and Stop messages on the wire and in
// the console's tuner program, and the failures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "commands/c_vrc7regs.h"
#include "commands/console_commands.h"
#include "harness.h"
#include "link/io.h"
#include "vcon/music_programs.h"

using harness::Box;
using harness::Harness;
using Bytes = std::vector<uint8_t>;
using ui::Window;
using namespace vrc7_ids;

namespace {

// Drives the VRC7 register tuner command against a scripted user and a virtual console, and checks
// it from four sides: the controls, the vrc7 globals, the set file and the bytes sent. The fixture
// writes a plugin and a 128-byte set and opens the port. A test then hands a callback to Run,
// which plays the user while the modal dialog is up. File contents and wire bytes are mostly
// compared after the command has returned, while controls and globals are checked inside the
// callback. The tests that expect no dialog call the command directly and look for its error box.
constexpr const char* kCaption = "VRC7 Register Tuner";
using Record = std::array<uint8_t, 8>;

// Sixteen records of distinct bytes; bit 5 of bytes 2 and 3 set in record 0 and in the odd
// records, clear in the even ones.
Bytes MakeSet() {
    Bytes set(128);
    for (int r = 0; r < 16; ++r) {
        for (int i = 0; i < 8; ++i) set[r * 8 + i] = static_cast<uint8_t>(r * 16 + i * 3 + 1);
        // Bit 5 has no control, so the set mixes both values to show whose bit survives. Record 1
        // byte 2 is 16 + 6 + 1 = 0x17 and becomes 0x37; record 4 byte 2 is 0x47 and stays so.
        // Record 0 has the bit set, so a bit carried over from it into an even record would show.
        for (int i : {2, 3}) {
            uint8_t& b = set[r * 8 + i];
            b = static_cast<uint8_t>((r == 0 || r % 2 == 1) ? b | 0x20 : b & ~0x20);
        }
    }
    return set;
}

Record RecordOf(const Bytes& set, int r) {
    Record out;
    std::copy(set.begin() + r * 8, set.begin() + r * 8 + 8, out.begin());
    return out;
}

class Tuner : public testing::Test {
  protected:
    void SetUp() override {
        h.WritePlugin("regtest.bin", "regtest");
        WriteSet(MakeSet());
        ASSERT_EQ(OpenPort(), 1);
    }

    void WriteSet(const Bytes& set) { h.WriteFile("set.bin", std::string(set.begin(), set.end())); }
    Bytes ReadSet() {
        const std::string s = h.ReadFile("set.bin");
        return Bytes(s.begin(), s.end());
    }

    // Runs the command on the set; `act` works the dialog and must end it.
    int Run(std::function<void(Window)> act) {
        // Both answers are queued before the command starts, because CMD_VRC7REGS asks for the
        // file and runs its modal dialog before it returns.
        h.AnswerFile(h.PathOf("set.bin"));
        h.user().InModal(kResource, std::move(act));
        // The tests expect 0 or 1 from the command, so -1 shows that it never returned a value.
        // The check below has to be an EXPECT, since gtest's ASSERT macros cannot be used in a
        // function that returns int.
        int result = -1;
        EXPECT_TRUE(h.Run([&] { result = CMD_VRC7REGS(); }));
        return result;
    }

    void Move(Window w, int id, int position) { h.user().MoveSlider(w, id, position); }

    // What the controls show of a patch, as the patch bytes they stand for.
    static Record Shown(Window w) {
        // Packs the control positions back into register layout without reading vrc7::instdata, so
        // a mistake in how the dialog unpacks a patch cannot hide. For record 1, byte 2 is 0x37:
        // key scale 0 and volume 23 give 0x17 here, without bit 5. Compare the result with
        // Visible(record), not with the raw record.
        Record r{};
        auto pos = [&](int id) { return ui::Position(w, id); };
        auto bit = [&](int id, int b) { return ui::IsChecked(w, id) ? 1 << b : 0; };
        r[0] = static_cast<uint8_t>(bit(kModTremolo, 7) | bit(kModVibrato, 6) |
                                    bit(kModSustain, 5) | bit(kModKsr, 4) | pos(kModMultiplier));
        r[1] = static_cast<uint8_t>(bit(kCarTremolo, 7) | bit(kCarVibrato, 6) |
                                    bit(kCarSustain, 5) | bit(kCarKsr, 4) | pos(kCarMultiplier));
        r[2] = static_cast<uint8_t>(pos(kModKeyScale) << 6 | pos(kModVolume));
        r[3] = static_cast<uint8_t>(pos(kCarKeyScale) << 6 | bit(kCarHalfSine, 4) |
                                    bit(kModHalfSine, 3) | pos(kFeedback));
        r[4] = static_cast<uint8_t>(pos(kModAttack) << 4 | pos(kModDecay));
        r[5] = static_cast<uint8_t>(pos(kCarAttack) << 4 | pos(kCarDecay));
        r[6] = static_cast<uint8_t>(pos(kModSustainLevel) << 4 | pos(kModRelease));
        r[7] = static_cast<uint8_t>(pos(kCarSustainLevel) << 4 | pos(kCarRelease));
        return r;
    }

    // The record without the two bits that no control shows.
    static Record Visible(Record r) {
        // 0xDF clears bit 5 alone: 0x37 becomes 0x17, which is what Shown returns for the same
        // byte.
        r[2] &= 0xDF;
        r[3] &= 0xDF;
        return r;
    }

    // The bytes the command sent after the plugin's load and run frames.
    Bytes Messages() {
        Bytes all = h.console().HostBytes();
        // The load and run frames take 1034 bytes together. If the plugin's size or the framing
        // changes, this sum must follow, or the messages are cut at the wrong place. A shorter log
        // gives an empty result instead of an iterator past the end.
        const size_t frames = 5 + 1024 + 5;
        return all.size() < frames ? Bytes{} : Bytes(all.begin() + frames, all.end());
    }

    Harness h;
};

// Opening, browsing and leaving must not count as an edit: the changed flag starts at 0, and Exit
// after a switch to instrument 7 brings up no box.
TEST_F(Tuner, OpensOnInstrumentOneWithTheRangesAndChannelsAndClosesWithoutAsking) {
    const Bytes set = MakeSet();
    EXPECT_EQ(Run([&](Window w) {
                  struct Range {
                      int id, low, high;
                  } ranges[] = {
                      {kInstrument, 1, 15},      {kOctave, 0, 7},      {kModMultiplier, 0, 15},
                      {kCarMultiplier, 0, 15},   {kModKeyScale, 0, 3}, {kCarKeyScale, 0, 3},
                      {kFeedback, 0, 7},         {kModVolume, 0, 31},  {kModAttack, 0, 15},
                      {kModDecay, 0, 15},        {kCarAttack, 0, 15},  {kCarDecay, 0, 15},
                      {kModSustainLevel, 0, 15}, {kModRelease, 0, 15}, {kCarSustainLevel, 0, 15},
                      {kCarRelease, 0, 15},
                  };
                  for (const Range& r : ranges) {
                      int low = -1, high = -1;
                      ui::GetRange(w, r.id, &low, &high);
                      EXPECT_EQ(low, r.low) << r.id;
                      EXPECT_EQ(high, r.high) << r.id;
                  }
                  // One past the top of the volume range just checked: the scripted user refuses a
                  // position that the slider could not reach.
                  EXPECT_THROW(Move(w, kModVolume, 32), ui::headless::UnexpectedInteraction);
                  EXPECT_EQ(ui::Position(w, kInstrument), 1);
                  EXPECT_EQ(ui::GetText(w, kInstrumentBox), "1");
                  EXPECT_EQ(ui::Position(w, kOctave), 4);
                  EXPECT_EQ(ui::GetText(w, kOctaveBox), "4");
                  EXPECT_TRUE(ui::IsChecked(w, kCustom));
                  EXPECT_TRUE(ui::IsChecked(w, kBuiltIn));
                  EXPECT_TRUE(ui::IsEnabled(w, kSave));
                  EXPECT_EQ(Shown(w), Visible(RecordOf(set, 1)));
                  // The text that shows a slider's value has the slider's id plus one. Record 1
                  // byte 2 is 0x37, so the text is "23".
                  EXPECT_EQ(ui::GetText(w, kModVolume + 1),
                            std::to_string(RecordOf(set, 1)[2] & 0x1F));
                  EXPECT_EQ(vrc7::oct, 0xC4);
                  EXPECT_EQ(vrc7::inst, 1);
                  EXPECT_EQ(vrc7::changed, 0);
                  Move(w, kInstrument, 7);
                  EXPECT_EQ(Shown(w), Visible(RecordOf(set, 7)));
                  EXPECT_EQ(ui::GetText(w, kInstrumentBox), "7");
                  ui::UserClick(w, kExit);
              }),
              1);
    EXPECT_EQ(ReadSet(), set) << "nothing is written without Save";
    EXPECT_EQ(h.Boxes(), std::vector<Box>{});
    EXPECT_EQ(h.StatusLines(),
              (std::vector<std::string>{"Resetting USB Korvane...", "Loading plugin...",
                                        "Initializing plugin..."}));
    EXPECT_EQ(h.console().Log().back().kind, vcon::Record::Purge) << "reset at the end";
}

TEST_F(Tuner, EditsStayAcrossInstrumentSwitchesAndLeavingAsksFirst) {
    const Bytes set = MakeSet();
    int questions = 0;
    EXPECT_EQ(Run([&](Window w) {
                  Move(w, kInstrument, 3);
                  // Record 3 byte 5 is 0x40, so the attack goes from 4 to 9. The tremolo click
                  // sets bit 7 of byte 1, which is clear in 0x34. Both edits must come back after
                  // the visit to instrument 5.
                  Move(w, kCarAttack, 9);
                  ui::UserClick(w, kCarTremolo);
                  EXPECT_EQ(vrc7::changed, 1);
                  Move(w, kInstrument, 5);
                  EXPECT_EQ(Shown(w), Visible(RecordOf(set, 5)));
                  Move(w, kInstrument, 3);
                  EXPECT_EQ(ui::Position(w, kCarAttack), 9);
                  EXPECT_EQ(ui::IsChecked(w, kCarTremolo), !(RecordOf(set, 3)[1] & 0x80));
                  EXPECT_EQ(vrc7::changed, 1) << "a switch keeps the set changed";
                  h.AnswerQuestion(ui::Answer::No, "Really discard changes?");
                  ui::UserClick(w, kExit);
                  EXPECT_FALSE(ui::ModalEnded(w)) << "No keeps the dialog open";
                  h.AnswerQuestion(ui::Answer::Yes, "Really discard changes?");
                  // Closing the window must go through the same question as the Exit button. The
                  // answer is queued first, as the question comes up during this call.
                  ui::UserClose(w);
                  questions = static_cast<int>(h.Boxes().size());
              }),
              1);
    EXPECT_EQ(questions, 2);
    EXPECT_EQ(h.Boxes()[0], (Box{kCaption, "Really discard changes?", ui::BoxKind::YesNo}));
    EXPECT_EQ(ReadSet(), set);
}

// Edits two instruments and saves from the second, so Save has to write an edit that is no longer
// on the controls as well as the one that is. The expected file differs from the old one in three
// bytes, and record 0 is not among them.
TEST_F(Tuner, SaveRewritesTheInstrumentsOnlyAndKeepsEachRecordsHiddenBits) {
    Bytes set = MakeSet();
    set.insert(set.end(), {0xEE, 0xEF});  // bytes after the set stay as they are
    WriteSet(set);
    EXPECT_EQ(Run([&](Window w) {
                  Move(w, kInstrument, 4);  // bit 5 clear in 4, set in the working patch's file
                  Move(w, kModVolume, 31);
                  ui::UserClick(w, kCarHalfSine);
                  Move(w, kInstrument, 2);
                  Move(w, kCarRelease, 0);
                  ui::UserClick(w, kSave);
                  EXPECT_FALSE(ui::IsEnabled(w, kSave));
                  EXPECT_EQ(vrc7::changed, 0);
                  EXPECT_EQ(ui::Position(w, kInstrument), 2) << "Save stays on the instrument";
                  ui::UserClick(w, kExit);  // nothing to discard: no question
              }),
              1);
    Bytes expected = set;
    // Volume 31 replaces the low five bits and leaves the top three: 0x47 becomes 0x40 | 0x1F =
    // 0x5F. With bit 5 taken from record 0 it would be 0x7F.
    expected[4 * 8 + 2] = static_cast<uint8_t>((set[4 * 8 + 2] & 0xE0) | 0x1F);
    expected[4 * 8 + 3] |= 0x10;
    expected[2 * 8 + 7] &= 0xF0;
    EXPECT_EQ(ReadSet(), expected);
    EXPECT_EQ(expected[4 * 8 + 2] & 0x20, 0) << "record 4 keeps its own bit 5";

    // Opened again, every instrument is in its slot.
    h.user().ClearEvents();
    EXPECT_EQ(Run([&](Window w) {
                  // Reads the set back through the dialog, so a record saved one slot off would
                  // show up under the wrong instrument.
                  for (int n = 1; n <= 15; ++n) {
                      Move(w, kInstrument, n);
                      EXPECT_EQ(Shown(w), Visible(RecordOf(expected, n))) << "instrument " << n;
                  }
                  ui::UserClick(w, kExit);
              }),
              1);
    EXPECT_EQ(ReadSet(), expected);
}

TEST_F(Tuner, VolumeFillsItsFiveBitsAndTheHiddenBitStays) {
    Bytes set = MakeSet();
    set[1 * 8 + 2] = 0x20 | 0x03;  // bit 5 set, volume 3
    set[1 * 8 + 3] = 0x1A;         // both half sines, feedback 2, key scale 0
    WriteSet(set);
    EXPECT_EQ(Run([&](Window w) {
                  EXPECT_TRUE(ui::IsChecked(w, kCarHalfSine));
                  EXPECT_FALSE(ui::IsChecked(w, kCarFullSine));
                  EXPECT_TRUE(ui::IsChecked(w, kModHalfSine));
                  EXPECT_FALSE(ui::IsChecked(w, kModFullSine));
                  EXPECT_EQ(ui::Position(w, kFeedback), 2);
                  EXPECT_EQ(ui::GetText(w, kFeedback + 1), "2");
                  EXPECT_EQ(ui::Position(w, kCarKeyScale), 0);
                  Move(w, kModVolume, 31);
                  // Entry 0 of instdata holds the patch being edited, here a copy of instrument 1.
                  // Volume 31 turns 0x23 into 0x3F: the low five bits fill and bit 5 stays set.
                  EXPECT_EQ(vrc7::instdata[0][2], 0x3F);
                  EXPECT_EQ(ui::GetText(w, kModVolume + 1), "31");
                  ui::UserClick(w, kModFullSine);
                  EXPECT_FALSE(ui::IsChecked(w, kModHalfSine)) << "one choice per waveform";
                  // Choosing the full sine clears bit 3 alone: 0x1A becomes 0x12, with the
                  // carrier's half sine and feedback 2 untouched.
                  EXPECT_EQ(vrc7::instdata[0][3], 0x12);
                  // The two edits above were not saved, so Exit asks and needs an answer.
                  h.AnswerQuestion(ui::Answer::Yes);
                  ui::UserClick(w, kExit);
              }),
              1);
}

// The octave byte holds the custom channels in bit 7, the built-in ones in bit 6 and the octave in
// the low bits. Both channels with octave 4 give 0xC4; without custom it is 0x44, and octave 7
// without built-in is 0x87. None of these choices marks the set as changed.
TEST_F(Tuner, PlayAndStopSendTheirMessagesAndTheOctaveAndChannelBits) {
    const Bytes set = MakeSet();
    const Record one = RecordOf(set, 1);
    const Record six = RecordOf(set, 6);
    EXPECT_EQ(Run([&](Window w) {
                  ui::UserClick(w, kPlay);
                  ui::UserClick(w, kCustom);  // oct 0x44: not a change of the set
                  ui::UserClick(w, kPlay);
                  Move(w, kInstrument, 6);
                  ui::UserClick(w, kCustom);
                  Move(w, kOctave, 7);
                  EXPECT_EQ(ui::GetText(w, kOctaveBox), "7");
                  ui::UserClick(w, kPlay);
                  ui::UserClick(w, kBuiltIn);
                  ui::UserClick(w, kPlay);
                  ui::UserClick(w, kStop);
                  EXPECT_EQ(vrc7::changed, 0);
                  ui::UserClick(w, kExit);  // no question
              }),
              1);
    // A Play message is 12 bytes: the two header bytes, the eight patch bytes, the instrument
    // number and the octave byte.
    auto play = [](const Record& patch, uint8_t n, uint8_t o) {
        Bytes m = {0x55, 0xAA};
        m.insert(m.end(), patch.begin(), patch.end());
        m.insert(m.end(), {n, o});
        return m;
    };
    Bytes expected;
    for (const Bytes& m :
         {play(one, 1, 0xC4), play(one, 1, 0x44), play(six, 6, 0xC7), play(six, 6, 0x87)})
        expected.insert(expected.end(), m.begin(), m.end());
    // Stop sends the same header and patch, then 0xFF where Play has the instrument number, and no
    // octave byte. Instruments run from 1 to 15, so the two cannot be confused.
    expected.insert(expected.end(), {0x55, 0xAA});
    expected.insert(expected.end(), six.begin(), six.end());
    expected.push_back(0xFF);
    EXPECT_EQ(Messages(), expected);

    const vcon::TunerRecord* r = vcon::TunerOf(h.console());
    ASSERT_NE(r, nullptr);
    // The same traffic as the console's program split it up: four Plays and one Stop, with no
    // bytes left over. The size is asserted first because the lines below index up to 4.
    ASSERT_EQ(r->messages.size(), 5u);
    EXPECT_TRUE(r->messages[2].play);
    EXPECT_EQ(r->messages[2].inst, 6);
    EXPECT_EQ(r->messages[2].oct, 0xC7);
    EXPECT_EQ(r->messages[2].patch, six);
    EXPECT_FALSE(r->messages[4].play);
    EXPECT_EQ(r->messages[4].patch, six);
    EXPECT_EQ(r->strayBytes, 0u);
    EXPECT_EQ(ReadSet(), set);
}

TEST_F(Tuner, AShortSetStartsItsMissingInstrumentsEmpty) {
    Bytes set = MakeSet();
    // Twenty bytes are records 0 and 1 and the first half of record 2, so the set ends in the
    // middle of an instrument.
    set.resize(20);
    WriteSet(set);
    // instdata is a global that outlives a run. Filling it with a nonzero byte makes any entry
    // that the command fails to clear show up on the controls.
    memset(vrc7::instdata, 0x77, sizeof vrc7::instdata);  // what an earlier run left
    EXPECT_EQ(Run([&](Window w) {
                  Move(w, kInstrument, 9);
                  EXPECT_EQ(Shown(w), Record{});
                  Move(w, kInstrument, 2);
                  EXPECT_EQ(Shown(w), Visible(Record{set[16], set[17], set[18], set[19]}));
                  // Nothing was edited, yet Save writes: the 20-byte file grows to the full 128
                  // bytes, with zeros after the old contents.
                  ui::UserClick(w, kSave);
                  ui::UserClick(w, kExit);
              }),
              1);
    Bytes expected(128, 0);
    std::copy(set.begin(), set.end(), expected.begin());
    EXPECT_EQ(ReadSet(), expected);
}

TEST_F(Tuner, ASetThatCannotBeOpenedForUpdateSaysSoAndLeavesTheConsoleAlone) {
    // A running program cannot be opened for writing.
    char self[4096] = {};
    // readlink does not add a terminating zero. The zeroed buffer and the size less one leave room
    // for it.
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    // Tries the precondition first: where this open succeeds, the command's own open would too and
    // the test would prove nothing. The file is closed without a write.
    if (FILE* f = fopen(self, "r+b")) {
        fclose(f);
        GTEST_SKIP() << "this system lets a running program be opened for writing";
    }
    h.AnswerFile(self);
    int result = -1;
    EXPECT_TRUE(h.Run([&] { result = CMD_VRC7REGS(); }));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(
        h.Boxes(),
        (std::vector<Box>{{kCaption, "Failed to open instrument data!", ui::BoxKind::Error}}));
    EXPECT_TRUE(h.console().HostBytes().empty());
    EXPECT_TRUE(harness::ControlEvents(h.console()).empty()) << "not even a reset";
}

TEST_F(Tuner, WithoutItsPluginTheTunerDoesNotOpen) {
    // The set file is still there and is chosen as usual, so the failure comes from loading the
    // plugin, and the box carries the loader's caption instead of the tuner's.
    std::filesystem::remove(h.PathOf("Plugdone/regtest.bin"));
    h.AnswerFile(h.PathOf("set.bin"));
    int result = -1;
    EXPECT_TRUE(h.Run([&] { result = CMD_VRC7REGS(); }));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(
        h.Boxes(),
        (std::vector<Box>{{"LoadPlugin", "Failed to open plugin file!", ui::BoxKind::Error}}));
    EXPECT_TRUE(h.user().EventsOf(ui::headless::Event::WindowOpened).size() == 1)
        << "the status window only";
}

TEST_F(Tuner, AFailedMessageIsOneBoxAndTheDialogStays) {
    EXPECT_EQ(Run([&](Window w) {
                  // The failure is set up inside the dialog, after the plugin has been loaded, so
                  // that it hits the Play message and not the load.
                  h.console().FailCall(vcon::Call::Write, 0, 1);
                  ui::UserClick(w, kPlay);
                  EXPECT_FALSE(ui::ModalEnded(w));
                  ui::UserClick(w, kStop);
                  ui::UserClick(w, kExit);
              }),
              1);
    EXPECT_EQ(h.Boxes(),
              (std::vector<Box>{{"WriteByteEx", "USB Error: Write Failed", ui::BoxKind::Error}}));
    const vcon::TunerRecord* r = vcon::TunerOf(h.console());
    ASSERT_NE(r, nullptr);
    // The failed Play must leave no partial message behind in the console's program, or the Stop
    // would not be read as the first and only one.
    ASSERT_EQ(r->messages.size(), 1u);
    EXPECT_FALSE(r->messages[0].play) << "the Stop after the failed Play went out";
}

}  // namespace
