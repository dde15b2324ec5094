// Fix GAR end to end with the program's own plugin set against a virtual Game Action Replay:
// an upload followed by a download gives the same 2048 bytes.
#include <gtest/gtest.h>

#include <filesystem>

#include "commands/c_fixgar.h"
#include "commands/console_commands.h"
#include "dialogs/status_window.h"
#include "file_faults.h"
#include "harness.h"
#include "link/io.h"
#include "startup/config.h"
#include "startup/device_choice.h"
#include "state/settings.h"
#include "vcon/cartridge.h"

using harness::Box;
using harness::Harness;
using Bytes = std::vector<uint8_t>;

namespace {

constexpr const char* kCaption = "USB Korvane - Fix Game Action Replay";
constexpr const char* kQuestion =
    "What do you wish to do?\nYES => Upload code to broken GAR\nNO => Download code from working "
    "GAR";
// Load frame, code block and run frame of one plugin.
constexpr size_t kPluginBytes = 5 + 1024 + 5;

const Bytes kLoadFrame{0x4B, 0x00, 0x04, 0x04, 0xB4};
const Bytes kRunFrame{0x7E, 0x00, 0x04, 0x00, 0xE7};

Bytes Pattern(size_t size, unsigned seed) {
    Bytes out(size);
    for (size_t i = 0; i < size; ++i) out[i] = static_cast<uint8_t>(i * 13 + seed + (i >> 8));
    return out;
}

int OpenFiles() {
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++n;
    }
    return n;
}

std::vector<std::string> Programs(const vcon::Console& console) {
    std::vector<std::string> out;
    for (const vcon::Record& r : console.Log())
        if (r.kind == vcon::Record::ProgramStart) out.push_back(r.text);
    return out;
}

class FixGar : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::copy(std::string(KORVANE_PLUGIN_SET_DIR) + "/Plugdone",
                              h.PathOf("Plugdone"),
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
        h.console().InsertCartridge(vcon::Cartridge::GameActionReplay());
        ASSERT_EQ(OpenPort(), 1);
        h.console().ClearLog();  // the opens
    }

    void WriteData(const Bytes& data, const std::string& name = "gar.bin") {
        h.WriteFile("Plugdone/" + name, std::string(data.begin(), data.end()));
    }
    Bytes ReadBack(const std::string& name = "gar_d.bin") {
        std::string s = h.ReadFile("Plugdone/" + name);
        return Bytes(s.begin(), s.end());
    }
    Bytes& GarRam() { return h.console().Cart()->GarRam(); }

    // The direction, the file, and OK at the end when the transfer is expected to complete.
    int Fix(ui::Answer direction, const std::string& file, bool complete = true) {
        h.AnswerQuestion(direction, "What do you wish to do?");
        h.AnswerFile(file);
        if (complete) h.PressStatusOk();
        int result = -1;
        EXPECT_TRUE(h.Run([&] { result = CMD_FIXGAR(); }));
        return result;
    }

    Harness h;
};

// The lines and boxes up to the transfer, for one direction.
std::vector<std::string> Start(const std::string& direction) {
    return {"box: [USB Korvane - Fix Game Action Replay] " + std::string(kQuestion),
            "line: Resetting USB Korvane...",
            "line: Loading initialization plugin...",
            "line: Running initialization plugin...",
            "line: Loading " + direction + " plugin...",
            "line: Running " + direction + " plugin..."};
}

}  // namespace

