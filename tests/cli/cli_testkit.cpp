#include "cli_testkit.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace clitest {
namespace {

namespace fs = std::filesystem;

// Every run is over well within this; a run still going is a fault, not a slow machine.
constexpr int kGuardSeconds = 30;

// The pointers lead into the strings of `args`, so `args` must outlive the result and stay
// unchanged while it is in use. execv wants a null pointer at the end.
std::vector<char*> Argv(std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return argv;
}

// A child that exits with 3 gives 3, one ended by a signal gives -1. `killed` forces -1 even if
// the child exited by itself just before the SIGKILL, so a run past the deadline cannot pass.
int ExitCode(pid_t pid, bool killed) {
    int status = 0;
    // An interrupted wait is repeated: giving up would leave `status` at 0, which reads as a
    // normal exit with code 0.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (killed || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

}  // namespace

ProgramDir::ProgramDir() {
    // mkdtemp overwrites the six X in place, so this has to be a writable array.
    char pattern[] = "/tmp/korvane-cli-test-XXXXXX";
    char* made = mkdtemp(pattern);
    if (!made) throw std::runtime_error("cannot create a temporary directory");
    dir_ = std::string(made) + "/";
    InstallPluginSet(dir_);
    for (const char* d : {"Parts", "Finished", "CRC", "NSF"}) fs::create_directories(dir_ + d);
}

ProgramDir::~ProgramDir() {
    // With an error_code, remove_all reports a failure instead of throwing; an exception leaving a
    // destructor would end the whole test program.
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

void ProgramDir::InstallPluginSet(const std::string& dir) {
    const std::string set = KORVANE_PLUGIN_SET_DIR;
    fs::create_directories(dir + "/Plugdone");
    fs::copy(set + "/Plugdone", dir + "/Plugdone",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    for (const char* file : {"mappers.dat", "demo.nes"})
        fs::copy_file(set + "/" + file, dir + "/" + file, fs::copy_options::overwrite_existing);
}

void ProgramDir::Write(const std::string& relative, const std::string& content) const {
    fs::path p(dir_ + relative);
    fs::create_directories(p.parent_path());
    // The temporary stream is flushed and closed at the end of this statement, before a child
    // process can be started to read the file.
    std::ofstream(p, std::ios::binary) << content;
}

std::string ProgramDir::Read(const std::string& relative) const {
    return ReadFile(dir_ + relative);
}

bool ProgramDir::Exists(const std::string& relative) const {
    return fs::exists(dir_ + relative);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    // A file that cannot be opened leaves `s` empty, so a missing file reads the same as an empty
    // one.
    s << in.rdbuf();
    return s.str();
}

std::string DataFile(const std::string& relative) {
    return std::string(KORVANE_TEST_DATA) + "/" + relative;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // A final newline adds no empty line: "a\nb\n" gives "a" and "b", while "a\n\nb" gives three
    // lines.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

namespace {

// Writing to a program that has already exited fails with EPIPE instead of killing the test.
void IgnorePipeSignal() {
    static const bool ignored = std::signal(SIGPIPE, SIG_IGN) != SIG_ERR;
    (void)ignored;
}

// Runs the program; its standard output goes to `outFd` instead of a pipe when that is not -1.
Result RunProcess(const std::vector<std::string>& args, const std::string& cwd,
                  const std::string& input, int outFd, const OutputWatch& watch) {
    int inPipe[2], outPipe[2], errPipe[2];
    if (pipe(inPipe) || pipe(outPipe) || pipe(errPipe)) throw std::runtime_error("pipe");
    std::vector<std::string> all = {KORVANE_CLI};
    all.insert(all.end(), args.begin(), args.end());
    pid_t pid = fork();
    if (pid == 0) {
        std::signal(SIGPIPE, SIG_DFL);  // the program starts as a shell would start it
        dup2(inPipe[0], 0);
        dup2(outFd >= 0 ? outFd : outPipe[1], 1);
        dup2(errPipe[1], 2);
        for (int fd : {inPipe[0], inPipe[1], outPipe[0], outPipe[1], errPipe[0], errPipe[1]})
            close(fd);
        if (chdir(cwd.c_str()) != 0) _exit(127);
        std::vector<char*> argv = Argv(all);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(inPipe[0]);
    close(outPipe[1]);
    close(errPipe[1]);
    // The input is small: it fits in the pipe, and the end of input follows it. A program that
    // has already exited makes the write fail with EPIPE; that must not kill the test.
    IgnorePipeSignal();
    if (!input.empty() && write(inPipe[1], input.data(), input.size()) < 0) {
    }
    close(inPipe[1]);

    Result result;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kGuardSeconds);
    bool killed = false;
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open = 2;
    while (open > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            kill(pid, SIGKILL);
            killed = true;
            break;
        }
        if (poll(fds, 2, static_cast<int>(left.count())) <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buffer[4096];
            ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(n));
                if (watch) watch(pid, result);
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (pollfd& p : fds)
        if (p.fd >= 0) close(p.fd);
    result.code = ExitCode(pid, killed);
    return result;
}

}  // namespace

Result Run(const std::vector<std::string>& args, const std::string& cwd, const std::string& input) {
    return RunProcess(args, cwd, input, -1, {});
}

Result RunWatched(const std::vector<std::string>& args, const std::string& cwd,
                  const OutputWatch& watch) {
    return RunProcess(args, cwd, {}, -1, watch);
}

Result RunWithOutput(const std::vector<std::string>& args, const std::string& cwd, int outFd) {
    return RunProcess(args, cwd, {}, outFd, {});
}

Result RunIn(const ProgramDir& dir, std::vector<std::string> args, const std::string& input) {
    args.insert(args.begin(), {"--dir", dir.Path()});
    return Run(args, dir.Path(), input);
}

int RunInTerminal(const std::vector<std::string>& args, const std::string& cwd, std::string* out,
                  const std::function<std::string(const std::string&)>& react) {
    std::vector<std::string> all = {KORVANE_CLI};
    all.insert(all.end(), args.begin(), args.end());
    int master = -1;
    IgnorePipeSignal();
    pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid < 0) throw std::runtime_error("forkpty");
    if (pid == 0) {
        std::signal(SIGPIPE, SIG_DFL);
        if (chdir(cwd.c_str()) != 0) _exit(127);
        std::vector<char*> argv = Argv(all);
        execv(argv[0], argv.data());
        _exit(127);
    }
    out->clear();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kGuardSeconds);
    bool killed = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            kill(pid, SIGKILL);
            killed = true;
            break;
        }
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char buffer[4096];
        ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) break;  // the program ended: the terminal's other side is closed (EIO)
        out->append(buffer, static_cast<size_t>(n));
        if (react) {
            std::string typed = react(*out);
            if (!typed.empty() && write(master, typed.data(), typed.size()) < 0) break;
        }
    }
    close(master);
    return ExitCode(pid, killed);
}

}  // namespace clitest
