// What the fuzz targets share: scratch files, a check that ends the run as a crash, and commands
// driven through the test harness with the answers a user would give.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/bridge/driver.h"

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

// A device that answers with the fuzzer's bytes: whatever the host sends is taken, every read on
// channel A gets the next of `replies` (a read past their end times out at once), and the
// console is always powered. Installed for the link of one harness by `Answer`.
class ReplyDevice : public bridge::Driver {
  public:
    explicit ReplyDevice(std::string_view replies) : replies_(replies) {}
    bridge::Status Open(std::string_view description,
                        std::unique_ptr<bridge::Channel>* channel) override;
    // The link of the harness talks to this device from now on (the port is opened).
    void Answer(harness::Harness& h);
    size_t Left() const { return replies_.size(); }

  private:
    class Channel;
    std::string_view replies_;
};

// Runs the dialog of `resource` when it opens: clicks the controls `clicks` names (each byte picks
// one of `ids`, until the dialog ends), then `last` unless that ended it. `prepare` runs before
// each click with the control's id, to queue what that click will ask (a file, an OK).
void ClickInDialog(harness::Harness& h, int resource, std::string_view clicks,
                   const std::vector<int>& ids, int last,
                   const std::function<void(harness::Harness&, int id)>& prepare = {});

// Splits an input into a script for the user (its first byte, modulo `limit`, gives the length)
// and the rest.
std::pair<std::string_view, std::string_view> SplitScript(std::string_view input, size_t limit);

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
