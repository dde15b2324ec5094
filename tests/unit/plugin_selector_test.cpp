// The plugin selector over a catalogue, and the user-defined plugin flow.
#include <gtest/gtest.h>

#include <filesystem>

#include "dialogs/plugin_selector.h"
#include "dialogs/prompts.h"
#include "harness.h"
#include "link/io.h"
#include "shell/shell_commands.h"
#include "startup/config.h"
#include "state/catalogue.h"
#include "state/settings.h"

using harness::Box;
using harness::Harness;
using namespace plugin_ids;

namespace {

// Categories: 0 dumps (NROM, CUSTOM), 1 run (Idle), 2 WRAM (none), 3 spare type 3,
// 4 empty dumps, 5 built-in.
void Catalogue(Harness& h) {
    // The failure check below returns from this helper alone; a calling test carries on after it.
    h.WriteCatalogue();
    ASSERT_TRUE(BuildCatalogue(h.PathOf("mappers.dat"), nullptr));
}

// What the selector showed when it opened, copied out because the window is gone by the time the
// checks run. The defaults are values a test can tell from a real reading: -1 is no row, and
// categoriesEnabled starts true so that a false can come from the dialog alone.
struct Seen {
    std::vector<std::string> categories;
    bool categoriesEnabled = true;
    std::vector<std::string> plugins;
    int category = -1;
    int plugin = -1;
    std::string description;
};

// Looks at the dialog, then acts.
void Look(Harness& h, Seen* seen, std::function<void(ui::Window)> act) {
    // This queues a step that runs later, when the dialog opens inside Run. It keeps the bare
    // pointer, so the Seen object has to outlive that Run, while act is copied into the step.
    h.user().InModal(kResource, [seen, act](ui::Window w) {
        seen->categories = ui::ListLines(w, kCategories);
        seen->categoriesEnabled = ui::IsEnabled(w, kCategories);
        seen->plugins = ui::ListLines(w, kPlugins);
        seen->category = ui::ListSelection(w, kCategories);
        seen->plugin = ui::ListSelection(w, kPlugins);
        seen->description = ui::GetText(w, kDescription);
        // Comes last because act may confirm or cancel, and the readings above describe the dialog
        // as it was before the user touched it.
        act(w);
    });
}

}  // namespace

// Type -1 matches the built-in category alone. The five catalogue categories stay in the list as
// dashes instead of being left out, so a row number still equals the category index: the built-in
// one is row 5.
TEST(PluginSelector, RamCartShowsOnlyTheBuiltInCategory) {
    Harness h;
    Catalogue(h);
    Seen seen;
    Look(h, &seen, [](ui::Window w) { ui::UserDoubleClick(w, kPlugins, 2); });
    PluginInfo* chosen = nullptr;
    ASSERT_TRUE(h.Run([&] { chosen = PromptPlugin(-1); }));
    EXPECT_EQ(seen.categories,
              (std::vector<std::string>{"--------", "--------", "--------", "--------", "--------",
                                        "RAM/Flash cartridge programmer"}));
    EXPECT_FALSE(seen.categoriesEnabled);
    EXPECT_EQ(seen.plugins.size(), 7u);
    EXPECT_EQ(seen.plugins[0], "Ketra");
    // Read before the double click on row 2, so this is the text for the row the dialog had
    // selected by itself on opening.
    EXPECT_EQ(seen.description, "NROM cart with 32K PRG RAM and 8K CHR RAM (0)");
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->file, "pellan.bin");  // a double click confirms at once
}

