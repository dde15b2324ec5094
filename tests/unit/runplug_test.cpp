// Run Plugin end to end with the program's own plugin set: the stand-alone plugin runs on the
// console until the user's OK; no byte is exchanged with it.
#include <gtest/gtest.h>

#include <filesystem>

#include "commands/console_commands.h"
#include "dialogs/status_window.h"
#include "harness.h"
#include "link/io.h"
#include "state/catalogue.h"

using harness::Harness;
using Bytes = std::vector<uint8_t>;

namespace {

// What the console ran, in order, each ended by the next "reset" (DTR pulled low).
std::vector<std::string> Runs(const vcon::Console& console) {
    std::vector<std::string> out;
    for (const vcon::Record& r : console.Log()) {
        if (r.kind == vcon::Record::Reset) out.push_back(r.value ? "bios" : "cartridge");
        if (r.kind == vcon::Record::ProgramStart) out.push_back(r.text);
        if (r.kind == vcon::Record::ClrDtr) out.push_back("reset");
    }
    return out;
}

class RunPlugin : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string set = KORVANE_PLUGIN_SET_DIR;
        std::filesystem::copy(set + "/Plugdone", h.PathOf("Plugdone"),
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
        ASSERT_TRUE(BuildCatalogue(set + "/mappers.dat", nullptr));
        ASSERT_EQ(OpenPort(), 1);
        h.console().ClearLog();  // the opens
    }

    int Run() {
        int result = -1;
        EXPECT_TRUE(h.Run([&] { result = CMD_RUNPLUG(); }));
        return result;
    }

    Harness h;
};

const Bytes kLoadFrame{0x4B, 0x00, 0x04, 0x04, 0xB4};
const Bytes kRunFrame{0x7E, 0x00, 0x04, 0x00, 0xE7};

}  // namespace

TEST_F(RunPlugin, ThePluginRunsUntilOkThenTheBios) {
    h.ChoosePlugin(0, 0);  // "Idle"
    std::string runningAtOk;
    h.user().DuringPump([&](ui::Window) { runningAtOk = h.console().RunningProgram(); });
    h.PressStatusOk();
    ASSERT_EQ(Run(), 1);
    EXPECT_EQ(runningAtOk, "idle");
    EXPECT_EQ(Runs(h.console()),
              (std::vector<std::string>{"reset", "bios", "idle", "reset", "bios"}));
    EXPECT_EQ(h.Transcript(), (std::vector<std::string>{
                                  "line: Resetting USB Korvane...",
                                  "line: Loading plugin...",
                                  "line: Initializing plugin...",
                                  "line: Running plugin - press OK to terminate.",
                              }));
    // Load frame, code block, run frame, and nothing for the plugin.
    Bytes sent = h.console().HostBytes();
    ASSERT_EQ(sent.size(), 5u + 1024 + 5);
    EXPECT_EQ(Bytes(sent.begin(), sent.begin() + 5), kLoadFrame);
    EXPECT_EQ(Bytes(sent.end() - 5, sent.end()), kRunFrame);
    EXPECT_EQ(DlgStatus, ui::kNoWindow);
}

TEST_F(RunPlugin, CancelSendsNothing) {
    h.CancelPluginSelector();
    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(h.console().Log().empty());
}

// The link's box, the window closed, 0, and no word of a plugin that is running.
TEST_F(RunPlugin, APluginThatDoesNotStart) {
    const std::vector<std::string> kFrameFailed = {
        "line: FT STATUS = 4", "box: [WriteByteEx] USB Error: Write Failed",
        "box: [WriteCommand] USB Error: Timeout on data transfer!"};
    struct Case {
        const char* name;
        int writesBefore;  // channel A writes that succeed; -1: the plugin file is missing
        std::vector<std::string> lines;  // before the failure
        std::vector<std::string> failure;
    } cases[] = {
        {"file missing",
         -1,
         {"line: Resetting USB Korvane...", "line: Loading plugin..."},
         {"box: [LoadPlugin] Failed to open plugin file!"}},
        {"load frame",
         0,
         {"line: Resetting USB Korvane...", "line: Loading plugin..."},
         kFrameFailed},
        {"run frame",
         6,
         {"line: Resetting USB Korvane...", "line: Loading plugin...",
          "line: Initializing plugin..."},
         kFrameFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        h.user().ClearEvents();
        h.console().ClearFaults();
        if (c.writesBefore < 0)
            std::filesystem::rename(h.PathOf("Plugdone/idle.bin"), h.PathOf("idle.bin"));
        else
            h.console().FailCall(vcon::Call::Write, c.writesBefore, 1);
        h.ChoosePlugin(0, 0);
        EXPECT_EQ(Run(), 0);
        std::vector<std::string> expected = c.lines;
        expected.insert(expected.end(), c.failure.begin(), c.failure.end());
        EXPECT_EQ(h.Transcript(), expected);
        EXPECT_EQ(DlgStatus, ui::kNoWindow);
        if (c.writesBefore < 0)
            std::filesystem::rename(h.PathOf("idle.bin"), h.PathOf("Plugdone/idle.bin"));
    }
}
