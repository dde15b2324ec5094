/*
 * Answers the usbfs ioctls made on the emulated device node by turning them into calls on the
 * chip. Submit finishes control transfers and accepted OUT transfers at once, while IN transfers
 * wait in the connection's queue until Reap polls the chip for them. Reap hands back one finished
 * URB per call, and Discard marks a waiting one as cancelled for a later Reap. The private helpers
 * run with mutex_ already held by their caller. Objects resolved in the client's memory must live
 * until the answer is sent, so they are parked in t_held meanwhile.
 */
#include "usbfs_node.h"

#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>

namespace usbemu {

// One queued transfer. It owns a reference to each of its two objects, so destroying it on any
// path, including a failed Submit, releases them.
struct UsbfsNode::Urb {
    UMockdevIoctlData* data = nullptr;    // the usbdevfs_urb, resolved in the client's memory
    UMockdevIoctlData* buffer = nullptr;  // its transfer buffer; null for an empty one
    uint8_t type = 0;
    uint8_t endpoint = 0;
    size_t length = 0;
    bool done = false;
    // Zero means there is no bus time to wait for.
    uint64_t readyAtUs = 0;  // on the real clock, an OUT transfer ends after its bus time

    usbdevfs_urb* Fields() const { return reinterpret_cast<usbdevfs_urb*>(data->data); }
    ~Urb() {
        if (buffer) g_object_unref(buffer);
        if (data) g_object_unref(data);
    }
};

struct UsbfsNode::Connection {
    std::deque<std::unique_ptr<Urb>> urbs;  // in the order they were submitted
};

namespace {

// Releases what a handler resolved once the client has been answered (its data is synced then).
struct Held {
    std::vector<gpointer> objects;
    ~Held() {
        for (gpointer o : objects) g_object_unref(o);
    }
};
// Set by OnIoctl for the length of one request, so helpers can park objects without being passed
// the holder.
thread_local Held* t_held = nullptr;

// Takes over the caller's reference. With no request in progress on this thread, the reference is
// dropped at once.
void HoldUntilAnswered(gpointer object) {
    if (t_held) {
        t_held->objects.push_back(object);
    } else {
        g_object_unref(object);
    }
}

// Returns null on failure and discards the error details; callers choose the errno. A non-null
// result is a reference the caller must release or park.
UMockdevIoctlData* Resolve(UMockdevIoctlData* data, size_t offset, size_t length) {
    GError* error = nullptr;
    UMockdevIoctlData* child = umockdev_ioctl_data_resolve(data, offset, length, &error);
    if (error) g_error_free(error);
    return child;
}

bool ReadU32(UMockdevIoctlData* arg, uint32_t* value) {
    UMockdevIoctlData* v = Resolve(arg, 0, sizeof(uint32_t));
    if (!v) return false;
    std::memcpy(value, v->data, sizeof *value);
    HoldUntilAnswered(v);
    return true;
}

long Fail(int* error, int code) {
    *error = code;
    return -1;
}

int InterfaceOfEndpoint(uint8_t endpoint) {
    // 0x81/0x02 belong to channel A, 0x83/0x04 to channel B.
    switch (endpoint) {
        case 0x81:
        case 0x02:
            return 0;
        case 0x83:
        case 0x04:
            return 1;
        default:
            return -1;
    }
}

// A bulk OUT transfer at full speed: its packets go in the frames after it was submitted, at most
// 19 of 64 bytes in each.
uint64_t OutBusTimeUs(size_t bytes) {
    // With 64-byte packets a frame carries 1216 bytes, so 1216 bytes take one frame and 1217 take
    // two. An empty transfer still costs one frame.
    constexpr size_t kPerFrame = 19 * kPacketSize;
    const size_t frames = bytes == 0 ? 1 : (bytes + kPerFrame - 1) / kPerFrame;
    return frames * kFrameUs;
}

}  // namespace

UsbfsNode::UsbfsNode(std::unique_ptr<BridgeChip> chip)
    : chip_(std::move(chip)), handler_(umockdev_ioctl_base_new()) {
    // The variable only has to exist; even an empty value turns tracing on.
    trace_ = std::getenv("USBEMU_TRACE") != nullptr;
    // Both callbacks receive this object as a raw pointer, so it must disconnect them before it
    // goes away.
    g_signal_connect(handler_, "handle-ioctl", G_CALLBACK(&UsbfsNode::OnIoctl), this);
    g_signal_connect(handler_, "client-vanished", G_CALLBACK(&UsbfsNode::OnVanished), this);
}

UsbfsNode::~UsbfsNode() {
    g_signal_handlers_disconnect_by_data(handler_, this);
    g_object_unref(handler_);
    std::lock_guard<std::mutex> lock(mutex_);
    connections_.clear();
}

void UsbfsNode::SetRemoved(bool removed) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (removed) {
        Remove();
    } else {
        // Claims and queued transfers dropped by Remove do not come back; a client has to claim
        // its interfaces again.
        removed_ = false;
        removeAfterBytes_ = 0;
        chip_->ClearFaults();
    }
}

