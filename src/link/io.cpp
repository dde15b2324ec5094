#include "link/io.h"
#include "platform/sys/file_ptr.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "dialogs/status_window.h"
#include "link/batch.h"
#include "platform/sys/clock.h"
#include "platform/sys/files.h"
#include "platform/sys/interrupt.h"
#include "state/program_files.h"
#include "state/settings.h"

using namespace link_values;

bridge::HandlePtr ftHandleA = nullptr;
bridge::HandlePtr ftHandleB = nullptr;
bridge::Status ftStatus = 0;

namespace {

// Bytes the bridge delivered beyond the one asked for; single-byte reads are served from here
// so that a burst from the console costs one driver call, not one per byte.
class ReceiveBuffer {
  public:
    bool Empty() const { return head_ == data_.size(); }
    uint8_t Take() { return data_[head_++]; }
    void Clear() {
        data_.clear();
        head_ = 0;
    }
    // Room for a refill of `n` bytes; returns where they go.
    uint8_t* Refill(size_t n) {
        Clear();
        data_.resize(n);
        return data_.data();
    }
    void Keep(size_t n) { data_.resize(n); }

  private:
    std::vector<uint8_t> data_;
    size_t head_ = 0;
};

ReceiveBuffer g_rx;
uint8_t RxBuffer[1];
uint8_t TxBuffer[1];

constexpr uint32_t kMaxRefill = 65536;

void Fail(const char* text, const char* caption) {
    ui::MessageBox(topHWnd, text, caption, ui::BoxKind::Error);
}

void SetLinkTimeouts() {
    bridge::SetTimeouts(ftHandleA, kReadTimeoutMs, kWriteTimeoutMs);
}

using File = FilePtr;

// A stop signal ends the transfer where it is, as a broken link would: the caller's failure path
// keeps what was received and tidies up. Said once: a caller may try more than one transfer on
// its way out.
bool Stopped(const char* caption) {
    static bool told = false;
    if (!sys::StopRequested()) {
        told = false;
        return false;
    }
    if (!told) Fail("USB Error: Transfer stopped by a signal", caption);
    told = true;
    return true;
}

}  // namespace

int OpenPort() {
    ftStatus = bridge::OpenByDescription(kDescriptionA, &ftHandleA);
    if (ftStatus != bridge::kOk) {
        ftHandleA = nullptr;
        Fail("USB Error: Open USB Korvane A Failed!", "OpenPort");
        return 0;
    }
    ftStatus = bridge::OpenByDescription(kDescriptionB, &ftHandleB);
    if (ftStatus != bridge::kOk) {
        ftHandleB = nullptr;
        Fail("USB Error: Open USB Korvane B Failed!", "OpenPort");
        return 0;
    }
    return 1;
}

void ClosePort() {
    link_batch::SendPending();
    bridge::Close(ftHandleA);
    bridge::Close(ftHandleB);
    ftHandleA = nullptr;
    ftHandleB = nullptr;
    g_rx.Clear();
}

bool PortIsOpen() {
    return ftHandleA != nullptr && ftHandleB != nullptr;
}

void InitPort() {
    link_batch::SendPending();
    uint32_t modem = 0;
    ftStatus = bridge::GetModemStatus(ftHandleB, &modem);
    if (ftStatus != bridge::kOk) {
        Fail("USB Error: Get Power Status Failed!", "InitPort");
        return;
    }
    if (modem != 0) Fail("NES is OFF - turn on then hit OK", "InitPort");
    g_rx.Clear();
    ftStatus = bridge::Purge(ftHandleA, kPurgeMask);
    if (ftStatus != bridge::kOk) {
        Fail("USB Error: Purge A Failed!", "InitPort");
        return;
    }
    ftStatus = bridge::Purge(ftHandleB, kPurgeMask);
    if (ftStatus != bridge::kOk) Fail("USB Error: Purge B Failed!", "InitPort");
}

