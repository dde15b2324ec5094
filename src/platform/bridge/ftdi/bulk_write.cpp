#include "platform/bridge/ftdi/bulk_write.h"

#include <algorithm>

namespace bridge::ftdi {

int BulkWrite(const uint8_t* data, int size, int chunkSize, const BulkTransfer& transfer) {
    if (chunkSize <= 0) chunkSize = size;
    int offset = 0;
    while (offset < size) {
        const int want = std::min(chunkSize, size - offset);
        int sent = 0;
        const int result = transfer(data + offset, want, &sent);
        // A time-out still counts what the device accepted before it.
        if (result < 0 && result != kUsbErrorTimeout) return result;
        offset += std::clamp(sent, 0, want);
        // Time-out, or a device that took less than offered: stop rather than spin on it.
        if (result == kUsbErrorTimeout || sent < want) break;
    }
    return offset;
}

}  // namespace bridge::ftdi