void UsbfsNode::RemoveAfterBytesToHost(uint64_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Progress compares this with the chip's running total, so a limit already passed takes effect
    // at the next completed IN transfer.
    removeAfterBytes_ = bytes;
}

void UsbfsNode::Remove() {
    removed_ = true;
    // What was claimed and queued went with the device.
    for (int i = 0; i < 2; ++i) {
        if (claimedBy_[i]) chip_->Release(i);
        claimedBy_[i] = nullptr;
    }
    // Only the queues are emptied. The connections stay in the map because Reap calls this while
    // it still holds a reference to one.
    for (auto& [client, conn] : connections_) conn->urbs.clear();
}

void UsbfsNode::SetHeldElsewhere(int interface, bool held) {
    std::lock_guard<std::mutex> lock(mutex_);
    // This affects later claims only; a client that already has the interface keeps it.
    heldElsewhere_[interface] = held;
}

uint64_t UsbfsNode::Requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

gboolean UsbfsNode::OnIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self) {
    auto* node = static_cast<UsbfsNode*>(self);
    // Declared outside the locked block so that its destructor runs after the client has been
    // answered. The lock is released before the pause and the answer, which lets other threads in
    // meanwhile.
    Held held;
    t_held = &held;
    int error = 0;
    long result;
    bool virtualClock;
    {
        std::lock_guard<std::mutex> lock(node->mutex_);
        result = node->Handle(client, &error);
        virtualClock = node->chip_->OnVirtualClock();
    }
    t_held = nullptr;
    // On the real clock a waiting transfer is asked for again at once (the node always polls
    // ready): a short pause keeps that loop from taking a whole core.
    if (result == -1 && error == EAGAIN && !virtualClock) usleep(50);
    umockdev_ioctl_client_complete(client, result, error);
    return TRUE;
}

void UsbfsNode::OnVanished(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self) {
    auto* node = static_cast<UsbfsNode*>(self);
    std::lock_guard<std::mutex> lock(node->mutex_);
    // A program that exits without releasing its interfaces loses them with its last handle.
    for (int i = 0; i < 2; ++i) {
        if (node->claimedBy_[i] == client) {
            node->chip_->Release(i);
            node->claimedBy_[i] = nullptr;
        }
    }
    // Erasing the connection also releases the URBs still queued on it.
    node->connections_.erase(client);
}

