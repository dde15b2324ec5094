// Telling a write time-out from a failing write: the bulk-transfer loop of the real source, then
// the same loop behind a fake USB device, seen through the driver and through the link.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "dialogs/status_window.h"
#include "harness.h"
#include "link/io.h"
#include "platform/bridge/bridge.h"
#include "platform/bridge/ftdi/buffered_channel.h"
#include "platform/bridge/ftdi/bulk_write.h"
#include "platform/bridge/ftdi/source_driver.h"

namespace bridge::ftdi {
namespace {

// libusb error codes other than the time-out, as its transfers return them.
constexpr int kUsbErrorIo = -1;
constexpr int kUsbErrorNoDevice = -4;
constexpr int kUsbErrorPipe = -9;

// How one bulk transfer ends: libusb's result and the bytes that went out (kAll: all offered).
struct Step {
    int result;
    int sent;
};
constexpr int kAll = -1;

// The USB side of a device, scripted transfer by transfer; once the script is used up every
// transfer sends everything.
struct UsbScript {
    std::deque<Step> steps;
    std::vector<int> sizes;       // of every transfer, in order
    std::vector<int> timeoutsMs;  // the write time-out in force at every transfer
    std::string written;

    int Transfer(const uint8_t* data, int size, int* sent, int timeoutMs) {
        sizes.push_back(size);
        timeoutsMs.push_back(timeoutMs);
        Step step{0, kAll};
        if (!steps.empty()) {
            step = steps.front();
            steps.pop_front();
        }
        *sent = step.sent == kAll ? size : step.sent;
        written.append(reinterpret_cast<const char*>(data), static_cast<size_t>(*sent));
        return step.result;
    }
};

// A channel whose writes take the real source's path, over the scripted transfers.
class ScriptedSource final : public UsbSource {
  public:
    ScriptedSource(UsbScript& script, int chunkSize) : script_(script), chunkSize_(chunkSize) {}

    int Read(uint8_t*, int) override { return 0; }
    int Write(const uint8_t* data, int size) override {
        return BulkWrite(data, size, chunkSize_, [this](const uint8_t* bytes, int n, int* sent) {
            return script_.Transfer(bytes, n, sent, timeoutMs_);
        });
    }
    int PollModem(uint16_t* raw) override {
        *raw = 0x6001;  // idle powered chip
        return 0;
    }
    int Flush(uint32_t) override { return 0; }
    int SetRts(bool) override { return 0; }
    int SetDtr(bool) override { return 0; }
    void SetWriteTimeout(int ms) override { timeoutMs_ = ms; }

