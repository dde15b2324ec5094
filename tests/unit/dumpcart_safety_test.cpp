// Dump Cart never loses a dump and never calls a failure a success: the base name stays inside the
// configured directories, the CRC report and the images say when they cannot be written, raw
// files stay until an image holds them, images hold only this dump's data, and a failed reload
// ends the dump.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>

#include "commands/console_commands.h"
#include "dialogs/status_window.h"
#include "harness.h"
#include "link/io.h"
#include "platform/sys/clock.h"
#include "romfiles/misc.h"
#include "state/catalogue.h"
#include "state/settings.h"
#include "vcon/cartridge.h"

using harness::Box;
using harness::Harness;
using harness::Pattern;
namespace fs = std::filesystem;

namespace {

constexpr const char* kCaption = "USB Korvane - Dump Cart";

// An iNES image: header, then PRG and CHR of distinct bytes.
std::string Image(int mapper, int prg16, int chr8) {
    std::string image = {'N',
                         'E',
                         'S',
                         '\x1A',
                         static_cast<char>(prg16),
                         static_cast<char>(chr8),
                         static_cast<char>((mapper & 0x0F) << 4 | 1),
                         0};
    image.resize(16, '\0');
    return image +
           Pattern(static_cast<size_t>(prg16) * 0x4000 + static_cast<size_t>(chr8) * 0x2000, 7);
}

// A dump stream as a plugin sends it: horizontal mirroring, a PRG and a CHR block, the end.
std::vector<uint8_t> Stream(const std::string& prg, const std::string& chr) {
    std::vector<uint8_t> s = {0x01};
    for (const auto& [type, data] : {std::pair{1, &prg}, std::pair{2, &chr}}) {
        if (data->empty()) continue;
        size_t units = data->size() / 256;
        s.insert(s.end(), {static_cast<uint8_t>(units), static_cast<uint8_t>(units >> 8),
                           static_cast<uint8_t>(type)});
        s.insert(s.end(), data->begin(), data->end());
    }
    s.insert(s.end(), {0, 0, 0});
    return s;
}

// The chunk IDs of a UNIF image, in order.
std::vector<std::string> ChunkIds(const std::string& unif) {
    std::vector<std::string> ids;
    for (size_t at = 32; at + 8 <= unif.size();) {
        ids.push_back(unif.substr(at, 4));
        uint32_t length = 0;
        for (int i = 3; i >= 0; --i) length = length << 8 | static_cast<uint8_t>(unif[at + 4 + i]);
        at += 8 + length;
    }
    return ids;
}

// The client's waits call this, so that a test can act in the middle of a dump.
std::function<void()> g_onWait;
void OnWait() {
    if (g_onWait) g_onWait();
}

// Plugin rows of the test catalogue.
constexpr int kNrom = 0;
constexpr int kUnrom = 1;
constexpr int kUnifOnly = 2;

class DumpSafetyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        h.UseOutputFolders();
        SaveCRC = SaveFiles = MakeUnif = 0;
        h.WriteCatalogue(10, {{"*", "-", "0", "test dumper"},
                              {"NES-NROM-256", "dump_nrom.bin", "0", "test dumper"},
                              {"NES-UNROM", "dump_unrom.bin", "2", "test dumper"},
                              {"UNIF-ONLY", "dump_nrom.bin", "-1", "test dumper"},
                              {"*", "-", "0", "test dumper"}});
        ASSERT_TRUE(BuildCatalogue(h.PathOf("mappers.dat"), nullptr));
        for (const char* tag : {"clear", "dump_nrom", "dump_unrom"})
            h.WritePlugin(std::string(tag) + ".bin", tag);
        ASSERT_EQ(OpenPort(), 1);
    }

    void TearDown() override {
        sys::SetWaitHook(nullptr);
        g_onWait = nullptr;
    }

    void Insert(const std::string& image) { ASSERT_TRUE(h.InsertImage(image)); }

    void Script(int row, const std::string& base = "game") {
        h.ChoosePlugin(0, row);
        h.AnswerPrompt(base);
    }

    void CancelUnifPrompts() {
        h.CancelPrompt();
        h.CancelPrompt();
        h.CancelPrompt();
        h.CancelLongPrompt();
    }

    int Dump() {
        int result = -1;
        EXPECT_TRUE(h.Run([&] { result = CMD_DUMPCART(); }));
        return result;
    }

    // Every file and folder under the program directory.
    std::set<std::string> Tree() const {
        std::set<std::string> all;
        for (const auto& e : fs::recursive_directory_iterator(h.Dir()))
            all.insert(e.path().string());
        return all;
    }

    Harness h;
};