// The memory under test lives between PromptPlugin calls, so the order of the runs matters: each
// Run below starts from what the previous one left.
TEST(PluginSelector, RemembersTheLastChoicePerType) {
    Harness h;
    Catalogue(h);
    Seen first, second, third;
    h.ChoosePlugin(0, 0);
    ASSERT_TRUE(h.Run([] { ASSERT_EQ(PromptPlugin(0)->name, "NROM"); }));
    // Run Plugin (type 2), then Dump Cart again: it starts at category 0, plugin 0.
    h.ChoosePlugin(1, 0);
    ASSERT_TRUE(h.Run([] { ASSERT_EQ(PromptPlugin(2)->name, "Idle"); }));
    // Row 1 is CUSTOM. Cancelling with it selected has to return null without starting the number,
    // board and file questions, for which no answers are queued.
    Look(h, &first, [](ui::Window w) {
        ui::UserSelect(w, kPlugins, 1);
        ui::UserClick(w, kCancel);
    });
    ASSERT_TRUE(h.Run([] { EXPECT_EQ(PromptPlugin(0), nullptr); }));
    EXPECT_EQ(first.category, 0);
    EXPECT_EQ(first.plugin, 0);
    EXPECT_EQ(first.categories[1], "--------");
    // A click on a "--------" row moves on to the next dump category; the cancel kept nothing.
    Look(h, &second, [](ui::Window w) {
        // Row 2 is the WRAM category and row 3 the spare type, neither of them dumps, so the
        // selection lands on row 4. That one has the right type but no plugins, which sets up the
        // OK with nothing to choose.
        ui::UserSelect(w, kCategories, 2);
        EXPECT_EQ(ui::ListSelection(w, kCategories), 4);
        EXPECT_EQ(ui::ListCount(w, kPlugins), 0);
        ui::UserClick(w, kOk);  // nothing to select: the dialog says so and stays open
        ui::UserSelect(w, kCategories, 0);
        ui::UserSelect(w, kPlugins, 0);
        ui::UserClick(w, kOk);
    });
    ASSERT_TRUE(h.Run([] { EXPECT_EQ(PromptPlugin(0)->name, "NROM"); }));
    // One box for the single OK on the empty category; the later OK on NROM adds none.
    EXPECT_EQ(h.Boxes(),
              (std::vector<Box>{{"USB Korvane", "No plugin selected!", ui::BoxKind::Error}}));
    // The same type again: that category and plugin are selected again.
    h.ChoosePlugin(0, 0);
    ASSERT_TRUE(h.Run([] { PromptPlugin(0); }));
    Look(h, &third, [](ui::Window w) { ui::UserClick(w, kCancel); });
    ASSERT_TRUE(h.Run([] { PromptPlugin(0); }));
    EXPECT_EQ(third.category, 0);
    EXPECT_EQ(third.plugin, 0);
}

// Asking for a type that no category has must give one error box and null. The first case asks the
// standard catalogue for type 5; the second asks for dumps in a catalogue holding only types 2 and
// 1. No selector answer is queued, since the dialog is not expected to open.
TEST(PluginSelector, MissingCategoryType) {
    struct Case {
        int type;
        std::string mappers;
    } cases[] = {
        {5, ""},  // no category of that type
        {0,
         "44 1 11 24 30 80\n1 3 5\n*         -            2     Run only\n"
         "Idle      idle.bin     0     Idle\n*         -            1     WRAM\n"},
    };
    for (const Case& c : cases) {
        Harness h;
        if (c.mappers.empty())
            h.WriteCatalogue();
        else
            h.WriteFile("mappers.dat", c.mappers);
        // A catalogue without dumps still builds successfully; the lack shows up only when a
        // selector asks for that type.
        ASSERT_TRUE(BuildCatalogue(h.PathOf("mappers.dat"), nullptr));
        // A non-null marker that is never dereferenced, so the null checked below must have been
        // returned by PromptPlugin.
        PluginInfo* chosen = reinterpret_cast<PluginInfo*>(1);
        ASSERT_TRUE(h.Run([&] { chosen = PromptPlugin(c.type); }));
        EXPECT_EQ(chosen, nullptr);
        EXPECT_EQ(
            h.Boxes(),
            (std::vector<Box>{{"Plugin", "Unable to locate category - please update MAPPERS.DAT!",
                               ui::BoxKind::Error}}));
    }
}