void ResetNES(unsigned flags) {
    link_batch::SendPending();
    if (flags & 1) {
        ftStatus = bridge::ClrRts(ftHandleB);
        if (ftStatus != bridge::kOk) {
            Fail("USB Error: ClrRts Failed!", "ResetNES");
            return;
        }
    } else {
        ftStatus = bridge::SetRts(ftHandleB);
        if (ftStatus != bridge::kOk) {
            Fail("USB Error: SetRts Failed!", "ResetNES");
            return;
        }
    }
    if (!(flags & 4)) {
        ftStatus = bridge::ClrDtr(ftHandleB);
        if (ftStatus != bridge::kOk) {
            Fail("USB Error: ClrDtr Failed!", "ResetNES");
            return;
        }
        sys::Sleep(kResetPulseMs);
    }
    ftStatus = bridge::SetDtr(ftHandleB);
    if (ftStatus != bridge::kOk) {
        Fail("USB Error: SetDtr Failed!", "ResetNES");
        return;
    }
    sys::Sleep(kSettleMs);
    InitPort();
    sys::Sleep(kSettleMs);
}

int ReadByteEx(uint8_t* data, int report) {
    if (Stopped("ReadByteEx")) return 0;
    // Collected writes go first; after one failed, the caller stops here (the box was shown).
    if (!link_batch::SendPending()) return 0;
    if (g_rx.Empty()) {
        SetLinkTimeouts();
        uint32_t waiting = 0;
        uint32_t got = 0;
        // Take everything that is already there in one call; otherwise wait for one byte.
        if (bridge::GetQueueStatus(ftHandleA, &waiting) == bridge::kOk && waiting > 1) {
            uint32_t n = waiting < kMaxRefill ? waiting : kMaxRefill;
            ftStatus = bridge::Read(ftHandleA, g_rx.Refill(n), n, &got);
            if (ftStatus == bridge::kOk) g_rx.Keep(got);
        } else {
            ftStatus = bridge::Read(ftHandleA, RxBuffer, 1, &got);
            if (ftStatus == bridge::kOk && got == 1) g_rx.Refill(1)[0] = RxBuffer[0];
        }
        if (ftStatus != bridge::kOk) {
            g_rx.Clear();
            Fail("USB Error: Read Failed", "ReadByteEx");
            return 0;
        }
        if (g_rx.Empty()) {
            // A read cut short by a stop signal is the stop, not a time-out.
            if (Stopped("ReadByteEx")) return 0;
            if (report) Fail("USB Error: Read Timeout", "ReadByteEx");
            return 0;
        }
    }
    RxBuffer[0] = g_rx.Take();
    *data = RxBuffer[0];
    return 1;
}

int ReadByte(uint8_t* data) {
    return ReadByteEx(data, 1);
}
int ReadByteSilent(uint8_t* data) {
    return ReadByteEx(data, 0);
}

int WriteByteEx(int value, int report) {
    if (link_batch::Collecting()) return link_batch::Collect(value, report);
    if (Stopped("WriteByteEx")) return 0;
    SetLinkTimeouts();
    TxBuffer[0] = static_cast<uint8_t>(value & 0xFF);
    uint32_t written = 0;
    ftStatus = bridge::Write(ftHandleA, TxBuffer, 1, &written);
    if (ftStatus != bridge::kOk) {
        StatusText("FT STATUS = %i", static_cast<int>(ftStatus));
        Fail("USB Error: Write Failed", "WriteByteEx");
        return 0;
    }
    if (written == 1) return 1;
    if (report) Fail("USB Error: Write Timeout", "WriteByteEx");
    return 0;
}

int WriteByte(int value) {
    return WriteByteEx(value, 1);
}
int WriteByteSilent(int value) {
    return WriteByteEx(value, 0);
}

