#include "platform/bridge/ftdi/buffered_channel.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "platform/sys/interrupt.h"

namespace bridge::ftdi {

int EffectiveWriteTimeoutMs(uint32_t requestedMs) {
    if (requestedMs == 0) return kDefaultWriteTimeoutMs;
    // Capped before the cast, since a larger value would turn negative as an int: 4294967295
    // becomes 2147483647.
    return static_cast<int>(std::min<uint32_t>(requestedMs, INT_MAX));
}

BufferedChannel::BufferedChannel(std::unique_ptr<UsbSource> source, sys::Clock* clock)
    : source_(std::move(source)), clock_(clock), scratch_(kPollChunk) {
    // Never leave libusb's "wait for ever" in place, even before the client sets time-outs.
    source_->SetWriteTimeout(kDefaultWriteTimeoutMs);
}

uint64_t BufferedChannel::NowUs() const {
    return clock_ ? clock_->NowUs() : sys::NowUs();
}

void BufferedChannel::SleepUs(uint64_t us) const {
    // An injected clock is slept on directly, so the program's wait and flush hooks do not run.
    if (clock_) {
        clock_->SleepUs(us);
    } else {
        sys::SleepUs(us);
    }
}

int BufferedChannel::Poll(uint32_t maxBytes) {
    // The cap is also the size of the scratch buffer, so a larger request cannot overrun it.
    const int want = static_cast<int>(std::min<uint32_t>(maxBytes, kPollChunk));
    const int got = source_->Read(scratch_.data(), want);
    if (got > 0) rx_.Append(scratch_.data(), static_cast<size_t>(std::min(got, want)));
    return got;
}

Status BufferedChannel::SetTimeouts(uint32_t readMs, uint32_t writeMs) {
    readTimeoutMs_ = readMs;
    source_->SetWriteTimeout(EffectiveWriteTimeoutMs(writeMs));
    return kOk;
}

Status BufferedChannel::Read(void* buffer, uint32_t size, uint32_t* transferred) {
    if (!transferred) return kInvalidParameter;
    *transferred = 0;
    if (size == 0) return kOk;
    if (!buffer) return kInvalidParameter;

    const uint64_t deadline = NowUs() + uint64_t{readTimeoutMs_} * 1000;
    while (rx_.size() < size) {
        const int got = Poll(static_cast<uint32_t>(size - rx_.size()));
        // A failing driver is not "no data": report it. What was already received stays queued.
        if (got < 0) return kIoError;
        // A stop signal ends the wait early: the caller sees what came so far.
        if (rx_.size() >= size || NowUs() >= deadline || sys::StopRequested()) break;
        if (got == 0) SleepUs(kPollIntervalUs);
    }
    *transferred = static_cast<uint32_t>(rx_.Take(static_cast<uint8_t*>(buffer), size));
    return kOk;
}

Status BufferedChannel::Write(const void* data, uint32_t size, uint32_t* transferred) {
    if (!transferred) return kInvalidParameter;
    *transferred = 0;
    if (size == 0) return kOk;
    if (!data) return kInvalidParameter;

    const auto* bytes = static_cast<const uint8_t*>(data);
    uint32_t done = 0;
    // libftdi counts in int: sizes beyond INT_MAX go in several calls.
    while (done < size) {
        const int chunk = static_cast<int>(std::min<uint32_t>(size - done, INT_MAX));
        const int sent = source_->Write(bytes + done, chunk);
        // The count of chunks sent earlier stays in the caller's variable despite the error.
        if (sent < 0) return kIoError;
        done += static_cast<uint32_t>(std::min(sent, chunk));
        *transferred = done;
        if (sent < chunk) break;  // the device took no more within the time-out
    }
    return kOk;
}

Status BufferedChannel::QueueStatus(uint32_t* rxBytes) {
    if (!rxBytes) return kInvalidParameter;
    *rxBytes = 0;
    // Polls first, because bytes still in the source are not in the queue yet. One call adds at
    // most one chunk, so the count can be lower than what has arrived.
    if (Poll(kPollChunk) < 0) return kIoError;
    *rxBytes = static_cast<uint32_t>(std::min<size_t>(rx_.size(), UINT32_MAX));
    return kOk;
}

Status BufferedChannel::ModemStatus(uint32_t* status) {
    if (!status) return kInvalidParameter;
    uint16_t raw = 0;
    if (source_->PollModem(&raw) < 0) return kIoError;
    *status = ReduceModemStatus(raw);
    return kOk;
}

Status BufferedChannel::Purge(uint32_t mask) {
    mask &= kPurgeRx | kPurgeTx;
    if (mask == 0) return kOk;
    const int result = source_->Flush(mask);
    // The caller discards received data either way; keep nothing of it here.
    if (mask & kPurgeRx) rx_.Clear();
    // A failed flush is reported only after the local queue has been emptied.
    return result < 0 ? kIoError : kOk;
}

Status BufferedChannel::SetRts() {
    return source_->SetRts(true) < 0 ? kIoError : kOk;
}
Status BufferedChannel::ClrRts() {
    return source_->SetRts(false) < 0 ? kIoError : kOk;
}
Status BufferedChannel::SetDtr() {
    return source_->SetDtr(true) < 0 ? kIoError : kOk;
}
Status BufferedChannel::ClrDtr() {
    return source_->SetDtr(false) < 0 ? kIoError : kOk;
}

}  // namespace bridge::ftdi
