// A bridge driver in front of another that counts the bytes moved on its channels, for the
// transfer rate that the terminal's progress bar shows.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/bridge/driver.h"

namespace cli {

class CountingDriver : public bridge::Driver {
  public:
    explicit CountingDriver(bridge::Driver* inner) : inner_(inner) {}
    bridge::Status Open(std::string_view description,
                        std::unique_ptr<bridge::Channel>* channel) override;
    // Bytes read and written on every channel opened through this driver.
    uint64_t Bytes() const { return bytes_; }

  private:
    bridge::Driver* inner_;
    uint64_t bytes_ = 0;
};

}  // namespace cli
