// korvane-cli when it is stopped or its output cannot be written: a stop signal in the middle of a
// dump ends it as a broken transfer does (the piece received so far kept and named) and exits
// with 128 + the signal; standard output that is a closed pipe or a full disk neither ends the
// work early nor lets the run exit 0.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "cli_testkit.h"

using clitest::DataFile;
using clitest::Has;
using clitest::ProgramDir;
using clitest::Result;

namespace {

std::vector<std::string> DumpArgs(const ProgramDir& dir, const std::string& name) {
    return {"--dir",    dir.Path(),  "dump",   "--cartridge", DataFile("roms/uorom-template.nes"),
            "--plugin", "NES-UNROM", "--name", name};
}

}  // namespace

TEST(CliStop, AStopSignalDuringADumpKeepsThePieceAndExitsWith128PlusTheSignal) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        ProgramDir dir;
        // At the device's own pace the 256K take about two seconds: the signal comes in the
        // middle.
        std::vector<std::string> args = DumpArgs(dir, "cut");
        args.insert(args.begin() + 2, "--real-time");
        bool sent = false;
        Result r = clitest::RunWatched(args, dir.Path(), [&](int pid, const Result& sofar) {
            if (sent || !Has(sofar.err, "10%")) return;
            kill(pid, signal);
            sent = true;
        });
        ASSERT_TRUE(sent) << r.out << r.err;
        EXPECT_EQ(r.code, 128 + signal) << r.out << r.err;
        // The piece is kept, cut short, and named; no image was made of it.
        const std::string piece = dir.Read("Parts/cut.prg");
        EXPECT_GT(piece.size(), 0u);
        EXPECT_LT(piece.size(), 256u * 1024);
        EXPECT_TRUE(Has(r.out, "Wrote " + dir.PathOf("Parts/cut.prg"))) << r.out;
        EXPECT_FALSE(dir.Exists("Finished/cut.nes"));
        EXPECT_TRUE(Has(r.err, "USB Error: Transfer stopped by a signal")) << r.err;
        EXPECT_TRUE(Has(r.err, "the files written so far are kept")) << r.err;
    }
}

TEST(CliStop, OutputThatCannotBeWrittenDoesNotStopTheWorkButFailsTheRun) {
    // A pipe whose reader has gone, as after `| head -n 1`, and a full disk.
    int closed[2];
    ASSERT_EQ(pipe(closed), 0);
    close(closed[0]);
    const int full = open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    for (int out : {closed[1], full}) {
        SCOPED_TRACE(out == full ? "/dev/full" : "closed pipe");
        ProgramDir dir;
        dir.Write("w/game.prg", std::string(16384, '\x5A'));
        struct Case {
            std::vector<std::string> args;
            const char* made;  // the file the run must still make; nullptr for none
        };
        const Case cases[] = {
            {{"--help"}, nullptr},
            {{"plugins"}, nullptr},
            {{"make-nes", "w/game.prg", "--mapper", "0"}, "w/game.nes"},
            {DumpArgs(dir, "whole"), "Finished/whole.nes"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.args.front() == "--dir" ? "dump" : c.args.front());
            std::vector<std::string> args = c.args;
            if (args.front() != "--dir") args.insert(args.begin(), {"--dir", dir.Path()});
            Result r = clitest::RunWithOutput(args, dir.Path(), out);
            EXPECT_EQ(r.code, 1) << r.err;
            EXPECT_TRUE(Has(r.err, "standard output could not be written")) << r.err;
            if (c.made) {
                EXPECT_TRUE(dir.Exists(c.made)) << r.err;
            }
        }
    }
    close(closed[1]);
    close(full);
}

TEST(CliStop, CtrlCAtAQuestionEndsTheRunWith130) {
    ProgramDir dir;
    dir.Write("w/game.prg", std::string(16384, '\x5A'));
    std::string out;
    bool typed = false;
    int code = clitest::RunInTerminal({"--dir", dir.Path(), "make-nes", "w/game.prg"}, dir.Path(),
                                      &out, [&](const std::string& sofar) -> std::string {
                                          if (typed || !Has(sofar, "Enter mapper number:\r\n> "))
                                              return "";
                                          typed = true;
                                          return "\x03";
                                      });
    EXPECT_TRUE(typed) << out;
    EXPECT_EQ(code, 128 + SIGINT) << out;
    EXPECT_FALSE(dir.Exists("w/game.nes"));
}