int WriteBlock(const uint8_t* data, int length) {
    if (Stopped("WriteBlock")) return 0;
    if (!link_batch::SendPending()) return 0;
    if (length < 0) length = 0;
    SetLinkTimeouts();
    uint32_t written = 0;
    ftStatus = bridge::Write(ftHandleA, data, static_cast<uint32_t>(length), &written);
    if (ftStatus != bridge::kOk) {
        StatusText("FT STATUS = %i", static_cast<int>(ftStatus));
        Fail("USB Error: Write Failed", "WriteBlock");
        return 0;
    }
    if (written != static_cast<uint32_t>(length)) {
        Fail("USB Error: Write Timeout", "WriteBlock");
        return 0;
    }
    return 1;
}

int ReadByteReady() {
    if (!link_batch::SendPending()) return 0;
    if (!g_rx.Empty()) return 1;
    uint32_t waiting = 0;
    if (bridge::GetQueueStatus(ftHandleA, &waiting) != bridge::kOk) return 0;
    return waiting > 0 ? 1 : 0;
}

int PurgeReceived() {
    if (!link_batch::SendPending()) return 0;
    g_rx.Clear();
    ftStatus = bridge::Purge(ftHandleA, bridge::kPurgeRx);
    if (ftStatus != bridge::kOk) {
        Fail("USB Error: Purge A Failed!", "PurgeReceived");
        return 0;
    }
    return 1;
}

int WriteCommand(int command, int addressLow, int addressHigh, int parameter, int trailer) {
    const int frame[5] = {command, addressLow, addressHigh, parameter, trailer};
    // The frame's bytes go one by one: it stops at the first that fails and says so itself.
    if (!link_batch::SendPending()) return 0;
    link_batch::Direct direct;
    for (int value : frame) {
        if (!WriteByteSilent(value)) {
            Fail("USB Error: Timeout on data transfer!", "WriteCommand");
            return 0;
        }
    }
    return 1;
}

namespace {

// The plugin file to upload. An installed copy with the default plugin folder (the user's own)
// takes the package's plugin of that name when the user has none.
std::string PluginFile(const std::string& file) {
    std::string path = Path_PLUG + file;
    if (RunsInstalled() && Path_PLUG == UserDataFile(kPluginFolder) && !sys::FileExists(path))
        return ShippedFile(std::string(kPluginFolder) + file);
    return path;
}

}  // namespace

int LoadPlugin(const std::string& file) {
    std::string path = PluginFile(file);
    // Only a regular file is a plugin: a directory (a blank file name names the plugin directory
    // itself) or a device would open and send zeros or block.
    File f(sys::IsRegularFile(path) ? fopen(path.c_str(), "rb") : nullptr);
    if (!f) {
        Fail("Failed to open plugin file!", "LoadPlugin");
        return 0;
    }
    if (!WriteCommand(0x4B, 0x00, 0x04, 0x04, 0xB4)) return 0;

    // A file shorter than header and code sends zeros for the missing code bytes.
    std::vector<uint8_t> code(kPluginCodeBytes, 0);
    size_t got = 0;
    if (fseek(f.get(), kPluginHeaderBytes, SEEK_SET) == 0)
        got = fread(code.data(), 1, code.size(), f.get());
    if (!WriteBlock(code.data(), kPluginCodeBytes)) return 0;

    // The text after the code, up to the end of the file, as a zero-ended string: what follows
    // a zero byte or lies beyond the buffer's 255 characters is not kept.
    ROMstring.clear();
    if (got == code.size()) {
        char text[kRomStringMax + 1];
        size_t n = fread(text, 1, kRomStringMax, f.get());
        ROMstring.assign(text, n);
        size_t zero = ROMstring.find('\0');
        if (zero != std::string::npos) ROMstring.resize(zero);
    }
    f.reset();
    StatusPercent(0);
    sys::Sleep(kAfterUploadMs);
    return 1;
}

int RunCode() {
    return WriteCommand(0x7E, 0x00, 0x04, 0x00, 0xE7);
}

bool SetCartridgeMirroring(bool vertical) {
    return bridge::SetCartridgeMirroring(ftHandleB, vertical) == bridge::kOk;
}
