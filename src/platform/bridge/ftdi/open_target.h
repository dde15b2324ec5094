// Which USB device and channel a description names. The client opens "USB Korvane A" and
// "USB Korvane B"; the " A"/" B" suffix is how the vendor's driver names the two channels, the
// device itself reports only the product string "USB Korvane".
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/bridge/driver.h"

namespace bridge::ftdi {

enum class Port { kA, kB };

struct OpenTarget {
    std::string product;  // the USB product string to match
    Port port;
    bool operator==(const OpenTarget&) const = default;
};

// "<product> A" -> (product, A), "<product> B" -> (product, B). A description without such a
// suffix names channel A of a device whose product string is the whole text. Nullopt for a
// description holding a NUL byte, which could not be matched as written.
std::optional<OpenTarget> TargetForDescription(std::string_view description);

// The status for a failed libftdi open (ftdi_usb_open_desc result < 0): -3 means no matching
// device was found; anything else means a device was there but could not be opened or claimed
// (e.g. no permission on its USB node).
Status OpenStatusFromLibftdi(int result);

}  // namespace bridge::ftdi