TEST_F(FixGar, UploadThenDownloadGivesTheSame2048Bytes) {
    // A longer file: only its first 2048 bytes are sent.
    Bytes data = Pattern(3000, 1);
    WriteData(data);
    ASSERT_EQ(Fix(ui::Answer::Yes, "gar.bin"), 1);
    const Bytes ram(data.begin(), data.begin() + 2048);
    EXPECT_TRUE(GarRam() == ram);
    std::vector<std::string> upload = Start("upload");
    upload.insert(upload.end(), {"line: Uploading from data file...", "line: ...done!"});
    EXPECT_EQ(h.Transcript(), upload);
    // Window opened (0), each LoadPlugin (0, 0), then 0 and 50 after the blocks, and 100.
    EXPECT_EQ(h.ProgressValues(), (std::vector<int>{0, 0, 0, 0, 50, 100}));
    // garset, then garup without a reset in between, a second after garset started.
    Bytes sent = h.console().HostBytes();
    ASSERT_EQ(sent.size(), 2 * kPluginBytes + 2048);
    for (size_t at : {size_t{0}, kPluginBytes}) {
        EXPECT_EQ(Bytes(sent.begin() + at, sent.begin() + at + 5), kLoadFrame);
        EXPECT_EQ(Bytes(sent.begin() + at + 5 + 1024, sent.begin() + at + kPluginBytes), kRunFrame);
    }
    EXPECT_TRUE(Bytes(sent.begin() + 2 * kPluginBytes, sent.end()) == ram);
    EXPECT_EQ(Programs(h.console()), (std::vector<std::string>{"garset", "garup"}));
    std::vector<uint64_t> hostByteTimes;
    for (const vcon::Record& r : h.console().Log())
        if (r.kind == vcon::Record::HostByte) hostByteTimes.push_back(r.timeUs);
    EXPECT_GE(hostByteTimes[kPluginBytes] - hostByteTimes[kPluginBytes - 1], 1'000'000u);
    EXPECT_EQ(h.user().EventsOf(ui::headless::Event::Chooser).back().text, Path_PLUG);

    h.user().ClearEvents();
    h.console().ClearLog();
    ASSERT_EQ(Fix(ui::Answer::No, "gar_d.bin"), 1);
    EXPECT_TRUE(ReadBack() == ram);
    std::vector<std::string> download = Start("download");
    download.insert(download.end(), {"line: Saving to file...", "line: Download complete!"});
    EXPECT_EQ(h.Transcript(), download);
    EXPECT_EQ(Programs(h.console()), (std::vector<std::string>{"garset", "gardn"}));
    EXPECT_EQ(h.console().HostBytes().size(), 2 * kPluginBytes);
    EXPECT_EQ(h.console().RunningProgram(), "bios");
}

TEST_F(FixGar, DownloadProgressMovesInStepsOfEight) {
    GarRam() = Pattern(2048, 9);
    ASSERT_EQ(Fix(ui::Answer::No, "gar_d.bin"), 1);
    std::vector<int> progress = h.ProgressValues();
    ASSERT_EQ(progress.size(), 3u + 256);  // window, two LoadPlugins, then the bytes
    std::vector<int> bytes(progress.begin() + 3, progress.end());
    for (int k = 0; k < 256; ++k) EXPECT_EQ(bytes[k], k * 8 * 100 / 2048) << "after byte " << k * 8;
    EXPECT_EQ(bytes[128], 50);  // after byte 1024
    EXPECT_TRUE(ReadBack() == GarRam());
}

TEST_F(FixGar, CancelDoesNothingAtAll) {
    h.AnswerQuestion(ui::Answer::Cancel, "What do you wish to do?");
    int result = -1;
    ASSERT_TRUE(h.Run([&] { result = CMD_FIXGAR(); }));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(h.Boxes(), (std::vector<Box>{{kCaption, kQuestion, ui::BoxKind::YesNoCancel}}));
    EXPECT_TRUE(h.console().Log().empty());  // not even a reset
    // A cancelled file chooser, either way, sends nothing either.
    for (ui::Answer direction : {ui::Answer::Yes, ui::Answer::No}) {
        h.AnswerQuestion(direction);
        h.CancelFile();
        ASSERT_TRUE(h.Run([&] { result = CMD_FIXGAR(); }));
        EXPECT_EQ(result, 0);
    }
    EXPECT_TRUE(h.console().Log().empty());
    EXPECT_FALSE(h.Exists("Plugdone/gar_d.bin"));
}

