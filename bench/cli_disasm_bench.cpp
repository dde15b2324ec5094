// korvane-cli disasm of 64 KiB as a whole process: start-up, the answers from the options, the
// listing written, exit. The figure to put beside other disassemblers run the same way. The input
// is the 6502 functional test (a real 64 KiB program image) and, as a second case, random bytes;
// before anything is timed the program's listing is checked against the listing made in-process,
// and every timed run must exit with 0 and leave a listing of that size.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "debug/c_disasm.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr size_t kSize = 0x10000;

std::string CliPath() {
    if (const char* path = getenv("KORVANE_CLI")) return path;
#ifdef KORVANE_CLI_PATH
    return KORVANE_CLI_PATH;
#else
    return "korvane-cli";
#endif
}

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The listing as the command writes it, made in-process.
std::string ExpectedListing(const std::vector<unsigned char>& code) {
    std::FILE* out = std::tmpfile();
    if (!out) return {};
    std::string text;
    if (disasm::WriteListing(out, code.data(), code.size(), 0x0000, false)) {
        std::rewind(out);
        char buffer[65536];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, out)) > 0) text.append(buffer, n);
    }
    std::fclose(out);
    return text;
}

// Runs korvane-cli with its output thrown away; the exit code, or -1.
int RunCli(const std::vector<std::string>& args) {
    std::vector<std::string> all = {CliPath()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

std::vector<unsigned char> Input(int which) {
    std::vector<unsigned char> code(kSize);
    if (which == 0) {
#ifdef KORVANE_BENCH_FUNCTIONAL_TEST
        const std::string image = Read(KORVANE_BENCH_FUNCTIONAL_TEST);
#else
        const std::string image;
#endif
        if (image.size() != kSize) return {};
        code.assign(image.begin(), image.end());
    } else {
        std::mt19937 random(6502);
        for (unsigned char& byte : code) byte = static_cast<unsigned char>(random());
    }
    return code;
}

void BM_CliDisasm64K(benchmark::State& state) {
    const std::vector<unsigned char> code = Input(static_cast<int>(state.range(0)));
    if (code.size() != kSize) return state.SkipWithError("no 64 KiB input");
    const fs::path dir =
        fs::temp_directory_path() / ("korvane-cli-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string in = (dir / "code.bin").string();
    const std::string out = (dir / "code.asm").string();
    std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(code.data()), kSize);
    const std::vector<std::string> args = {"--dir", dir.string(), "disasm", in,
                                           out,     "--address",  "0"};

    // The program's listing must be the command's listing, line for line.
    const std::string expected = ExpectedListing(code);
    if (RunCli(args) != 0) return state.SkipWithError(("korvane-cli failed: " + CliPath()).c_str());
    const std::string listing = Read(out);
    if (listing.empty() || listing != expected) return state.SkipWithError("wrong listing");
    if (listing.rfind("0000  ", 0) != 0) return state.SkipWithError("wrong first line");
    size_t lines = 0;
    for (char c : listing) lines += c == '\n';

    for (auto _ : state) {
        if (RunCli(args) != 0) return state.SkipWithError("korvane-cli failed");
        state.PauseTiming();
        const bool whole = fs::file_size(out) == listing.size();
        state.ResumeTiming();
        if (!whole) return state.SkipWithError("listing of another size");
    }
    fs::remove_all(dir);
    state.counters["lines"] = static_cast<double>(lines);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}

}  // namespace

// 0: the functional test program, 1: random bytes.
BENCHMARK(BM_CliDisasm64K)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);
