// korvane-cli end to end, through the executable, on the virtual console: the files and lines of
// each subcommand against those of the same command driven in-process by the scripted user with
// the same answers, the exit codes, the oracle cartridges dumped back, and what happens to
// answers that are missing.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "cli_testkit.h"
#include "commands/c_makenes.h"
#include "commands/console_commands.h"
#include "debug/c_disasm.h"
#include "harness.h"
#include "link/io.h"
#include "romfiles/file_tools.h"
#include "shell/shell_commands.h"
#include "startup/config.h"
#include "state/catalogue.h"
#include "state/crc32.h"
#include "state/settings.h"
#include "vcon/console.h"
#include "vcon/writable_cartridge.h"

using clitest::DataFile;
using clitest::Has;
using clitest::Lines;
using clitest::ProgramDir;
using clitest::ReadFile;
using clitest::Result;
using clitest::RunIn;
using harness::Harness;
using ui::Answer;

namespace {

// Byte i is i * 7 + seed + (i >> 9), cut to eight bits. The first part repeats after 256 bytes, so
// the last one is what tells 512-byte blocks apart, and a swapped or shifted bank shows up. With
// seed 1, the 8 KiB bank at offset 0 starts with 1 and the one at 0x2000 with 17. Another seed
// gives other contents of the same size, so a PRG file cannot pass for a CHR file.
std::string Pattern(size_t size, unsigned seed) {
    std::string out(size, '\0');
    for (size_t i = 0; i < size; ++i) out[i] = static_cast<char>(i * 7 + seed + (i >> 9));
    return out;
}

std::string Rom(const std::string& name) {
    return DataFile("roms/" + name);
}

// The same command in-process: the harness's program directory holds the same plugin set, its
// console the same cartridge, and the scripted user gives the same answers.
struct GuiRun {
    // The tests reach through this to queue the user's answers. They must be queued before
    // Console() or Offline() is called, because the command asks for them while it runs.
    Harness h;
    // An empty `ini` writes no settings file. The folders have to be there before a command writes
    // its pieces, images or reports into them.
    explicit GuiRun(const std::string& ini = {}) {
        ProgramDir::InstallPluginSet(h.Dir());
        for (const char* d : {"Parts", "Finished", "CRC", "NSF"}) h.MakeDir(d);
        if (!ini.empty()) h.WriteIni(ini);
    }
    // An ASSERT in a helper returns only from the helper, so a cartridge that fails to load marks
    // the test as failed but the calling test still goes on.
    void Cartridge(const std::string& path) {
        std::string error;
        ASSERT_TRUE(h.console().LoadCartridge(path, &error)) << error;
    }
    // `kind` is a slot choice such as "ram-nrom" or "gar". No save directory is passed, so this
    // cartridge starts without kept contents and its loads go to no file. For "" the factory gives
    // null without an error, which fails here with an empty message.
    void Writable(const std::string& kind) {
        std::string error;
        auto cart = vcon::MakeSlotCartridge(kind, &error);
        ASSERT_TRUE(cart) << error;
        // The console takes over the cartridge; `cart` is null afterwards.
        h.console().InsertCartridge(std::move(cart));
    }
    // Start-up as the main window does it, then the command as its button runs it.
    int Console(int (*command)()) {
        // Stays -1 when start-up fails or the command never gets to return, so a caller that
        // expects 1 notices both.
        int result = -1;
        EXPECT_TRUE(h.Run([&] {
            // The command needs a completed start-up and then a port, in this order. Leaving here
            // skips both InitPort() and the command.
            if (!Startup()) return;
            InitPort();
            result = command();
        }));
        return result;
    }
    // For the commands that work on files alone: only the CRC code and the settings are set up,
    // with neither Startup() nor a port. The plugin catalogue is not built here either, so a
    // caller whose command chooses a plugin has to build it first.
    int Offline(int (*command)()) {
        // As in Console(), -1 means that the command did not return a result.
        int result = -1;
        EXPECT_TRUE(h.Run([&] {
            InitCRC();
            GetConfig();
            result = command();
        }));
        return result;
    }
};

// The status lines among what the program printed: not the answers it echoed, the plugin chosen,
// the files written or the boxes.
std::vector<std::string> StatusLinesOf(const std::string& out,
                                       const std::vector<harness::Box>& boxes) {
    // What is left can be compared with the harness's StatusLines(), which holds the status lines
    // alone. The executable prints everything into one stream, so the other kinds have to be
    // recognised by how they begin.
    std::vector<std::string> lines;
    for (const std::string& line : Lines(out)) {
        // rfind(text, 0) == 0 asks whether the line begins with the text, since the search may
        // match at position 0 only. Lines indented by four spaces are dropped as well.
        bool other = line.rfind("? ", 0) == 0 || line.rfind("Plugin: ", 0) == 0 ||
                     line.rfind("Wrote ", 0) == 0 || line.rfind("Playing song ", 0) == 0 ||
                     line.rfind("    ", 0) == 0;
        // A box is printed as its caption, a colon and its text. The captions come from the
        // in-process run, so a box that only the executable showed stays in the result and makes
        // the comparison fail.
        for (const harness::Box& b : boxes)
            if (line.rfind(b.caption + ": ", 0) == 0) other = true;
        if (!other) lines.push_back(line);
    }
    return lines;
}

// --- Dump Cart ---

struct OracleRom {
    const char* file;
    const char* plugin;  // as the user gives it
    // Header, PRG and CHR added up: 16 + 16384 + 8192 = 24592 for the small games, 16 + 262144 =
    // 262160 for those with 256 KiB of PRG and no CHR data.
    size_t imageBytes;   // the image without what follows it in the file
    // Whether the dump asks about the battery and leaves a .sav file beside the image.
    bool battery;
};

// Dumps each cartridge through the slot and expects the bytes of the image it was loaded from.
TEST(CliDump, OracleCartridgesComeBackAsTheirImages) {
    // The plugins are given in each form that --plugin takes here: the name, the name in lower
    // case, the category and name, and the number from the plugins list.
    const OracleRom roms[] = {
        {"nes15-NTSC.nes", "NES-NROM", 16 + 16384 + 8192, false},
        {"vaus-test.nes", "Cartridge dumpers/NES-NROM", 24592, false},
        {"dpcmletterbox.nes", "1", 24592, false},
        {"snrom-template.nes", "nes-slrom", 262160, true},
        {"uorom-template.nes", "3", 262160, false},
    };
    for (const OracleRom& rom : roms) {
        SCOPED_TRACE(rom.file);
        ProgramDir dir;
        std::vector<std::string> args = {"dump",     "--virtual", "--cartridge", Rom(rom.file),
                                         "--plugin", rom.plugin,  "--name",      "out"};
        // Answers the question about the battery. The run has no terminal to ask on, so the answer
        // has to come from the command line.
        if (rom.battery) args.push_back("--yes");
        Result r = RunIn(dir, args);
        ASSERT_EQ(r.code, 0) << r.out << r.err;
        // The two are compared inside EXPECT_TRUE so that a mismatch does not print up to 256 KiB
        // of binary data into the log. The source file is cut to `imageBytes` because a dump
        // cannot bring back bytes that follow the image in the file.
        EXPECT_TRUE(dir.Read("Finished/out.nes") ==
                    ReadFile(Rom(rom.file)).substr(0, rom.imageBytes));
        EXPECT_TRUE(Has(r.out, "Wrote " + dir.PathOf("Finished/out.nes") + "\n")) << r.out;
        // The raw files went into the image and were removed.
        EXPECT_FALSE(dir.Exists("Parts/out.prg"));
        // Checked both ways: the save file must be there for the battery cartridge and must not
        // appear for the others.
        EXPECT_EQ(dir.Exists("Finished/out.sav"), rom.battery);
        if (rom.battery) {
            EXPECT_TRUE(Has(r.out, "Wrote " + dir.PathOf("Finished/out.sav")));
        }
    }
}

// Runs one dump through the executable and one in-process with equal settings and answers, then
// compares files and status lines. A difference means that the command line changed what the
// command does.
TEST(CliDump, GivesTheFilesAndLinesOfTheGuiCommandForTheSameAnswers) {
    // The settings choose the virtual console and its cartridge; UNIF images and CRC reports on.
    const std::string ini =
        "[USB Korvane]\nMakeUnif=1\nSaveCRC=1\n[Virtual Console]\nEnabled=1\nCartridge=demo.nes\n";
    ProgramDir dir;
    dir.WriteIni(ini);
    // Neither --virtual nor --cartridge is given, so the device and the relative cartridge name
    // both have to come from the settings file.
    Result r = RunIn(
        dir, {"dump", "--plugin", "NES-NROM", "--name", "demo", "--dumper", "Tester", "--cart-name",
              "Demo", "--controllers", "0 1", "--description", "Dumped from the terminal"});
    ASSERT_EQ(r.code, 0) << r.out << r.err;

    // The in-process side gets the same settings, but its cartridge is put into the harness's
    // console by hand.
    GuiRun gui(ini);
    gui.Cartridge(gui.h.PathOf("demo.nes"));
    // Category and entry both count from 0, so this is the first plugin of the first category,
    // NES-NROM. The answers after it follow the order of the questions: file name, OK on the
    // status window, dumper, cartridge name, controllers, description.
    gui.h.ChoosePlugin(0, 0);
    gui.h.AnswerPrompt("demo");
    gui.h.PressStatusOk();
    gui.h.AnswerPrompt("Tester");
    gui.h.AnswerPrompt("Demo");
    gui.h.AnswerPrompt("0 1");
    gui.h.AnswerLongPrompt("Dumped from the terminal");
    ASSERT_EQ(gui.Console(&CMD_DUMPCART), 1);

    for (const char* file : {"Finished/demo.nes", "Finished/demo.unf", "CRC/demo.txt"}) {
        SCOPED_TRACE(file);
        // Makes sure that the command in-process really wrote the file before the contents are
        // compared.
        ASSERT_TRUE(gui.h.Exists(file));
        EXPECT_TRUE(dir.Read(file) == gui.h.ReadFile(file));
        EXPECT_TRUE(Has(r.out, "Wrote " + dir.PathOf(file) + "\n"));
    }
    EXPECT_EQ(StatusLinesOf(r.out, gui.h.Boxes()), gui.h.StatusLines());
    // Agreement of the two runs would not show an error they share, so the dump is also held
    // against the cartridge's own image.
    EXPECT_TRUE(dir.Read("Finished/demo.nes") == dir.Read("demo.nes"));
}

TEST(CliDump, AUserDefinedPluginThatNeverAnswersFailsWithExitOne) {
    ProgramDir dir;
    // The do-nothing program as the user-defined plugin: the dump waits for a stream in vain.
    std::filesystem::copy_file(dir.PathOf("Plugdone/idle.bin"), dir.PathOf("Plugdone/mine.bin"));
    // The options answer what a user-defined plugin asks for: mapper, board name and program file.
    // The file was copied into Plugdone because a plugin from another folder is refused.
    Result r = RunIn(dir, {"dump", "--cartridge", dir.PathOf("demo.nes"), "--plugin", "CUSTOM",
                           "--mapper", "0", "--board", "NES-NROM-256", "--plugin-file",
                           dir.PathOf("Plugdone/mine.bin"), "--name", "never"});
    EXPECT_EQ(r.code, 1) << r.out << r.err;
    // An answer taken from an option is echoed as "? ", the question and the answer. This is the
    // form that StatusLinesOf() filters out.
    EXPECT_TRUE(Has(r.out, "? Specify UNIF board name (cancel for none): NES-NROM-256")) << r.out;
    EXPECT_TRUE(Has(r.err, "error: ")) << r.err;
    EXPECT_TRUE(Has(r.err, "korvane-cli: dump failed")) << r.err;
    // A dump that received nothing must not leave an image that looks finished.
    EXPECT_FALSE(dir.Exists("Finished/never.nes"));
}

// --- the file tools ---

class CliFileTools : public ::testing::Test {
  protected:
    // The two files share a folder and a base name. The tests pass only game.prg to the image
    // makers, and the CHR data is picked up from beside it. Different seeds make a mix-up of the
    // two visible.
    void SetUp() override {
        dir.Write("w/game.prg", Pattern(32768, 1));
        dir.Write("w/game.chr", Pattern(8192, 2));
    }
    ProgramDir dir;
};

// Makes both kinds of image from the same two files, by options and by the scripted user, and
// compares them byte for byte.
TEST_F(CliFileTools, MakeNesAndMakeUnifGiveTheGuiCommandsImages) {
    Result nes =
        RunIn(dir, {"make-nes", "w/game.prg", "--mapper", "3", "--battery", "--vertical", "--yes"});
    ASSERT_EQ(nes.code, 0) << nes.out << nes.err;
    // This input is given by its full path, the one above relative to the program directory. Both
    // images must land beside the PRG file.
    Result unif = RunIn(
        dir, {"make-unif", dir.PathOf("w/game.prg"), "--plugin", "NES-CNROM", "--mapper-mirroring",
              "--cart-name", "Game", "--description", "line one\nline two"});
    ASSERT_EQ(unif.code, 0) << unif.out << unif.err;
    EXPECT_TRUE(Has(nes.out, "Wrote " + dir.PathOf("w/game.nes") + "\n"));
    EXPECT_TRUE(Has(unif.out, "Wrote " + dir.PathOf("w/game.unf") + "\n"));

    GuiRun gui;
    gui.h.WriteFile("w/game.prg", Pattern(32768, 1));
    gui.h.WriteFile("w/game.chr", Pattern(8192, 2));
    gui.h.AnswerFile(gui.h.PathOf("w/game.prg"));
    gui.h.AnswerPrompt("3");
    gui.h.AnswerQuestion(Answer::Yes, "Battery-backed RAM?");
    gui.h.AnswerQuestion(Answer::Yes, "Vertical mirroring?");
    // --four-screen was not among the options. A question whose option is left out takes its
    // default, here No, and the script has to say the same.
    gui.h.AnswerQuestion(Answer::No, "4-screen VRAM?");
    gui.h.AnswerQuestion(Answer::Yes, "Really has battery?");
    gui.Offline(&CMD_MAKENES);
    // Entry 3 counted from 0 is the fourth plugin of the first category.
    gui.h.ChoosePlugin(0, 3);  // NES-CNROM
    gui.h.AnswerFile(gui.h.PathOf("w/game.prg"));
    gui.h.AnswerQuestion(Answer::No, "Vertical mirroring?");
    gui.h.AnswerQuestion(Answer::No, "4-screen VRAM?");
    gui.h.AnswerQuestion(Answer::Yes, "Mapper-controlled mirroring?");
    gui.h.AnswerQuestion(Answer::No, "Battery-backed RAM?");
    // The dumper was not given on the command line, which counts as a cancelled prompt. The
    // controllers two lines further down are left out in the same way.
    gui.h.CancelPrompt();
    gui.h.AnswerPrompt("Game");
    gui.h.CancelPrompt();
    gui.h.AnswerLongPrompt("line one\nline two");
    // Offline() does not build the catalogue, but CMD_MAKEUNIF lets the user choose a plugin from
    // it, so it has to be filled before that call.
    ASSERT_TRUE(gui.h.Run([] { BuildCatalogue(Path_MAIN + "mappers.dat", nullptr); }));
    gui.Offline(&CMD_MAKEUNIF);
    // The results of the two Offline() calls are not looked at, so this is what shows that both
    // commands made their image.
    ASSERT_TRUE(gui.h.Exists("w/game.nes") && gui.h.Exists("w/game.unf"));
    EXPECT_TRUE(dir.Read("w/game.nes") == gui.h.ReadFile("w/game.nes"));
    EXPECT_TRUE(dir.Read("w/game.unf") == gui.h.ReadFile("w/game.unf"));
}

// The split commands write into Parts, as the settings say, while break-banks puts the banks
// beside its input file.
TEST_F(CliFileTools, SplitsAndBreakBanksWriteThePiecesWhereTheSettingsAndTheFileSay) {
    const std::string image = ReadFile(Rom("nes15-NTSC.nes"));
    Result split = RunIn(dir, {"split-nes", Rom("nes15-NTSC.nes")});
    ASSERT_EQ(split.code, 0) << split.err;
    // The image's extra bytes after the CHR data are warned about and left out.
    EXPECT_TRUE(Has(split.err, "warning: Warning! file too large, splitting anyways..."))
        << split.err;
    // The PRG data begins after the 16-byte header and the CHR data follows it at 16 + 16384 =
    // 16400. Anything after 16400 + 8192 = 24592 belongs to neither piece.
    EXPECT_TRUE(dir.Read("Parts/nes15-NTSC.prg") == image.substr(16, 16384));
    EXPECT_TRUE(dir.Read("Parts/nes15-NTSC.chr") == image.substr(16 + 16384, 8192));
    EXPECT_TRUE(Has(split.out, "Wrote " + dir.PathOf("Parts/nes15-NTSC.prg") + "\n"));

    // Makes the image that split-unif then takes apart, so the two pieces must equal the files
    // from SetUp() again.
    ASSERT_EQ(RunIn(dir, {"make-unif", "w/game.prg", "--plugin", "1"}).code, 0);
    Result unif = RunIn(dir, {"split-unif", "w/game.unf"});
    ASSERT_EQ(unif.code, 0) << unif.err;
    EXPECT_TRUE(Has(unif.out, "USB Korvane - Split UNIF: Board name: NES-NROM\n")) << unif.out;
    EXPECT_TRUE(dir.Read("Parts/game.pr0") == Pattern(32768, 1));
    EXPECT_TRUE(dir.Read("Parts/game.ch0") == Pattern(8192, 2));

    Result banks = RunIn(dir, {"break-banks", "w/game.prg", "--size", "0x2000"});
    ASSERT_EQ(banks.code, 0) << banks.out << banks.err;
    // 32768 bytes in banks of 0x2000 (8192) give four files, game.prg.000 to game.prg.003. Bank 2,
    // for example, is the 8192 bytes from offset 16384. The fixed "00" is enough because the index
    // has one digit.
    for (int i = 0; i < 4; ++i) {
        const std::string bank = "w/game.prg.00" + std::to_string(i);
        EXPECT_TRUE(dir.Read(bank) == Pattern(32768, 1).substr(i * 0x2000, 0x2000)) << bank;
        EXPECT_TRUE(Has(banks.out, "Wrote " + dir.PathOf(bank) + "\n")) << banks.out;
    }
}

TEST_F(CliFileTools, DisasmGivesTheGuiCommandsListing) {
    dir.Write("code.bin", Pattern(4096, 3));
    // 16 is where reading starts in the file and 0xC000 is the address shown for that byte.
    Result r = RunIn(dir, {"disasm", "code.bin", "out.asm", "--offset", "16", "--address", "0xC000",
                           "--invalid-opcodes"});
    ASSERT_EQ(r.code, 0) << r.err;

    GuiRun gui;
    gui.h.WriteFile("code.bin", Pattern(4096, 3));
    gui.h.AnswerFile(gui.h.PathOf("code.bin"));
    gui.h.AnswerPrompt("16");
    gui.h.AnswerPrompt("0xC000");
    gui.h.AnswerFile(gui.h.PathOf("out.asm"));
    gui.h.AnswerQuestion(Answer::Yes, "Enable invalid opcodes?");
    ASSERT_EQ(gui.Offline(&CMD_DISASM), 1);
    // Two empty listings would be equal too, so the comparison counts only when there is something
    // in them.
    ASSERT_FALSE(gui.h.ReadFile("out.asm").empty());
    EXPECT_TRUE(dir.Read("out.asm") == gui.h.ReadFile("out.asm"));
    // The first line must carry C000 and not C010: the offset moves the place in the file, not the
    // address.
    EXPECT_EQ(Lines(dir.Read("out.asm")).front().substr(0, 4), "C000");
}

TEST_F(CliFileTools, FailuresExitWithOneAndSayWhy) {
    dir.Write("text.nes", "not an image");
    struct Case {
        std::vector<std::string> args;
        // The text "no such file" also marks the one case that ends with 2 instead of 1. As for
        // break-banks, 8192 bytes cannot be cut into banks of 3000: two banks leave 2192 bytes
        // over.
        std::string said;  // on standard output or standard error
    } cases[] = {
        {{"split-nes", "text.nes"}, "error: File is not a valid iNES ROM image!"},
        {{"split-unif", "text.nes"}, "error: This is not a UNIF ROM image!"},
        {{"break-banks", "w/game.chr", "--size", "3000"}, "Irregular file size!"},
        {{"disasm", "w/game.prg", "w/game.prg"}, "error: Failed to create output file!"},
        {{"make-nes", "w/none.chr", "--mapper", "0"}, "no such file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        Result r = RunIn(dir, c.args);
        // A missing input is refused while the answers are being taken, before the command works
        // on anything, so it counts as a usage error and there is no "failed" line to look for.
        if (c.said == "no such file") {
            EXPECT_EQ(r.code, 2);  // an open chooser takes only a file that is there
        } else {
            EXPECT_EQ(r.code, 1);
            EXPECT_TRUE(Has(r.err, "korvane-cli: " + c.args.front() + " failed")) << r.err;
        }
        EXPECT_TRUE(Has(r.out + r.err, c.said)) << r.out << r.err;
    }
    // The binary was not touched by the refused listing.
    EXPECT_TRUE(dir.Read("w/game.prg") == Pattern(32768, 1));
}

// The console commands whose failures the client shows in boxes without an icon: those lines are
// errors, on standard error.
TEST(CliConsole, FailuresToldInPlainBoxesGoToStandardError) {
    ProgramDir dir;
    // Writing a file below the name makes folder.nsf itself a directory, which exists but cannot
    // be read as an NSF file. folder.log is made in the same way.
    dir.Write("folder.nsf/x", "");
    // The five bytes are the right signature of an NSF file, so it is the length check that has to
    // refuse it.
    dir.Write("short.nsf", "NESM\x1A");
    dir.Write("folder.log/x", "");
    struct Case {
        std::vector<std::string> args;
        // A plain pointer, so that the test can step over the "error: " prefix by adding to it.
        const char* said;
    } cases[] = {
        {{"play-nsf", "folder.nsf", "--time", "0"}, "error: Unable to open file!"},
        {{"play-nsf", "short.nsf", "--time", "0"},
         "error: Not an NSF file: shorter than its 128-byte header!"},
        {{"regplay", "folder.log", "--nes"}, "error: Unable to open the register dump!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        std::vector<std::string> args = c.args;
        // Added at the end for all cases alike; the commands need a console, and --cartridge gives
        // them the virtual one.
        args.insert(args.end(), {"--cartridge", dir.PathOf("demo.nes")});
        Result r = RunIn(dir, args);
        EXPECT_EQ(r.code, 1) << r.out << r.err;
        EXPECT_TRUE(Has(r.err, c.said)) << r.err;
        // The 7 skips "error: ", so the message must not show up on standard output even without
        // its prefix.
        EXPECT_FALSE(Has(r.out, c.said + 7)) << r.out;
    }
}

// --- the console commands ---

// One console command through the executable and in-process, with the same cartridge and
// answers: the same exit, the same status lines, the same files.
struct ConsoleCase {
    // Only for the trace of a failing case; the command that runs is the first of `args`.
    const char* name;
    std::string ini;  // the program directory's settings (both runs)
    std::vector<std::string> args;
    // Puts the cartridge into the console where the case needs one and queues the answers. It is
    // called after the input files are written and before the command starts.
    std::function<void(GuiRun&)> script;  // the same answers for the scripted user
    int (*command)();
    // Paths relative to the program directory. Empty for commands that are judged by their exit
    // and status lines alone.
    std::vector<std::string> files;  // written by both, compared
};

// Each case runs twice in directories of its own, once through the executable and once through the
// command function, and the outcomes are compared.
TEST(CliConsole, CommandsGiveTheLinesAndFilesOfTheGuiCommands) {
    const std::string vaus = Rom("vaus-test.nes");
    const std::string snrom = Rom("snrom-template.nes");
    // With these settings the executable fills the slot by itself. The in-process run has to
    // insert the same kind of cartridge in its script.
    const std::string gar = "[Virtual Console]\nEnabled=1\nWritable=gar\n";
    const std::string ram = "[Virtual Console]\nEnabled=1\nWritable=ram-nrom\n";
    const std::string save = Pattern(8192, 4);
    const std::string dumpText = "Frame 1\nWrite:  4000:3F\nWrite:  4015:0F\nFrame 2\n";
    ConsoleCase cases[] = {
        {"info",
         "",
         {"info", "--virtual"},
         [](GuiRun& g) { g.h.PressStatusOk(); },
         &CMD_NESINFO,
         {}},
        {"play-cart",
         "",
         {"play-cart", "--cartridge", vaus, "--time", "0"},
         [&](GuiRun& g) { g.Cartridge(vaus); },
         &CMD_PLAYCART,
         {}},
        {"run-plugin",
         "",
         {"run-plugin", "--virtual", "--plugin", "Idle", "--time", "0"},
         [](GuiRun& g) {
             // Third category, first entry: the plugin that the command line names as Idle.
             g.h.ChoosePlugin(2, 0);
             g.h.PressStatusOk();
         },
         &CMD_RUNPLUG,
         {}},
        {"write-wram",
         "",
         {"write-wram", "save.sav", "--cartridge", snrom, "--plugin", "8"},
         [&](GuiRun& g) {
             g.Cartridge(snrom);
             // The same plugin as --plugin 8. The command line numbers the plugins straight
             // through all categories, while the selector takes a category and a place in it.
             g.h.ChoosePlugin(1, 0);
             g.h.AnswerFile(g.h.PathOf("save.sav"));
             g.h.PressStatusOk();
         },
         &CMD_WRITEWRAM,
         {}},
        {"fix-gar upload",
         gar,
         {"fix-gar", "--upload", "Plugdone/gar.bin"},
         [](GuiRun& g) {
             g.Writable("gar");
             // Yes stands for the upload to the cartridge and No for the download from it,
             // matching --upload and --download.
             g.h.AnswerQuestion(Answer::Yes, "What do you wish to do?");
             g.h.AnswerFile(g.h.PathOf("Plugdone/gar.bin"));
             g.h.PressStatusOk();
         },
         &CMD_FIXGAR,
         {}},
        {"fix-gar download",
         gar,
         {"fix-gar", "--download", "gar_d.bin"},
         [](GuiRun& g) {
             g.Writable("gar");
             g.h.AnswerQuestion(Answer::No, "What do you wish to do?");
             g.h.AnswerFile(g.h.PathOf("gar_d.bin"));
             g.h.PressStatusOk();
         },
         &CMD_FIXGAR,
         {"gar_d.bin"}},
        {"regplay",
         "",
         {"regplay", "music.txt", "--nes", "--virtual"},
         [](GuiRun& g) {
             g.h.AnswerFile(g.h.PathOf("music.txt"));
             // Yes is the answer that --nes gives; --vrc7 is the other option for this question.
             g.h.AnswerQuestion(Answer::Yes, "What type of register dump is this?");
             g.h.PressStatusOk();
         },
         &CMD_REGPLAY,
         {}},
        {"ramcart",
         ram,
         {"ramcart", vaus, "--plugin", "Ketra", "--time", "0"},
         [&](GuiRun& g) {
             g.Writable("ram-nrom");
             g.h.ChoosePlugin(3, 0);
             g.h.AnswerFile(vaus);
             g.h.PressStatusOk();
         },
         &CMD_RAMCART,
         {}},
    };
    for (const ConsoleCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh directory for each case, so that no file or saved cartridge of an earlier case
        // can make a later one pass.
        ProgramDir dir;
        dir.WriteIni(c.ini);
        dir.Write("save.sav", save);
        dir.Write("music.txt", dumpText);
        dir.Write("Plugdone/gar.bin", Pattern(2048, 5));
        Result r = RunIn(dir, c.args);

        GuiRun gui(c.ini);
        gui.h.WriteFile("save.sav", save);
        gui.h.WriteFile("music.txt", dumpText);
        gui.h.WriteFile("Plugdone/gar.bin", Pattern(2048, 5));
        // The input files are in place by now, which the scripts count on when they answer with
        // their paths.
        c.script(gui);
        const int result = gui.Console(c.command);

        // The command functions report success as 1, the executable as exit code 0. If the
        // in-process run fails there is nothing to compare with, so the test ends here.
        ASSERT_EQ(result, 1);
        EXPECT_EQ(r.code, 0) << r.out << r.err;
        EXPECT_EQ(StatusLinesOf(r.out, gui.h.Boxes()), gui.h.StatusLines()) << r.out;
        for (const std::string& file : c.files) {
            ASSERT_TRUE(gui.h.Exists(file)) << file;
            EXPECT_TRUE(dir.Read(file) == gui.h.ReadFile(file)) << file;
            EXPECT_TRUE(Has(r.out, "Wrote " + dir.PathOf(file) + "\n")) << r.out;
        }
    }
}

// Each run starts a new virtual console, but a writable cartridge keeps what was loaded into it
// in a file of the program folder: a later run dumps the game back, a deleted file gives a blank
// cartridge, and a file that is no saved cartridge is taken as blank too.
TEST(CliConsole, AWritableCartridgeKeepsItsGameBetweenRuns) {
    struct Case {
        const char* kind;
        const char* loader;
        const char* rom;
        const char* dumper;
        // RAM without contents reads as zero bytes, while erased flash has all bits set and reads
        // as 0xFF.
        char blank;  // what an empty cartridge reads as
    } cases[] = {
        {"ram-nrom", "Ketra", "vaus-test.nes", "NES-NROM", '\0'},
        {"flash-unrom", "Pellan", "uorom-template.nes", "NES-UNROM", '\xFF'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        ProgramDir dir;
        dir.WriteIni(std::string("[Virtual Console]\nEnabled=1\nWritable=") + c.kind + "\n");
        const std::string rom = ReadFile(Rom(c.rom));
        // The save file is named after the kind, for example virtual-ram-nrom.sav, and lies in the
        // program directory.
        const std::string save = std::string("virtual-") + c.kind + ".sav";
        // With --time 0 the run does not wait while the loaded game plays.
        Result load = RunIn(dir, {"ramcart", Rom(c.rom), "--plugin", c.loader, "--time", "0"});
        ASSERT_EQ(load.code, 0) << load.out << load.err;
        ASSERT_TRUE(dir.Exists(save));

        // A new process with no --cartridge option: the game can only have come from the save
        // file.
        Result dump = RunIn(dir, {"dump", "--plugin", c.dumper, "--name", "back"});
        ASSERT_EQ(dump.code, 0) << dump.out << dump.err;
        const std::string back = dir.Read("Finished/back.nes");
        // All 16 header bytes are compared, so the mapper and the sizes that the load gave the
        // board must have been kept along with the memories.
        EXPECT_TRUE(back.substr(0, 16) == rom.substr(0, 16)) << "header, byte 6 the mirroring";
        // Only the first 16 KiB of PRG are compared. That is the whole PRG of the small game but
        // one bank of the 256 KiB one.
        EXPECT_TRUE(back.substr(16, 16384) == rom.substr(16, 16384)) << "the game's PRG";

        // The empty string stands for a deleted file, the other text is written in place of the
        // saved cartridge.
        for (const std::string& content : {std::string(), std::string("KVSLOT\x1A\x01\x08ram")}) {
            if (content.empty())
                std::filesystem::remove(dir.PathOf(save));
            else
                dir.Write(save, content);
            Result blank = RunIn(dir, {"dump", "--plugin", c.dumper, "--name", "blank"});
            // A missing or unusable save file is no error: the dump has to succeed and deliver a
            // blank cartridge.
            ASSERT_EQ(blank.code, 0) << blank.out << blank.err;
            // Skips the header and takes as much PRG as was compared above.
            const std::string prg = dir.Read("Finished/blank.nes").substr(16, 16384);
            EXPECT_EQ(prg, std::string(16384, c.blank));
        }
    }
}

// The Game Action Replay's RAM, uploaded in one run, is what a later run downloads.
TEST(CliConsole, TheGameActionReplaysRamLastsBetweenRuns) {
    ProgramDir dir;
    dir.WriteIni("[Virtual Console]\nEnabled=1\nWritable=gar\n");
    // Upload and download are two processes, so these 2048 bytes have to outlive the first one in
    // a file.
    const std::string code = Pattern(2048, 9);
    dir.Write("Plugdone/gar.bin", code);
    Result up = RunIn(dir, {"fix-gar", "--upload", "Plugdone/gar.bin"});
    ASSERT_EQ(up.code, 0) << up.out << up.err;
    Result down = RunIn(dir, {"fix-gar", "--download", "gar_d.bin"});
    ASSERT_EQ(down.code, 0) << down.out << down.err;
    EXPECT_TRUE(dir.Read("gar_d.bin") == code);
}

TEST(CliConsole, TheSettingsChooseTheDeviceAndUsbOverridesThem) {
    ProgramDir dir;
    dir.WriteIni("[Virtual Console]\nEnabled=1\nVersionText=Test BIOS 4.2\n");
    Result r = RunIn(dir, {"info"});
    EXPECT_EQ(r.code, 0) << r.err;
    // The version text from the settings shows that the virtual console answered, although no
    // option asked for it.
    EXPECT_TRUE(Has(r.out, "\nTest BIOS 4.2\n")) << r.out;
    // --usb goes to the USB device whatever the settings say (without one attached, it fails).
    Result usb = RunIn(dir, {"info", "--usb"});
    // This must hold on a machine with a device attached and on one without. The exit code and the
    // message are looked at only when the run failed.
    EXPECT_FALSE(Has(usb.out, "Test BIOS 4.2")) << usb.out;
    if (usb.code != 0) {
        EXPECT_EQ(usb.code, 1);
        EXPECT_TRUE(Has(usb.err, "no USB Korvane answered (USB device)")) << usb.err;
    }
}

TEST(CliConsole, PlayNsfPlaysTheSongAsked) {
    ProgramDir dir;
    std::string nsf = ReadFile(DataFile("nsf/db_apu.nsf"));
    // Byte 6 of an NSF header is the number of songs. Raising it lets songs 2 and 3 be chosen
    // without another test file.
    nsf[6] = 3;  // three songs
    dir.Write("three.nsf", nsf);
    Result start = RunIn(dir, {"play-nsf", "three.nsf", "--virtual", "--time", "0"});
    EXPECT_EQ(start.code, 0) << start.err;
    // Without --song the command starts with the first song. Songs are counted from 1, so 3 is the
    // last one that this file accepts.
    EXPECT_TRUE(Has(start.out, "Playing song 1 of 3: db_apu test")) << start.out;
    Result second =
        RunIn(dir, {"play-nsf", "three.nsf", "--virtual", "--song", "2", "--time", "0"});
    EXPECT_EQ(second.code, 0) << second.err;
    EXPECT_TRUE(Has(second.out, "Playing song 2 of 3")) << second.out;
    // Refused before anything is uploaded.
    Result beyond =
        RunIn(dir, {"play-nsf", "three.nsf", "--virtual", "--song", "4", "--time", "0"});
    // A song number that the file does not hold is a wrong option value and ends like other usage
    // errors, with 2 and not 1.
    EXPECT_EQ(beyond.code, 2);
    EXPECT_TRUE(Has(beyond.err, "--song 4: three.nsf holds 3 songs")) << beyond.err;
    EXPECT_FALSE(Has(beyond.out, "Uploading"));
}

// --- answers ---

TEST(CliAnswers, AMissingAnswerWithoutATerminalStopsNamingTheOption) {
    ProgramDir dir;
    // These inputs exist so that the cases naming them stop for the missing answer and not for a
    // missing file.
    dir.Write("w/game.prg", Pattern(16384, 1));
    dir.Write("music.txt", "Frame 1\n");
    struct Case {
        std::vector<std::string> args;
        // The part of the message that tells the user what to add to the command line.
        std::string option;
    } cases[] = {
        {{"dump", "--virtual", "--plugin", "1"}, "give --name BASE"},
        {{"dump", "--virtual", "--name", "x"}, "give --plugin"},
        {{"make-nes", "w/game.prg"}, "give --mapper N"},
        {{"make-nes", "w/game.prg", "--mapper", "0", "--battery"}, "give --yes or --no"},
        {{"make-nes"}, "give the PRG file (argument)"},
        {{"disasm", "w/game.prg"}, "give the listing file (second argument)"},
        {{"break-banks", "w/game.prg"}, "give --size BYTES"},
        {{"fix-gar", "--virtual"}, "give --upload FILE or --download FILE"},
        {{"regplay", "music.txt", "--virtual"}, "give --nes or --vrc7"},
        {{"play-cart", "--virtual"}, "--time SECONDS is needed"},
        {{"ramcart", "--virtual", "--time", "0"}, "give --plugin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front() + " " + c.option);
        // Input that is there, but not a terminal: it is not read as answers.
        Result r = RunIn(dir, c.args, "game\n0\nyes\n");
        // The input piped in above would do as a name, a mapper number and a yes. The run must
        // still end with 2, naming the option.
        EXPECT_EQ(r.code, 2) << r.out << r.err;
        EXPECT_TRUE(Has(r.err, c.option)) << r.err;
    }
}

TEST(CliAnswers, AnAnswerTheCommandRefusesIsNotAskedForAgain) {
    ProgramDir dir;
    // A copy of a plugin program that is fine in itself, so the folder it lies in is the only
    // reason to refuse it.
    dir.Write("elsewhere/mine.bin", dir.Read("Plugdone/idle.bin"));
    Result r = RunIn(dir, {"dump", "--virtual", "--plugin", "CUSTOM", "--plugin-file",
                           dir.PathOf("elsewhere/mine.bin"), "--name", "x"});
    // The command asks again after refusing the file. Giving the same option's answer once more
    // would go round without end, so the run stops and names the option.
    EXPECT_EQ(r.code, 2) << r.out << r.err;
    EXPECT_TRUE(Has(r.err, "Selected file is not located in Plugins directory!")) << r.err;
    EXPECT_TRUE(Has(r.err, "is asked again: the answer from --plugin-file FILE was not taken"))
        << r.err;
}

TEST(CliAnswers, OnATerminalAMissingAnswerIsAskedThere) {
    ProgramDir dir;
    dir.Write("w/game.prg", Pattern(16384, 1));
    std::string out;
    bool typed = false;
    int code = clitest::RunInTerminal({"--dir", dir.Path(), "make-nes", "w/game.prg"}, dir.Path(),
                                      &out, [&](const std::string& sofar) -> std::string {
                                          // The callback sees all output so far each time it is
                                          // called. It types only once the whole prompt is there,
                                          // and `typed` keeps it from answering twice. Line ends
                                          // are CR LF because the output passes through a
                                          // terminal.
                                          if (typed || !Has(sofar, "Enter mapper number:\r\n> "))
                                              return "";
                                          typed = true;
                                          return "2\n";
                                      });
    EXPECT_EQ(code, 0) << out;
    EXPECT_TRUE(typed) << out;
    const std::string image = dir.Read("w/game.nes");
    ASSERT_GE(image.size(), 16u);
    // The upper four bits of header byte 6 are the low four bits of the mapper number, so mapper 2
    // gives 2 here. The cast comes first because a signed char would shift as a negative number.
    EXPECT_EQ(static_cast<unsigned char>(image[6]) >> 4, 2) << out;
}

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    // The search goes on one character after each hit, so overlapping occurrences would be counted
    // too.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(CliAnswers, OnATerminalAnAnswerTheOptionWouldRefuseIsAskedAgain) {
    ProgramDir dir;
    dir.Write("w/game.prg", Pattern(16384, 1));
    // Not a number, out of range, nothing, negative: each is refused as --mapper refuses it.
    const std::vector<std::string> typed = {"abc\n", "300\n", "\n", "-1\n", "2\n"};
    std::string out;
    size_t sent = 0;
    int code = clitest::RunInTerminal(
        {"--dir", dir.Path(), "make-nes", "w/game.prg"}, dir.Path(), &out,
        [&](const std::string& sofar) -> std::string {
            // Answer number `sent` waits until the prompt has appeared sent + 1 times. After "abc"
            // has been sent, for example, "300" is held back until the second prompt is out, so no
            // answer is typed ahead of its question.
            if (sent >= typed.size() || Count(sofar, "Enter mapper number:\r\n> ") <= sent)
                return "";
            return typed[sent++];
        });
    EXPECT_EQ(code, 0) << out;
    EXPECT_EQ(sent, typed.size()) << out;
    // The three are "abc", "300" and "-1". The empty line has a message of its own, counted next,
    // and "2" is accepted.
    EXPECT_EQ(Count(out, "not a number from 0 to 255; again"), 3u) << out;
    EXPECT_EQ(Count(out, "an answer is needed; again"), 1u) << out;
    const std::string image = dir.Read("w/game.nes");
    ASSERT_GE(image.size(), 16u) << out;
    EXPECT_EQ(static_cast<unsigned char>(image[6]) >> 4, 2) << out;

    // A plugin that --plugin would refuse, and a file that is not there, are asked again too.
    struct Step {
        const char* question;  // typed once this has been asked `times` times
        size_t times;
        const char* answer;
    };
    // A refused answer makes the same question appear a second time, and the second step of each
    // pair waits for that. The plugin comes before the PRG file because make-unif asks in this
    // order.
    const Step steps[] = {{"Select a plugin...", 1, "nosuch\n"},
                          {"Select a plugin...", 2, "NES-NROM\n"},
                          {"Select PRG segment", 1, "w/none.prg\n"},
                          {"Select PRG segment", 2, "w/game.prg\n"}};
    size_t step = 0;
    code = clitest::RunInTerminal(
        {"--dir", dir.Path(), "make-unif"}, dir.Path(), &out,
        [&](const std::string& sofar) -> std::string {
            // The bound is tested first, since `steps[step]` must not be read after the last
            // answer has been sent.
            if (step >= std::size(steps) || Count(sofar, steps[step].question) < steps[step].times)
                return "";
            return steps[step++].answer;
        });
    EXPECT_EQ(code, 0) << out;
    // A run that took the first answers would leave steps unsent, so the count shows that both
    // questions really were repeated.
    EXPECT_EQ(step, std::size(steps)) << out;
    EXPECT_TRUE(Has(out, "no such file: w/none.prg; again")) << out;
    EXPECT_TRUE(dir.Exists("w/game.unf")) << out;
}

TEST(CliAnswers, OnATerminalPlayingLastsUntilEnterOrCtrlC) {
    ProgramDir dir;
    // Ctrl-C ends the wait as OK does: the command goes on to reset the console and ends well.
    for (const std::string key : {"\n", "\x03"}) {
        SCOPED_TRACE(key == "\n" ? "Enter" : "Ctrl-C");
        std::string out;
        bool typed = false;
        int code = clitest::RunInTerminal(
            {"--dir", dir.Path(), "play-cart", "--cartridge", dir.PathOf("demo.nes")}, dir.Path(),
            &out, [&](const std::string& sofar) -> std::string {
                // No --time is given, so the command waits for a key at this text. Ctrl-C is typed
                // as the character 3, which the terminal turns into the signal.
                if (typed || !Has(sofar, "(press Enter to go on)")) return "";
                typed = true;
                return key;
            });
        // At a question Ctrl-C ends the run with 130. While a game plays it only ends the wait, so
        // the exit code is that of a normal end.
        EXPECT_EQ(code, 0) << out;
        EXPECT_TRUE(typed) << out;
        EXPECT_TRUE(Has(out, "Playing game - press OK to terminate")) << out;
    }
}

// --- progress ---

// The frames of the bar that follows a status line in terminal output (lines end with CR LF).
std::vector<std::string> BarFramesAfter(const std::string& out, const std::string& line) {
    size_t at = out.find(line + "\r\n");
    // No such status line gives an empty list, which the caller's check on the number of frames
    // reports.
    if (at == std::string::npos) return {};
    at += line.size() + 2;
    // Each redraw begins with a lone CR and stays on the line, so the first CR LF marks the end of
    // the whole bar. If there is none, the rest of the output is taken.
    const size_t end = out.find("\r\n", at);
    std::vector<std::string> frames;
    std::string piece = out.substr(at, end - at);
    size_t from = 0;
    while ((from = piece.find('\r', from)) != std::string::npos) {
        size_t next = piece.find('\r', from + 1);
        // A frame runs from after its CR to the next CR or to the end. "\r[a\r[b" gives "[a" and
        // "[b": the first CR is at 0 and the next at 3, so the length is 3 - 0 - 1 = 2.
        frames.push_back(
            piece.substr(from + 1, next == std::string::npos ? next : next - from - 1));
        // Steps past this frame's CR; without it the search would find the same one again for
        // ever.
        from += 1;
    }
    return frames;
}

TEST(CliProgress, OnATerminalOneBarIsRedrawnInPlace) {
    ProgramDir dir;
    std::string out;
    int code =
        clitest::RunInTerminal({"--dir", dir.Path(), "dump", "--cartridge",
                                Rom("uorom-template.nes"), "--plugin", "NES-UNROM", "--name", "uo"},
                               dir.Path(), &out);
    ASSERT_EQ(code, 0) << out;
    std::vector<std::string> frames = BarFramesAfter(out, "Dumping 256K PRG ROM...");
    ASSERT_GT(frames.size(), 10u) << out;
    int last = 0;
    bool rate = false;
    for (const std::string& frame : frames) {
        ASSERT_EQ(frame.front(), '[') << frame;
        const size_t percent = frame.find('%');
        ASSERT_NE(percent, std::string::npos) << frame;
        // The number stands between the closing bracket and the percent sign; stoi skips the
        // blanks in front of it.
        const size_t from = frame.find(']') + 1;
        const int value = std::stoi(frame.substr(from, percent - from));
        // `last` starts at 0, so a first frame at 0% or a frame repeating a percentage fails.
        EXPECT_GT(value, last) << frame;  // each redraw shows a new percentage
        last = value;
        // One frame with a rate is enough; the others need not show it.
        if (Has(frame, "B/s")) rate = true;
        if (value < 100) {
            EXPECT_TRUE(Has(frame, " left")) << frame;
        }
    }
    EXPECT_EQ(last, 100);
    EXPECT_TRUE(rate) << "no frame shows the transfer rate";
    // The finished bar stays; the next status line follows on a line of its own.
    EXPECT_TRUE(Has(out, "\r\n...done!\r\n")) << out;
}

TEST(CliProgress, WithoutATerminalProgressIsPlainPercentLines) {
    ProgramDir dir;
    Result r =
        RunIn(dir, {"dump", "--cartridge", Rom("vaus-test.nes"), "--plugin", "1", "--name", "v"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err.find('\r'), std::string::npos);
    // Eighths of the size with the fraction cut off: 12.5 becomes 12 and 37.5 becomes 37.
    const std::vector<std::string> expected = {"12%", "25%", "37%", "50%",
                                               "62%", "75%", "87%", "100%"};
    std::vector<std::string> both = expected;
    both.insert(both.end(), expected.begin(), expected.end());  // PRG, then CHR
    // The whole of standard error is compared, so any other line there would fail the test as
    // well.
    EXPECT_EQ(Lines(r.err), both);
}

// --- help and usage ---

// No line of a help is wider than a classic 80-column terminal.
void ExpectFitsEightyColumns(const std::string& help) {
    // Counts bytes, which equals columns as long as the help is plain ASCII. A long line does not
    // end the loop, so all of them are reported.
    for (const std::string& line : Lines(help)) EXPECT_LE(line.size(), 80u) << line;
}

TEST(CliHelp, EverySubcommandHasItsHelpAndASummaryLine) {
    // Runs in the root directory without --dir, so help must work where there is no program
    // directory.
    Result help = clitest::Run({"--help"}, "/");
    ASSERT_EQ(help.code, 0);
    ExpectFitsEightyColumns(help.out);
    const char* names[] = {"make-nes",   "make-unif",  "split-nes", "split-unif", "break-banks",
                           "disasm",     "info",       "dump",      "ramcart",    "play-cart",
                           "run-plugin", "write-wram", "fix-gar",   "play-nsf",   "regplay",
                           "verify",     "plugins"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        // The blank after the name makes sure that a whole name is matched and not the beginning
        // of a longer one.
        EXPECT_TRUE(Has(help.out, std::string("\n  ") + name + " ")) << help.out;
        // Both ways of asking must lead to the same kind of help text.
        for (std::vector<std::string> args :
             {std::vector<std::string>{name, "--help"}, std::vector<std::string>{"help", name}}) {
            Result sub = clitest::Run(args, "/");
            EXPECT_EQ(sub.code, 0);
            EXPECT_EQ(sub.out.rfind(std::string("Usage: korvane-cli ") + name, 0), 0u) << sub.out;
            ExpectFitsEightyColumns(sub.out);
        }
    }
}

TEST(CliHelp, UsageErrorsExitWithTwoAndSaySo) {
    ProgramDir dir;
    // Among them: nothing at all, an unknown command and option, too many arguments, a missing or
    // non-numeric value, options that exclude each other, and a program directory that is not
    // there. 0x10000 is one more than the highest 16-bit address, 0xFFFF.
    const std::vector<std::string> cases[] = {
        {},
        {"frobnicate"},
        {"dump", "--bogus"},
        {"disasm", "a", "b", "c"},
        {"make-nes", "x.prg", "--mapper"},
        {"make-nes", "x.prg", "--mapper", "seven"},
        {"disasm", "a", "b", "--address", "0x10000"},
        {"info", "--virtual", "--usb"},
        {"dump", "--plugin", "1", "--name", "x", "--yes", "--no"},
        {"info", "--dir", dir.PathOf("missing")},
    };
    for (const std::vector<std::string>& args : cases) {
        SCOPED_TRACE(args.empty() ? "(nothing)" : args.front());
        Result r = clitest::Run(args, dir.Path());
        EXPECT_EQ(r.code, 2) << r.out << r.err;
        // Position 0: the message has to be the very first thing on standard error, with the
        // program's name in front.
        EXPECT_EQ(r.err.rfind("korvane-cli: ", 0), 0u) << r.err;
    }
}

// Every kind of command starts the way the main window does: each step once, and told as the
// main window tells it.
TEST(CliStartup, ASettingsFileThatCannotBeReadIsToldOnceByEveryKindOfCommand) {
    ProgramDir dir;
    // A directory in place of the settings file exists but cannot be read, which is a different
    // case from having no settings file.
    std::filesystem::create_directory(dir.PathOf("USB Korvane.ini"));
    // One line for each kind of command: one that uses the console, one that lists the catalogue
    // and one that works on files only.
    const std::vector<std::vector<std::string>> lines = {
        {"info", "--virtual", "--cartridge", dir.PathOf("demo.nes")},
        {"plugins"},
        {"split-nes", dir.PathOf("demo.nes")},
    };
    for (const auto& line : lines) {
        Result r = RunIn(dir, line);
        // Unreadable settings are reported but do not stop the command.
        EXPECT_EQ(r.code, 0) << line[0] << "\n" << r.out << r.err;
        // Both streams are searched together, so the message may appear on either one but only
        // once in total.
        EXPECT_EQ(Count(r.out + r.err, "Unable to read the settings"), 1u) << line[0] << "\n"
                                                                           << r.out << r.err;
    }
}

TEST(CliStartup, ACatalogueThatCannotBeReadFailsSayingWhy) {
    ProgramDir dir;
    // The installed catalogue has to go first, because create_directory() cannot put a directory
    // where a file is.
    std::filesystem::remove(dir.PathOf("mappers.dat"));
    std::filesystem::create_directory(dir.PathOf("mappers.dat"));
    for (const std::vector<std::string>& line :
         {std::vector<std::string>{"plugins"}, {"info", "--virtual"}}) {
        Result r = RunIn(dir, line);
        // Unlike the settings, the catalogue is needed by these commands, so the run fails.
        EXPECT_EQ(r.code, 1) << line[0];
        EXPECT_EQ(Count(r.err, "Unable to open mappers.dat plugin list!"), 1u) << r.err;
        EXPECT_TRUE(Has(r.err, dir.PathOf("mappers.dat") + " is not a regular file.")) << r.err;
    }
}

TEST(CliPlugins, ListsTheCatalogueAsTheSelectorShowsItWithTheNumbersPluginTakes) {
    ProgramDir dir;
    Result r = RunIn(dir, {"plugins"});
    ASSERT_EQ(r.code, 0) << r.err;
    Harness h;
    // Fills the global `Plugins` in the test's own process from the same mappers.dat that the
    // executable read, which gives the expected list.
    ASSERT_TRUE(BuildCatalogue(dir.PathOf("mappers.dat"), nullptr));
    int number = 0;
    size_t categories = 0;
    // The list ends at its size or at the first null entry, whichever comes first; the plugins
    // inside a category are walked in the same way.
    for (size_t c = 0; c < Plugins.size() && Plugins[c]; ++c, ++categories) {
        EXPECT_TRUE(Has(r.out, Plugins[c]->name + "  (")) << Plugins[c]->name;
        for (size_t p = 0; p < Plugins[c]->list.size() && Plugins[c]->list[p]; ++p) {
            const PluginInfo& info = *Plugins[c]->list[p];
            char head[16];
            // The number goes on from one category to the next and starts at 1, right-aligned in
            // five columns. The buffer of 16 has room for any int, the two blanks and the
            // terminator.
            snprintf(head, sizeof head, "%5d  ", ++number);
            const size_t at = r.out.find(head + info.name);
            ASSERT_NE(at, std::string::npos) << head << info.name << "\n" << r.out;
            // Cut to a single line so that the description must stand beside its own plugin and
            // not just somewhere in the output.
            const std::string line = r.out.substr(at, r.out.find('\n', at) - at);
            EXPECT_TRUE(Has(line, info.desc + " (" + std::to_string(info.num) + ")")) << line;
        }
    }
    // One line for each plugin and one for each category, so the output holds nothing that the
    // catalogue does not.
    EXPECT_EQ(Lines(r.out).size(), static_cast<size_t>(number) + categories);
}

}  // namespace