bool HaveDevFull() {
    return fs::exists("/dev/full");
}

}  // namespace

TEST_F(DumpSafetyTest, BaseNamesThatAreNoPlainNameAreRefusedBeforeTheConsoleHearsOfThem) {
    // Each directory two levels down, so that a name climbing out stays where the test looks.
    const struct {
        std::string* setting;
        const char* dir;
    } dirs[] = {{&Path_PRG, "out/in/Parts/"},
                {&Path_CHR, "out/in/Chars/"},
                {&Path_WRAM, "out/in/Saves/"},
                {&Path_NES, "out/in/Finished/"},
                {&Path_CRC, "out/in/CRC/"}};
    for (const auto& d : dirs) {
        h.MakeDir(d.dir);
        *d.setting = h.PathOf(d.dir);
    }
    SaveCRC = 1;
    Insert(Image(0, 1, 1));
    const std::set<std::string> before = Tree();
    const std::vector<std::string> names = {"../../escaped",
                                            "sub/name",
                                            "/tmp/absolute",
                                            "back\\slash",
                                            ".",
                                            "..",
                                            "esc\x1b[31m",
                                            "tab\tname",
                                            "del\x7f",
                                            std::string("nul\0name", 8),
                                            "\x01"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        h.user().ClearEvents();
        Script(kNrom, name);
        ASSERT_EQ(Dump(), 0);
        std::vector<Box> boxes = h.Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, kCaption);
        EXPECT_EQ(boxes[0].kind, ui::BoxKind::Error);
        EXPECT_TRUE(h.console().HostBytes().empty());
        EXPECT_EQ(DlgStatus, ui::kNoWindow);
        EXPECT_EQ(Tree(), before);
    }

    // Dots, blanks and letters beyond ASCII make a plain name.
    const std::string plain = "Caf\xC3\xA9 v1.0 ..b";
    SaveFiles = 1;
    Script(kNrom, plain);
    h.PressStatusOk();
    ASSERT_EQ(Dump(), 1);
    EXPECT_TRUE(h.Exists("out/in/Parts/" + plain + ".prg"));
    EXPECT_TRUE(h.Exists("out/in/CRC/" + plain + ".txt"));
    EXPECT_TRUE(h.ReadFile("out/in/Finished/" + plain + ".nes") == Image(0, 1, 1)) << plain;
}

TEST_F(DumpSafetyTest, ACrcReportOnAFullDiskIsReportedAndTheDumpCompletes) {
    if (!HaveDevFull()) GTEST_SKIP() << "no /dev/full";
    Insert(Image(0, 1, 1));
    fs::create_symlink("/dev/full", h.PathOf("CRC/game.txt"));
    SaveCRC = 1;
    Script(kNrom);
    h.PressStatusOk();
    ASSERT_EQ(Dump(), 1);
    std::vector<std::string> lines = h.StatusLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2],
              "Unable to write the CRC report " + h.PathOf("CRC/game.txt") + "!");
    EXPECT_EQ(lines.back(), "Dump complete!");
    EXPECT_TRUE(h.ReadFile("Finished/game.nes") == Image(0, 1, 1)) << "Finished/game.nes";
}

