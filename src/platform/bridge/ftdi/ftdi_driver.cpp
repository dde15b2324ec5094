#include "platform/bridge/ftdi/ftdi_driver.h"

#include <utility>

#include "platform/bridge/ftdi/buffered_channel.h"
#include "platform/bridge/ftdi/ftdi_source.h"
#include "platform/bridge/ftdi/open_target.h"

namespace bridge::ftdi {
namespace {

class FtdiDriver final : public Driver {
  public:
    Status Open(std::string_view description, std::unique_ptr<Channel>* channel) override {
        if (!channel) return kInvalidParameter;
        channel->reset();
        const std::optional<OpenTarget> target = TargetForDescription(description);
        if (!target) return kDeviceNotFound;
        std::unique_ptr<UsbSource> source;
        const Status status = OpenFtdiSource(*target, &source);
        if (status != kOk) return status;
        *channel = std::make_unique<BufferedChannel>(std::move(source));
        return kOk;
    }
};

}  // namespace
}  // namespace bridge::ftdi

std::unique_ptr<bridge::Driver> MakeFtdiDriver() {
    return std::make_unique<bridge::ftdi::FtdiDriver>();
}
