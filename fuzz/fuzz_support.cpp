/*
 * Gives the fuzz targets scratch files, a way to fail and a staged command runner. A broken
 * property ends in abort, which skips the exit handlers, so the scratch directory then stays on
 * disk. Commands are retried from the start with more answers until one run finishes or the stages
 * run out.
 */
#include "fuzz_support.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "headless.h"

namespace fuzz {

void Broken(const char* what, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: broken property: %s\n", file, line, what);
    std::abort();
}

namespace {
std::string MakeScratchDir() {
    std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string pattern = base + "/korvane-fuzz-XXXXXX";
    // mkdtemp replaces the six X in place, so pattern holds the real name afterwards.
    if (!mkdtemp(pattern.data())) Broken("cannot create a scratch directory", __FILE__, __LINE__);
    return pattern + "/";
}

void RemoveScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(ScratchDir(), ec);
}
}  // namespace

const std::string& ScratchDir() {
    static const std::string dir = MakeScratchDir();
    // Registered after dir is constructed, so at exit the handler runs before the string is
    // destroyed and can still read it.
    [[maybe_unused]] static const bool removedAtExit = std::atexit(RemoveScratchDir) == 0;
    return dir;
}

void WriteBytes(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    // Checked after close, because buffered bytes may fail to reach the file only then.
    if (!out) Broken(("cannot write " + path).c_str(), __FILE__, __LINE__);
}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    // A file that cannot be opened gives an empty string, just like an empty file.
    s << in.rdbuf();
    return s.str();
}

void ShowTranscript(const harness::Harness& h, const char* when) {
    static const bool wanted = std::getenv("KORVANE_FUZZ_TRANSCRIPT") != nullptr;
    if (!wanted) return;
    std::fprintf(stderr, "--- %s\n", when);
    for (const std::string& line : h.Transcript()) std::fprintf(stderr, "%s\n", line.c_str());
}

void RunStaged(int stages, const std::function<void(harness::Harness&, int stage)>& setup,
               const std::function<void(harness::Harness&)>& command) {
    for (int stage = 0; stage < stages; ++stage) {
        harness::Harness h;
        // Outside the try, so an exception from setup is not taken for a command that needs the
        // next stage.
        setup(h, stage);
        const std::string when = "stage " + std::to_string(stage);
        try {
            command(h);
            ShowTranscript(h, when.c_str());
            return;
        } catch (const ui::headless::UnexpectedInteraction& e) {
            // It asked for more than this stage answers: the next stage does.
            ShowTranscript(h, (when + ", then unexpected: " + e.what()).c_str());
        }
    }
}

}  // namespace fuzz
