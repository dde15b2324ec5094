// The channel logic over a scripted USB source, on a virtual clock: nothing here waits for real
// except the one test of the default clock.
#include "platform/bridge/ftdi/buffered_channel.h"

#include "platform/sys/interrupt.h"

#include <gtest/gtest.h>

#include <csignal>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace bridge::ftdi {
namespace {

// Something the device sends at a given time: bytes, or a driver failure (error < 0).
struct Arrival {
    // A time on the test's clock, in microseconds. Arrivals must be listed in order of time,
    // because the source looks only at the first one still pending.
    uint64_t atUs;
    std::string bytes;
    int error = 0;
};

// Behaves like libftdi over a chip: hands out what has arrived by now, at most what is asked for,
// keeping the rest for the next call.
class FakeSource final : public UsbSource {
  public:
    // The clock is kept by reference and must outlive the source. It should be the clock the
    // channel sleeps on, or scripted bytes would not become due while a read waits.
    FakeSource(sys::Clock& clock, std::vector<Arrival> arrivals)
        : clock_(clock), pending_(arrivals.begin(), arrivals.end()) {}

    // Joins the arrivals that are due into one answer and splits one that does not fit: with
    // "abcdef" due and a size of 4 it returns "abcd" and keeps "ef". With nothing due it returns 0
    // without waiting, so the waiting is left to the channel.
    int Read(uint8_t* buffer, int size) override {
        ++reads;
        int n = 0;
        while (n < size && !pending_.empty() && pending_.front().atUs <= clock_.NowUs()) {
            Arrival& next = pending_.front();
            if (next.error < 0) {
                if (n > 0) break;  // deliver the bytes first, the failure on the next call
                const int error = next.error;
                // The failure is removed as it is reported, so it strikes one call and the source
                // works again afterwards.
                pending_.pop_front();
                return error;
            }
            const size_t k = std::min(static_cast<size_t>(size - n), next.bytes.size());
            std::memcpy(buffer + n, next.bytes.data(), k);
            next.bytes.erase(0, k);
            n += static_cast<int>(k);
            if (next.bytes.empty()) pending_.pop_front();
        }
        return n;
    }
    int Write(const uint8_t* data, int size) override {
        if (writeResult < 0) return writeResult;
        const int n = writeResult > 0 ? std::min(writeResult, size) : size;
        written.append(reinterpret_cast<const char*>(data), static_cast<size_t>(n));
        return n;
    }
    int PollModem(uint16_t* raw) override {
        *raw = modemWord;
        return modemResult;
    }
    int Flush(uint32_t mask) override {
        flushes.push_back(mask);
        // Drops what has arrived by now, scripted failures included; later arrivals stay. This
        // happens even when flushResult makes the call report a failure.
        if (mask & kPurgeRx) {
            while (!pending_.empty() && pending_.front().atUs <= clock_.NowUs()) {
                pending_.pop_front();
            }
        }
        return flushResult;
    }
    int SetRts(bool on) override {
        rts = on;
        return lineResult;
    }
    int SetDtr(bool on) override {
        dtr = on;
        return lineResult;
    }
    void SetWriteTimeout(int ms) override { writeTimeoutMs = ms; }

    int reads = 0;
    std::string written;
    int writeResult = 0;  // 0: take everything; > 0: take at most this; < 0: fail
    uint16_t modemWord = 0;
    int modemResult = 0;
    std::vector<uint32_t> flushes;
    int flushResult = 0;
    // Start at -1 so that a test can tell a line that was set low (0) from one that was not
    // touched.
    int rts = -1, dtr = -1;  // -1: never set
    int lineResult = 0;
    int writeTimeoutMs = -1;

