// A bridge channel over a UsbSource: the receive queue, the read-until-time-out loop, the modem
// line reduction and the write time-out policy. Everything here runs without hardware.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/bridge/driver.h"
#include "platform/bridge/ftdi/rx_buffer.h"
#include "platform/bridge/ftdi/usb_source.h"
#include "platform/sys/clock.h"

namespace bridge::ftdi {

// libusb treats a write time-out of 0 as "wait for ever": a device that stops reading would hang
// the client. A requested 0 (and the state before any SetTimeouts) uses this instead, so such a
// write fails with a time-out.
inline constexpr int kDefaultWriteTimeoutMs = 5000;

// Pause between two empty polls of the source while a read waits for data.
inline constexpr uint64_t kPollIntervalUs = 1000;

// Most bytes pulled from the source in one poll.
inline constexpr int kPollChunk = 64 * 1024;

// The modem lines in the chip's status word: libftdi puts the modem status byte in the low byte
// (bits 4-7: CTS, DSR, RI, DCD; bits 0-3 are fixed and read as 1 on some chips) and the line
// status byte (data ready, errors, transmitter empty) in the high byte. An idle powered chip reads
// e.g. 0x6001, which reduces to 0.
inline constexpr uint16_t kModemLinesMask = 0x00F0;

inline uint32_t ReduceModemStatus(uint16_t raw) {
    return raw & kModemLinesMask;
}

// The USB write time-out used for a requested one: 0 becomes kDefaultWriteTimeoutMs, values beyond
// what libftdi can hold are capped.
int EffectiveWriteTimeoutMs(uint32_t requestedMs);

class BufferedChannel final : public Channel {
  public:
    // `clock` times the read loop; null means the program's clock (sys::NowUs / sys::SleepUs,
    // monotonic, and running the wait hook while a read waits).
    explicit BufferedChannel(std::unique_ptr<UsbSource> source, sys::Clock* clock = nullptr);

    // Until SetTimeouts, the read time-out is 0: a read returns what is already there.
    Status SetTimeouts(uint32_t readMs, uint32_t writeMs) override;
    Status Read(void* buffer, uint32_t size, uint32_t* transferred) override;
    Status Write(const void* data, uint32_t size, uint32_t* transferred) override;
    Status QueueStatus(uint32_t* rxBytes) override;
    Status ModemStatus(uint32_t* status) override;
    Status Purge(uint32_t mask) override;
    Status SetRts() override;
    Status ClrRts() override;
    Status SetDtr() override;
    Status ClrDtr() override;

  private:
    // Pulls at most `maxBytes` from the source into the queue; the source's result.
    int Poll(uint32_t maxBytes);
    uint64_t NowUs() const;
    void SleepUs(uint64_t us) const;

    std::unique_ptr<UsbSource> source_;
    sys::Clock* clock_;
    uint32_t readTimeoutMs_ = 0;
    RxBuffer rx_;
    std::vector<uint8_t> scratch_;
};

}  // namespace bridge::ftdi
