// The virtual console: a whole simulated device behind the bridge's Driver interface. Channel A
// carries data both ways; channel B's RTS selects BIOS (set) or cartridge (clear), a rising DTR
// edge ends a reset, and its modem status reads 0 while the console is powered.
//
// The device side runs lazily: whenever the host calls the driver, device programs catch up to
// the current time of the one clock, so a virtual clock makes every wait free.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/bridge/driver.h"
#include "platform/sys/file_ptr.h"
#include "vcon/cartridge.h"
#include "vcon/config.h"
#include "vcon/device_task.h"

namespace vcon {

// Driver calls that a test can make fail.
enum class Call {
    OpenA,
    OpenB,
    ModemStatus,
    PurgeA,
    PurgeB,
    SetRts,
    ClrRts,
    SetDtr,
    ClrDtr,
    Read,         // reads on channel A
    Write,        // writes on channel A
    QueueStatus,  // receive-queue queries on channel A
};

// One thing the console saw or did, for tests.
struct Record {
    enum Kind {
        Open,
        Close,
        HostByte,    // host to console, channel A
        DeviceByte,  // console to host, as sent
        SetRts,
        ClrRts,
        SetDtr,
        ClrDtr,
        Purge,
        ModemStatus,
        Reset,        // the console left reset; `value` 1 = BIOS, 0 = cartridge
        ProgramStart  // a device program started; `text` names it
    } kind;
    char channel;  // 'A' or 'B'
    uint64_t timeUs;
    uint32_t value = 0;  // byte, purge mask, ...
    std::string text;
};

enum class Mode { Bios, Plugin, Cartridge, Held, Off };

class Console;
class Cartridge;
using ProgramFactory = std::function<DeviceTask(Console&)>;

// What a test may ask of the dump programs.
struct DumpHooks {
    int firstIntervalKB = 0;              // > 0: a reset-interval block comes first
    std::deque<int> intervalsAfterReset;  // the interval sent after each reset (KB); empty: same
    int splitKB = 0;                      // > 0: data goes in blocks of at most this many KB
    int unknownTypeAfterBlocks = -1;      // >= 0: a block of unknown type after that many blocks
    int64_t stopAtByte = -1;              // >= 0: the program falls silent before this stream byte
    std::vector<uint8_t> rawStream;       // not empty: sent instead of the cartridge's stream
    std::map<int, int> intervalBlocks;    // before data block N (key): an interval block (KB)
};

// Device programs are found by the tag in a plugin's code block: the text "KVCON:" followed by
// the program's name (letters, digits, '_', '-', '.'), ended by any other byte.
inline constexpr const char* kTagPrefix = "KVCON:";
void RegisterProgram(const std::string& name, ProgramFactory factory);
bool ProgramKnown(const std::string& name);

// Simulated costs of the USB bridge and the device, so that designs of the link can be compared
// on the same work. Off by default: then every byte is there at once and calls cost nothing.
//
// To the host, a byte leaves the device `deviceByteUs` after the one before and travels in the
// next frame that still has room: `packetsPerFrame` packets of `packetPayload` data bytes. With
// the figures below the device's 100 000 bytes a second stay far under the bus's 1 178 000, so
// a stream is held up by the device; the bus limit shows only for a faster device.
// To the device, a write is one USB transfer: `writeUs`, and a frame more for each further
// `packetsPerFrame` packets of `writePacketPayload` bytes.
struct CostModel {
    bool enabled = false;
    uint64_t frameUs = 1000;           // full-speed USB frame
    uint32_t packetPayload = 62;       // bytes of data in one 64-byte packet to the host
    uint32_t writePacketPayload = 64;  // bytes of data in one packet to the device
    uint32_t packetsPerFrame = 19;
    uint64_t deviceByteUs = 10;  // the device sends 100 000 bytes a second
    uint64_t callUs = 10;        // a driver call that finds its data waiting
    uint64_t writeUs = 1000;     // a write that fits in one frame
    // Bytes to the device that the bridge holds before the device has read them: a write to a
    // device slower than the bus returns once no more than these are left unread.
    uint32_t deviceFifo = 384;
};

class Console : public bridge::Driver, private Device {
  public:
    explicit Console(Config config = {});
    ~Console() override;

    bridge::Status Open(std::string_view description,
                        std::unique_ptr<bridge::Channel>* channel) override;

    const Config& GetConfig() const { return config_; }
    void SetBiosVersion(unsigned version) { config_.biosVersion = version & 0xFF; }
    void SetVersionText(std::string text) { config_.versionText = std::move(text); }

    // --- power and state ---
    void SetPower(bool on);
    Mode CurrentMode() const { return mode_; }
    // "bios", "cartridge", "unknown code", a program's name, or "" while held or off.
    const std::string& RunningProgram() const { return running_; }

    // --- faults ---
    // The calls of this kind fail, after `after` more calls succeeded, `times` times (-1: all).
    void FailCall(Call call, int after = 0, int times = -1);
    void ClearFaults();
    // After `after` more writes, the next `times` writes transfer only half their bytes (a
    // single byte: none, which the host sees as a write time-out).
    void ShortenWrites(int after = 0, int times = 1);
    // Counting the bytes the device sends from now on (0 = the next one): byte `n` is lost, or
    // arrives `us` late, or arrives as `value`.
    void DropDeviceByte(uint64_t n);
    void DelayDeviceByte(uint64_t n, uint64_t us);
    void CorruptDeviceByte(uint64_t n, uint8_t value);
    // A dirty contact in the slot from now on, for this and every later cartridge; a contact not
    // enabled makes it clean again. The generator starts again from the contact's seed.
    void SetDirtyContact(const DirtyContact& contact);