long UsbfsNode::Handle(UMockdevIoctlClient* client, int* error) {
    ++requests_;
    const unsigned long request = umockdev_ioctl_client_get_request(client);
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    if (trace_) std::fprintf(stderr, "usbemu: ioctl 0x%lx\n", request);
    if (removed_) return Fail(error, ENODEV);
    // Every open of the node has its own client pointer, and its queue is created on the first
    // request that gets this far.
    std::unique_ptr<Connection>& slot = connections_[client];
    if (!slot) slot = std::make_unique<Connection>();
    Connection& conn = *slot;

    switch (request) {
        case USBDEVFS_SUBMITURB:
            return Submit(conn, arg, error);
        // Neither form blocks here: both answer EAGAIN when nothing is ready.
        case USBDEVFS_REAPURBNDELAY:
        case USBDEVFS_REAPURB:
            return Reap(conn, arg, error);
        case USBDEVFS_DISCARDURB:
            return Discard(conn, arg, error);
        case USBDEVFS_CLAIMINTERFACE: {
            uint32_t i = 0;
            if (!ReadU32(arg, &i) || i > 1) return Fail(error, EINVAL);
            // Claiming again from the same client succeeds without a second claim on the chip.
            if (claimedBy_[i] == client) return 0;
            if (heldElsewhere_[i] || claimedBy_[i]) return Fail(error, EBUSY);
            if (!chip_->Claim(static_cast<int>(i))) return Fail(error, EBUSY);
            claimedBy_[i] = client;
            return 0;
        }
        case USBDEVFS_RELEASEINTERFACE: {
            uint32_t i = 0;
            if (!ReadU32(arg, &i) || i > 1 || claimedBy_[i] != client) return Fail(error, EINVAL);
            chip_->Release(static_cast<int>(i));
            claimedBy_[i] = nullptr;
            return 0;
        }
        case USBDEVFS_CLEAR_HALT: {
            uint32_t ep = 0;
            if (!ReadU32(arg, &ep)) return Fail(error, EINVAL);
            chip_->ClearHalt(static_cast<uint8_t>(ep));
            return 0;
        }
        case USBDEVFS_GET_CAPABILITIES: {
            UMockdevIoctlData* v = Resolve(arg, 0, sizeof(uint32_t));
            if (!v) return Fail(error, EFAULT);
            // Scatter-gather is not offered, so each bulk URB has one contiguous buffer, which is
            // how Submit resolves it.
            const uint32_t caps = USBDEVFS_CAP_ZERO_PACKET | USBDEVFS_CAP_BULK_CONTINUATION |
                                  USBDEVFS_CAP_NO_PACKET_SIZE_LIM;
            std::memcpy(v->data, &caps, sizeof caps);
            HoldUntilAnswered(v);
            return 0;
        }
        case USBDEVFS_SETINTERFACE:
        case USBDEVFS_SETCONFIGURATION:
        case USBDEVFS_RESETEP:
        case USBDEVFS_RESET:
            return 0;
        case USBDEVFS_GETDRIVER:
        case USBDEVFS_IOCTL:
            return Fail(error, ENODATA);  // no kernel driver is bound to the interfaces
        default:
            return Fail(error, ENOTTY);
    }
}

// Returns -1 only for a URB it refuses to queue. An error from the chip goes into the URB's status
// instead, and the client sees it on reaping.
long UsbfsNode::Submit(Connection& conn, UMockdevIoctlData* arg, int* error) {
    auto urb = std::make_unique<Urb>();
    urb->data = Resolve(arg, 0, sizeof(usbdevfs_urb));
    if (!urb->data) return Fail(error, EFAULT);
    usbdevfs_urb* f = urb->Fields();
    if (f->buffer_length < 0) return Fail(error, EINVAL);
    urb->type = f->type;
    urb->endpoint = f->endpoint;
    urb->length = static_cast<size_t>(f->buffer_length);
    if (urb->length > 0) {
        urb->buffer = Resolve(urb->data, offsetof(usbdevfs_urb, buffer), urb->length);
        if (!urb->buffer) return Fail(error, EFAULT);
    }
    f->status = 0;
    f->actual_length = 0;

    if (urb->type == USBDEVFS_URB_TYPE_CONTROL) {
        // The buffer starts with the 8-byte setup packet, whose 16-bit fields are little-endian.
        // Length bytes 0x02, 0x01 give 0x0102, or 258, so the buffer must hold at least 266 bytes.
        if (urb->length < 8) return Fail(error, EINVAL);
        const uint8_t* b = urb->buffer->data;
        Setup setup{b[0], b[1], static_cast<uint16_t>(b[2] | b[3] << 8),
                    static_cast<uint16_t>(b[4] | b[5] << 8),
                    static_cast<uint16_t>(b[6] | b[7] << 8)};
        if (size_t{8} + setup.length > urb->length) return Fail(error, EINVAL);
        std::vector<uint8_t> out;
        // Bit 7 of the request type marks a device-to-host request, which has no data to pass to
        // the chip.
        if (!(setup.requestType & 0x80)) out.assign(b + 8, b + 8 + setup.length);
        Completion c = chip_->Control(setup, out);
        if (c.data.size() > setup.length) c.data.resize(setup.length);
        Finish(*urb, c.status, c.data);
    } else if (urb->type == USBDEVFS_URB_TYPE_BULK) {
        const int interface = InterfaceOfEndpoint(urb->endpoint);
        if (interface < 0) return Fail(error, ENOENT);
        // Only channel A's OUT transfers are held back by a full chip. An IN transfer matches
        // neither branch and is queued unfinished.
        if (!(urb->endpoint & 0x80) && interface == 0 && chip_->Full()) {
            // Not taken: the transfer waits until the host gives up and discards it.
        } else if (!(urb->endpoint & 0x80)) {
            const uint8_t* bytes = urb->buffer ? urb->buffer->data : nullptr;
            Completion c = chip_->BulkOut(interface, bytes, urb->length);
            // An OUT transfer that went through took all of its bytes.
            urb->Fields()->actual_length = c.status == 0 ? static_cast<int>(urb->length) : 0;
            urb->Fields()->status = c.status;
            urb->done = true;
            // The chip already has the bytes; on the real clock only the handing back is delayed.
            if (!chip_->OnVirtualClock())
                urb->readyAtUs = chip_->NowUs() + OutBusTimeUs(urb->length);
        }
    } else {
        return Fail(error, EINVAL);
    }
    conn.urbs.push_back(std::move(urb));
    return 0;
}

