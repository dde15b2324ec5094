/*
 * Gives the fuzz targets scratch files on disk, a device that replies from a byte string, scripted
 * dialog clicks, and a loop that reruns a command with more answers. A target's setup step writes
 * its files and installs the device or queues the clicks; the command then runs against that
 * harness. The device's two channels share one view of the replies, so what one read takes is gone
 * for the next. Helpers that cannot do their work end in Broken, which aborts.
 */
#include "fuzz_support.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <algorithm>
#include <cstdint>

#include "headless.h"
#include "link/io.h"
#include "platform/bridge/bridge.h"
#include "platform/ui/backend.h"
#include "startup/device_choice.h"

namespace fuzz {

void Broken(const char* what, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: broken property: %s\n", file, line, what);
    std::abort();
}

namespace {
std::string MakeScratchDir() {
    std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    // mkdtemp replaces the six X characters in place, so the string handed to it must be writable
    // and holds the final name afterwards.
    std::string pattern = base + "/korvane-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data())) Broken("cannot create a scratch directory", __FILE__, __LINE__);
    return pattern + "/";
}

void RemoveScratchDir() {
    // The error_code form keeps a failed removal from throwing out of an exit handler, which would
    // terminate the process.
    std::error_code ec;
    std::filesystem::remove_all(ScratchDir(), ec);
}
}  // namespace

const std::string& ScratchDir() {
    static const std::string dir = MakeScratchDir();
    // Registered after `dir` is built: exit work runs in reverse order, so the handler still finds
    // a live string.
    [[maybe_unused]] static const bool removedAtExit = std::atexit(RemoveScratchDir) == 0;
    return dir;
}

void WriteBytes(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a full disk shows up in the test below and not after it.
    out.close();
    if (!out) Broken(("cannot write " + path).c_str(), __FILE__, __LINE__);
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class ReplyDevice::Channel : public bridge::Channel {
  public:
    Channel(ReplyDevice& device, bool data) : device_(device), data_(data) {}
    bridge::Status SetTimeouts(uint32_t, uint32_t) override { return bridge::kOk; }
    bridge::Status Read(void* buffer, uint32_t size, uint32_t* transferred) override {
        *transferred = 0;
        if (!data_) return bridge::kOk;
        // With 10 bytes left, a read of 64 gets 10 and the next gets 0, both with kOk; the caller
        // sees the shortage in `transferred` alone.
        const size_t n = std::min<size_t>(size, device_.replies_.size());
        std::copy_n(device_.replies_.data(), n, static_cast<char*>(buffer));
        device_.replies_.remove_prefix(n);
        *transferred = static_cast<uint32_t>(n);
        return bridge::kOk;
    }
    bridge::Status Write(const void*, uint32_t size, uint32_t* transferred) override {
        *transferred = size;
        return bridge::kOk;
    }
    bridge::Status QueueStatus(uint32_t* rxBytes) override {
        *rxBytes =
            data_ ? static_cast<uint32_t>(std::min<size_t>(device_.replies_.size(), UINT32_MAX))
                  : 0;
        return bridge::kOk;
    }
    bridge::Status ModemStatus(uint32_t* status) override {
        *status = 0;
        return bridge::kOk;
    }
    bridge::Status Purge(uint32_t) override { return bridge::kOk; }
    bridge::Status SetRts() override { return bridge::kOk; }
    bridge::Status ClrRts() override { return bridge::kOk; }
    bridge::Status SetDtr() override { return bridge::kOk; }
    bridge::Status ClrDtr() override { return bridge::kOk; }

  private:
    // A reference, so the device must outlive its channels; the device in turn only views the
    // reply bytes.
    ReplyDevice& device_;
    bool data_;
};

bridge::Status ReplyDevice::Open(std::string_view description,
                                 std::unique_ptr<bridge::Channel>* channel) {
    if (description != "USB Korvane A" && description != "USB Korvane B")
        return bridge::kDeviceNotFound;
    *channel = std::make_unique<Channel>(*this, description == "USB Korvane A");
    return bridge::kOk;
}

void ReplyDevice::Answer(harness::Harness&) {
    // Closing first makes OpenPort open the link anew, through the driver set in between.
    ClosePort();
    SetDriverOverride(this);
    bridge::SetDriver(this);
    if (OpenPort() != 1) Broken("the reply device did not open", __FILE__, __LINE__);
}

void ClickInDialog(harness::Harness& h, int resource, std::string_view clicks,
                   const std::vector<int>& ids, int last,
                   const std::function<void(harness::Harness&, int id)>& prepare) {
    // The handler runs after this function has returned, so it owns copies of the script, ids and
    // `prepare`; the harness is held by pointer and must still exist then.
    const std::string script(clicks);
    harness::Harness* user = &h;
    h.user().InModal(resource, [script, ids, last, prepare, user](ui::Window w) {
        for (char c : script) {
            if (ui::ModalEnded(w)) return;
            // The cast keeps bytes from 0x80 up from becoming negative. With three ids, byte 7
            // picks ids[1]. `ids` must not be empty when there are clicks.
            const int id = ids[static_cast<uint8_t>(c) % ids.size()];
            if (prepare) prepare(*user, id);
            ui::UserClick(w, id);
        }
        if (!ui::ModalEnded(w)) ui::UserClick(w, last);
    });
}

std::pair<std::string_view, std::string_view> SplitScript(std::string_view input, size_t limit) {
    if (input.empty()) return {};
    // The length runs from 0 to `limit` inclusive, capped by what follows the first byte: with
    // limit 4, byte 9 gives 9 % 5 = 4, but an input of 3 bytes gives 2.
    const size_t n = std::min(static_cast<size_t>(static_cast<uint8_t>(input[0])) % (limit + 1),
                              input.size() - 1);
    return {input.substr(1, n), input.substr(1 + n)};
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
        // Outside the try block, so an exception from the setup leaves RunStaged instead of moving
        // on to the next stage.
        setup(h, stage);
        const std::string when = "stage " + std::to_string(stage);
        try {
            command(h);
            ShowTranscript(h, when.c_str());
            // The first stage that finishes ends the run; later stages are for commands that asked
            // for more.
            return;
        } catch (const ui::headless::UnexpectedInteraction& e) {
            // It asked for more than this stage answers: the next stage does.
            ShowTranscript(h, (when + ", then unexpected: " + e.what()).c_str());
        }
    }
}

}  // namespace fuzz