    // --- the cartridge slot ---
    // False with `error` set when the image cannot be used; the slot keeps what it had.
    bool LoadCartridge(const std::string& path, std::string* error);
    void InsertCartridge(std::unique_ptr<Cartridge> cartridge);
    Cartridge* Cart() { return cart_.get(); }
    // The image file the cartridge came from ("" for none, or one inserted by a test).
    const std::string& CartridgePath() const { return cartPath_; }
    // What the console has to say about its cartridge (an unknown mapper, an unusable image).
    const std::string& CartridgeNote() const { return cartNote_; }
    // Sets the mirroring switch of a writable cartridge in the slot, as the user would by hand;
    // false when the slot holds none (a cartridge of ROMs has no switch).
    bool SetMirroringSwitch(bool vertical);
    DumpHooks& Dump() { return dumpHooks_; }
    CostModel& Costs() { return costs_; }
    // Driver calls the host made on the channels.
    uint64_t DriverCalls() const { return driverCalls_; }
    void CountCall();
    // State a device program keeps across resets of the console (e.g. a dump in progress).
    std::shared_ptr<void>& Persistent(const std::string& key) { return persistent_[key]; }
    // A device program that ends by going back to the BIOS's command loop (as a plugin that
    // returns to the firmware) calls this before co_return.
    void ReturnToBios() { returnToBios_ = true; }

    // --- what happened ---
    const std::vector<Record>& Log() const { return log_; }
    void ClearLog() { log_.clear(); }
    // Data bytes in both directions are recorded unless this is switched off (benchmarks).
    void RecordDataBytes(bool on) { recordBytes_ = on; }
    // Every byte the host sent on channel A, in order.
    std::vector<uint8_t> HostBytes() const;

    // --- Device (for device programs) ---
    void Send(uint8_t byte) override;
    uint64_t DeviceTimeUs() const override { return deviceTime_; }
    uint8_t* Ram() override { return ram_.data(); }
    Device& AsDevice() { return *this; }

    // --- for the channels ---
    class VChannel;
    bool Fails(Call call);
    void Note(Record::Kind kind, char channel, uint32_t value = 0, std::string text = {});
    bridge::Status HostRead(uint8_t* buffer, uint32_t size, uint32_t* transferred);
    bridge::Status HostWrite(const uint8_t* data, uint32_t size, uint32_t* transferred);
    uint32_t Waiting();
    void HostPurge(char channel, uint32_t mask);
    void SetLine(bool rts, bool level);
    uint32_t ModemWord() const { return powered_ ? 0 : kModemOff; }
    void SetReadTimeout(uint32_t ms) { readTimeoutMs_ = ms; }
    void ChannelClosed(char channel);

  private:
    static constexpr uint32_t kModemOff = 0x10;

    struct Fault {
        int after;
        int times;
    };
    struct Incoming {
        uint8_t byte;
        uint64_t at;
    };
    struct Outgoing {
        uint8_t byte;
        uint64_t at;
    };
    enum class Wait { None, Input, Until, Start };

    bool InputReady() override;
    void WaitForInput() override;
    uint8_t TakeInput() override;
    void WaitFor(uint64_t us) override;

    // Runs the device up to `now`.
    void Advance(uint64_t now);
    void StartProgram(const std::string& name, DeviceTask task, Mode mode);
    void HoldInReset();
    void LeaveReset();
    // The earliest time something new can happen on the device side; 0 when nothing is pending.
    uint64_t NextEventTime() const;
    // Under the cost model: lets time pass until the device has read all but the bridge's FIFO
    // of what the host wrote, or has stopped reading.
    void WaitForRoom();
    void Bios();
    DeviceTask RunBios();
    void LaunchCode(uint16_t address);
    std::string TagIn(uint16_t address) const;

    Config config_;
    bool powered_ = true;
    bool rts_ = false;
    bool dtr_ = true;
    bool channelOpen_[2] = {false, false};
    Mode mode_ = Mode::Cartridge;
    std::string running_ = "cartridge";
    DeviceTask task_;
    Wait wait_ = Wait::None;
    uint64_t wakeAt_ = 0;
    uint64_t horizon_ = 0;
    uint64_t deviceTime_ = 0;
    std::string pendingProgram_;
    uint16_t pendingAddress_ = 0;
    bool launchPending_ = false;
    bool returnToBios_ = false;
    std::deque<Incoming> input_;
    std::deque<Outgoing> output_;
    std::array<uint8_t, 0x800> ram_{};
    uint32_t readTimeoutMs_ = 0;

    std::map<Call, Fault> faults_;
    int shortWritesAfter_ = 0;
    int shortWrites_ = 0;
    uint64_t sentCount_ = 0;
    std::map<uint64_t, int> dropAt_;
    std::map<uint64_t, uint64_t> delayAt_;
    std::map<uint64_t, uint8_t> corruptAt_;

    std::vector<Record> log_;
    bool recordBytes_ = true;
    std::unique_ptr<ContactNoise> contact_;
    FilePtr trace_;  // the configured trace file, when it could be opened
    std::unique_ptr<Cartridge> cart_;
    std::string cartNote_;
    std::string cartPath_;
    DumpHooks dumpHooks_;
    CostModel costs_;
    uint64_t driverCalls_ = 0;
    uint64_t lastFrame_ = 0;  // the frame the last byte to the host travels in
    uint32_t bytesInLastFrame_ = 0;
    std::map<std::string, std::shared_ptr<void>> persistent_;
};

// The device programs this console knows; called by the console itself.
void RegisterBuiltinPrograms();

}  // namespace vcon