void UsbfsNode::Finish(Urb& urb, int status, const std::vector<uint8_t>& data) {
    usbdevfs_urb* f = urb.Fields();
    // Control data goes after the setup packet, and the reported length leaves those 8 bytes out.
    // A 2-byte reply in a 10-byte buffer fills bytes 8 and 9 and reports 2.
    const size_t offset = urb.type == USBDEVFS_URB_TYPE_CONTROL ? 8 : 0;
    const size_t n = std::min(data.size(), urb.length - offset);
    if (n > 0) std::memcpy(urb.buffer->data + offset, data.data(), n);
    f->status = status;
    f->actual_length = static_cast<int>(n);
    urb.done = true;
}

bool UsbfsNode::Progress(Urb& urb) {
    if (urb.done) return true;
    if (!(urb.endpoint & 0x80)) return false;  // an OUT transfer the chip has no room for
    Completion c;
    if (!chip_->BulkIn(InterfaceOfEndpoint(urb.endpoint), urb.length, &c)) return false;
    Finish(urb, c.status, c.data);
    // The device leaves once this transfer is handed over.
    if (removeAfterBytes_ > 0 && chip_->Counters().bytesToHostA >= removeAfterBytes_) {
        removeAfterBytes_ = 0;
        removePending_ = true;
    }
    return true;
}

// Scans from the oldest URB and returns the first one ready. A finished OUT on 0x02 can overtake a
// waiting IN on 0x81, but a second IN on 0x81 is not polled, so it cannot take the first one's
// data. A discarded URB is returned even behind a waiting one.
long UsbfsNode::Reap(Connection& conn, UMockdevIoctlData* arg, int* error) {
    bool endpointWaiting[256] = {};
    for (auto it = conn.urbs.begin(); it != conn.urbs.end(); ++it) {
        Urb& urb = **it;
        // Transfers on one endpoint complete in order.
        const bool onTheBus = urb.readyAtUs > 0 && chip_->NowUs() < urb.readyAtUs;
        if (onTheBus || (!urb.done && (endpointWaiting[urb.endpoint] || !Progress(urb)))) {
            endpointWaiting[urb.endpoint] = true;
            continue;
        }
        UMockdevIoctlData* target = Resolve(arg, 0, sizeof(void*));
        if (!target) return Fail(error, EFAULT);
        // The client gets back the address of its own URB, by which it recognises the transfer.
        umockdev_ioctl_data_set_ptr(target, 0, urb.data);
        HoldUntilAnswered(target);
        // The URB's data goes back to the client with this answer: keep it until then.
        HoldUntilAnswered(g_object_ref(urb.data));
        if (urb.buffer) HoldUntilAnswered(g_object_ref(urb.buffer));
        conn.urbs.erase(it);
        // Removal comes after the erase, since it clears the queue the iterator points into.
        if (removePending_) {
            removePending_ = false;
            Remove();
        }
        return 0;
    }
    return Fail(error, EAGAIN);
}

long UsbfsNode::Discard(Connection& conn, UMockdevIoctlData* arg, int* error) {
    gulong address = 0;
    // The argument is the URB's address itself, compared below with the client address of each
    // queued URB.
    std::memcpy(&address, arg->data, std::min<size_t>(sizeof address, arg->data_len));
    for (auto& urb : conn.urbs) {
        if (urb->data->client_addr != address) continue;
        if (urb->done) return Fail(error, EINVAL);  // already complete: nothing to cancel
        if (urb->endpoint & 0x80) chip_->CancelIn(InterfaceOfEndpoint(urb->endpoint));
        // The cancelled URB stays queued with this status until the client reaps it.
        urb->Fields()->status = -ENOENT;
        urb->Fields()->actual_length = 0;
        urb->done = true;
        return 0;
    }
    return Fail(error, EINVAL);
}

}  // namespace usbemu