  private:
    sys::Clock& clock_;
    std::deque<Arrival> pending_;
};

struct ReadResult {
    Status status;
    std::string bytes;
};

// Make() has to come before ReadBytes() and Queued(), which use channel_ unchecked. A test may
// call Make() again to start over with a new source and channel; the clock keeps its time.
class ChannelTest : public ::testing::Test {
  protected:
    void Make(std::vector<Arrival> arrivals = {}) {
        auto source = std::make_unique<FakeSource>(clock_, std::move(arrivals));
        // The channel takes ownership of the source in the next step, so the plain pointer is
        // taken first. It is valid as long as this channel_ lives.
        fake_ = source.get();
        channel_ = std::make_unique<BufferedChannel>(std::move(source), &clock_);
    }
    ReadResult ReadBytes(uint32_t size) {
        std::string buffer(size, '\0');
        // An odd start value, so that a Read that leaves the count unset fails the size check
        // below.
        uint32_t got = 12345;
        const Status status = channel_->Read(buffer.data(), size, &got);
        EXPECT_LE(got, size);
        // The count is capped because EXPECT_LE does not stop the test: a count that is too large
        // must not grow the string with made-up bytes.
        buffer.resize(std::min(got, size));
        return {status, buffer};
    }
    uint32_t Queued() {
        uint32_t queued = 12345;
        EXPECT_EQ(channel_->QueueStatus(&queued), kOk);
        return queued;
    }

    // Declared before channel_, so it is destroyed after it: the channel and its source both hold
    // on to this clock.
    sys::VirtualClock clock_;
    FakeSource* fake_ = nullptr;
    std::unique_ptr<BufferedChannel> channel_;
};

// ---- The read-until-time-out loop ----

struct ReadCase {
    const char* name;
    std::vector<Arrival> arrivals;
    uint32_t size;
    uint32_t timeoutMs;
    Status status;
    std::string bytes;
    // Both limits are inclusive. Equal limits of 0 mean that the read must return without sleeping
    // at all.
    uint64_t minUs, maxUs;  // when the read returns, on the virtual clock
};

// Test names and failures show the case's name, not its bytes.
void PrintTo(const ReadCase& c, std::ostream* out) {
    *out << c.name;
}

class ReadLoopTest : public ChannelTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadLoopTest, ReturnsWhatCameByTheTimeOut) {
    const ReadCase& c = GetParam();
    Make(c.arrivals);
    ASSERT_EQ(channel_->SetTimeouts(c.timeoutMs, 0), kOk);
    const ReadResult r = ReadBytes(c.size);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.bytes, c.bytes);
    EXPECT_GE(clock_.NowUs(), c.minUs);
    EXPECT_LE(clock_.NowUs(), c.maxUs);
}

