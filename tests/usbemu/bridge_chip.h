// The dual-channel USB serial bridge as the host sees it at its endpoints: descriptors, the
// vendor requests the chip answers, bulk IN packets that begin with two status bytes, bulk OUT.
// Channel A's data goes to and from a virtual console; channel B's modem lines are the console's
// power and its RTS/DTR are the console's mode and reset lines.
//
// Not thread-safe by itself: the usbfs node serialises every call.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/bridge/driver.h"
#include "platform/sys/clock.h"
#include "vcon/console.h"

namespace usbemu {

inline constexpr uint16_t kVendorId = 0x0403;
inline constexpr uint16_t kProductId = 0x6010;
inline constexpr uint16_t kDeviceRelease = 0x0500;  // the full-speed chip of the family
inline constexpr int kPacketSize = 64;              // bulk packet size at full speed
inline constexpr int kStatusBytes = 2;              // at the start of every IN packet
inline constexpr uint64_t kFrameUs = 1000;
inline constexpr const char* kProduct = "USB Korvane";
inline constexpr const char* kManufacturer = "Korvane";
inline constexpr const char* kSerial = "KV000001";

// The descriptors, as the sysfs `descriptors` attribute holds them: the device descriptor
// followed by the configuration descriptor with its two interfaces and four bulk endpoints.
std::vector<uint8_t> SysfsDescriptors();

// A USB control setup packet.
struct Setup {
    uint8_t requestType;
    uint8_t request;
    uint16_t value;
    uint16_t index;
    uint16_t length;
};

// What a transfer ended with, as usbfs reports it in an URB's status (0 or a negative errno).
struct Completion {
    int status = 0;
    std::vector<uint8_t> data;  // IN data (with the status bytes of every packet)
};

struct ChipCounters {
    uint64_t controlTransfers = 0;
    uint64_t inTransfers = 0;
    uint64_t outTransfers = 0;
    uint64_t statusOnlyPackets = 0;
    uint64_t bytesToHostA = 0;  // channel A data bytes that left the chip
};

class BridgeChip {
  public:
    // `clock`: a virtual clock that the chip moves on while a transfer waits for its latency
    // timer (the bus time of the transfer); null for the real clock, where the caller waits.
    // `product`: the product string the device reports.
    BridgeChip(vcon::Console& console, sys::VirtualClock* clock, std::string product = kProduct);
    ~BridgeChip();

    // Interface 0 is channel A, interface 1 channel B. A claim opens the console's channel,
    // a release closes it.
    bool Claim(int interface);
    void Release(int interface);

    // A control transfer on endpoint 0; `out` holds the data stage of a host-to-device request.
    Completion Control(const Setup& setup, const std::vector<uint8_t>& out);
    // Bulk OUT on endpoint 0x02 (A) or 0x04 (B). The chip's FIFO towards the device is the
    // console's: with its cost model on, a write returns once the device has read all but the
    // FIFO's worth; without it the device takes the bytes at once.
    Completion BulkOut(int interface, const uint8_t* data, size_t size);
    // Bulk IN on 0x81 (A) or 0x83 (B) into a buffer of `capacity` bytes: false while the transfer
    // is still waiting for data or the latency timer (real clock only).
    bool BulkIn(int interface, size_t capacity, Completion* done);
    // Throws away what a cancelled IN transfer had collected.
    void CancelIn(int interface);

    // --- faults ---
    // The chip keeps sending status packets but channel A's device never answers.
    void SetSilent(bool on) { silent_ = on; }
    // Channel A's device stops reading: the chip's FIFO is full and it takes no more OUT packets.
    void SetFull(bool on) { full_ = on; }
    bool Full() const { return full_; }
    // Transfers on this endpoint fail as a halted endpoint does (EPIPE) until cleared.
    void Stall(uint8_t endpoint) { stalled_ = endpoint; }
    void ClearHalt(uint8_t endpoint);

    // A device plugged in again starts without the faults of the one that left.
    void ClearFaults() {
        silent_ = false;
        full_ = false;
        stalled_ = 0;
    }
    // On a virtual clock the chip itself lets the bus time pass: no transfer ever waits.
    bool OnVirtualClock() const { return clock_ != nullptr; }
    const ChipCounters& Counters() const { return counters_; }
    // The latency timer of a channel, as the host last set it.
    uint8_t LatencyMs(int interface) const { return ports_[interface].latencyMs; }
    uint64_t NowUs() const;

  private:
    struct Port {
        std::unique_ptr<bridge::Channel> channel;
        uint8_t latencyMs = 16;
        bool dtr = false;
        bool rts = false;
        uint64_t lastPacketUs = 0;
        std::deque<uint8_t> toHost;       // collected for the IN transfer in progress
        std::vector<uint8_t> inProgress;  // packets of the IN transfer in progress
    };

    Completion VendorRequest(const Setup& setup);
    Completion StandardRequest(const Setup& setup);
    void ResetPort(int interface);
    void SetLines(int interface, uint16_t value);
    void PullFromConsole(Port& port, size_t room);
    void AppendPacket(Port& port, size_t dataBytes);
    uint8_t ModemByte() const;

    vcon::Console& console_;
    sys::VirtualClock* clock_;
    std::string product_;
    Port ports_[2];
    bool silent_ = false;
    bool full_ = false;
    uint8_t stalled_ = 0;
    ChipCounters counters_;
};

}  // namespace usbemu
