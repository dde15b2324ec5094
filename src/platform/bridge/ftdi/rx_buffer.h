// The channel's own receive queue: libftdi has no "bytes waiting" call, so received bytes are
// pulled from libftdi into here and the channel answers from it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace bridge::ftdi {

class RxBuffer {
  public:
    size_t size() const { return data_.size() - head_; }

    void Append(const uint8_t* bytes, size_t count) {
        if (count == 0) return;
        // Drop the consumed front before growing, so the storage stays as large as the backlog.
        if (head_ > 0) {
            data_.erase(data_.begin(), data_.begin() + static_cast<std::ptrdiff_t>(head_));
            head_ = 0;
        }
        data_.insert(data_.end(), bytes, bytes + count);
    }

    // Moves up to `count` bytes, oldest first, into `out`; returns how many.
    size_t Take(uint8_t* out, size_t count) {
        count = std::min(count, size());
        if (count == 0) return 0;
        std::memcpy(out, data_.data() + head_, count);
        head_ += count;
        if (head_ == data_.size()) Clear();
        return count;
    }

    void Clear() {
        data_.clear();
        head_ = 0;
    }

  private:
    std::vector<uint8_t> data_;
    size_t head_ = 0;  // bytes at the front already handed out
};

}  // namespace bridge::ftdi
