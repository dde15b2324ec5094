// Sending a buffer to the chip as a series of USB bulk transfers, keeping libusb's own result of
// each: a transfer that timed out tells how many bytes went out before, which libftdi's write
// loses (it turns every failed transfer into -1).
#pragma once

#include <cstdint>
#include <functional>

namespace bridge::ftdi {

// libusb's LIBUSB_ERROR_TIMEOUT; the source that includes libusb checks that the two agree.
inline constexpr int kUsbErrorTimeout = -7;

// One bulk OUT transfer of `size` bytes, shaped like libusb_bulk_transfer: 0 or a negative libusb
// error code, and in `*sent` the bytes that went out (also when it failed).
using BulkTransfer = std::function<int(const uint8_t* data, int size, int* sent)>;

// Sends `data` in transfers of at most `chunkSize` bytes, as libftdi's write does. Returns the
// number of bytes sent: `size`, or fewer when a transfer timed out (or the device took less than
// offered), so that a time-out reads as a short write. A transfer that failed otherwise gives its
// negative libusb error code.
int BulkWrite(const uint8_t* data, int size, int chunkSize, const BulkTransfer& transfer);

}  // namespace bridge::ftdi
