/*
 * Wraps a driver so that the channels it opens pass their calls on unchanged and add the bytes of
 * reads and writes to one total. Open hands the inner channel to a CountingChannel, which owns it;
 * the total stays in the driver, where Bytes reads it. Timeout, line and status calls are not
 * counted.
 */
#include "cli/counting_driver.h"

namespace cli {
namespace {

class CountingChannel : public bridge::Channel {
  public:
    // `bytes` points into the CountingDriver that made the channel, so that driver must outlive
    // it.
    CountingChannel(std::unique_ptr<bridge::Channel> inner, uint64_t* bytes)
        : inner_(std::move(inner)), bytes_(bytes) {}
    bridge::Status SetTimeouts(uint32_t readMs, uint32_t writeMs) override {
        return inner_->SetTimeouts(readMs, writeMs);
    }
    bridge::Status Read(void* buffer, uint32_t size, uint32_t* transferred) override {
        bridge::Status s = inner_->Read(buffer, size, transferred);
        // Added whatever the status, so a transfer cut short counts with the number it reported.
        // Without a `transferred` pointer nothing is counted.
        if (transferred) *bytes_ += *transferred;
        return s;
    }
    bridge::Status Write(const void* data, uint32_t size, uint32_t* transferred) override {
        bridge::Status s = inner_->Write(data, size, transferred);
        if (transferred) *bytes_ += *transferred;
        return s;
    }
    bridge::Status QueueStatus(uint32_t* rxBytes) override { return inner_->QueueStatus(rxBytes); }
    bridge::Status ModemStatus(uint32_t* status) override { return inner_->ModemStatus(status); }
    bridge::Status Purge(uint32_t mask) override { return inner_->Purge(mask); }
    bridge::Status SetRts() override { return inner_->SetRts(); }
    bridge::Status ClrRts() override { return inner_->ClrRts(); }
    bridge::Status SetDtr() override { return inner_->SetDtr(); }
    bridge::Status ClrDtr() override { return inner_->ClrDtr(); }
    bridge::Status SetCartridgeMirroring(bool vertical) override {
        return inner_->SetCartridgeMirroring(vertical);
    }

  private:
    std::unique_ptr<bridge::Channel> inner_;
    uint64_t* bytes_;
};

}  // namespace

bridge::Status CountingDriver::Open(std::string_view description,
                                    std::unique_ptr<bridge::Channel>* channel) {
    if (!inner_) return bridge::kDeviceNotFound;
    std::unique_ptr<bridge::Channel> opened;
    bridge::Status status = inner_->Open(description, &opened);
    // On a failed open `*channel` keeps what it held.
    if (status == bridge::kOk && opened)
        *channel = std::make_unique<CountingChannel>(std::move(opened), &bytes_);
    return status;
}

}  // namespace cli
