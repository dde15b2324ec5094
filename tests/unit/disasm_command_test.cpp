// The Disassemble command as the user meets it: its choosers, prompts and question, the listing
// file it writes, and what it does with bad input.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "debug/c_disasm.h"
#include "dialogs/prompts.h"
#include "harness.h"
#include "platform/ui/backend.h"

using harness::Box;
using harness::Harness;

namespace {

// Question and error boxes alike are expected under this caption, so the tests below compare both
// kinds against the one constant.
constexpr char kCaption[] = "USB Korvane - Disassemble";
constexpr char kQuestion[] = "Enable invalid opcodes?";

// "A9 05" -> the two bytes.
std::string Bytes(const std::string& hex) {
    // Extraction splits on whitespace and each group is parsed as base 16, so "A9 05" gives 0xA9
    // and 0x05. An empty string gives no bytes, and a group that does not start with a hex digit
    // makes std::stoi throw.
    std::istringstream in(hex);
    std::string out, pair;
    while (in >> pair) out += static_cast<char>(std::stoi(pair, nullptr, 16));
    return out;
}

// The scripted user, also keeping what each file chooser was asked to show.
class RecordingUser : public ui::headless::ScriptedUser {
  public:
    std::vector<ui::FileChooser> choosers;
    bool ChooseFile(const ui::FileChooser& chooser, std::string* path) override {
        // The copy is taken before the scripted answer is looked up, so a chooser is recorded
        // whatever the user then does with it, and the vector keeps the order in which they were
        // opened.
        choosers.push_back(chooser);
        return ScriptedUser::ChooseFile(chooser, path);
    }
};

}  // namespace

TEST(DisasmCommand, AsksWithItsTextsAndWritesTheListing) {
    Harness h;
    RecordingUser user;
    // From here the command talks to this user and not to the harness's own, so answers must be
    // queued on user and boxes read back from it.
    ui::SetBackend(&user);
    // With offset 1 the leading FF is skipped. A9 05 then lands at the typed address $C000 and the
    // two-byte EB 12 at $C002, which is what the listing must show.
    h.WriteFile("code.bin", Bytes("FF A9 05 EB 12"));
    std::vector<std::string> questions;
    auto answer = [&](const char* text) {
        // The handler runs later, while the command has its prompt open. It therefore holds text
        // by value, since the lambda's parameter is gone by then, and questions by reference,
        // since that vector lives as long as the test.
        user.InModal(prompt_ids::kShort, [&questions, text](ui::Window w) {
            questions.push_back(ui::GetText(w, prompt_ids::kQuestion));
            ui::UserSetText(w, prompt_ids::kAnswer, text);
            ui::UserClick(w, prompt_ids::kOk);
        });
    };
    // The answers are queued in the order the command asks: input file, offset, address, output
    // file, then the question about invalid opcodes.
    user.AnswerFile(h.PathOf("code.bin"));
    answer("1");
    answer("0xC000");
    user.AnswerFile(h.PathOf("listing"));  // the default extension makes it listing.asm
    user.AnswerQuestion(ui::Answer::Yes);
    // The command is expected to return 0 or 1, so -1 cannot be mistaken for its answer if it
    // never gets that far.
    int result = -1;
    bool ran = h.Run([&] { result = CMD_DISASM(); });
    // The harness's user goes back in before the first ASSERT, because a failing ASSERT leaves the
    // test at once and user is destroyed before h, which would leave the backend pointing at a
    // dead object.
    ui::SetBackend(&h.user());
    ASSERT_TRUE(ran);
    EXPECT_TRUE(user.ScriptDone());
    EXPECT_EQ(result, 1);

    // Both entries are indexed below, so a wrong count has to end the test here.
    ASSERT_EQ(user.choosers.size(), 2u);
    const ui::FileChooser& open = user.choosers[0];
    EXPECT_FALSE(open.save);
    EXPECT_EQ(open.title, "Select code segment");
    EXPECT_EQ(open.defaultExtension, "*");
    EXPECT_EQ(open.startDirectory, "");
    ASSERT_EQ(open.filters.size(), 1u);
    EXPECT_EQ(open.filters[0].description, "6502 Binary Data (*.*)");
    EXPECT_EQ(open.filters[0].pattern, "*.*");
    const ui::FileChooser& save = user.choosers[1];
    EXPECT_TRUE(save.save);
    EXPECT_EQ(save.title, "Enter filename for disassembly output");
    EXPECT_EQ(save.defaultExtension, "asm");
    EXPECT_EQ(save.startDirectory, "");
    ASSERT_EQ(save.filters.size(), 1u);
    EXPECT_EQ(save.filters[0].description, "Disassembly (*.ASM)");
    EXPECT_EQ(save.filters[0].pattern, "*.asm");

    EXPECT_EQ(questions,
              (std::vector<std::string>{"File offset to begin disassembly from?\n"
                                        "(cancel for beginning of file)",
                                        "Address of first instruction?\n(cancel for 0x8000)"}));
    std::vector<ui::headless::Event> boxes = user.EventsOf(ui::headless::Event::Box);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, kQuestion);
    EXPECT_EQ(boxes[0].caption, kCaption);
    EXPECT_EQ(boxes[0].box, ui::BoxKind::YesNo);
    // LF line ends, nothing else in the file.
    EXPECT_EQ(h.ReadFile("listing.asm"),
              "C000  A9 05     LDA #$05\n"
              "C002  EB 12    *SBC #$12\n");
}

