/*
 * Simulates the USB-linked console: two driver channels on the host's side, and on the other a
 * coroutine that plays the BIOS, a started program or the debugger. No thread runs the device.
 * Host calls that read, write, purge, poll the queue or move a line call Advance, which resumes
 * the coroutine until it has to wait for input or for a later time. Host bytes go through input_
 * and device bytes through output_, each stamped with the time from which the other side may see
 * it. Faults, delays and link costs are applied on these same paths.
 */
#include "vcon/console.h"

#include <algorithm>
#include <cstdio>

#include "platform/sys/clock.h"
#include "platform/sys/files.h"
#include "vcon/debugger.h"
#include "vcon/nsf_player.h"
#include "vcon/tallisk_program.h"
#include "vcon/writable_cartridge.h"

namespace vcon {

namespace {
// A static inside the function exists from its first use on, so programs may register at any point
// of start-up.
std::map<std::string, ProgramFactory>& Registry() {
    static std::map<std::string, ProgramFactory> registry;
    return registry;
}

// Code that carries no known tag: it runs, reads whatever comes and answers nothing.
DeviceTask UnknownCode(Device& d) {
    for (;;) co_await d.Receive();
}
}  // namespace

void RegisterProgram(const std::string& name, ProgramFactory factory) {
    // Registering a name again replaces the earlier factory.
    Registry()[name] = std::move(factory);
}

bool ProgramKnown(const std::string& name) {
    return Registry().count(name) != 0;
}

// --- the channels ---

class Console::VChannel : public bridge::Channel {
  public:
    // Channel A carries the data and channel B the control lines. The channel keeps a reference
    // and reports its closing from the destructor, so the console must outlive it.
    VChannel(Console& console, char channel) : c_(console), ch_(channel) {}
    ~VChannel() override { c_.ChannelClosed(ch_); }

    bridge::Status SetTimeouts(uint32_t readMs, uint32_t) override {
        c_.CountCall();
        if (ch_ == 'A') c_.SetReadTimeout(readMs);
        return bridge::kOk;
    }
    bridge::Status Read(void* buffer, uint32_t size, uint32_t* transferred) override {
        c_.CountCall();
        *transferred = 0;
        // Reading from B succeeds with zero bytes. The test comes before Fails, so such a call
        // does not use up a planned fault.
        if (ch_ != 'A') return bridge::kOk;
        if (c_.Fails(Call::Read)) return bridge::kIoError;
        return c_.HostRead(static_cast<uint8_t*>(buffer), size, transferred);
    }
    bridge::Status Write(const void* data, uint32_t size, uint32_t* transferred) override {
        c_.CountCall();
        *transferred = 0;
        if (ch_ != 'A') {
            *transferred = size;
            return bridge::kOk;
        }
        if (c_.Fails(Call::Write)) return bridge::kIoError;
        return c_.HostWrite(static_cast<const uint8_t*>(data), size, transferred);
    }
    bridge::Status QueueStatus(uint32_t* rxBytes) override {
        c_.CountCall();
        *rxBytes = 0;
        if (ch_ != 'A') return bridge::kOk;
        if (c_.Fails(Call::QueueStatus)) return bridge::kIoError;
        *rxBytes = c_.Waiting();
        return bridge::kOk;
    }
    bridge::Status ModemStatus(uint32_t* status) override {
        c_.CountCall();
        c_.Note(Record::ModemStatus, ch_);
        if (c_.Fails(Call::ModemStatus)) return bridge::kIoError;
        *status = c_.ModemWord();
        return bridge::kOk;
    }
    bridge::Status Purge(uint32_t mask) override {
        c_.CountCall();
        c_.Note(Record::Purge, ch_, mask);
        if (c_.Fails(ch_ == 'A' ? Call::PurgeA : Call::PurgeB)) return bridge::kIoError;
        c_.HostPurge(ch_, mask);
        return bridge::kOk;
    }
    bridge::Status SetRts() override { return Line(Record::SetRts, Call::SetRts, true, true); }
    bridge::Status ClrRts() override { return Line(Record::ClrRts, Call::ClrRts, true, false); }
    bridge::Status SetDtr() override { return Line(Record::SetDtr, Call::SetDtr, false, true); }
    bridge::Status ClrDtr() override { return Line(Record::ClrDtr, Call::ClrDtr, false, false); }
    bridge::Status SetCartridgeMirroring(bool vertical) override {
        c_.CountCall();
        return c_.SetMirroringSwitch(vertical) ? bridge::kOk : bridge::kNotSupported;
    }