// The upper limits leave 1000 us beyond the due time for the last poll pause. In PartialAtTimeOut
// "cd" is due at 50000 us, after the 20 ms time-out, so "ab" alone comes back with kOk: a time-out
// is no error. In FailureAfterData the status is kIoError and no bytes are handed over, although
// "ab" had come in.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadLoopTest,
    ::testing::Values(
        ReadCase{"AllThere", {{0, "abcd"}}, 4, 100, kOk, "abcd", 0, 0},
        // Finishes as soon as the last chunk is in (within one poll pause), not at the time-out.
        ReadCase{"Chunks",
                 {{0, "ab"}, {5000, "cd"}, {12000, "ef"}},
                 6,
                 100,
                 kOk,
                 "abcdef",
                 12000,
                 13000},
        ReadCase{"PartialAtTimeOut", {{0, "ab"}, {50000, "cd"}}, 4, 20, kOk, "ab", 20000, 21000},
        ReadCase{"NothingAtTimeOut", {}, 4, 20, kOk, "", 20000, 21000},
        ReadCase{"ZeroTimeOutPollsOnce", {{0, "ab"}, {1000, "cd"}}, 4, 0, kOk, "ab", 0, 0},
        ReadCase{"FailureAfterData", {{0, "ab"}, {3000, "", -7}}, 4, 100, kIoError, "", 3000, 4000},
        ReadCase{"FailureIsNotNoData", {{0, "", -1}}, 4, 100, kIoError, "", 0, 0}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

TEST_F(ChannelTest, BytesLateForOneReadServeTheNext) {
    // The first read gives up at 20 ms with "ab". The second starts there with 100 ms to go, so
    // "cdef" at 50 ms is in time for it.
    Make({{0, "ab"}, {50000, "cdef"}});
    channel_->SetTimeouts(20, 0);
    EXPECT_EQ(ReadBytes(4).bytes, "ab");
    channel_->SetTimeouts(100, 0);
    const ReadResult r = ReadBytes(4);
    EXPECT_EQ(r.status, kOk);
    EXPECT_EQ(r.bytes, "cdef");
}

TEST_F(ChannelTest, BytesReceivedBeforeAFailureAreNotLost) {
    Make({{0, "ab"}, {3000, "", -7}});
    channel_->SetTimeouts(100, 0);
    EXPECT_EQ(ReadBytes(4).status, kIoError);
    // The failed read reported no bytes, but "ab" went into the channel's queue and not into the
    // void. The scripted failure is used up by now, so this call succeeds.
    EXPECT_EQ(Queued(), 2u);
    EXPECT_EQ(ReadBytes(2).bytes, "ab");
}

// A device that sends nothing, and a stop signal 30 ms into a 10 s read: the read ends at once
// instead of waiting out its time-out, and no byte is made up.
TEST_F(ChannelTest, AStopSignalEndsAWaitingRead) {
    struct SignalAt30Ms final : sys::VirtualClock {
        void SleepUs(uint64_t us) override {
            sys::VirtualClock::SleepUs(us);
            // The signal is raised from inside the channel's own sleep, which puts it in the
            // middle of the wait without a second thread. The flag keeps it to one signal, and is
            // set only if raise() succeeded.
            if (!raised && NowUs() >= 30000) raised = raise(SIGTERM) == 0;
        }
        bool raised = false;
    } clock;
    BufferedChannel channel(std::make_unique<FakeSource>(clock, std::vector<Arrival>{}), &clock);
    channel.SetTimeouts(10000, 0);
    // Must exist before the read starts: without a handler SIGTERM would end the test process.
    sys::InterruptCatcher catcher;
    char buffer[1];
    uint32_t got = 99;
    // An interrupted read looks like one that timed out: kOk and no bytes.
    EXPECT_EQ(channel.Read(buffer, 1, &got), kOk);
    EXPECT_EQ(got, 0u);
    EXPECT_TRUE(clock.raised);
    EXPECT_LT(clock.NowUs(), 40000u);
    // Clears the recorded stop signal, so that it does not reach into later tests of the same
    // process.
    sys::ForgetInterrupt();
}

TEST_F(ChannelTest, TheDefaultClockIsRealAndHonoursTheTimeOut) {
    auto source = std::make_unique<FakeSource>(clock_, std::vector<Arrival>{});
    // No clock is passed, so the channel uses its default. The source still has the virtual clock,
    // which does not matter here because it has nothing to send.
    BufferedChannel channel(std::move(source));
    channel.SetTimeouts(5, 0);
    char buffer[4];
    uint32_t got = 99;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(channel.Read(buffer, sizeof buffer, &got), kOk);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(got, 0u);
    EXPECT_GE(elapsed, std::chrono::milliseconds(5));
    // The upper limit is generous so that a busy machine does not fail the test.
    EXPECT_LT(elapsed, std::chrono::milliseconds(500));
}

// ---- The receive queue ----

TEST_F(ChannelTest, QueueStatusCountsWhatHasArrived) {
    Make({{0, "abc"}, {2000, "de"}});
    EXPECT_EQ(Queued(), 3u);
    EXPECT_EQ(Queued(), 3u);  // asking again neither loses nor double-counts
    // "de" is due at exactly 2000 us. The count then covers the three bytes already queued and the
    // two new ones.
    clock_.AdvanceTo(2000);
    EXPECT_EQ(Queued(), 5u);
}

TEST_F(ChannelTest, ReadIsServedFromTheQueueWithoutTouchingTheDevice) {
    Make({{0, "abcde"}});
    EXPECT_EQ(Queued(), 5u);
    // Queued() has already moved all five bytes from the source into the channel. An unchanged
    // call count then proves that the read was served from there.
    const int readsBefore = fake_->reads;
    const ReadResult r = ReadBytes(5);
    EXPECT_EQ(r.status, kOk);
    EXPECT_EQ(r.bytes, "abcde");
    EXPECT_EQ(fake_->reads, readsBefore);
    EXPECT_EQ(Queued(), 0u);
}

TEST_F(ChannelTest, ShortReadsLeaveTheRestInOrder) {
    Make({{0, "abcdef"}});
    EXPECT_EQ(ReadBytes(2).bytes, "ab");
    EXPECT_EQ(Queued(), 4u);
    EXPECT_EQ(ReadBytes(1).bytes, "c");
    // Asks for more than is left: the read ends short with the three remaining bytes and is no
    // error.
    EXPECT_EQ(ReadBytes(10).bytes, "def");
}

TEST_F(ChannelTest, PurgeRxEmptiesTheQueueAndTheChip) {
    Make({{0, "abc"}});
    // This moves the bytes out of the fake chip into the channel. The purge then has to empty the
    // channel's own queue too, since flushing the chip alone would leave the count at 3.
    EXPECT_EQ(Queued(), 3u);
    EXPECT_EQ(channel_->Purge(kPurgeRx), kOk);
    EXPECT_EQ(fake_->flushes, std::vector<uint32_t>{kPurgeRx});
    EXPECT_EQ(Queued(), 0u);
}

TEST_F(ChannelTest, PurgeTxKeepsReceivedBytes) {
    Make({{0, "abc"}});
    EXPECT_EQ(Queued(), 3u);
    EXPECT_EQ(channel_->Purge(kPurgeTx), kOk);
    EXPECT_EQ(fake_->flushes, std::vector<uint32_t>{kPurgeTx});
    EXPECT_EQ(Queued(), 3u);
    // The mask is a set of bits: both directions go to the chip in one flush, and the rx bit alone
    // decides whether received bytes are dropped.
    EXPECT_EQ(channel_->Purge(kPurgeRx | kPurgeTx), kOk);
    EXPECT_EQ(fake_->flushes.back(), kPurgeRx | kPurgeTx);
    EXPECT_EQ(Queued(), 0u);
}

TEST_F(ChannelTest, FailingPurgeAndQueueStatusReportIoError) {
    Make({{0, "abc"}, {1000, "", -4}});
    EXPECT_EQ(Queued(), 3u);
    clock_.AdvanceTo(1000);
    uint32_t queued = 99;
    // A failure is reported even though three bytes are queued and could be counted.
    EXPECT_EQ(channel_->QueueStatus(&queued), kIoError);
    fake_->flushResult = -1;
    EXPECT_EQ(channel_->Purge(kPurgeRx), kIoError);
    fake_->flushResult = 0;
    EXPECT_EQ(Queued(), 0u);  // the rx purge still dropped what was queued
}

// ---- Modem lines ----

struct ModemCase {
    uint16_t raw;
    uint32_t reduced;
};

// The result is bits 4 to 7 of the raw word: 0x6011 & 0xF0 gives 0x10, and 0x1E0F & 0xF0 gives 0.
// The high byte is dropped whole.
TEST_F(ChannelTest, ModemStatusKeepsOnlyTheModemLines) {
    const ModemCase cases[] = {
        {0x6001, 0x00},  // idle powered chip: transmitter empty, fixed bit 0
        {0x6000, 0x00}, {0x0001, 0x00}, {0x1E0F, 0x00},  // line errors and fixed bits only
        {0x6011, 0x10},                                  // CTS
        {0x6021, 0x20},                                  // DSR
        {0x6041, 0x40},                                  // RI
        {0x6081, 0x80},                                  // DCD
        {0xFFFF, 0xF0},
    };
    Make();
    for (const ModemCase& c : cases) {
        SCOPED_TRACE(c.raw);
        fake_->modemWord = c.raw;
        uint32_t status = 12345;
        EXPECT_EQ(channel_->ModemStatus(&status), kOk);
        EXPECT_EQ(status, c.reduced);
    }
    fake_->modemResult = -1;
    uint32_t status = 0;
    EXPECT_EQ(channel_->ModemStatus(&status), kIoError);
}

// ---- Writing ----

TEST_F(ChannelTest, WriteSendsTheWholeBuffer) {
    Make();
    const std::string data = "hello, console";
    uint32_t sent = 0;
    EXPECT_EQ(channel_->Write(data.data(), static_cast<uint32_t>(data.size()), &sent), kOk);
    EXPECT_EQ(sent, data.size());
    EXPECT_EQ(fake_->written, data);
}

TEST_F(ChannelTest, WriteReportsShortWritesAndFailures) {
    Make();
    uint32_t sent = 99;
    fake_->writeResult = 3;
    // A short write is kOk, so a caller must compare the count with the size: here 3 of 6 bytes
    // went out.
    EXPECT_EQ(channel_->Write("abcdef", 6, &sent), kOk);
    EXPECT_EQ(sent, 3u);
    fake_->writeResult = -7;
    EXPECT_EQ(channel_->Write("abcdef", 6, &sent), kIoError);
    // The count is reset on failure; the 3 of the write before must not remain.
    EXPECT_EQ(sent, 0u);
}

TEST_F(ChannelTest, WriteTimeOutIsNeverInfinite) {
    Make();
    EXPECT_EQ(fake_->writeTimeoutMs, kDefaultWriteTimeoutMs);  // before any SetTimeouts
    const struct {
        uint32_t requested;
        // A request of 0 is replaced by the default, and UINT32_MAX is capped at INT_MAX: the
        // source takes an int, and a plain conversion would typically turn it into -1.
        int applied;
    } cases[] = {{0, kDefaultWriteTimeoutMs}, {1, 1}, {750, 750}, {UINT32_MAX, INT_MAX}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.requested);
        EXPECT_EQ(channel_->SetTimeouts(10, c.requested), kOk);
        EXPECT_EQ(fake_->writeTimeoutMs, c.applied);
    }
    EXPECT_GT(kDefaultWriteTimeoutMs, 0);
}

