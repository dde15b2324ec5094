#include "platform/bridge/ftdi/ftdi_source.h"

#include <ftdi.h>
#include <libusb.h>

#include <algorithm>
#include <climits>
#include <utility>

#include "platform/bridge/ftdi/bulk_write.h"

namespace bridge::ftdi {
namespace {

static_assert(kUsbErrorTimeout == LIBUSB_ERROR_TIMEOUT);

constexpr int kVendorId = 0x0403;
constexpr int kProductId = 0x6010;  // the dual-channel bridge

// The chip holds back a partial packet this long; the default (16 ms) slows every short reply.
constexpr unsigned char kLatencyMs = 2;

struct ContextDeleter {
    void operator()(ftdi_context* ctx) const { ftdi_free(ctx); }
};
using ContextPtr = std::unique_ptr<ftdi_context, ContextDeleter>;

// One opened channel: its own libftdi context, closed and freed on destruction.
class FtdiSource final : public UsbSource {
  public:
    explicit FtdiSource(ContextPtr ctx) : ctx_(std::move(ctx)) {}
    ~FtdiSource() override { ftdi_usb_close(ctx_.get()); }
    FtdiSource(const FtdiSource&) = delete;
    FtdiSource& operator=(const FtdiSource&) = delete;

    ftdi_context* ctx() { return ctx_.get(); }

    // At most one USB transfer per call. Asked for more than it holds, libftdi goes on with
    // further transfers until it has them all, and when one of those fails (the device was
    // unplugged) it returns only the error: the bytes of the transfers before it would be lost.
    int Read(uint8_t* buffer, int size) override {
        ftdi_context* ctx = ctx_.get();
        if (ctx->readbuffer_remaining == 0) {
            // One byte: a single transfer; the rest of its data waits in libftdi's buffer.
            const int first = ftdi_read_data(ctx, buffer, 1);
            if (first <= 0 || size == 1) return first;
            ++buffer;
            --size;
            const int more = TakeBuffered(buffer, size);
            return more < 0 ? more : 1 + more;
        }
        return TakeBuffered(buffer, size);
    }
    // The same transfers as ftdi_write_data (libftdi's in_ep is the endpoint towards the chip),
    // done here so that a time-out keeps libusb's status and the count already sent.
    int Write(const uint8_t* data, int size) override {
        ftdi_context* ctx = ctx_.get();
        if (!ctx->usb_dev) return -1;
        const int chunk = static_cast<int>(std::min<unsigned>(ctx->writebuffer_chunksize, INT_MAX));
        return BulkWrite(data, size, chunk, [ctx](const uint8_t* bytes, int n, int* sent) {
            // libusb only reads the buffer of an OUT transfer.
            return libusb_bulk_transfer(ctx->usb_dev, static_cast<unsigned char>(ctx->in_ep),
                                        const_cast<uint8_t*>(bytes), n, sent,
                                        static_cast<unsigned>(ctx->usb_write_timeout));
        });
    }
    int PollModem(uint16_t* raw) override {
        unsigned short status = 0;
        const int result = ftdi_poll_modem_status(ctx_.get(), &status);
        *raw = status;
        return result;
    }
    int Flush(uint32_t mask) override {
        const bool rx = mask & kPurgeRx;
        const bool tx = mask & kPurgeTx;
        if (rx && tx) return ftdi_tcioflush(ctx_.get());
        if (rx) return ftdi_tciflush(ctx_.get());
        if (tx) return ftdi_tcoflush(ctx_.get());
        return 0;
    }
    int SetRts(bool on) override { return ftdi_setrts(ctx_.get(), on ? 1 : 0); }
    int SetDtr(bool on) override { return ftdi_setdtr(ctx_.get(), on ? 1 : 0); }
    void SetWriteTimeout(int ms) override { ctx_->usb_write_timeout = ms; }

  private:
    // What libftdi already holds, without touching USB.
    int TakeBuffered(uint8_t* buffer, int size) {
        ftdi_context* ctx = ctx_.get();
        const int held = static_cast<int>(std::min<unsigned>(ctx->readbuffer_remaining, INT_MAX));
        const int n = std::min(size, held);
        return n > 0 ? ftdi_read_data(ctx, buffer, n) : 0;
    }

    ContextPtr ctx_;
};

}  // namespace

Status OpenFtdiSource(const OpenTarget& target, std::unique_ptr<UsbSource>* source) {
    source->reset();
    // ftdi_new fails when libusb cannot start: there is no USB to find the bridge on.
    ContextPtr ctx(ftdi_new());
    if (!ctx) return kDeviceNotFound;
    if (ftdi_set_interface(ctx.get(), target.port == Port::kB ? INTERFACE_B : INTERFACE_A) < 0) {
        return kDeviceNotOpened;
    }
    // The open resets the channel (RTS and DTR cleared) and sets 9600 baud.
    const int opened =
        ftdi_usb_open_desc(ctx.get(), kVendorId, kProductId, target.product.c_str(), nullptr);
    if (opened < 0) return OpenStatusFromLibftdi(opened);

    // From here the source owns the open device; returning early closes it.
    auto channel = std::make_unique<FtdiSource>(std::move(ctx));
    if (ftdi_set_latency_timer(channel->ctx(), kLatencyMs) < 0) return kDeviceNotOpened;
    *source = std::move(channel);
    return kOk;
}

}  // namespace bridge::ftdi
