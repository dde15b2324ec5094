// Break Banks: a file cut into equal banks next to it, with the status window's lines and
// progress, and the answers it refuses.
#include <gtest/gtest.h>

#include "dialogs/prompts.h"
#include "dialogs/status_window.h"
#include "romfiles/file_tools.h"
#include "romfiles_testkit.h"

using romtest::Pattern;
using Ids = std::vector<std::string>;

namespace {

// Runs CMD_BREAKBANK on files made in the harness directory and checks the bank files, the status
// lines, the progress and the message boxes. The answers to the file chooser, the size prompt and
// the status window are queued before the command starts, in the order in which it asks for them.
// Break bundles that sequence for the tests that give one size. The tests that cancel or answer
// repeatedly queue their own script.
constexpr const char* kCaption = "USB Korvane - Break Banks";
// Also expected when the command then refuses the file, since the size check comes after these two
// lines.
const Ids kOpening = {"Opening input file...", "Determining file size......"};

// Works on a copy, so kOpening stays as it is for the next expected list.
Ids Lines(Ids more) {
    Ids lines = kOpening;
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
}

class BreakBankTest : public romtest::RomFilesTest {
  public:
    // Returns the command's own result, 1 for a finished split and 0 for a refused or failed one.
    // The start value -1 would show that the command did not get as far as returning. The script
    // must be used up, so a question that is not asked fails the test too.
    int Break(const std::string& file, const std::string& size, bool pressOk = true) {
        h.AnswerFile(h.PathOf(file));
        h.AnswerPrompt(size);
        if (pressOk) h.PressStatusOk();
        int result = -1;
        EXPECT_TRUE(h.Run([&] { result = CMD_BREAKBANK(); }));
        EXPECT_TRUE(h.user().ScriptDone());
        return result;
    }
    // The progress the command set: what came after its first status line, not the window's
    // own start at 0.
    std::vector<int> Progress() {
        std::vector<int> p;
        bool started = false;
        for (const auto& e : h.user().Events()) {
            if (e.resource != status_ids::kResource) continue;
            if (e.kind == ui::headless::Event::ListLine) started = true;
            if (started && e.kind == ui::headless::Event::Progress) p.push_back(e.value);
        }
        return p;
    }
};

TEST_F(BreakBankTest, FourBanksWithTheirProgress) {
    std::string data = Pattern(32768, 1);
    h.WriteFile("in/game.prg", data);
    EXPECT_EQ(Break("in/game.prg", "8192"), 1);
    EXPECT_EQ(romtest::FilesIn(h.PathOf("in/")),
              (Ids{"game.prg", "game.prg.000", "game.prg.001", "game.prg.002", "game.prg.003"}));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(h.ReadFile("in/game.prg.00" + std::to_string(i)), data.substr(i * 8192, 8192));
    // Four banks give five values: 0 before the first bank, then 25 more for each bank written.
    EXPECT_EQ(Progress(), (std::vector<int>{0, 25, 50, 75, 100}));
    EXPECT_EQ(h.StatusLines(), Lines({"Splitting...", "Done splitting file!"}));
    EXPECT_TRUE(h.Boxes().empty());
}

TEST_F(BreakBankTest, SizesInEveryNotation) {
    struct Case {
        const char* answer;
        size_t fileSize;
        // The bank count shows how the answer was read: "0x2000" is 8192, so 16384 bytes give 2
        // banks. "010" is octal 8, as 16 bytes give 2 banks, and "16k" is 16 with the letter
        // ignored, as 32 bytes give 2.
        int banks;
    } cases[] = {{"0x2000", 16384, 2}, {"010", 16, 2}, {"  4", 12, 3}, {"16k", 32, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        h.WriteFile("n/f.chr", Pattern(c.fileSize, 2));
        h.user().ClearEvents();
        EXPECT_EQ(Break("n/f.chr", c.answer), 1);
        EXPECT_EQ(romtest::FilesIn(h.PathOf("n/")).size(), 1u + c.banks);
        // FilesIn counts whatever lies in the directory, so banks left by one case would spoil the
        // count of the next.
        std::filesystem::remove_all(h.PathOf("n"));
    }
}

// The suffix is the bank number in three upper-case hexadecimal digits, counted from 0: 25 is 019
// and 26 is 01A. With banks of one byte, bank 26 holds just the byte at offset 26. The 28 files
// are 27 banks and the input.
TEST_F(BreakBankTest, Bank26IsNamed01A) {
    std::string data = Pattern(27, 3);
    h.WriteFile("in/g.prg", data);
    EXPECT_EQ(Break("in/g.prg", "1"), 1);
    EXPECT_EQ(h.ReadFile("in/g.prg.01A"), data.substr(26, 1));
    EXPECT_EQ(h.ReadFile("in/g.prg.019"), data.substr(25, 1));
    EXPECT_EQ(romtest::FilesIn(h.PathOf("in/")).size(), 28u);
}

// 0x3000 is 12288, which goes into 32768 twice with 8192 left over, so the file is refused before
// "Splitting...". An empty file divides evenly into no banks and counts as success.
TEST_F(BreakBankTest, EndsWithoutBankFiles) {
    struct Case {
        size_t fileSize;
        const char* size;
        Ids lines;
        int result;
    } cases[] = {
        {32768, "0x3000", Lines({"Irregular file size!"}), 0},
        {0, "8192", Lines({"Splitting...", "Done splitting file!"}), 1},
        // Bank names have three hexadecimal digits: bank 4096 would overwrite bank 0.
        {4097, "1", Lines({"Too many banks: 4097, at most 4096 can be named!"}), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        h.WriteFile("in/x.prg", Pattern(c.fileSize, 4));
        h.user().ClearEvents();
        EXPECT_EQ(Break("in/x.prg", c.size), c.result);
        EXPECT_EQ(h.StatusLines(), c.lines);
        // The input is alone in its directory, so a refused split must stop before the first bank
        // is created.
        EXPECT_EQ(romtest::FilesIn(h.PathOf("in/")), Ids{"x.prg"});
    }
}

TEST_F(BreakBankTest, AsManyBanksAsNamesGo) {
    h.WriteFile("in/x.prg", Pattern(4096, 5));
    EXPECT_EQ(Break("in/x.prg", "1"), 1);
    EXPECT_EQ(romtest::FilesIn(h.PathOf("in/")).size(), 4097u);
    // Bank FFF is number 4095, the last of 4096, and holds the file's last byte.
    EXPECT_EQ(h.ReadFile("in/x.prg.FFF"), Pattern(4096, 5).substr(4095));
}

// What is no number is asked again, with a message, until a number comes or the user cancels.
TEST_F(BreakBankTest, AnswersThatAreNoBankSize) {
    struct Case {
        const char* answer;
        const char* message;
    } cases[] = {
        {"abc", "You must enter a number!"},
        {"   ", "You must enter a number!"},
        {"0", "You must enter a number!"},
        {"-8192", "You must enter a number!"},
    };
    h.WriteFile("in/x.prg", Pattern(16, 6));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        h.user().ClearEvents();
        h.AnswerFile(h.PathOf("in/x.prg"));
        h.AnswerPrompt(c.answer);
        // The same bad answer is given twice, so the same box has to appear twice before "8" is
        // taken and cuts 16 bytes into two banks.
        h.AnswerPrompt(c.answer);
        h.AnswerPrompt("8");
        h.PressStatusOk();
        int result = -1;
        EXPECT_TRUE(h.Run([&] { result = CMD_BREAKBANK(); }));
        EXPECT_EQ(result, 1);
        harness::Box box{kCaption, c.message, ui::BoxKind::Error};
        EXPECT_EQ(h.Boxes(), (std::vector<harness::Box>{box, box}));
        EXPECT_EQ(romtest::FilesIn(h.PathOf("in/")), (Ids{"x.prg", "x.prg.000", "x.prg.001"}));
    }
}

TEST_F(BreakBankTest, CancelsEndWithoutAWindow) {
    h.WriteFile("in/x.prg", Pattern(16, 6));
    int result = -1;
    h.CancelFile();
    EXPECT_TRUE(h.Run([&] { result = CMD_BREAKBANK(); }));
    EXPECT_EQ(result, 0);

    h.AnswerFile(h.PathOf("in/x.prg"));
    // A refused answer comes first, so the cancel is given to the repeated prompt and not to the
    // first one.
    h.AnswerPrompt("zz");
    h.CancelPrompt();
    EXPECT_TRUE(h.Run([&] { result = CMD_BREAKBANK(); }));
    EXPECT_EQ(result, 0);
    // Events are not cleared between the two runs, so this covers both.
    EXPECT_TRUE(h.StatusLines().empty());
    EXPECT_EQ(romtest::FilesIn(h.PathOf("in/")), Ids{"x.prg"});
}

TEST_F(BreakBankTest, BankFileThatCannotBeWritten) {
    h.WriteFile("in/x.prg", Pattern(65536, 6));
    // Writes to /dev/full fail for lack of space. The link takes the place of the second bank, so
    // bank 000 can be written before the command reports the failure.
    std::filesystem::create_symlink("/dev/full", h.PathOf("in/x.prg.001"));
    EXPECT_EQ(Break("in/x.prg", "32768"), 0);
    EXPECT_EQ(h.StatusLines(), Lines({"Splitting...", "Unable to write output file!"}));
}

}  // namespace