// ---- Control lines ----

TEST_F(ChannelTest, ControlLinesDriveRtsAndDtr) {
    // Each row pairs a method of the channel with the field of the fake that it must change, both
    // as pointers to members, so one loop covers both lines and both levels.
    const struct {
        const char* name;
        Status (BufferedChannel::*call)();
        int FakeSource::*line;
        int level;
    } cases[] = {
        {"SetRts", &BufferedChannel::SetRts, &FakeSource::rts, 1},
        {"ClrRts", &BufferedChannel::ClrRts, &FakeSource::rts, 0},
        {"SetDtr", &BufferedChannel::SetDtr, &FakeSource::dtr, 1},
        {"ClrDtr", &BufferedChannel::ClrDtr, &FakeSource::dtr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new source for each row: the line is back at -1 and lineResult at 0, so neither the
        // level nor the failure of the row before carries over.
        Make();
        EXPECT_EQ((channel_.get()->*c.call)(), kOk);
        EXPECT_EQ(fake_->*c.line, c.level);
        fake_->lineResult = -1;
        EXPECT_EQ((channel_.get()->*c.call)(), kIoError);
    }
}

// A real console's mirroring switch is the user's: the channel cannot set it and touches nothing.
TEST_F(ChannelTest, TheCartridgeMirroringSwitchIsNotTheDriversToSet) {
    Make();
    for (bool vertical : {false, true}) {
        EXPECT_EQ(channel_->SetCartridgeMirroring(vertical), kNotSupported);
    }
    // The refusal must come from the channel itself. The fake still has its start values, which
    // shows that the device was not asked, not even for a read.
    EXPECT_EQ(fake_->written, "");
    EXPECT_TRUE(fake_->flushes.empty());
    EXPECT_EQ(fake_->rts, -1);
    EXPECT_EQ(fake_->dtr, -1);
    EXPECT_EQ(fake_->reads, 0);
}

// ---- Bad arguments fail instead of crashing ----

TEST_F(ChannelTest, NullPointersAreInvalidParameters) {
    // Three bytes wait in the source, so that the last check can show that the rejected reads took
    // none of them.
    Make({{0, "abc"}});
    char buffer[4];
    uint32_t n = 0;
    EXPECT_EQ(channel_->Read(buffer, 4, nullptr), kInvalidParameter);
    EXPECT_EQ(channel_->Read(nullptr, 4, &n), kInvalidParameter);
    EXPECT_EQ(channel_->Write("x", 1, nullptr), kInvalidParameter);
    EXPECT_EQ(channel_->Write(nullptr, 1, &n), kInvalidParameter);
    EXPECT_EQ(channel_->QueueStatus(nullptr), kInvalidParameter);
    EXPECT_EQ(channel_->ModemStatus(nullptr), kInvalidParameter);
    EXPECT_EQ(Queued(), 3u);  // nothing was consumed
}

}  // namespace
}  // namespace bridge::ftdi