namespace {

// Where the user puts the listing.
enum class Out {
    File,         // out.asm next to the input
    Input,        // the input file itself
    LinkToInput,  // a symbolic link to the input
    Directory,    // a directory called dir.asm
    FullDisk,     // a link to a device that is always full
    Cancel,       // the save chooser is cancelled
    NotAsked,     // the command ends before
};

// A third state beside typed text and nullptr, which already means Cancel. It is recognised by its
// address and not by its characters, so a case must name this very array.
const char kNotAsked[] = "(not asked)";

}  // namespace

TEST(DisasmCommand, AnswersAndBadInput) {
    struct Case {
        const char* what;
        std::string input;
        const char* offset;   // the typed answer; nullptr: Cancel
        const char* address;  // the same, or kNotAsked
        Out out;
        int question;  // -1 not asked, 0 No, 1 Yes
        int result;
        const char* error;    // the error box, or nullptr
        // An empty string still expects the command to succeed and write a listing with nothing in
        // it, which is a different outcome from nullptr.
        const char* listing;  // out.asm, or nullptr when no listing file may exist
    } cases[] = {
        {"offset in hexadecimal", std::string(16, '\xFF') + Bytes("A9 05"), "0x10", nullptr,
         Out::File, 0, 1, nullptr, "8000  A9 05     LDA #$05\n"},
        {"offset in octal, address in hexadecimal, option on",
         std::string(8, '\xFF') + Bytes("EB 12"), "010", "0xC000", Out::File, 1, 1, nullptr,
         "C000  EB 12    *SBC #$12\n"},
        {"decimal and signed answers", Bytes("FF EA"), "1", "+49152", Out::File, 0, 1, nullptr,
         "C000  EA        NOP\n"},
        {"cancelled prompts: start of file at $8000", Bytes("A7 10"), nullptr, nullptr, Out::File,
         0, 1, nullptr, "8000  A7        ???\n8001  10 00     BPL $8003\n"},
        {"empty answers count as cancel", Bytes("EA"), "", "", Out::File, 0, 1, nullptr,
         "8000  EA        NOP\n"},
        {"answers that are no numbers keep the defaults", Bytes("EA"), "start", "$C000", Out::File,
         0, 1, nullptr, "8000  EA        NOP\n"},
        {"offset at the end", Bytes("EA"), "1", nullptr, Out::File, 0, 1, nullptr, ""},
        {"offset past the end", Bytes("EA"), "100", nullptr, Out::File, 0, 1, nullptr, ""},
        {"negative offset", Bytes("EA"), "-1", kNotAsked, Out::NotAsked, -1, 0,
         "Invalid file offset!", nullptr},
        {"address $10000", Bytes("EA"), nullptr, "0x10000", Out::File, 0, 1, nullptr, ""},
        {"negative address", Bytes("EA"), nullptr, "-1", Out::File, 0, 1, nullptr, ""},
        {"empty file", "", nullptr, nullptr, Out::File, 1, 1, nullptr, ""},
        {"file ends inside an instruction", Bytes("EA 20 34"), nullptr, nullptr, Out::File, 1, 1,
         nullptr, "8000  EA        NOP\n8001  20 34 00  JSR $0034\n"},
        {"three-byte instruction at $FFFE ends the listing", Bytes("EA 4C 00 80 EA"), nullptr,
         "0xFFFD", Out::File, 0, 1, nullptr, "FFFD  EA        NOP\nFFFE  4C 00 80  JMP $8000\n"},
        {"output is the input", Bytes("EA"), nullptr, nullptr, Out::Input, -1, 0,
         "Failed to create output file!", nullptr},
        {"output is a link to the input", Bytes("EA"), nullptr, nullptr, Out::LinkToInput, -1, 0,
         "Failed to create output file!", nullptr},
        {"output cannot be created", Bytes("EA"), nullptr, nullptr, Out::Directory, -1, 0,
         "Failed to create output file!", nullptr},
        {"disk full behind a link: the link stays", Bytes("EA"), nullptr, nullptr, Out::FullDisk, 0,
         0, "Failed to write output file!", nullptr},
        {"save chooser cancelled", Bytes("EA"), nullptr, nullptr, Out::Cancel, -1, 0, nullptr,
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Not every system has this device; without it the case is skipped and the rest still run.
        if (c.out == Out::FullDisk && !std::filesystem::exists("/dev/full")) continue;
        Harness h;
        h.WriteFile("code.bin", c.input);
        h.AnswerFile(h.PathOf("code.bin"));
        auto answer = [&h](const char* text) {
            if (text)
                h.AnswerPrompt(text);
            else
                h.CancelPrompt();
        };
        answer(c.offset);
        // Pointer comparison on purpose: the value may be nullptr, and only the shared array means
        // that no second prompt comes.
        if (c.address != kNotAsked) answer(c.address);
        switch (c.out) {
            case Out::File:
                // Given without an extension; the command's default makes it out.asm, the name
                // checked below.
                h.AnswerFile(h.PathOf("out"));
                break;
            case Out::Input:
                h.AnswerFile(h.PathOf("code.bin"));
                break;
            case Out::LinkToInput:
                // Writing through the link would overwrite code.bin under another name, so
                // comparing paths as text would not notice it. The input's content is compared
                // after the run.
                std::filesystem::create_symlink(h.PathOf("code.bin"), h.PathOf("link.asm"));
                h.AnswerFile(h.PathOf("link.asm"));
                break;
            case Out::Directory:
                h.MakeDir("dir.asm");
                h.AnswerFile(h.PathOf("dir.asm"));
                break;
            case Out::FullDisk:
                // Opening this device succeeds and writing to it fails for lack of space. That is
                // why this case gets as far as the question and then expects the write error, not
                // the create error.
                std::filesystem::create_symlink("/dev/full", h.PathOf("full.asm"));
                h.AnswerFile(h.PathOf("full.asm"));
                break;
            case Out::Cancel:
                h.CancelFile();
                break;
            case Out::NotAsked:
                break;
        }
        if (c.question >= 0) h.AnswerQuestion(c.question ? ui::Answer::Yes : ui::Answer::No);

        int result = -1;
        if (!h.Run([&] { result = CMD_DISASM(); })) continue;  // the harness reported it
        EXPECT_TRUE(h.user().ScriptDone());
        EXPECT_EQ(result, c.result);
        std::vector<Box> boxes;
        // The expected boxes are built in order, the question before any error, and the whole list
        // is compared, so an extra box fails the case too.
        if (c.question >= 0) boxes.push_back({kCaption, kQuestion, ui::BoxKind::YesNo});
        if (c.error) boxes.push_back({kCaption, c.error, ui::BoxKind::Error});
        EXPECT_EQ(h.Boxes(), boxes);
        EXPECT_EQ(h.ReadFile("code.bin"), c.input);  // the input is never touched
        if (c.listing) {
            EXPECT_EQ(h.ReadFile("out.asm"), c.listing);
        } else {
            EXPECT_FALSE(h.Exists("out.asm"));
        }
        if (c.out == Out::FullDisk) {
            // is_symlink looks at the link itself and does not follow it, so this fails if the
            // command cleans up after the failed write by deleting the path it was given.
            EXPECT_TRUE(std::filesystem::is_symlink(h.PathOf("full.asm")));
        }
        if (c.out == Out::Directory) {
            EXPECT_TRUE(std::filesystem::is_directory(h.PathOf("dir.asm")));
        }
    }
}

// Only the file chooser is scripted; cancelling it must return 0 without an error box.
TEST(DisasmCommand, OpenChooserCancelledAsksNothingMore) {
    Harness h;
    h.CancelFile();
    int result = -1;
    ASSERT_TRUE(h.Run([&] { result = CMD_DISASM(); }));
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(h.Boxes().empty());
    EXPECT_TRUE(h.user().ScriptDone());
}

// The scripted user picks a file that is gone by the time the command opens it.
class VanishingFileUser : public ui::headless::ScriptedUser {
  public:
    bool ChooseFile(const ui::FileChooser& chooser, std::string* path) override {
        // The base class must answer first, as it fills in the path that is then deleted. The
        // removal is done before returning, so the command receives a name that was valid when
        // chosen but can no longer be opened.
        bool chosen = ScriptedUser::ChooseFile(chooser, path);
        if (chosen) std::remove(path->c_str());
        return chosen;
    }
};

TEST(DisasmCommand, InputThatCannotBeOpened) {
    Harness h;
    VanishingFileUser user;
    ui::SetBackend(&user);
    h.WriteFile("code.bin", Bytes("EA"));
    user.AnswerFile(h.PathOf("code.bin"));
    int result = -1;
    bool ran = h.Run([&] { result = CMD_DISASM(); });
    ui::SetBackend(&h.user());
    ASSERT_TRUE(ran);
    EXPECT_EQ(result, 0);
    // Exactly one box means that the error ends the command, with no question about opcodes after
    // it.
    EXPECT_EQ(user.EventsOf(ui::headless::Event::Box).size(), 1u);
    EXPECT_EQ(user.EventsOf(ui::headless::Event::Box)[0].text, "Failed to open file!");
    EXPECT_EQ(user.EventsOf(ui::headless::Event::Box)[0].caption, kCaption);
    EXPECT_TRUE(user.ScriptDone());
}