  private:
    // Both channels note the call and can be made to fail, but only B moves the console's lines. A
    // failed call leaves the line as it was.
    bridge::Status Line(Record::Kind kind, Call call, bool rts, bool level) {
        c_.CountCall();
        c_.Note(kind, ch_);
        if (c_.Fails(call)) return bridge::kIoError;
        if (ch_ == 'B') c_.SetLine(rts, level);
        return bridge::kOk;
    }

    Console& c_;
    char ch_;
};

// --- the console ---

Console::Console(Config config) : config_(std::move(config)) {
    RegisterBuiltinPrograms();
    SetDirtyContact(config_.dirtyContact);
    if (!config_.trace.empty()) trace_ = sys::OpenOutput(config_.trace);  // never waits on a FIFO
    if (!config_.cartridge.empty()) {
        std::string error;
        // An unusable image does not stop the console from being built: the slot stays empty and
        // the reason is kept in cartNote_.
        if (!LoadCartridge(config_.cartridge, &error)) cartNote_ = error;
    }
}

bool Console::LoadCartridge(const std::string& path, std::string* error) {
    std::string note;
    std::unique_ptr<Cartridge> cart = Cartridge::FromFile(path, error, &note);
    if (!cart) {
        *error = "The virtual console cannot use the cartridge image: " + *error;
        return false;
    }
    // InsertCartridge clears path and note, so both are set after it. A failed load returns
    // earlier and leaves the present cartridge in place.
    InsertCartridge(std::move(cart));
    cartPath_ = path;
    cartNote_ = note.empty() ? "" : "Virtual console: " + note + ".";
    return true;
}

void Console::InsertCartridge(std::unique_ptr<Cartridge> cartridge) {
    cart_ = std::move(cartridge);
    if (cart_) cart_->contact = contact_.get();
    cartNote_.clear();
    cartPath_.clear();
}

void Console::SetDirtyContact(const DirtyContact& contact) {
    config_.dirtyContact = contact;
    contact_ = contact.enabled ? std::make_unique<ContactNoise>(contact) : nullptr;
    // The cartridge holds a bare pointer to the noise object, and the line above has just
    // destroyed the old one. Without this update its next read would go through a dangling
    // pointer.
    if (cart_) cart_->contact = contact_.get();
}

bool Console::SetMirroringSwitch(bool vertical) {
    WritableBoard* board = WritableIn(*this);
    if (!board) return false;
    board->mirroring = vertical ? Mirroring::Vertical : Mirroring::Horizontal;
    // The slot's cartridge shows the new position at once, as the wired board would.
    board->PresentIn(*this, board->Shape());
    return true;
}

Console::~Console() {
    // Ends the device's coroutine explicitly, before the members that it works on are destroyed.
    task_.Reset();
}

bridge::Status Console::Open(std::string_view description,
                             std::unique_ptr<bridge::Channel>* channel) {
    char ch = 0;
    if (description == "USB Korvane A") ch = 'A';
    if (description == "USB Korvane B") ch = 'B';
    if (ch == 0) return bridge::kDeviceNotFound;
    // Noted before the checks below, so the log also shows attempts to open that fail.
    Note(Record::Open, ch);
    if (Fails(ch == 'A' ? Call::OpenA : Call::OpenB)) return bridge::kDeviceNotFound;
    if (channelOpen_[ch - 'A']) return bridge::kDeviceNotOpened;  // already in use
    channelOpen_[ch - 'A'] = true;
    *channel = std::make_unique<VChannel>(*this, ch);
    return bridge::kOk;
}

void Console::ChannelClosed(char channel) {
    channelOpen_[channel - 'A'] = false;
    Note(Record::Close, channel);
}

namespace {

// The enum's value is the index, so these names must stay in the order of Record::Kind and grow
// with it.
const char* KindName(Record::Kind kind) {
    static const char* const names[] = {"open",    "close",   "host",    "device",
                                        "set-rts", "clr-rts", "set-dtr", "clr-dtr",
                                        "purge",   "modem",   "reset",   "program"};
    return names[kind];
}

}  // namespace

void Console::Note(Record::Kind kind, char channel, uint32_t value, std::string text) {
    log_.push_back(Record{kind, channel, sys::NowUs(), value, std::move(text)});
    if (!trace_) return;
    const Record& r = log_.back();
    // Written through at once: the trace is read while the program runs.
    std::fprintf(trace_.get(), "%c %s %02X %s\n", r.channel, KindName(r.kind),
                 static_cast<unsigned>(r.value), r.text.c_str());
    std::fflush(trace_.get());
}

std::vector<uint8_t> Console::HostBytes() const {
    std::vector<uint8_t> out;
    for (const Record& r : log_)
        if (r.kind == Record::HostByte) out.push_back(static_cast<uint8_t>(r.value));
    return out;
}

void Console::FailCall(Call call, int after, int times) {
    faults_[call] = Fault{after, times};
}

void Console::ClearFaults() {
    faults_.clear();
    shortWrites_ = 0;
    dropAt_.clear();
    delayAt_.clear();
    corruptAt_.clear();
}

// Counts one call against its planned fault. With after = 2 and times = 1, two calls succeed, the
// third fails and later ones succeed again. A negative `times` is not counted down, so the call
// fails until ClearFaults.
bool Console::Fails(Call call) {
    auto it = faults_.find(call);
    if (it == faults_.end()) return false;
    Fault& f = it->second;
    if (f.after > 0) {
        --f.after;
        return false;
    }
    if (f.times == 0) return false;
    if (f.times > 0) --f.times;
    return true;
}

void Console::ShortenWrites(int after, int times) {
    shortWritesAfter_ = after;
    shortWrites_ = times;
}
void Console::DropDeviceByte(uint64_t n) {
    // `n` counts from the next byte sent: after 10 bytes, n = 0 marks index 10. Send compares
    // these keys with its running index.
    dropAt_[sentCount_ + n] = 1;
}
void Console::DelayDeviceByte(uint64_t n, uint64_t us) {
    delayAt_[sentCount_ + n] = us;
}
void Console::CorruptDeviceByte(uint64_t n, uint8_t value) {
    corruptAt_[sentCount_ + n] = value;
}

void Console::SetPower(bool on) {
    if (on == powered_) return;
    powered_ = on;
    if (!on) {
        // Power-off loses the bytes on their way in both directions, whereas a reset leaves
        // output_ alone.
        task_.Reset();
        wait_ = Wait::None;
        input_.clear();
        output_.clear();
        mode_ = Mode::Off;
        running_.clear();
        return;
    }
    // Power-on runs from the lines as they are.
    deviceTime_ = std::max(deviceTime_, sys::NowUs());
    if (dtr_)
        LeaveReset();
    else
        HoldInReset();
}

void Console::SetLine(bool rts, bool level) {
    // What the device did up to now happened before the line changed (a reset cuts it short).
    Advance(sys::NowUs());
    if (rts) {
        // Changing RTS alone has no effect on what runs; LeaveReset looks at it when DTR rises.
        rts_ = level;  // the mode is taken at the end of the next reset
        return;
    }
    bool was = dtr_;
    dtr_ = level;
    if (!powered_) return;
    if (was && !level) HoldInReset();
    if (!was && level) LeaveReset();
}

// Stops the program and cancels a pending launch. output_ is kept: what the device sent before the
// reset still reaches the host.
void Console::HoldInReset() {
    task_.Reset();
    wait_ = Wait::None;
    launchPending_ = false;
    mode_ = Mode::Held;
    running_.clear();
}

void Console::LeaveReset() {
    deviceTime_ = std::max(deviceTime_, sys::NowUs());
    // The device starts with an empty queue. RTS then decides between the BIOS and the cartridge's
    // code, which stays silent on the link.
    input_.clear();
    Note(Record::Reset, 'B', rts_ ? 1 : 0);
    if (rts_)
        StartProgram("bios", RunBios(), Mode::Bios);
    else
        StartProgram("cartridge", UnknownCode(*this), Mode::Cartridge);
}

void Console::StartProgram(const std::string& name, DeviceTask task, Mode mode) {
    task_ = std::move(task);
    // Cleared for each new program, so one that ends hands the link back to the BIOS only if this
    // was set after its start.
    returnToBios_ = false;
    mode_ = mode;
    running_ = name;
    // Nothing is resumed here: Wait::Start tells the loop in Advance that the task can run at
    // once.
    wait_ = Wait::Start;
    if (mode == Mode::Plugin) Note(Record::ProgramStart, 'A', 0, name);
}

// --- the device side ---

bool Console::InputReady() {
    // horizon_ is the host time given to Advance; a byte stamped later is not visible yet.
    return !input_.empty() && input_.front().at <= horizon_;
}

void Console::WaitForInput() {
    wait_ = Wait::Input;
}

uint8_t Console::TakeInput() {
    Incoming in = input_.front();
    input_.pop_front();
    // Device time only moves forward. A device at 500 that takes a byte from 800 has waited and
    // goes on at 800; one already at 900 was busy and stays at 900.
    deviceTime_ = std::max(deviceTime_, in.at);
    return in.byte;
}

void Console::WaitFor(uint64_t us) {
    wait_ = Wait::Until;
    // Counted from the device's own time and not the host's clock, so a late call to Advance does
    // not stretch a row of waits.
    wakeAt_ = deviceTime_ + us;
}

void Console::CountCall() {
    ++driverCalls_;
}

void Console::Send(uint8_t byte) {
    uint64_t index = sentCount_++;
    if (recordBytes_) Note(Record::DeviceByte, 'A', byte);
    uint64_t at = deviceTime_;
    if (costs_.enabled) {
        // The device is busy for the byte's time; the byte reaches the host in the next USB frame
        // that still has room for it.
        deviceTime_ += costs_.deviceByteUs;
        at = deviceTime_;
        // Rounds up to the next frame boundary. With frames of 1000 us, a byte finished at 2300
        // gets frame 2 + 1 = 3 and arrives at 3000; if frame 3 is full, it arrives at 4000.
        uint64_t frame = at / costs_.frameUs + 1;
        const uint32_t room = costs_.packetPayload * costs_.packetsPerFrame;
        // An earlier byte may already have been pushed into a later frame; this one must not
        // overtake it.
        if (frame < lastFrame_) frame = lastFrame_;
        if (frame == lastFrame_ && bytesInLastFrame_ >= room) ++frame;
        if (frame != lastFrame_) {
            lastFrame_ = frame;
            bytesInLastFrame_ = 0;
        }
        ++bytesInLastFrame_;
        at = frame * costs_.frameUs;
    }
    // The index, the device's time and the room in the frame are already spent, so a dropped byte
    // leaves the timing of the others unchanged.
    if (!dropAt_.empty() && dropAt_.erase(index)) return;
    if (auto it = delayAt_.empty() ? delayAt_.end() : delayAt_.find(index); it != delayAt_.end()) {
        // Later bytes keep their own stamps but wait behind this one, because the host takes
        // output_ from the front.
        at += it->second;
        delayAt_.erase(it);
    }
    if (auto it = corruptAt_.empty() ? corruptAt_.end() : corruptAt_.find(index);
        it != corruptAt_.end()) {
        byte = it->second;
        corruptAt_.erase(it);
    }
    output_.push_back(Outgoing{byte, at});
}

// Runs the device up to `now`. Each round starts a pending program, returns to the BIOS or resumes
// the task once, until the task is finished or its wait cannot end yet.
void Console::Advance(uint64_t now) {
    if (!powered_) return;
    horizon_ = now;
    for (;;) {
        // The BIOS only leaves a request and returns. The switch happens here, outside the
        // coroutine, because StartProgram replaces task_ and the old task must not be running
        // then.
        if (launchPending_) {
            launchPending_ = false;
            if (pendingProgram_ == kDebuggerProgram) {
                // The name marks a debugger request. Left in place, it would turn the next run
                // command into another debugger start.
                pendingProgram_.clear();
                StartProgram(kDebuggerProgram, RunDebugger(*this), Mode::Bios);
            } else {
                LaunchCode(pendingAddress_);
            }
            continue;
        }
        if (task_.Valid() && task_.Done() && returnToBios_) {
            StartProgram("bios", RunBios(), Mode::Bios);
            continue;
        }
        // A finished program without returnToBios_ leaves the device idle until the next reset.
        if (!task_.Valid() || task_.Done()) return;
        bool runnable = false;
        switch (wait_) {
            case Wait::Start:
                runnable = true;
                break;
            case Wait::Input:
                runnable = InputReady();
                break;
            case Wait::Until:
                if (wakeAt_ <= now) {
                    // Device time becomes the planned wake time and not `now`, so a device behind
                    // the clock catches up in several rounds with its timing intact.
                    deviceTime_ = std::max(deviceTime_, wakeAt_);
                    runnable = true;
                }
                break;
            case Wait::None:
                break;
        }
        if (!runnable) return;
        // Cleared before resuming, as the coroutine sets its next wait while it runs; clearing it
        // afterwards would lose that wait and stall the device.
        wait_ = Wait::None;
        task_.Resume();
    }
}

// The time at which something can change without the host acting, or 0 for nothing. A device
// waiting for input does not count, since only a host write can wake it.
uint64_t Console::NextEventTime() const {
    uint64_t next = 0;
    auto consider = [&next](uint64_t t) {
        if (next == 0 || t < next) next = t;
    };
    // Bytes leave in order, so only the first one on its way matters.
    if (!output_.empty()) consider(output_.front().at);
    if (wait_ == Wait::Until) consider(wakeAt_);
    return next;
}

uint32_t Console::Waiting() {
    if (costs_.enabled) sys::SleepUs(costs_.callUs);
    uint64_t now = sys::NowUs();
    Advance(now);
    uint32_t n = 0;
    for (const Outgoing& o : output_) {
        if (o.at > now) break;
        ++n;
    }
    return n;
}

// Collects bytes until the buffer is full or the time-out has passed. A time-out is no error: the
// result is kOk with the smaller count.
bridge::Status Console::HostRead(uint8_t* buffer, uint32_t size, uint32_t* transferred) {
    if (costs_.enabled) sys::SleepUs(costs_.callUs);
    uint64_t deadline = sys::NowUs() + static_cast<uint64_t>(readTimeoutMs_) * 1000;
    uint32_t got = 0;
    for (;;) {
        uint64_t now = sys::NowUs();
        Advance(now);
        // Bytes leave in order: a late byte holds back those behind it.
        while (got < size && !output_.empty() && output_.front().at <= now) {
            buffer[got++] = output_.front().byte;
            output_.pop_front();
        }
        if (got == size || now >= deadline) break;
        uint64_t next = NextEventTime();
        if (next == 0) next = deadline;  // nothing will come before the time-out
        // An event already due would give a sleep of no length; going at least 1 us ahead lets
        // time advance between rounds.
        if (next <= now) next = now + 1;
        sys::SleepUntilUs(std::min(next, deadline));
    }
    *transferred = got;
    return bridge::kOk;
}

bridge::Status Console::HostWrite(const uint8_t* data, uint32_t size, uint32_t* transferred) {
    if (costs_.enabled) {
        const uint64_t perFrame = uint64_t{costs_.writePacketPayload} * costs_.packetsPerFrame;
        // Rounds up to whole frames, and writeUs covers the first. With 1000 bytes a frame, 2500
        // bytes take (2500 + 999) / 1000 = 3 frames, so two frame times are added.
        const uint64_t frames = perFrame ? (uint64_t{size} + perFrame - 1) / perFrame : 1;
        sys::SleepUs(costs_.writeUs + (frames > 1 ? (frames - 1) * costs_.frameUs : 0));
    }
    uint32_t n = size;
    // The first shortWritesAfter_ writes pass whole; each one after that takes half, rounded down
    // (5 bytes become 2), until the count is used up.
    if (shortWrites_ > 0) {
        if (shortWritesAfter_ > 0) {
            --shortWritesAfter_;
        } else {
            --shortWrites_;
            n = size / 2;
        }
    }
    uint64_t now = sys::NowUs();
    // The device first catches up without the new bytes; the second call below lets it react to
    // them at once.
    Advance(now);
    for (uint32_t i = 0; i < n; ++i) {
        if (recordBytes_) Note(Record::HostByte, 'A', data[i]);
        // A device that is off or held in reset loses the bytes, yet the host still sees them
        // counted as written.
        if (powered_ && mode_ != Mode::Held) input_.push_back(Incoming{data[i], now});
    }
    Advance(now);
    if (costs_.enabled) WaitForRoom();
    *transferred = n;
    return bridge::kOk;
}

void Console::WaitForRoom() {
    // A device that reads nothing for this long has stopped; the bytes stay queued for it.
    constexpr uint64_t kStoppedUs = 60'000'000;
    uint64_t lastRead = sys::NowUs();
    size_t unread = input_.size();
    // Only a device that is busy for a while will read on by itself.
    while (input_.size() > costs_.deviceFifo && wait_ == Wait::Until &&
           sys::NowUs() - lastRead < kStoppedUs) {
        // Sleeps to the device's wake time, but no longer than the limit allows. Each drop in the
        // queue restarts the limit, so a slow device that keeps reading is waited for.
        sys::SleepUntilUs(std::min(wakeAt_, lastRead + kStoppedUs));
        Advance(sys::NowUs());
        if (input_.size() < unread) {
            unread = input_.size();
            lastRead = sys::NowUs();
        }
    }
}

void Console::HostPurge(char channel, uint32_t mask) {
    if (channel != 'A' || !(mask & bridge::kPurgeRx)) return;
    uint64_t now = sys::NowUs();
    Advance(now);
    // What has arrived is discarded; bytes still on their way come later.
    while (!output_.empty() && output_.front().at <= now) output_.pop_front();
}

// --- the BIOS ---

DeviceTask Console::RunBios() {
    Device& d = *this;
    for (;;) {
        uint8_t command = co_await d.Receive();
        switch (command) {
            case 0x4B: {  // load: address low, high, pages, trailer, then the data
                uint8_t lo = co_await d.Receive();
                uint8_t hi = co_await d.Receive();
                uint8_t pages = co_await d.Receive();
                uint8_t trailer = co_await d.Receive();
                // A wrong trailer drops only the command's head; data that follows is then read as
                // new commands.
                if (trailer != 0xB4) break;
                uint16_t address = static_cast<uint16_t>(lo | hi << 8);
                for (int i = 0; i < pages * 256; ++i) {
                    uint8_t b = co_await d.Receive();
                    // Addresses wrap within 2 KiB: a load at $0780 puts byte 128 at $0800 & $07FF
                    // = 0. With 0 pages nothing is stored.
                    ram_[(address + i) & 0x7FF] = b;
                }
                break;
            }
            case 0x7E: {  // run: address low, high, 0, trailer
                uint8_t lo = co_await d.Receive();
                uint8_t hi = co_await d.Receive();
                co_await d.Receive();
                uint8_t trailer = co_await d.Receive();
                if (trailer != 0xE7) break;
                pendingAddress_ = static_cast<uint16_t>(lo | hi << 8);
                launchPending_ = true;
                co_return;  // the started code owns the link now
            }
            case 0xA2:
                d.Send(static_cast<uint8_t>(config_.biosVersion));
                break;
            case debugger::kStart:  // the debugger owns the link until the next reset
                pendingProgram_ = kDebuggerProgram;
                launchPending_ = true;
                co_return;
            case 0xA1:
                if (config_.biosVersion == 1) break;  // that BIOS has no version text
                for (char ch : config_.versionText) d.Send(static_cast<uint8_t>(ch));
                d.Send(0);
                break;
            case 0x8E:    // NSF player: upload and play
            case 0x9F: {  // NSF player: replay the uploaded data
                // The receiver is given the command byte as well, since upload and replay share
                // this path. It takes bytes with the device's time until it reports that it is
                // done.
                NsfPlayer& player = NsfPlayerOf(*this);
                NsfReceiver in(player, command, deviceTime_);
                while (!in.Done()) {
                    uint8_t b = co_await d.Receive();
                    in.Take(b, deviceTime_);
                }
                // The music plays and the player owns the link until the next reset.
                running_ = kNsfPlayerProgram;
                for (;;) {
                    co_await d.Receive();
                    ++player.extraBytes;
                }
            }
            default:
                break;
        }
    }
}

// Finds which program an upload stands for by the tag in its bytes. The search covers at most 1024
// bytes from the start address and does not wrap at the end of RAM. The name ends at the first
// character outside the allowed set or after 64; no tag gives an empty string.
std::string Console::TagIn(uint16_t address) const {
    const std::string prefix = kTagPrefix;
    const size_t start = address & 0x7FF;
    const size_t end = std::min<size_t>(start + 1024, ram_.size());
    auto first = ram_.begin() + static_cast<long>(start);
    auto last = ram_.begin() + static_cast<long>(end);
    auto it = std::search(first, last, prefix.begin(), prefix.end());
    if (it == last) return {};
    std::string name;
    for (it += static_cast<long>(prefix.size()); it != last && name.size() < 64; ++it) {
        char ch = static_cast<char>(*it);
        bool ok = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') ||
                  (ch >= '0' && ch <= '9') || ch == '_' || ch == '-' || ch == '.';
        if (!ok) break;
        name += ch;
    }
    return name;
}

void Console::LaunchCode(uint16_t address) {
    // Past the console's RAM lies the cartridge's own code: the CPU runs it.
    if (address >= ram_.size()) {
        StartProgram(kCartridgeCodeProgram, RunCartridgeCode(*this, address), Mode::Plugin);
        return;
    }
    std::string tag = TagIn(address);
    auto it = Registry().find(tag);
    // Code without a tag, or with one that nobody registered, still takes over the link but never
    // answers, so the host's reads run into their time-outs.
    if (tag.empty() || it == Registry().end()) {
        StartProgram("unknown code", UnknownCode(*this), Mode::Plugin);
        return;
    }
    StartProgram(tag, it->second(*this), Mode::Plugin);
}

}  // namespace vcon