// Files that cannot be used: a box, nothing sent, no status window.
TEST_F(FixGar, FilesThatCannotBeUsed) {
    WriteData(Pattern(2047, 2), "short.bin");
    struct Case {
        const char* name;
        ui::Answer direction;
        std::string file;
        std::string text;
    } cases[] = {
        {"upload file too short", ui::Answer::Yes, "short.bin",
         "The GAR data file " + Path_PLUG +
             "short.bin holds only 2047 bytes: a Game Action Replay's RAM is 2048 bytes, so "
             "nothing was sent."},
        {"upload file unreadable", ui::Answer::Yes, "/proc/self/mem",
         "Unable to read GAR data file /proc/self/mem!"},
        {"download file cannot be created", ui::Answer::No, h.PathOf("no-such-dir/gar_d.bin"),
         "Unable to open file for output!"},
        // Nobody opens the other end: opening must not wait for it.
        {"download into a FIFO", ui::Answer::No, h.PathOf("fifo.bin"),
         "Unable to open file for output!"},
    };
    ASSERT_TRUE(file_faults::MakeFifo(h.PathOf("fifo.bin")));
    const int files = OpenFiles();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!harness::ReturnsInChild([&] { Fix(c.direction, c.file, false); })) {
            ADD_FAILURE() << "the command did not return";
            continue;
        }
        h.user().ClearEvents();
        EXPECT_EQ(Fix(c.direction, c.file, false), 0);
        EXPECT_EQ(h.Boxes(), (std::vector<Box>{{kCaption, kQuestion, ui::BoxKind::YesNoCancel},
                                               {kCaption, c.text, ui::BoxKind::Error}}));
        EXPECT_TRUE(h.StatusLines().empty());
        EXPECT_TRUE(h.console().Log().empty());
    }
    EXPECT_TRUE(GarRam() == Bytes(2048, 0));
    EXPECT_EQ(OpenFiles(), files);
}

// A failure at each step of either direction: the link's box, the window closed, 0, the file
// closed; a download that stops early keeps what arrived.
TEST_F(FixGar, LinkFaultsAtEachStep) {
    const std::vector<std::string> kFrameFailed = {
        "line: FT STATUS = 4", "box: [WriteByteEx] USB Error: Write Failed",
        "box: [WriteCommand] USB Error: Timeout on data transfer!"};
    const std::vector<std::string> kBlockFailed = {"line: FT STATUS = 4",
                                                   "box: [WriteBlock] USB Error: Write Failed"};
    const std::vector<std::string> kMissing = {"box: [LoadPlugin] Failed to open plugin file!"};
    const std::vector<std::string> kTimeout = {"box: [ReadByteEx] USB Error: Read Timeout"};
    // Writes on channel A per plugin: 5 frame bytes, the code block, 5 frame bytes.
    struct Case {
        const char* name;
        ui::Answer direction;
        const char* missing;  // a plugin file that is not there
        int failWrite;        // the channel A write that fails (-1: none)
        int lateByte;         // the device byte that comes too late (-1: none)
        std::vector<std::string> failure;
        size_t kept;  // bytes in the download's file
    } cases[] = {
        {"garset missing", ui::Answer::Yes, "garset.bin", -1, -1, kMissing, 0},
        {"garset load frame", ui::Answer::Yes, nullptr, 0, -1, kFrameFailed, 0},
        {"garset code block", ui::Answer::No, nullptr, 5, -1, kBlockFailed, 0},
        {"garset run frame", ui::Answer::Yes, nullptr, 6, -1, kFrameFailed, 0},
        {"garup missing", ui::Answer::Yes, "garup.bin", -1, -1, kMissing, 0},
        {"gardn missing", ui::Answer::No, "gardn.bin", -1, -1, kMissing, 0},
        {"garup run frame", ui::Answer::Yes, nullptr, 11 + 6, -1, kFrameFailed, 0},
        {"gardn run frame", ui::Answer::No, nullptr, 11 + 6, -1, kFrameFailed, 0},
        {"first data block", ui::Answer::Yes, nullptr, 22, -1, kBlockFailed, 0},
        {"second data block", ui::Answer::Yes, nullptr, 23, -1, kBlockFailed, 0},
        {"first byte", ui::Answer::No, nullptr, -1, 0, kTimeout, 0},
        {"byte 1000", ui::Answer::No, nullptr, -1, 1000, kTimeout, 1000},
    };
    WriteData(Pattern(2048, 4));
    const int files = OpenFiles();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        h.user().ClearEvents();
        h.console().ClearFaults();
        GarRam() = Pattern(2048, 7);
        std::remove(h.PathOf("Plugdone/gar_d.bin").c_str());
        if (c.missing)
            std::filesystem::rename(h.PathOf("Plugdone/") + c.missing, h.PathOf(c.missing));
        if (c.failWrite >= 0) h.console().FailCall(vcon::Call::Write, c.failWrite, 1);
        if (c.lateByte >= 0)
            h.console().DelayDeviceByte(static_cast<uint64_t>(c.lateByte), 60'000'000);
        const bool up = c.direction == ui::Answer::Yes;
        EXPECT_EQ(Fix(c.direction, up ? "gar.bin" : "gar_d.bin", false), 0);
        std::vector<std::string> t = h.Transcript();
        ASSERT_GE(t.size(), c.failure.size());
        EXPECT_EQ(std::vector<std::string>(t.end() - static_cast<long>(c.failure.size()), t.end()),
                  c.failure);
        EXPECT_EQ(std::count(t.begin(), t.end(), "line: ...done!"), 0);
        EXPECT_EQ(DlgStatus, ui::kNoWindow);
        EXPECT_EQ(OpenFiles(), files);
        if (!up) {
            EXPECT_TRUE(ReadBack() == Bytes(GarRam().begin(), GarRam().begin() + c.kept));
        }
        if (c.missing)
            std::filesystem::rename(h.PathOf(c.missing), h.PathOf("Plugdone/") + c.missing);
        // A late byte arrives long after; the next run starts clean.
        h.clock().SleepUs(120'000'000);
    }
}

