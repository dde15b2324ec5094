// The question boxes and the file chooser call.
#include <gtest/gtest.h>

#include <filesystem>

#include "dialogs/prompts.h"
#include "harness.h"

using harness::Harness;

// Both boxes return 1 for a non-empty answer and 0 otherwise, so 0 alone does not tell an empty
// answer from a cancel. PromptResult does: an empty answer overwrites it, a cancel leaves it. Of
// 1500 typed characters the short box keeps 1023.
TEST(Prompt, AnswersCancelsAndLimits) {
    struct Case {
        const char* name;
        bool longBox;
        std::function<void(Harness&)> answer;
        int result;
        std::string promptResult;
    } cases[] = {
        {"answer", false, [](Harness& h) { h.AnswerPrompt("12"); }, 1, "12"},
        {"empty", false, [](Harness& h) { h.AnswerPrompt(""); }, 0, ""},
        {"cancel keeps the previous answer", false, [](Harness& h) { h.CancelPrompt(); }, 0,
         "previous"},
        {"cut at 1023", false, [](Harness& h) { h.AnswerPrompt(std::string(1500, 'a')); }, 1,
         std::string(1023, 'a')},
        {"long box keeps CR LF", true, [](Harness& h) { h.AnswerLongPrompt("one\r\ntwo"); }, 1,
         "one\r\ntwo"},
        {"long box line feeds become CR LF", true,
         [](Harness& h) { h.AnswerLongPrompt("one\ntwo\n"); }, 1, "one\r\ntwo\r\n"},
        {"long box cancel", true, [](Harness& h) { h.CancelLongPrompt(); }, 0, "previous"},
    };
    for (const Case& c : cases) {
        Harness h;
        // Preset so that a cancel, which must leave this text alone, can be told from an empty
        // answer, which must replace it.
        PromptResult = "previous";
        PromptTitle = "Question?\r\nSecond line";
        c.answer(h);
        // Neither box returns -1, so a call that never happened cannot pass for a result.
        int result = -1;
        ASSERT_TRUE(h.Run([&] {
            result = c.longBox ? PromptLong(ui::kNoWindow) : Prompt(ui::kNoWindow);
        })) << c.name;
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(PromptResult, c.promptResult) << c.name;
        EXPECT_TRUE(h.user().ScriptDone()) << c.name;
    }
}

TEST(Prompt, ShowsTheQuestionAndClosesWithTheCloseBox) {
    Harness h;
    PromptTitle = "Cartridge Name (cancel for none)";
    std::string shown;
    h.user().InModal(prompt_ids::kShort, [&](ui::Window w) {
        shown = ui::GetText(w, prompt_ids::kQuestion);
        // Text is typed before closing, so finding the old result afterwards shows that the close
        // box discards it as a cancel does.
        ui::UserSetText(w, prompt_ids::kAnswer, "typed");
        ui::UserClose(w);
    });
    PromptResult = "old";
    int result = -1;
    ASSERT_TRUE(h.Run([&] { result = Prompt(ui::kNoWindow); }));
    EXPECT_EQ(shown, PromptTitle);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(PromptResult, "old");
}

// The last argument of PromptFile is 1 for a save chooser and 0 for an open one. Saving accepts a
// name with no file behind it; opening does not.
TEST(PromptFile, SaveAddsTheDefaultExtensionAndOpenNeedsAFile) {
    Harness h;
    h.MakeDir("out");
    std::string path = "stale", name = "stale";
    // The name typed is the same as the start directory's. It must be taken as a file inside that
    // directory, giving out/out.asm, and not as the directory itself.
    h.AnswerFile("out");
    ASSERT_TRUE(h.Run([&] {
        EXPECT_EQ(PromptFile(ui::kNoWindow, {{"Assembly (*.asm)", "*.asm"}}, &path, &name,
                             h.PathOf("out").c_str(), "Save listing", "asm", 1),
                  1);
    }));
    EXPECT_EQ(path, h.PathOf("out/out.asm"));
    EXPECT_EQ(name, "out.asm");

    h.CancelFile();
    ASSERT_TRUE(h.Run([&] {
        EXPECT_EQ(PromptFile(ui::kNoWindow, {{"All (*.*)", "*.*"}}, &path, &name, nullptr, "Open",
                             nullptr, 0),
                  0);
    }));
    // Unlike the question boxes, a cancelled chooser clears its outputs; both still held the saved
    // name from the call above.
    EXPECT_EQ(path, "");
    EXPECT_EQ(name, "");

    // The call below is made directly, outside Run, so that the exception for the missing file
    // reaches EXPECT_THROW.
    h.AnswerFile(h.PathOf("missing.bin"));
    EXPECT_THROW(
        PromptFile(ui::kNoWindow, {{"All", "*"}}, &path, nullptr, nullptr, "Open", nullptr, 0),
        ui::headless::UnexpectedInteraction);
}

// An open chooser takes a typed name as it is when that file exists, else with the default
// extension when the name has none.
TEST(PromptFile, OpenAddsTheDefaultExtensionOnlyWhenNoFileHasTheTypedName) {
    // With both code and code.nes present, typing "code" must open the bare file, as an exact name
    // wins. "notes" is refused because only notes.nes would be tried, not notes.txt, and "*"
    // supplies no extension, so "game" fails just as it does with none.
    Harness h;
    h.WriteFile("game.nes", "game");
    h.WriteFile("code", "code");
    h.WriteFile("code.nes", "other");
    h.WriteFile("notes.txt", "notes");
    struct Row {
        const char* typed;
        const char* extension;
        const char* opened;  // nullptr: refused, no such file
    } rows[] = {
        {"game", "nes", "game.nes"},       {"code", "nes", "code"},
        {"notes.txt", "nes", "notes.txt"}, {"code.nes", "nes", "code.nes"},
        {"notes", "nes", nullptr},         {"game", "*", nullptr},
        {"game", nullptr, nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.typed) + " with " +
                     (r.extension ? r.extension : "no extension"));
        std::string path;
        h.AnswerFile(r.typed);
        auto open = [&] {
            // The file name output is optional: null is passed for it even in the rows that
            // succeed.
            return PromptFile(ui::kNoWindow, {{"NES images (*.nes)", "*.nes"}}, &path, nullptr,
                              h.PathOf("").c_str(), "Open", r.extension, 0);
        };
        if (!r.opened) {
            EXPECT_THROW(open(), ui::headless::UnexpectedInteraction);
            // The harness is shared by all rows, so anything the refused pick left in the script
            // must go before the next row queues its own.
            h.user().DiscardSteps();
            continue;
        }
        int result = 0;
        ASSERT_TRUE(h.Run([&] { result = open(); }));
        EXPECT_EQ(result, 1);
        // Compared as paths, not strings, so a doubled separator makes no difference.
        EXPECT_EQ(std::filesystem::path(path), std::filesystem::path(h.PathOf(r.opened)));
    }
}
