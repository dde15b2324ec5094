#include "platform/bridge/ftdi/open_target.h"

namespace bridge::ftdi {

std::optional<OpenTarget> TargetForDescription(std::string_view description) {
    if (description.find('\0') != std::string_view::npos) return std::nullopt;
    const size_t n = description.size();
    if (n >= 2 && description[n - 2] == ' ') {
        const char last = description[n - 1];
        if (last == 'A' || last == 'B') {
            return OpenTarget{std::string(description.substr(0, n - 2)),
                              last == 'A' ? Port::kA : Port::kB};
        }
    }
    return OpenTarget{std::string(description), Port::kA};
}

Status OpenStatusFromLibftdi(int result) {
    // libftdi's "usb device not found". (Its configuration failure inside the open reuses -3; that
    // case is rare enough to be reported as not found too.)
    constexpr int kNotFound = -3;
    return result == kNotFound ? kDeviceNotFound : kDeviceNotOpened;
}

}  // namespace bridge::ftdi