TEST_F(FixGar, ADownloadThatCannotBeWrittenIsNoSuccess) {
    std::filesystem::create_symlink("/dev/full", h.PathOf("Plugdone/gar_d.bin"));
    EXPECT_EQ(Fix(ui::Answer::No, "gar_d.bin"), 0);  // OK after the line that says so
    std::vector<std::string> lines = h.StatusLines();
    EXPECT_EQ(lines.back(), "Unable to write output file!");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Download complete!"), 0);
    EXPECT_EQ(DlgStatus, ui::kNoWindow);
}

// The Game Action Replay's RAM is what the cartridge answers at $6000-$7FFF; any other cartridge
// keeps its battery RAM through an upload, and a download reads what it answers there.
TEST_F(FixGar, TheRamOnTheBusAndOtherCartridges) {
    vcon::Cartridge* gar = h.console().Cart();
    gar->CpuWrite(0x6801, 0x5A);
    EXPECT_EQ(gar->GarRam()[1], 0x5A);
    EXPECT_EQ(gar->CpuRead(0x7801), 0x5A);
    EXPECT_TRUE(gar->IsGameActionReplay());

    Bytes image = harness::Ines{.prg16 = 1, .chr8 = 1, .battery = true}.Header();
    image.resize(16 + 0x6000, 0xEA);
    std::string error, note;
    auto cart = vcon::Cartridge::FromImage(image, &error, &note);
    ASSERT_TRUE(cart) << error;
    EXPECT_FALSE(cart->IsGameActionReplay());
    const Bytes wram = Pattern(0x2000, 3);
    cart->Wram() = wram;
    h.console().InsertCartridge(std::move(cart));
    WriteData(Pattern(2048, 8));
    ASSERT_EQ(Fix(ui::Answer::Yes, "gar.bin"), 1);
    EXPECT_TRUE(h.console().Cart()->Wram() == wram);
    ASSERT_EQ(Fix(ui::Answer::No, "gar_d.bin"), 1);
    EXPECT_TRUE(ReadBack() == Bytes(wram.begin(), wram.begin() + 2048));
}

// The program as a user runs it: the virtual console with the Game Action Replay chosen in the
// settings, and the generated plugin set.
TEST(FixGarWithThePluginSet, TheChosenGameActionReplayRoundTrips) {
    Harness h;
    const std::string set = KORVANE_PLUGIN_SET_DIR;
    std::filesystem::copy(set + "/Plugdone", h.PathOf("Plugdone"),
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(set + "/mappers.dat", h.PathOf("mappers.dat"));
    h.WriteIni("[Virtual Console]\nEnabled=1\nWritable=gar\n");
    SetDriverOverride(nullptr);
    ASSERT_TRUE(h.Run([] { Startup(); }));
    ASSERT_NE(HWVer, 0u);
    const Bytes data = Pattern(2048, 21);
    h.WriteFile("Plugdone/gar.bin", std::string(data.begin(), data.end()));
    int up = -1, down = -1;
    h.AnswerQuestion(ui::Answer::Yes);
    h.AnswerFile("gar.bin");
    h.PressStatusOk();
    h.AnswerQuestion(ui::Answer::No);
    h.AnswerFile("gar_d.bin");
    h.PressStatusOk();
    ASSERT_TRUE(h.Run([&] {
        up = CMD_FIXGAR();
        down = CMD_FIXGAR();
    }));
    EXPECT_EQ(up, 1);
    EXPECT_EQ(down, 1);
    std::string back = h.ReadFile("Plugdone/gar_d.bin");
    EXPECT_TRUE(Bytes(back.begin(), back.end()) == data);
}
