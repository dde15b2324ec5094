// Write WRAM end to end with the program's own plugin set: the save file goes into the
// cartridge's battery RAM, a page count byte first; a Dump Cart gives it back.
#include <gtest/gtest.h>

#include <filesystem>

#include "commands/console_commands.h"
#include "dialogs/status_window.h"
#include "harness.h"
#include "link/io.h"
#include "state/catalogue.h"
#include "state/settings.h"
#include "vcon/cartridge.h"

using harness::Box;
using harness::Harness;
using Bytes = std::vector<uint8_t>;

namespace {

constexpr const char* kCaption = "USB Korvane - Write WRAM";
// Load frame, code block and run frame of the writer plugin: what precedes its own bytes.
constexpr size_t kPluginBytes = 5 + 1024 + 5;

Bytes Pattern(size_t size, unsigned seed) {
    Bytes out(size);
    for (size_t i = 0; i < size; ++i) out[i] = static_cast<uint8_t>(i * 7 + seed + (i >> 8));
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

class WriteWram : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string set = KORVANE_PLUGIN_SET_DIR;
        std::filesystem::copy(set + "/Plugdone", h.PathOf("Plugdone"),
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
        ASSERT_TRUE(BuildCatalogue(set + "/mappers.dat", nullptr));
        for (const char* dir : {"Saves/", "Parts/", "Chars/", "Finished/"}) h.MakeDir(dir);
        Path_WRAM = h.PathOf("Saves/");
        Path_PRG = h.PathOf("Parts/");
        Path_CHR = h.PathOf("Chars/");
        Path_NES = h.PathOf("Finished/");
        SaveCRC = SaveFiles = MakeUnif = 0;
        InsertBatteryCart();
        ASSERT_EQ(OpenPort(), 1);
        h.console().ClearLog();  // the opens
    }

    // NROM, 16 KiB PRG, 8 KiB CHR, with 8 KiB of battery RAM.
    void InsertBatteryCart() {
        Bytes image = harness::Ines{.prg16 = 1, .chr8 = 1, .battery = true}.Header();
        Bytes data = Pattern(0x4000 + 0x2000, 3);
        image.insert(image.end(), data.begin(), data.end());
        ASSERT_TRUE(h.InsertImage(image));
    }

    void WriteSave(const std::string& name, const Bytes& data) {
        h.WriteFile("Saves/" + name, std::string(data.begin(), data.end()));
    }

    // Picks the writer and the file; OK at the end when the upload is expected to complete.
    int Write(const std::string& file, bool complete = true) {
        h.ChoosePlugin(0, 0);
        h.AnswerFile(file);
        if (complete) h.PressStatusOk();
        int result = -1;
        EXPECT_TRUE(h.Run([&] { result = CMD_WRITEWRAM(); }));
        return result;
    }

    Bytes Wram() { return h.console().Cart()->Wram(); }

    Harness h;
};

}  // namespace

TEST_F(WriteWram, PageCountThenTheWholeFile) {
    struct Case {
        size_t size;
        uint8_t pages;
    } cases[] = {{0x2000, 0x20}, {0x8000, 0x80}, {0, 0x00}, {0x100, 0x01}, {0xFF00, 0xFF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        h.user().ClearEvents();
        h.console().ClearLog();
        h.console().Cart()->Wram().assign(0x2000, 0xA5);
        Bytes save = Pattern(c.size, static_cast<unsigned>(c.size >> 8));
        WriteSave("game.sav", save);
        ASSERT_EQ(Write("game.sav"), 1);
        EXPECT_EQ(h.Transcript(), (std::vector<std::string>{
                                      "line: Resetting USB Korvane...",
                                      "line: Loading plugin...",
                                      "line: Initializing plugin...",
                                      "line: Uploading WRAM...",
                                      "line: Upload complete!",
                                  }));
        Bytes sent = h.console().HostBytes();
        ASSERT_EQ(sent.size(), kPluginBytes + 1 + c.size);
        EXPECT_EQ(sent[kPluginBytes], c.pages);
        EXPECT_TRUE(Bytes(sent.begin() + kPluginBytes + 1, sent.end()) == save);
        // The battery RAM holds the file as far as it reaches; the rest is as it was.
        Bytes expected(0x2000, 0xA5);
        std::copy_n(save.begin(), std::min<size_t>(c.size, expected.size()), expected.begin());
        EXPECT_TRUE(Wram() == expected);
        EXPECT_EQ(h.console().RunningProgram(), "bios");
    }
    EXPECT_EQ(h.user().EventsOf(ui::headless::Event::Chooser).back().text, Path_WRAM);
}

TEST_F(WriteWram, ADumpCartGivesTheSaveBack) {
    Bytes save = Pattern(0x2000, 11);
    WriteSave("upload.sav", save);
    ASSERT_EQ(Write("upload.sav"), 1);
    h.ChoosePlugin(0, 0);  // NES-NROM dumper
    h.AnswerPrompt("back");
    h.PressStatusOk();
    h.AnswerQuestion(ui::Answer::Yes, "Really has battery?");
    int result = -1;
    ASSERT_TRUE(h.Run([&] { result = CMD_DUMPCART(); }));
    ASSERT_EQ(result, 1);
    std::string back = h.ReadFile("Saves/back.sav");
    EXPECT_TRUE(Bytes(back.begin(), back.end()) == save);
}

// Files the page count cannot describe, and files that cannot be read, are refused with a box
// that names them, before the console is touched.
TEST_F(WriteWram, FilesThatAreRefused) {
    struct Case {
        const char* name;
        std::string path;  // in Saves/ unless absolute
        size_t size;       // written when not absolute
        std::string text;
    } cases[] = {
        {"not whole pages", "odd.sav", 8193,
         "The save file " + Path_WRAM +
             "odd.sav holds 8193 bytes: a save file must be a whole number of 256-byte pages."},
        {"shorter than a page", "tiny.sav", 100,
         "The save file " + Path_WRAM +
             "tiny.sav holds 100 bytes: a save file must be a whole number of 256-byte pages."},
        {"64 KiB", "big.sav", 0x10000,
         "The save file " + Path_WRAM +
             "big.sav is too large: at most 65280 bytes (255 pages of 256 bytes) can be written."},
        {"unreadable", "/proc/self/mem", 0, "Unable to open save file /proc/self/mem!"},
    };
    const int files = OpenFiles();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        h.user().ClearEvents();
        if (c.path[0] != '/') WriteSave(c.path, Pattern(c.size, 1));
        EXPECT_EQ(Write(c.path, false), 0);
        EXPECT_EQ(h.Boxes(), (std::vector<Box>{{kCaption, c.text, ui::BoxKind::Error}}));
        EXPECT_TRUE(h.StatusLines().empty());
        EXPECT_TRUE(h.console().Log().empty());
    }
    EXPECT_EQ(OpenFiles(), files);
}

