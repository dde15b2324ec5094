// The Driver of this backend over any way of opening a UsbSource: the real one opens libftdi,
// tests open fakes and see the statuses the client would.
#pragma once

#include <functional>
#include <memory>

#include "platform/bridge/driver.h"
#include "platform/bridge/ftdi/open_target.h"
#include "platform/bridge/ftdi/usb_source.h"

namespace bridge::ftdi {

// Opens the channel `target` names; on failure leaves `*source` null.
using SourceOpener =
    std::function<Status(const OpenTarget& target, std::unique_ptr<UsbSource>* source)>;

// A Driver whose channels are BufferedChannels (on the program's clock) over opened sources.
std::unique_ptr<Driver> MakeSourceDriver(SourceOpener open);

}  // namespace bridge::ftdi