// With SaveFiles off, a raw file goes only when a written image holds all of it; otherwise it
// stays, the user is told where, and an image that failed makes the command fail.
TEST_F(DumpSafetyTest, RawFilesStayUntilAnImageHoldsThem) {
    const bool devFull = HaveDevFull();
    struct Case {
        const char* name;
        size_t prgBytes, chrBytes;
        int row;
        std::function<void(Harness&)> prepare;
        int result;
        bool image;             // a .nes was written
        bool chrKept;           // the raw CHR file is still there
        const char* writerBox;  // the writer's own error box, first line ("" for none)
    } cases[] = {
        {"image directory missing", 0x8000, 0x2000, kNrom,
         [](Harness& t) { Path_NES = t.PathOf("gone/"); }, 0, false, true,
         "Unable to create image file:"},
        {"image on a full disk", 0x8000, 0x2000, kNrom,
         [](Harness& t) { fs::create_symlink("/dev/full", t.PathOf("Finished/game.nes")); }, 0,
         false, true, "Unable to write image file:"},
        {"CHR too large for iNES", 0x4000, 0x200000, kNrom, nullptr, 0, false, true,
         "CHR file is too large for an iNES image (2 MB or more):"},
        {"no .NES image and UNIF off", 0x8000, 0x2000, kUnifOnly, nullptr, 1, false, true, ""},
        {"a PRG tail that iNES cannot hold", 0xA000, 0x2000, kNrom, nullptr, 1, true, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.name) == "image on a full disk" && !devFull) continue;
        h.user().ClearEvents();
        Path_NES = h.PathOf("Finished/");
        for (const char* f : {"Parts/game.prg", "Chars/game.chr", "Finished/game.nes"})
            fs::remove(h.PathOf(f));
        const std::string prg = Pattern(c.prgBytes, 1);
        const std::string chr = Pattern(c.chrBytes, 2);
        h.console().Dump().rawStream = Stream(prg, chr);
        if (c.prepare) c.prepare(h);
        Script(c.row);
        h.PressStatusOk();
        EXPECT_EQ(Dump(), c.result);

        EXPECT_TRUE(h.ReadFile("Parts/game.prg") == prg) << "Parts/game.prg";
        EXPECT_EQ(h.Exists("Chars/game.chr"), c.chrKept);
        if (c.chrKept) {
            EXPECT_TRUE(h.ReadFile("Chars/game.chr") == chr) << "Chars/game.chr";
        }
        EXPECT_EQ(fs::is_regular_file(h.PathOf("Finished/game.nes")), c.image);
        std::vector<Box> boxes = h.Boxes();
        if (boxes.empty()) {
            ADD_FAILURE() << "no box";
            continue;
        }
        if (*c.writerBox) {
            EXPECT_EQ(boxes.front().text.rfind(c.writerBox, 0), 0u) << boxes.front().text;
        }
        // Last, after the writer's own box: where the data is.
        const Box& where = boxes.back();
        EXPECT_EQ(where.caption, kCaption);
        EXPECT_EQ(where.kind, ui::BoxKind::Warning);
        std::string kept = "The dumped data is kept in:\n" + h.PathOf("Parts/game.prg");
        if (c.chrKept) kept += "\n" + h.PathOf("Chars/game.chr");
        EXPECT_NE(where.text.find(kept), std::string::npos) << where.text;
        EXPECT_TRUE(h.user().ScriptDone());
    }
}

// A .chr and a .sav left by an earlier dump under the same name do not enter the images of a
// cartridge with CHR RAM and no battery, and stay as they were.
TEST_F(DumpSafetyTest, ImagesHoldOnlyWhatThisDumpReceived) {
    const std::string image = Image(2, 8, 0);
    const std::string staleChr = Pattern(0x2000, 99);
    const std::string staleSav = Pattern(0x2000, 98);
    struct Case {
        int saveFiles;
        int makeUnif;
    } cases[] = {{1, 0}, {0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "SaveFiles " << c.saveFiles);
        h.user().ClearEvents();
        h.WriteFile("Chars/game.chr", staleChr);
        h.WriteFile("Saves/game.sav", staleSav);
        Insert(image);
        SaveFiles = c.saveFiles;
        MakeUnif = c.makeUnif;
        Script(kUnrom);
        h.PressStatusOk();
        if (c.makeUnif) CancelUnifPrompts();
        ASSERT_EQ(Dump(), 1);  // no battery question either: the script would fail on it
        EXPECT_TRUE(h.ReadFile("Finished/game.nes") == image) << "Finished/game.nes";
        if (c.makeUnif) {
            EXPECT_EQ(ChunkIds(h.ReadFile("Finished/game.unf")),
                      (std::vector<std::string>{"MAPR", "DINF", "MIRR", "PCK0", "PRG0"}));
        }
        EXPECT_TRUE(h.ReadFile("Chars/game.chr") == staleChr) << "Chars/game.chr";
        EXPECT_TRUE(h.ReadFile("Saves/game.sav") == staleSav) << "Saves/game.sav";
        EXPECT_EQ(h.Exists("Parts/game.prg"), c.saveFiles == 1);
        for (const Box& b : h.Boxes()) EXPECT_NE(b.caption, kCaption) << b.text;
    }
}

