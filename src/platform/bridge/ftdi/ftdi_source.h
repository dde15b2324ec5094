// Opening a bridge channel through libftdi, behind the UsbSource seam.
#pragma once

#include <memory>

#include "platform/bridge/driver.h"
#include "platform/bridge/ftdi/open_target.h"
#include "platform/bridge/ftdi/usb_source.h"

namespace bridge::ftdi {

// Opens the channel `target` names on the first attached 0403:6010 bridge with that product
// string, with a 2 ms latency timer. On failure `*source` stays null and nothing is left open.
Status OpenFtdiSource(const OpenTarget& target, std::unique_ptr<UsbSource>* source);

}  // namespace bridge::ftdi
