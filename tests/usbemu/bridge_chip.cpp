#include "bridge_chip.h"

#include <cerrno>

#include <algorithm>
#include <utility>

namespace usbemu {
namespace {

constexpr int kDataPerPacket = kPacketSize - kStatusBytes;

// Vendor requests of the chip (bRequest).
enum : uint8_t {
    kReset = 0x00,
    kModemCtrl = 0x01,
    kSetFlowCtrl = 0x02,
    kSetBaudRate = 0x03,
    kSetData = 0x04,
    kPollModemStatus = 0x05,
    kSetEventChar = 0x06,
    kSetErrorChar = 0x07,
    kSetLatencyTimer = 0x09,
    kGetLatencyTimer = 0x0A,
    kSetBitMode = 0x0B,
    kReadPins = 0x0C,
    kReadEeprom = 0x90,
};

// wValue of the reset request: a full reset of the port, or emptying one of its FIFOs. The
// names are the chip's: "RX" is what it received from the host, "TX" what it holds for the host.
enum : uint16_t { kResetPort = 0, kPurgeFromHost = 1, kPurgeToHost = 2 };

// Line status with the transmitter empty: what an idle chip reports in the second status byte.
constexpr uint8_t kLineStatusIdle = 0x60;
// Bit 0 of the modem status byte is always set; bits 4-7 are CTS, DSR, RI and DCD.
constexpr uint8_t kModemStatusFixed = 0x01;

void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

std::vector<uint8_t> DeviceDescriptor() {
    std::vector<uint8_t> d = {18, 1};
    Put16(d, 0x0200);                 // USB 2.0
    d.insert(d.end(), {0, 0, 0, 8});  // class per interface; 8-byte control packets
    Put16(d, kVendorId);
    Put16(d, kProductId);
    Put16(d, kDeviceRelease);
    d.insert(d.end(), {1, 2, 3, 1});  // manufacturer, product, serial strings; one configuration
    return d;
}

std::vector<uint8_t> ConfigDescriptor() {
    std::vector<uint8_t> c = {9, 2};
    Put16(c, 9 + 2 * (9 + 7 + 7));
    c.insert(c.end(), {2, 1, 0, 0x80, 45});  // two interfaces, value 1, bus powered, 90 mA
    for (uint8_t i = 0; i < 2; ++i) {
        // Vendor-specific interface with one bulk IN and one bulk OUT endpoint; its string is
        // the product's.
        c.insert(c.end(), {9, 4, i, 0, 2, 0xFF, 0xFF, 0xFF, 2});
        for (uint8_t ep :
             {static_cast<uint8_t>(0x81 + 2 * i), static_cast<uint8_t>(0x02 + 2 * i)}) {
            c.insert(c.end(), {7, 5, ep, 2});
            Put16(c, kPacketSize);
            c.push_back(0);
        }
    }
    return c;
}

std::vector<uint8_t> StringDescriptor(uint8_t index, const std::string& product) {
    if (index == 0) return {4, 3, 0x09, 0x04};  // US English
    const char* text = index == 1 ? kManufacturer : index == 2 ? product.c_str() : kSerial;
    std::vector<uint8_t> s = {0, 3};
    for (const char* p = text; *p; ++p) Put16(s, static_cast<uint8_t>(*p));
    s[0] = static_cast<uint8_t>(s.size());
    return s;
}

Completion Stalled() {
    return Completion{-EPIPE, {}};
}

Completion Answer(std::vector<uint8_t> data, uint16_t length) {
    if (data.size() > length) data.resize(length);
    return Completion{0, std::move(data)};
}

}  // namespace

std::vector<uint8_t> SysfsDescriptors() {
    std::vector<uint8_t> all = DeviceDescriptor();
    std::vector<uint8_t> config = ConfigDescriptor();
    all.insert(all.end(), config.begin(), config.end());
    return all;
}

BridgeChip::BridgeChip(vcon::Console& console, sys::VirtualClock* clock, std::string product)
    : console_(console), clock_(clock), product_(std::move(product)) {}

BridgeChip::~BridgeChip() = default;

uint64_t BridgeChip::NowUs() const {
    return sys::NowUs();
}

bool BridgeChip::Claim(int interface) {
    Port& port = ports_[interface];
    if (port.channel) return true;
    const char* name = interface == 0 ? "USB Korvane A" : "USB Korvane B";
    if (console_.Open(name, &port.channel) != bridge::kOk) return false;
    // The chip hands over whatever has arrived; waiting is the host's business.
    port.channel->SetTimeouts(0, 0);
    port.toHost.clear();
    port.inProgress.clear();
    port.lastPacketUs = NowUs();
    return true;
}

void BridgeChip::Release(int interface) {
    ports_[interface].channel.reset();
}

Completion BridgeChip::Control(const Setup& setup, const std::vector<uint8_t>& out) {
    ++counters_.controlTransfers;
    (void)out;  // no request of this chip that the host uses carries data to it
    const uint8_t type = setup.requestType & 0x60;
    if (type == 0x40) return VendorRequest(setup);
    if (type == 0x00) return StandardRequest(setup);
    return Stalled();
}

Completion BridgeChip::StandardRequest(const Setup& setup) {
    constexpr uint8_t kGetStatus = 0x00, kGetDescriptor = 0x06;
    if (setup.request == kGetStatus) return Answer({0, 0}, setup.length);
    if (setup.request != kGetDescriptor) return Stalled();
    const uint8_t kind = static_cast<uint8_t>(setup.value >> 8);
    const uint8_t index = static_cast<uint8_t>(setup.value & 0xFF);
    if (kind == 1) return Answer(DeviceDescriptor(), setup.length);
    if (kind == 2 && index == 0) return Answer(ConfigDescriptor(), setup.length);
    if (kind == 3 && index <= 3) return Answer(StringDescriptor(index, product_), setup.length);
    return Stalled();
}

Completion BridgeChip::VendorRequest(const Setup& setup) {
    // The port is in the low byte of wIndex (1 = A, 2 = B). The baud rate request uses wIndex
    // for the divisor's high bits on this chip, so its port is not checked.
    const int portIndex = (setup.index & 0xFF) - 1;
    const bool portValid = portIndex == 0 || portIndex == 1;
    if (!portValid && setup.request != kSetBaudRate) return Stalled();
    Port* port = portValid ? &ports_[portIndex] : nullptr;
    switch (setup.request) {
        case kReset:
            if (setup.value == kResetPort) {
                ResetPort(portIndex);
            } else if (setup.value == kPurgeToHost) {
                port->toHost.clear();
                port->inProgress.clear();
                if (port->channel) port->channel->Purge(bridge::kPurgeRx);
            } else if (setup.value == kPurgeFromHost) {
                if (port->channel) port->channel->Purge(bridge::kPurgeTx);
            }
            return {};
        case kModemCtrl:
            SetLines(portIndex, setup.value);
            return {};
        case kSetFlowCtrl:
        case kSetBaudRate:
        case kSetData:
        case kSetEventChar:
        case kSetErrorChar:
        case kSetBitMode:
            return {};
        case kSetLatencyTimer:
            // The chip takes 1-255 ms; 0 is not a valid setting.
            if ((setup.value & 0xFF) == 0) return Stalled();
            port->latencyMs = static_cast<uint8_t>(setup.value & 0xFF);
            return {};
        case kGetLatencyTimer:
            return Answer({port->latencyMs}, setup.length);
        case kPollModemStatus: {
            uint32_t lines = 0;
            // Asked on channel B, this is where the link learns the console's power.
            if (port->channel && port->channel->ModemStatus(&lines) != bridge::kOk)
                return Stalled();
            const uint8_t modem = static_cast<uint8_t>(kModemStatusFixed | (lines & 0xF0));
            return Answer({modem, kLineStatusIdle}, setup.length);
        }
        case kReadPins:
            return Answer({0}, setup.length);
        case kReadEeprom:
            return Answer({0xFF, 0xFF}, setup.length);  // a blank EEPROM
        default:
            return Stalled();
    }
}

void BridgeChip::ResetPort(int interface) {
    Port& port = ports_[interface];
    port.toHost.clear();
    port.inProgress.clear();
    // A reset drops DTR and RTS; on channel B that holds the console in reset.
    SetLines(interface, 0x0300);
}

void BridgeChip::SetLines(int interface, uint16_t value) {
    Port& port = ports_[interface];
    const uint8_t mask = static_cast<uint8_t>(value >> 8);
    if (mask & 0x01) {
        port.dtr = value & 0x01;
        if (port.channel) port.dtr ? port.channel->SetDtr() : port.channel->ClrDtr();
    }
    if (mask & 0x02) {
        port.rts = value & 0x02;
        if (port.channel) port.rts ? port.channel->SetRts() : port.channel->ClrRts();
    }
}

Completion BridgeChip::BulkOut(int interface, const uint8_t* data, size_t size) {
    if (stalled_ == 0x02 + 2 * interface) return Stalled();
    ++counters_.outTransfers;
    Port& port = ports_[interface];
    if (interface == 0 && port.channel && size > 0) {
        uint32_t sent = 0;
        if (port.channel->Write(data, static_cast<uint32_t>(size), &sent) != bridge::kOk) {
            return Completion{-EPROTO, {}};
        }
    }
    return {};
}

uint8_t BridgeChip::ModemByte() const {
    return static_cast<uint8_t>(kModemStatusFixed | (console_.ModemWord() & 0xF0));
}

void BridgeChip::PullFromConsole(Port& port, size_t room) {
    if (!port.channel || room == 0) return;
    std::vector<uint8_t> buffer(room);
    uint32_t got = 0;
    if (port.channel->Read(buffer.data(), static_cast<uint32_t>(room), &got) != bridge::kOk) return;
    if (silent_) return;  // the device's bytes never reach the chip
    port.toHost.insert(port.toHost.end(), buffer.begin(), buffer.begin() + got);
}

void BridgeChip::AppendPacket(Port& port, size_t dataBytes) {
    port.inProgress.push_back(ModemByte());
    port.inProgress.push_back(kLineStatusIdle);
    for (size_t i = 0; i < dataBytes; ++i) {
        port.inProgress.push_back(port.toHost.front());
        port.toHost.pop_front();
    }
    if (dataBytes == 0) ++counters_.statusOnlyPackets;
    if (&port == &ports_[0]) counters_.bytesToHostA += dataBytes;
    port.lastPacketUs = NowUs();
}

bool BridgeChip::BulkIn(int interface, size_t capacity, Completion* done) {
    if (stalled_ == 0x81 + 2 * interface) {
        *done = Stalled();
        return true;
    }
    Port& port = ports_[interface];
    const size_t packets = std::max<size_t>(1, capacity / kPacketSize);
    for (;;) {
        const size_t sentPackets = port.inProgress.size() / kPacketSize;
        const size_t wanted = (packets - sentPackets) * kDataPerPacket;
        if (port.toHost.size() < wanted) PullFromConsole(port, wanted - port.toHost.size());
        // Full packets go as soon as the chip has them; the transfer ends when its buffer is full.
        while (port.toHost.size() >= static_cast<size_t>(kDataPerPacket) &&
               port.inProgress.size() / kPacketSize < packets) {
            AppendPacket(port, kDataPerPacket);
        }
        bool complete = port.inProgress.size() / kPacketSize >= packets;
        // A partial packet (or only the status bytes) goes when the latency timer runs out; being
        // short, it ends the transfer.
        const uint64_t due = port.lastPacketUs + uint64_t{port.latencyMs} * 1000;
        if (!complete && NowUs() >= due) {
            AppendPacket(port, std::min<size_t>(port.toHost.size(), kDataPerPacket - 1));
            complete = true;
        }
        if (complete) {
            ++counters_.inTransfers;
            done->status = 0;
            done->data = std::move(port.inProgress);
            port.inProgress.clear();
            return true;
        }
        if (!clock_) return false;
        clock_->AdvanceTo(due);
    }
}

void BridgeChip::CancelIn(int interface) {
    Port& port = ports_[interface];
    // Packets already sent are lost with the transfer; data still in the chip stays.
    port.inProgress.clear();
}

void BridgeChip::ClearHalt(uint8_t endpoint) {
    if (stalled_ == endpoint) stalled_ = 0;
}

}  // namespace usbemu