TEST_F(WriteWram, Cancels) {
    h.CancelPluginSelector();
    int result = -1;
    ASSERT_TRUE(h.Run([&] { result = CMD_WRITEWRAM(); }));
    EXPECT_EQ(result, 0);
    h.ChoosePlugin(0, 0);
    h.CancelFile();
    ASSERT_TRUE(h.Run([&] { result = CMD_WRITEWRAM(); }));
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(h.Boxes().empty());
    EXPECT_TRUE(h.console().Log().empty());
}

// A failure at each step of the exchange: the link's box, the window closed, 0, no file left
// open, and no word of a complete upload.
TEST_F(WriteWram, LinkFaultsAtEachStep) {
    const std::vector<std::string> kFrameFailed = {
        "line: FT STATUS = 4", "box: [WriteByteEx] USB Error: Write Failed",
        "box: [WriteCommand] USB Error: Timeout on data transfer!"};
    // Writes on channel A: 5 frame bytes, the code block, 5 frame bytes, the count, the data.
    struct Case {
        const char* name;
        int writesBefore;  // -1: the plugin file is missing
        bool shortWrite;   // the write goes out half
        std::vector<std::string> failure;
        size_t sent;  // bytes the console received
    } cases[] = {
        {"plugin missing", -1, false, {"box: [LoadPlugin] Failed to open plugin file!"}, 0},
        {"load frame", 2, false, kFrameFailed, 2},
        {"code block",
         5,
         false,
         {"line: FT STATUS = 4", "box: [WriteBlock] USB Error: Write Failed"},
         5},
        {"run frame", 6, false, kFrameFailed, 5 + 1024},
        {"page count",
         11,
         false,
         {"line: FT STATUS = 4", "box: [WriteByteEx] USB Error: Write Failed"},
         kPluginBytes},
        {"page count times out",
         11,
         true,
         {"box: [WriteByteEx] USB Error: Write Timeout"},
         kPluginBytes},
        {"data block",
         12,
         false,
         {"line: FT STATUS = 4", "box: [WriteBlock] USB Error: Write Failed"},
         kPluginBytes + 1},
        {"data block cut short",
         12,
         true,
         {"box: [WriteBlock] USB Error: Write Timeout"},
         kPluginBytes + 1 + 0x1000},
    };
    WriteSave("game.sav", Pattern(0x2000, 5));
    const int files = OpenFiles();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        h.user().ClearEvents();
        h.console().ClearLog();
        h.console().ClearFaults();
        if (c.writesBefore < 0)
            std::filesystem::rename(h.PathOf("Plugdone/wramwrite.bin"), h.PathOf("wramwrite.bin"));
        else if (c.shortWrite)
            h.console().ShortenWrites(c.writesBefore, 1);
        else
            h.console().FailCall(vcon::Call::Write, c.writesBefore, 1);
        EXPECT_EQ(Write("game.sav", false), 0);
        std::vector<std::string> t = h.Transcript();
        ASSERT_GE(t.size(), c.failure.size());
        EXPECT_EQ(std::vector<std::string>(t.end() - static_cast<long>(c.failure.size()), t.end()),
                  c.failure);
        EXPECT_EQ(std::count(t.begin(), t.end(), "line: Upload complete!"), 0);
        EXPECT_EQ(DlgStatus, ui::kNoWindow);
        EXPECT_EQ(h.console().HostBytes().size(), c.sent);
        EXPECT_EQ(OpenFiles(), files);
        if (c.writesBefore < 0)
            std::filesystem::rename(h.PathOf("wramwrite.bin"), h.PathOf("Plugdone/wramwrite.bin"));
    }
}
