#include "link/batch.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "dialogs/status_window.h"
#include "link/io.h"
#include "platform/sys/clock.h"
#include "state/settings.h"

namespace {

struct Pending {
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> report;  // each byte's report flag: a time-out box or not
};

int g_depth = 0;
int g_direct = 0;
bool g_failed = false;
bool g_enabled = true;
Pending g_pending;

void Fail(const char* text) {
    ui::MessageBox(topHWnd, text, "WriteByteEx", ui::BoxKind::Error);
}

void FlushForWait() {
    link_batch::SendPending();
}

}  // namespace

namespace link_batch {

bool Collecting() {
    return g_enabled && g_depth > 0 && g_direct == 0;
}

int Collect(int value, int report) {
    if (g_failed) return 0;
    g_pending.bytes.push_back(static_cast<uint8_t>(value & 0xFF));
    g_pending.report.push_back(report ? 1 : 0);
    return 1;
}

int SendPending() {
    if (g_pending.bytes.empty()) return g_failed ? 0 : 1;
    // Taken out first: the driver may wait (a cost model, a slow bus), and a wait flushes.
    Pending out = std::exchange(g_pending, {});
    const auto size = static_cast<uint32_t>(out.bytes.size());
    bridge::SetTimeouts(ftHandleA, link_values::kReadTimeoutMs, link_values::kWriteTimeoutMs);
    uint32_t written = 0;
    ftStatus = bridge::Write(ftHandleA, out.bytes.data(), size, &written);
    if (ftStatus != bridge::kOk) {
        g_failed = true;
        StatusText("FT STATUS = %i", static_cast<int>(ftStatus));
        Fail("USB Error: Write Failed");
    } else if (written < size) {
        // The first byte that did not go decides, as if it had been written on its own.
        g_failed = true;
        if (out.report[written]) Fail("USB Error: Write Timeout");
    }
    return g_failed ? 0 : 1;
}

Direct::Direct() {
    SendPending();
    ++g_direct;
}
Direct::~Direct() {
    --g_direct;
}

}  // namespace link_batch

WriteBatch::WriteBatch() {
    if (g_depth++ == 0) {
        g_failed = false;
        sys::SetFlushHook(&FlushForWait);
    }
}

WriteBatch::~WriteBatch() {
    link_batch::SendPending();
    if (--g_depth == 0) {
        sys::SetFlushHook(nullptr);
        g_failed = false;
    }
}

void SetWriteBatching(bool on) {
    link_batch::SendPending();
    g_enabled = on;
}

int WriteBatch::Flush() {
    return link_batch::SendPending();
}

bool WriteBatch::Failed() const {
    return g_failed;
}