// Choosing CUSTOM asks for a number, then a board name, then a file, and stores the answers in the
// global custplug. A missing board name leaves the name as it was.
TEST(PluginSelector, UserDefinedPlugin) {
    // The answers member queues the replies to the number and board questions only; the selector
    // choice and the file are common to all cases. The last two members are the expected results.
    struct Case {
        const char* name;
        std::function<void(Harness&)> answers;
        int num;
        std::string board;
    } cases[] = {
        {"4 and MY-BOARD",
         [](Harness& h) {
             h.AnswerPrompt("4");
             h.AnswerPrompt("MY-BOARD");
         },
         4, "MY-BOARD"},
        {"both cancelled",
         [](Harness& h) {
             // Cancelling the number gives 999 but the board question still follows, so two
             // cancels are needed. A typed 999, two cases down, skips that question.
             h.CancelPrompt();
             h.CancelPrompt();
         },
         999, "CUSTOM"},
        {"999 skips the board name", [](Harness& h) { h.AnswerPrompt("999"); }, 999, "CUSTOM"},
        {"no digits",
         [](Harness& h) {
             // Text without digits counts as 0 and is not asked for again.
             h.AnswerPrompt("x");
             h.CancelPrompt();
         },
         0, "CUSTOM"},
        {"-1 and a name",
         [](Harness& h) {
             // Negative numbers are taken as typed, with no range check.
             h.AnswerPrompt("-1");
             h.AnswerPrompt("B");
         },
         -1, "B"},
    };
    for (const Case& c : cases) {
        Harness h;
        Catalogue(h);
        // custplug is global and the flow writes to it, so a board name from the previous case
        // could otherwise pass for this one's. The cases that give no name expect to find CUSTOM
        // afterwards.
        custplug.name = "CUSTOM";
        h.WritePlugin("mine.bin", "");
        // The replies are queued in the order the flow asks for them: selector (category 0, row
        // 1), questions, then file.
        h.ChoosePlugin(0, 1);
        c.answers(h);
        h.AnswerFile("mine.bin");  // picked in the chooser, which opens in the plugin directory
        PluginInfo* chosen = nullptr;
        ASSERT_TRUE(h.Run([&] { chosen = PromptPlugin(0); })) << c.name;
        EXPECT_EQ(chosen, &custplug) << c.name;
        EXPECT_EQ(custplug.num, c.num) << c.name;
        EXPECT_EQ(custplug.name, c.board) << c.name;
        EXPECT_EQ(custplug.file, "mine.bin") << c.name;
        // An answer left over would mean that a question was skipped.
        EXPECT_TRUE(h.user().ScriptDone()) << c.name;
    }
}

TEST(PluginSelector, UserDefinedFileMustLieInThePluginDirectoryItself) {
    Harness h;
    Catalogue(h);
    // 1152 bytes is a 128-byte header plus 1024 bytes of code, the least a plugin needs, so size
    // cannot be why these files are refused.
    h.WriteFile("elsewhere/other.bin", std::string(1152, '\0'));
    h.WriteFile("Plugdone/sub/deeper.bin", std::string(1152, '\0'));
    // This directory's name begins with the plugin directory's name apart from case, so a plain
    // prefix comparison would let it through.
    h.WriteFile("plugdone2/x.bin", std::string(1152, '\0'));
    h.WritePlugin("good.bin", "");
    h.ChoosePlugin(0, 1);
    h.AnswerPrompt("0");
    h.AnswerPrompt("NES-NROM-256");
    // Each refusal brings the chooser back without repeating the number and board questions, so
    // four picks follow one pair of answers.
    h.AnswerFile(h.PathOf("elsewhere/other.bin"));
    h.AnswerFile(h.PathOf("Plugdone/sub/deeper.bin"));
    h.AnswerFile(h.PathOf("plugdone2/x.bin"));
    h.AnswerFile(h.PathOf("Plugdone/good.bin"));
    PluginInfo* chosen = nullptr;
    ASSERT_TRUE(h.Run([&] { chosen = PromptPlugin(0); }));
    EXPECT_EQ(chosen, &custplug);
    EXPECT_EQ(custplug.file, "good.bin");
    Box refused{"Select Plugin", "Selected file is not located in Plugins directory!",
                ui::BoxKind::Error};
    // Three bad picks, three identical boxes; good.bin adds none.
    EXPECT_EQ(h.Boxes(), std::vector<Box>(3, refused));

    // Cancelling the chooser ends the flow with null.
    h.ChoosePlugin(0, 1);
    h.AnswerPrompt("0");
    h.AnswerPrompt("B");
    h.CancelFile();
    // chosen still points at custplug from the first run, so the null has to come from this call.
    ASSERT_TRUE(h.Run([&] { chosen = PromptPlugin(0); }));
    EXPECT_EQ(chosen, nullptr);
}

