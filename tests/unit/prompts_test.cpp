// The question boxes and the file chooser call.
#include <gtest/gtest.h>

#include "dialogs/prompts.h"
#include "harness.h"

using harness::Harness;

TEST(Prompt, AnswersCancelsAndLimits) {
    // Each row pairs one scripted user action with the return value and the text PromptResult must
    // hold afterwards. A return of 0 has two forms: an empty answer overwrites PromptResult with
    // "", while a cancel leaves it alone.
    struct Case {
        const char* name;
        bool longBox;
        std::function<void(Harness&)> answer;
        int result;
        // Expected text after any cutting or line-end conversion: 1500 typed characters come back
        // as 1023 and still count as an answer, with result 1.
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
        // A known old value, so that a cancel that keeps it can be told from an empty answer that
        // clears it.
        PromptResult = "previous";
        PromptTitle = "Question?\r\nSecond line";
        // The action is queued before the box opens, because the call inside Run returns only once
        // the box is answered.
        c.answer(h);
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
    // Text is typed before the box is closed, to show that closing discards it and counts as a
    // cancel.
    h.user().InModal(prompt_ids::kShort, [&](ui::Window w) {
        shown = ui::GetText(w, prompt_ids::kQuestion);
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

TEST(PromptFile, SaveAddsTheDefaultExtensionAndOpenNeedsAFile) {
    Harness h;
    h.MakeDir("out");
    std::string path = "stale", name = "stale";
    // A bare name without extension: it lands in the initial directory and gains "asm", giving
    // out/out.asm.
    h.AnswerFile("out");
    ASSERT_TRUE(h.Run([&] {
        EXPECT_EQ(PromptFile(ui::kNoWindow, {{"Assembly (*.asm)", "*.asm"}}, &path, &name,
                             h.PathOf("out").c_str(), "Save listing", "asm", 1),
                  1);
    }));
    EXPECT_EQ(path, h.PathOf("out/out.asm"));
    EXPECT_EQ(name, "out.asm");

    // Unlike Prompt, a cancelled file chooser empties both outputs, which still hold the saved
    // path and name here.
    h.CancelFile();
    ASSERT_TRUE(h.Run([&] {
        EXPECT_EQ(PromptFile(ui::kNoWindow, {{"All (*.*)", "*.*"}}, &path, &name, nullptr, "Open",
                             nullptr, 0),
                  0);
    }));
    EXPECT_EQ(path, "");
    EXPECT_EQ(name, "");

    // With the last argument 0 the chooser opens an existing file, so naming a missing one throws.
    h.AnswerFile(h.PathOf("missing.bin"));
    EXPECT_THROW(
        PromptFile(ui::kNoWindow, {{"All", "*"}}, &path, nullptr, nullptr, "Open", nullptr, 0),
        ui::headless::UnexpectedInteraction);
}
