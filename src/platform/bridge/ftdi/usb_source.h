// The seam between the channel logic and libftdi: the few raw operations a channel needs from the
// USB side. One implementation drives libftdi; tests drive the channel with a fake.
#pragma once

#include <cstdint>

namespace bridge::ftdi {

// Results follow libftdi: negative is a driver failure, otherwise a byte count or 0 for success.
class UsbSource {
  public:
    virtual ~UsbSource() = default;
    // Copies at most `size` (> 0) received bytes into `buffer` without waiting for more; returns
    // the count, 0 when nothing is there.
    virtual int Read(uint8_t* buffer, int size) = 0;
    // Returns the number of bytes sent; fewer than `size` when the write time-out passed first.
    virtual int Write(const uint8_t* data, int size) = 0;
    // The chip's raw 16-bit status word: modem lines in the low byte, line status in the high one.
    virtual int PollModem(uint16_t* raw) = 0;
    // Discards what the chip holds: kPurgeRx and/or kPurgeTx bits (never 0).
    virtual int Flush(uint32_t mask) = 0;
    virtual int SetRts(bool on) = 0;
    virtual int SetDtr(bool on) = 0;
    // Time-out of one USB write, in milliseconds (> 0).
    virtual void SetWriteTimeout(int ms) = 0;
};

}  // namespace bridge::ftdi
