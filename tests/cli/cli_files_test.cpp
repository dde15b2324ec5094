// korvane-cli with paths that are not plain files (directories, FIFOs nobody opens, device
// nodes, links) and the "Wrote PATH" lines: only what the command itself wrote is named.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "cli_testkit.h"

using clitest::DataFile;
using clitest::Has;
using clitest::Lines;
using clitest::ProgramDir;
using clitest::Result;
using clitest::RunIn;

namespace {

namespace fs = std::filesystem;

std::vector<std::string> WroteLines(const std::string& out) {
    std::vector<std::string> wrote;
    for (const std::string& line : Lines(out))
        if (line.rfind("Wrote ", 0) == 0) wrote.push_back(line.substr(6));
    return wrote;
}

// korvane-cli in the program directory with its standard output and error sent to files, as a
// shell's redirects do; -1 when it had to be killed.
int RunRedirected(const ProgramDir& dir, std::vector<std::string> args, const std::string& out,
                  const std::string& err) {
    args.insert(args.begin(), {KORVANE_CLI, "--dir", dir.Path()});
    pid_t pid = fork();
    if (pid == 0) {
        int in = open("/dev/null", O_RDONLY);
        int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || o < 0 || e < 0 || chdir(dir.Path().c_str()) != 0) _exit(127);
        dup2(in, 0);
        dup2(o, 1);
        dup2(e, 2);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Each command ends at once with its own message; nothing waits for a FIFO's other end.
TEST(CliFiles, InputsThatAreNoFileEndTheCommandWithoutWaiting) {
    ProgramDir dir;
    fs::create_directories(dir.PathOf("dir.prg"));
    ASSERT_EQ(mkfifo(dir.PathOf("fifo.prg").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(dir.PathOf("fifo.nsf").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(dir.PathOf("fifo.nes").c_str(), 0600), 0);
    const struct {
        std::vector<std::string> args;
        std::string says;
    } cases[] = {
        {{"break-banks", "dir.prg", "--size", "8192"}, "The input is a directory, not a file!"},
        {{"break-banks", "fifo.prg", "--size", "8192"}, "Unable to open input file!"},
        {{"make-nes", "dir.prg", "--mapper", "0"},
         "PRG file is a directory, not a file:\n    " + dir.PathOf("dir.prg")},
        {{"make-unif", "dir.prg", "--plugin", "1"},
         "PRG file is a directory, not a file:\n    " + dir.PathOf("dir.prg")},
        {{"make-nes", "fifo.prg", "--mapper", "0"}, "Unable to open PRG file:"},
        {{"disasm", "fifo.prg", "out.asm"}, "Failed to open file!"},
        {{"--virtual", "play-nsf", "fifo.nsf", "--song", "2", "--time", "0"},
         "Unable to open file!"},
        {{"--cartridge", "fifo.nes", "info"},
         "The virtual console cannot use the cartridge image: cannot open " +
             dir.PathOf("fifo.nes")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        Result r = RunIn(dir, c.args);
        EXPECT_EQ(r.code, 1) << r.out << r.err;
        EXPECT_TRUE(Has(r.out + r.err, c.says)) << r.out << r.err;
        EXPECT_TRUE(WroteLines(r.out).empty()) << r.out;
    }
}

// A device, a FIFO or a link named as the listing: the write fails or is refused, and the path
// is left as it was.
TEST(CliFiles, AnOutputThatIsNoNewFileIsNeverRemoved) {
    ProgramDir dir;
    dir.Write("code.bin", std::string(64, '\xEA'));
    dir.Write("old.asm", "my notes");
    fs::create_symlink("/dev/full", dir.PathOf("link.asm"));
    ASSERT_EQ(mkfifo(dir.PathOf("fifo.asm").c_str(), 0600), 0);
    // Only root can make a device node.
    const bool node = mknod(dir.PathOf("node.asm").c_str(), S_IFCHR | 0600, makedev(1, 7)) == 0;
    const struct {
        const char* output;
        const char* says;
        bool (*stillThere)(const fs::path&);
    } cases[] = {
        {"link.asm", "Failed to write output file!",
         [](const fs::path& p) { return fs::is_symlink(p); }},
        {"fifo.asm", "Failed to create output file!",
         [](const fs::path& p) { return fs::is_fifo(p); }},
        {"node.asm", "Failed to write output file!",
         [](const fs::path& p) { return fs::is_character_file(p); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        if (!node && std::string(c.output) == "node.asm") continue;
        Result r = RunIn(dir, {"disasm", "code.bin", c.output});
        EXPECT_EQ(r.code, 1) << r.out << r.err;
        EXPECT_TRUE(Has(r.err, c.says)) << r.err;
        EXPECT_TRUE(c.stillThere(dir.PathOf(c.output)));
        EXPECT_TRUE(WroteLines(r.out).empty()) << r.out;
    }
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

TEST(CliFiles, WroteNamesOnlyTheFilesTheCommandWrote) {
    ProgramDir dir;
    // The shell's own redirect into a folder the command writes into is not the command's.
    ASSERT_EQ(RunRedirected(dir, {"split-nes", DataFile("roms/nes15-NTSC.nes")},
                            dir.PathOf("Parts/log.txt"), dir.PathOf("Parts/err.txt")),
              0);
    EXPECT_EQ(WroteLines(dir.Read("Parts/log.txt")),
              (std::vector<std::string>{dir.PathOf("Parts/nes15-NTSC.chr"),
                                        dir.PathOf("Parts/nes15-NTSC.prg")}));

    // Standard output and error are redirected files: as /dev/stdout and /dev/stderr they are
    // beside the input /dev/zero, and still none of the command's.
    EXPECT_EQ(RunRedirected(dir, {"split-nes", "/dev/zero"}, dir.PathOf("Finished/log.txt"),
                            dir.PathOf("Finished/err.txt")),
              1);
    EXPECT_TRUE(WroteLines(dir.Read("Finished/log.txt")).empty()) << dir.Read("Finished/log.txt");

    // A file that another program writes in the output folder while the command runs.
    dir.Write("w/game.prg", std::string(32768, 'p'));
    pid_t other = fork();
    if (other == 0) {
        for (int i = 0; i < 400; ++i) {
            int fd =
                open(dir.PathOf("Finished/other.txt").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            if (fd >= 0) {
                if (write(fd, "x", 1) < 0) _exit(1);
                close(fd);
            }
            usleep(1000);
        }
        _exit(0);
    }
    Result nes = RunIn(dir, {"make-nes", "w/game.prg", "--mapper", "0"});
    int status = 0;
    waitpid(other, &status, 0);
    EXPECT_EQ(nes.code, 0) << nes.err;
    // The dump check after the image made the dump database's cache: that one is this run's.
    EXPECT_EQ(WroteLines(nes.out),
              (std::vector<std::string>{dir.PathOf("dumpdb.cache"), dir.PathOf("w/game.nes")}))
        << nes.out;
}

}  // namespace
