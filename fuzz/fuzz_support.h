// What the fuzz targets share: scratch files, a check that ends the run as a crash, and commands
// driven through the test harness with the answers a user would give.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "harness.h"

namespace fuzz {

// A property the code under test promised does not hold: the input is kept as a crash.
[[noreturn]] void Broken(const char* what, const char* file, int line);
#define FUZZ_CHECK(condition, what) \
    ((condition) ? static_cast<void>(0) : ::fuzz::Broken(what, __FILE__, __LINE__))

// A directory of this process for the files the targets write for every input: memory-backed
// when the machine has /dev/shm. Ends with '/' and is removed at exit.
const std::string& ScratchDir();

void WriteBytes(const std::string& path, std::string_view bytes);
std::string ReadBytes(const std::string& path);
inline std::string_view AsText(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// With KORVANE_FUZZ_TRANSCRIPT set in the environment, prints what the user saw (boxes and status
// lines) to stderr: for looking into an input that crashed, with the target run on that input.
void ShowTranscript(const harness::Harness& h, const char* when);

// Runs `command` in a fresh harness, first with the answers of stage 0, and again with those of
// the next stage whenever it asked for something beyond them, up to `stages` stages. Each stage
// holds the answers of the one before it and those of the next thing the command may ask, so no
// run leaves answers unused. A command that asks beyond the last stage just ends there.
void RunStaged(int stages, const std::function<void(harness::Harness&, int stage)>& setup,
               const std::function<void(harness::Harness&)>& command);

}  // namespace fuzz
