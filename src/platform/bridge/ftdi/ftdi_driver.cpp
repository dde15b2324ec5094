/*
 * Joins description parsing, a source opener and the buffered channel into a Driver. An open
 * resolves the description to a target, lets the opener produce a source, then hands that source
 * to a new channel that owns it.
 */
#include "platform/bridge/ftdi/ftdi_driver.h"

#include <utility>

#include "platform/bridge/ftdi/buffered_channel.h"
#include "platform/bridge/ftdi/ftdi_source.h"
#include "platform/bridge/ftdi/source_driver.h"

namespace bridge::ftdi {
namespace {

class SourceDriver final : public Driver {
  public:
    explicit SourceDriver(SourceOpener open) : open_(std::move(open)) {}

    Status Open(std::string_view description, std::unique_ptr<Channel>* channel) override {
        if (!channel) return kInvalidParameter;
        channel->reset();
        // "USB Korvane B" becomes product "USB Korvane" on port B.
        const std::optional<OpenTarget> target = TargetForDescription(description);
        if (!target) return kDeviceNotFound;
        std::unique_ptr<UsbSource> source;
        const Status status = open_(*target, &source);
        if (status != kOk) return status;
        // An opener that reports success without a source would otherwise give a channel that
        // dereferences null in its constructor.
        if (!source) return kDeviceNotOpened;
        *channel = std::make_unique<BufferedChannel>(std::move(source));
        return kOk;
    }

  private:
    SourceOpener open_;
};

}  // namespace

std::unique_ptr<Driver> MakeSourceDriver(SourceOpener open) {
    return std::make_unique<SourceDriver>(std::move(open));
}

}  // namespace bridge::ftdi

std::unique_ptr<bridge::Driver> MakeFtdiDriver() {
    return bridge::ftdi::MakeSourceDriver(bridge::ftdi::OpenFtdiSource);
}
