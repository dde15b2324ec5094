#include "platform/bridge/bridge.h"

#include <memory>
#include <utility>

namespace bridge {

struct Handle {
    std::unique_ptr<Channel> channel;
};

namespace {
Driver* g_driver = nullptr;
}

void SetDriver(Driver* driver) {
    g_driver = driver;
}

Status OpenByDescription(std::string_view description, HandlePtr* handle) {
    if (!handle) return kInvalidParameter;
    *handle = nullptr;
    if (!g_driver) return kDeviceNotFound;
    std::unique_ptr<Channel> channel;
    // The driver fills a local pointer, so a failed open allocates no Handle and the caller's
    // handle stays null.
    Status status = g_driver->Open(description, &channel);
    if (status != kOk) return status;
    if (!channel) return kDeviceNotFound;
    *handle = new Handle{std::move(channel)};
    return kOk;
}

Status Close(HandlePtr handle) {
    if (!handle) return kInvalidHandle;
    delete handle;
    return kOk;
}

// Both paths return, so this must be the last statement of a function returning Status. Anything
// that has to happen on a null handle goes before it.
#define BRIDGE_CALL(handle, call)             \
    do {                                      \
        if (!(handle)) return kInvalidHandle; \
        return (handle)->channel->call;       \
    } while (0)

Status SetTimeouts(HandlePtr h, uint32_t readMs, uint32_t writeMs) {
    BRIDGE_CALL(h, SetTimeouts(readMs, writeMs));
}
Status Read(HandlePtr h, void* buffer, uint32_t size, uint32_t* transferred) {
    if (transferred) *transferred = 0;
    BRIDGE_CALL(h, Read(buffer, size, transferred));
}
Status Write(HandlePtr h, const void* data, uint32_t size, uint32_t* transferred) {
    if (transferred) *transferred = 0;
    BRIDGE_CALL(h, Write(data, size, transferred));
}
Status GetQueueStatus(HandlePtr h, uint32_t* rxBytes) {
    if (rxBytes) *rxBytes = 0;
    BRIDGE_CALL(h, QueueStatus(rxBytes));
}
Status GetModemStatus(HandlePtr h, uint32_t* status) {
    BRIDGE_CALL(h, ModemStatus(status));
}
Status Purge(HandlePtr h, uint32_t mask) {
    BRIDGE_CALL(h, Purge(mask));
}
Status SetRts(HandlePtr h) {
    BRIDGE_CALL(h, SetRts());
}
Status ClrRts(HandlePtr h) {
    BRIDGE_CALL(h, ClrRts());
}
Status SetDtr(HandlePtr h) {
    BRIDGE_CALL(h, SetDtr());
}
Status ClrDtr(HandlePtr h) {
    BRIDGE_CALL(h, ClrDtr());
}
Status SetCartridgeMirroring(HandlePtr h, bool vertical) {
    BRIDGE_CALL(h, SetCartridgeMirroring(vertical));
}

#undef BRIDGE_CALL

}  // namespace bridge