// A reload during an interval reset that fails ends the dump like any link failure: the link's
// own box, the status window closed, and the data received so far on disk.
TEST_F(DumpSafetyTest, AFailedReloadEndsTheDump) {
    struct Case {
        const char* name;
        const char* afterLine;  // acts at the first wait after this status line
        std::function<void(Harness&)> fault;
        std::vector<Box> boxes;  // the link's own
    } cases[] = {
        {"plugin file gone",
         "Resetting USB Korvane as requested by plugin...",
         [](Harness& t) { fs::remove(t.PathOf("Plugdone/dump_nrom.bin")); },
         {{"LoadPlugin", "Failed to open plugin file!", ui::BoxKind::Error}}},
        {"run frame not sent",
         "Reloading plugin...",
         [](Harness& t) { t.console().FailCall(vcon::Call::Write); },
         {{"WriteByteEx", "USB Error: Write Failed", ui::BoxKind::Error},
          {"WriteCommand", "USB Error: Timeout on data transfer!", ui::BoxKind::Error}}},
    };
    const std::string image = Image(0, 2, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        h.user().ClearEvents();
        h.console().ClearFaults();
        h.WritePlugin("dump_nrom.bin", "dump_nrom");
        Insert(image);
        h.console().Dump().firstIntervalKB = 8;
        bool done = false;
        g_onWait = [&] {
            if (done) return;
            std::vector<std::string> lines = h.StatusLines();
            if (std::find(lines.begin(), lines.end(), c.afterLine) == lines.end()) return;
            done = true;
            c.fault(h);
        };
        sys::SetWaitHook(&OnWait);
        Script(kNrom);
        ASSERT_EQ(Dump(), 0);
        sys::SetWaitHook(nullptr);
        EXPECT_TRUE(done);
        EXPECT_EQ(h.Boxes(), c.boxes);
        EXPECT_EQ(DlgStatus, ui::kNoWindow);
        EXPECT_TRUE(h.ReadFile("Parts/game.prg") == image.substr(16, 0x2000)) << "Parts/game.prg";
        EXPECT_FALSE(h.Exists("Finished/game.nes"));
    }
}

// What the writers tell a dump about the raw files they took: whole units only for iNES, the
// layout's records for UNIF, and no CHR at all when the dump received none.
TEST_F(DumpSafetyTest, WritersSayWhichRawFilesTheImageHoldsInFull) {
    struct Case {
        const char* name;
        bool unif;
        const char* layout;
        size_t prg, chr;
        bool takeChr;
        bool prgWhole, chrWhole;
        size_t imageChr;  // CHR bytes in the image
    } cases[] = {
        {"iNES whole units", false, "", 0x8000, 0x2000, true, true, true, 0x2000},
        {"iNES PRG tail", false, "", 0xA000, 0x2000, true, false, true, 0x2000},
        {"iNES CHR tail", false, "", 0x8000, 0x3000, true, true, false, 0x2000},
        {"iNES CHR not taken", false, "", 0x8000, 0x2000, false, true, true, 0},
        {"UNIF whole files", true, "", 0xA000, 0x3000, true, true, true, 0x3000},
        {"UNIF layout short of the PRG", true, "P00080", 0xA000, 0, true, false, true, 0},
        {"UNIF layout of both", true, "P00080C00020", 0x8000, 0x2000, true, true, true, 0x2000},
        {"UNIF CHR not taken", true, "", 0x8000, 0x2000, false, true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        h.user().ClearEvents();
        fs::remove(h.PathOf("Chars/game.chr"));
        h.WriteFile("Parts/game.prg", Pattern(c.prg, 1));
        if (c.chr) h.WriteFile("Chars/game.chr", Pattern(c.chr, 2));
        ROMstring = c.layout;
        ImageInputs inputs;
        inputs.takeChr = c.takeChr;
        int result = 0;
        if (c.unif) CancelUnifPrompts();
        ASSERT_TRUE(h.Run([&] {
            result = c.unif ? WriteUNIF("game", "BOARD", 0, 0, 0, 0, &inputs)
                            : WriteNES("game", 0, 0, 0, 0, &inputs);
        }));
        ASSERT_EQ(result, 1);
        EXPECT_EQ(inputs.prgWhole, c.prgWhole);
        EXPECT_EQ(inputs.chrWhole, c.chrWhole);
        if (c.unif) {
            std::vector<std::string> ids = ChunkIds(h.ReadFile("Finished/game.unf"));
            EXPECT_EQ(std::count(ids.begin(), ids.end(), "CHR0"), c.imageChr ? 1 : 0);
        } else {
            std::string nes = h.ReadFile("Finished/game.nes");
            EXPECT_EQ(static_cast<uint8_t>(nes[5]) * size_t{0x2000}, c.imageChr);
            EXPECT_EQ(nes.size(), 16 + c.prg / 0x4000 * 0x4000 + c.imageChr);
        }
    }
}
