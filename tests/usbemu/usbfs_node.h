// The bridge's usbfs device node as umockdev presents it: the ioctls libusb makes on it (claims,
// URB submit, reap and discard, ...) are answered here from a BridgeChip. Every open of the node
// is a connection of its own with its own URB queue, as with the kernel.
#pragma once

#include <glib-object.h>
#include <umockdev.h>

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "bridge_chip.h"

namespace usbemu {

class UsbfsNode {
  public:
    explicit UsbfsNode(std::unique_ptr<BridgeChip> chip);
    ~UsbfsNode();
    UsbfsNode(const UsbfsNode&) = delete;
    UsbfsNode& operator=(const UsbfsNode&) = delete;

    // The handler to attach to the node; owned by this object.
    UMockdevIoctlBase* Handler() const { return handler_; }

    // While removed, every request fails with ENODEV, as on a node whose device went away.
    void SetRemoved(bool removed);
    // The device goes away right after a transfer that brings channel A's data to `bytes` or
    // more (counted from the start).
    void RemoveAfterBytesToHost(uint64_t bytes);
    // Another program holds the interface: claiming it fails with EBUSY.
    void SetHeldElsewhere(int interface, bool held);
    // Runs `f` on the chip while no request is being answered.
    template <typename F>
    auto WithChip(F f) {
        std::lock_guard<std::mutex> lock(mutex_);
        return f(*chip_);
    }
    uint64_t Requests() const;

  private:
    struct Urb;
    struct Connection;

    static gboolean OnIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self);
    static void OnVanished(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self);
    // Answers one ioctl: the result, with errno in `*error` when it is -1.
    long Handle(UMockdevIoctlClient* client, int* error);
    long Submit(Connection& conn, UMockdevIoctlData* arg, int* error);
    long Reap(Connection& conn, UMockdevIoctlData* arg, int* error);
    long Discard(Connection& conn, UMockdevIoctlData* arg, int* error);
    bool Progress(Urb& urb);
    void Remove();
    void Finish(Urb& urb, int status, const std::vector<uint8_t>& data);

    mutable std::mutex mutex_;
    std::unique_ptr<BridgeChip> chip_;
    UMockdevIoctlBase* handler_;
    std::map<UMockdevIoctlClient*, std::unique_ptr<Connection>> connections_;
    UMockdevIoctlClient* claimedBy_[2] = {nullptr, nullptr};
    bool heldElsewhere_[2] = {false, false};
    bool removed_ = false;
    uint64_t removeAfterBytes_ = 0;  // 0: never
    bool removePending_ = false;
    uint64_t requests_ = 0;
    bool trace_ = false;
};

}  // namespace usbemu
