// The NSF player and the VRC7 tuner on the Qt backend, worked through their widgets, with
// screenshots to look at.
#include <QCheckBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include "commands/c_playnsf.h"
#include "commands/c_vrc7regs.h"
#include "commands/console_commands.h"
#include "harness.h"
#include "link/io.h"
#include "qt_test_support.h"
#include "vcon/music_programs.h"
#include "vcon/nsf_player.h"

using namespace ui;
using namespace qt_test;
using ui::qt::ControlWidget;

namespace {

// Runs the NSF player and VRC7 tuner commands against a virtual console and works their dialogs as
// a user would. SetUp installs the plugin and opens the port, which both tests rely on. Each test
// writes an input file and registers its dialog handlers before calling the command, because the
// command returns only after the handler clicks Exit. It then compares what the console recorded,
// and for the tuner the saved file, with the edits made.
class QtMusic : public QtTest {
  protected:
    void SetUp() override {
        QtTest::SetUp();
        h.WritePlugin("regtest.bin", "regtest");
        ASSERT_EQ(OpenPort(), 1);
    }

    // A control may be a line edit or a label. For anything else, a missing control included, the
    // marker text makes the comparison fail instead of crashing the test.
    QString Shown(Window w, int id) {
        if (auto* field = qobject_cast<QLineEdit*>(ControlWidget(w, id))) return field->text();
        auto* label = qobject_cast<QLabel*>(ControlWidget(w, id));
        return label ? label->text() : QString("<no label>");
    }
    void Click(Window w, int id) {
        auto* button = qobject_cast<QAbstractButton*>(ControlWidget(w, id));
        ASSERT_NE(button, nullptr) << id;
        button->click();
    }

    harness::Harness h;
};

TEST_F(QtMusic, NsfPlayerShowsTheTuneAndStepsItsSongs) {
    // The 128-byte NSF header; the tune data is appended after it.
    std::string nsf(128, '\0');
    nsf[6] = 4;  // songs
    nsf[7] = 4;  // the first one played
    // Fills its field to the last byte with no terminating zero. The field ends at 0x0E + 32 =
    // 0x2E, where the artist starts, so a reader that looks for a zero would run on into "Artist".
    const std::string name = "A tune whose name fills 32 chars";
    ASSERT_EQ(name.size(), 32u);
    nsf.replace(0x0E, 32, name);
    nsf.replace(0x2E, 6, "Artist");
    nsf.replace(0x4E, 9, "2024 Test");
    nsf += std::string(5000, '\x42');
    h.WriteFile("tune.nsf", nsf);

    WhenModal(nsf_ids::kResource, [&](Window w) {
        EXPECT_EQ(Shown(w, nsf_ids::kName).toStdString(), name);
        EXPECT_EQ(Shown(w, nsf_ids::kArtist), "Artist");
        EXPECT_EQ(Shown(w, nsf_ids::kCopyright), "2024 Test");
        EXPECT_EQ(Shown(w, nsf_ids::kSong), "4");
        EXPECT_EQ(Shown(w, nsf_ids::kTotal), "4");
        Screenshot(w, "nsf_player");
        // The song number wraps both ways: Next on 4 of 4 gives 1, and Previous on 1 gives 4
        // again.
        Click(w, nsf_ids::kNext);
        EXPECT_EQ(Shown(w, nsf_ids::kSong), "1");
        Click(w, nsf_ids::kPrevious);
        EXPECT_EQ(Shown(w, nsf_ids::kSong), "4");
        Click(w, nsf_ids::kExit);
    });
    EXPECT_EQ(LoadNSF(h.PathOf("tune.nsf")), 1);
    const vcon::NsfPlayer& player = vcon::NsfPlayerOf(h.console());
    // Only the data is uploaded: 5128 bytes in the file less the 128 of the header.
    EXPECT_EQ(player.upload.data.size(), 5000u);
    // One replay for each step, in click order; the song the player opened with is not among them.
    ASSERT_EQ(player.replays.size(), 2u);
    EXPECT_EQ(player.replays[0].song, 1);
    EXPECT_EQ(player.replays[1].song, 4);
}

TEST_F(QtMusic, TunerFollowsItsWidgetsAndSavesTheEdit) {
    std::string set(128, '\0');
    // Multiplying by 7 gives 128 different byte values, so an edit saved to the wrong place shows
    // up.
    for (int i = 0; i < 128; ++i) set[i] = static_cast<char>(i * 7);
    h.WriteFile("set.bin", set);

    WhenShown<QFileDialog>([&](QFileDialog* d) {
        d->selectFile(QString::fromStdString(h.PathOf("set.bin")));
        static_cast<QDialog*>(d)->accept();
    });
    WhenModal(vrc7_ids::kResource, [&](Window w) {
        auto* instrument = qobject_cast<QSlider*>(ControlWidget(w, vrc7_ids::kInstrument));
        auto* volume = qobject_cast<QSlider*>(ControlWidget(w, vrc7_ids::kModVolume));
        ASSERT_NE(instrument, nullptr);
        ASSERT_NE(volume, nullptr);
        EXPECT_EQ(instrument->minimum(), 1);
        EXPECT_EQ(instrument->maximum(), 15);
        EXPECT_EQ(volume->maximum(), 31);
        // triggerAction goes the way of a user's step and emits actionTriggered, which setValue
        // would not. The slider moves from 1 to 2.
        instrument->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        EXPECT_EQ(Shown(w, vrc7_ids::kInstrumentBox), "2");
        volume->triggerAction(QAbstractSlider::SliderToMaximum);
        EXPECT_EQ(Shown(w, vrc7_ids::kModVolume + 1), "31");
        Click(w, vrc7_ids::kCarHalfSine);
        EXPECT_TRUE(
            qobject_cast<QRadioButton*>(ControlWidget(w, vrc7_ids::kCarHalfSine))->isChecked());
        EXPECT_FALSE(
            qobject_cast<QRadioButton*>(ControlWidget(w, vrc7_ids::kCarFullSine))->isChecked());
        Click(w, vrc7_ids::kBuiltIn);
        Screenshot(w, "vrc7_tuner");
        Click(w, vrc7_ids::kPlay);
        Click(w, vrc7_ids::kSave);
        EXPECT_FALSE(ControlWidget(w, vrc7_ids::kSave)->isEnabled());
        Click(w, vrc7_ids::kExit);
    });
    EXPECT_EQ(CMD_VRC7REGS(), 1);

    std::string expected = set;
    // Instrument 2 starts at byte 16, eight bytes to an instrument. The volume takes the low five
    // bits of its third byte and the top three stay: 0x7E becomes 0x7F.
    expected[2 * 8 + 2] = static_cast<char>((set[2 * 8 + 2] & 0xE0) | 0x1F);
    // The half sine choice sets one bit in the next byte: 0x85 becomes 0x95.
    expected[2 * 8 + 3] = static_cast<char>(set[2 * 8 + 3] | 0x10);
    EXPECT_EQ(h.ReadFile("set.bin"), expected);
    const vcon::TunerRecord* r = vcon::TunerOf(h.console());
    ASSERT_NE(r, nullptr);
    // Only Play sends a message, and its patch already holds the edited volume.
    ASSERT_EQ(r->messages.size(), 1u);
    EXPECT_EQ(r->messages[0].inst, 2);
    EXPECT_EQ(r->messages[0].oct, 0x84);
    EXPECT_EQ(r->messages[0].patch[2], static_cast<uint8_t>(expected[2 * 8 + 2]));
}

}  // namespace