TEST(PluginSelector, DumpsStartAtTheFirstDumpCategory) {
    Harness h;
    // Category 0 is a run category; the dump selector must not offer its plugins.
    h.WriteFile("mappers.dat",
                "44 1 11 24 30 80\n1 3 5\n"
                "*         -            2     Run first\n"
                "Idle      idle.bin     0     Idle\n"
                "*         -            0     Dumps\n"
                "NROM      nrom.bin     0     NROM\n");
    ASSERT_TRUE(BuildCatalogue(h.PathOf("mappers.dat"), nullptr));
    Seen seen;
    // OK is pressed without selecting anything, so the result is whatever the dialog preselected:
    // category 1, plugin 0.
    Look(h, &seen, [](ui::Window w) { ui::UserClick(w, kOk); });
    PluginInfo* chosen = nullptr;
    ASSERT_TRUE(h.Run([&] { chosen = PromptPlugin(0); }));
    EXPECT_EQ(seen.category, 1);
    EXPECT_EQ(seen.categories[0], "--------");
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->name, "NROM");
}

// A relative plugin directory typed in Options means the program directory's, whatever the
// working directory: the chooser, the folder check, the upload and the next start agree.
TEST(PluginSelector, RelativePluginDirectoryCountsFromTheProgramDirectory) {
    Harness h;
    Catalogue(h);
    h.WritePlugin("mine.bin", "", "FROM THE PROGRAM DIRECTORY");
    // The same relative name under the working directory holds another plugin.
    h.WriteFile("cwd/Plugdone/mine.bin", std::string(1152, '\0') + "FROM THE WORKING DIRECTORY");
    const std::filesystem::path saved = std::filesystem::current_path();
    std::filesystem::current_path(h.PathOf("cwd"));
    // The working directory belongs to the whole process, so it has to be put back even when an
    // ASSERT leaves the test early. Declared after the harness, this is destroyed first, while the
    // harness's directories are still there.
    struct Restore {
        std::filesystem::path path;
        ~Restore() { std::filesystem::current_path(path); }
    } restore{saved};

    h.user().InModal(106, [](ui::Window w) {
        ui::UserSetText(w, 1041, "Plugdone");
        ui::UserClick(w, 1);
    });
    ASSERT_TRUE(h.Run([] { CMD_OPTIONS(); }));
    // The setting is stored already resolved and with a closing slash, not as the relative text
    // that was typed.
    EXPECT_EQ(Path_PLUG, h.Dir() + "Plugdone/");

    h.ChoosePlugin(0, 1);
    h.AnswerPrompt("0");
    h.AnswerPrompt("NES-NROM-256");
    h.AnswerFile("mine.bin");  // typed in the chooser, which opens in the plugin directory
    PluginInfo* chosen = nullptr;
    ASSERT_TRUE(h.Run([&] { chosen = PromptPlugin(0); }));
    ASSERT_EQ(chosen, &custplug);
    EXPECT_TRUE(h.Boxes().empty());
    ASSERT_EQ(OpenPort(), 1);
    // Both files are called mine.bin and differ in the text behind the first 1152 bytes, which
    // ends up in ROMstring, so the text tells which one was read.
    EXPECT_EQ(LoadPlugin(custplug.file), 1);
    EXPECT_EQ(ROMstring, "FROM THE PROGRAM DIRECTORY");

    ASSERT_TRUE(WriteConfig());
    // Emptied so that the value checked below must come from the saved configuration. The working
    // directory is still the other one at this point.
    Path_PLUG.clear();
    ASSERT_TRUE(h.Run([] { GetConfig(); }));
    EXPECT_EQ(Path_PLUG, h.Dir() + "Plugdone/");
}