  private:
    UsbScript& script_;
    int chunkSize_;
    int timeoutMs_ = 0;
};

// ---- The transfer loop ----

struct BulkCase {
    const char* name;
    int size;
    int chunkSize;
    std::vector<Step> steps;
    int result;
    std::vector<int> sizes;
};

void PrintTo(const BulkCase& c, std::ostream* out) {
    *out << c.name;
}

class BulkWriteTest : public ::testing::TestWithParam<BulkCase> {};

TEST_P(BulkWriteTest, CountsWhatWentOutAndKeepsFailuresApart) {
    const BulkCase& c = GetParam();
    UsbScript script;
    script.steps.assign(c.steps.begin(), c.steps.end());
    std::string data(static_cast<size_t>(c.size), '\0');
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
    const int result = BulkWrite(
        reinterpret_cast<const uint8_t*>(data.data()), c.size, c.chunkSize,
        [&](const uint8_t* bytes, int n, int* sent) { return script.Transfer(bytes, n, sent, 0); });
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(script.sizes, c.sizes);
    // Whatever went out is the front of the buffer, in order.
    EXPECT_EQ(script.written, data.substr(0, script.written.size()));
    if (result >= 0) {
        EXPECT_EQ(script.written.size(), static_cast<size_t>(result));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BulkWriteTest,
    ::testing::Values(BulkCase{"OneTransfer", 10, 4096, {}, 10, {10}},
                      BulkCase{"SplitAtTheChunkSize", 10000, 4096, {}, 10000, {4096, 4096, 1808}},
                      BulkCase{"NoChunkSizeSendsAtOnce", 10, 0, {}, 10, {10}},
                      BulkCase{"TimeOutBeforeAnyByte", 10, 4096, {{kUsbErrorTimeout, 0}}, 0, {10}},
                      BulkCase{"TimeOutInsideAChunk",
                               10000,
                               4096,
                               {{0, kAll}, {kUsbErrorTimeout, 100}},
                               4196,
                               {4096, 4096}},
                      BulkCase{"TimeOutOnTheLastChunkAfterItAllWent",
                               5000,
                               4096,
                               {{0, kAll}, {kUsbErrorTimeout, kAll}},
                               5000,
                               {4096, 904}},
                      BulkCase{"DeviceTookLessWithoutError", 10, 4096, {{0, 3}}, 3, {10}},
                      BulkCase{"IoError", 10, 4096, {{kUsbErrorIo, 0}}, kUsbErrorIo, {10}},
                      BulkCase{"DeviceGoneAfterData",
                               10000,
                               4096,
                               {{0, kAll}, {kUsbErrorNoDevice, 10}},
                               kUsbErrorNoDevice,
                               {4096, 4096}},
                      BulkCase{"Stall", 10, 4096, {{kUsbErrorPipe, 0}}, kUsbErrorPipe, {10}}),
    [](const ::testing::TestParamInfo<BulkCase>& info) { return std::string(info.param.name); });

// ---- Through the driver ----

// A driver over scripted sources; `script` drives channel A.
class ScriptedDriver {
  public:
    explicit ScriptedDriver(int chunkSize = 4096)
        : driver_(MakeSourceDriver(
              [this, chunkSize](const OpenTarget& target, std::unique_ptr<UsbSource>* source) {
                  UsbScript& s = target.port == Port::kA ? script : otherChannel_;
                  *source = std::make_unique<ScriptedSource>(s, chunkSize);
                  return kOk;
              })) {}
    Driver& driver() { return *driver_; }

    UsbScript script;

  private:
    UsbScript otherChannel_;
    std::unique_ptr<Driver> driver_;
};

struct ChannelCase {
    const char* name;
    uint32_t size;
    std::vector<Step> steps;
    Status status;
    uint32_t transferred;
};

TEST(FtdiWriteTest, TheDriverReportsATimeOutAsAShortWrite) {
    const ChannelCase cases[] = {
        {"AllSent", 10000, {}, kOk, 10000},
        {"TimeOutBeforeAnyByte", 1, {{kUsbErrorTimeout, 0}}, kOk, 0},
        {"TimeOutAfterSomeBytes", 10000, {{0, kAll}, {kUsbErrorTimeout, 5}}, kOk, 4101},
        {"IoError", 1, {{kUsbErrorIo, 0}}, kIoError, 0},
        {"DeviceGone", 10000, {{0, kAll}, {kUsbErrorNoDevice, 0}}, kIoError, 0},
    };
    for (const ChannelCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedDriver fake;
        std::unique_ptr<Channel> channel;
        ASSERT_EQ(fake.driver().Open("USB Korvane A", &channel), kOk);
        ASSERT_EQ(channel->SetTimeouts(10000, 0), kOk);
        fake.script.steps.assign(c.steps.begin(), c.steps.end());
        const std::string data(c.size, 'x');
        uint32_t transferred = 12345;
        EXPECT_EQ(channel->Write(data.data(), c.size, &transferred), c.status);
        EXPECT_EQ(transferred, c.transferred);
        // A requested write time-out of 0 reaches USB as the finite default.
        for (int ms : fake.script.timeoutsMs) EXPECT_EQ(ms, kDefaultWriteTimeoutMs);
    }
}

// ---- Through the link: what the user is told ----

TEST(FtdiWriteTest, TheLinkTellsTimeOutsFromFailures) {
    const struct {
        const char* name;
        std::vector<Step> steps;
        bool block;  // a 10-byte WriteBlock, else WriteByte
        std::vector<std::string> transcript;
    } cases[] = {
        {"ByteTimeOut",
         {{kUsbErrorTimeout, 0}},
         false,
         {"box: [WriteByteEx] USB Error: Write Timeout"}},
        {"BlockTimeOutAfterSomeBytes",
         {{kUsbErrorTimeout, 4}},
         true,
         {"box: [WriteBlock] USB Error: Write Timeout"}},
        {"ByteIoError",
         {{kUsbErrorIo, 0}},
         false,
         {"line: FT STATUS = 4", "box: [WriteByteEx] USB Error: Write Failed"}},
        {"BlockIoError",
         {{kUsbErrorPipe, 0}},
         true,
         {"line: FT STATUS = 4", "box: [WriteBlock] USB Error: Write Failed"}},
        {"ByteSent", {}, false, {}},
        {"BlockSent", {}, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedDriver fake;  // outlives the harness, which closes the link
        harness::Harness h;
        bridge::SetDriver(&fake.driver());
        ASSERT_EQ(OpenPort(), 1);
        OpenStatus(ui::kNoWindow);
        fake.script.steps.assign(c.steps.begin(), c.steps.end());
        const uint8_t block[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
        const int result = c.block ? WriteBlock(block, 10) : WriteByte(0x55);
        EXPECT_EQ(result, c.transcript.empty() ? 1 : 0);
        EXPECT_EQ(h.Transcript(), c.transcript);
        if (c.transcript.empty()) {
            EXPECT_EQ(fake.script.written, c.block ? std::string(block, block + 10) : "\x55");
        }
    }
}

}  // namespace
}  // namespace bridge::ftdi
