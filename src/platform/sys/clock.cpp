/*
 * Routes time queries and waits to one replaceable clock, and runs the hooks around the waits. A
 * wait flushes held-back output first, then sleeps, calling the wait hook after each slice. The
 * clock and hook pointers are plain globals without locking.
 */
#include "platform/sys/clock.h"

#include <chrono>
#include <thread>

namespace sys {
namespace {

class RealClock : public Clock {
  public:
    uint64_t NowUs() override {
        using namespace std::chrono;
        return static_cast<uint64_t>(
            duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
    }
    void SleepUs(uint64_t us) override {
        std::this_thread::sleep_for(std::chrono::microseconds(us));
    }
};

RealClock g_real;
Clock* g_clock = &g_real;
WaitHook g_hook = nullptr;
FlushHook g_flushHook = nullptr;

// Real waits are cut into slices so that the window system keeps breathing.
constexpr uint64_t kHookSliceUs = 50'000;

}  // namespace

Clock& CurrentClock() {
    return *g_clock;
}
void SetClock(Clock* clock) {
    g_clock = clock ? clock : &g_real;
}
void SetWaitHook(WaitHook hook) {
    g_hook = hook;
}
void SetFlushHook(FlushHook hook) {
    g_flushHook = hook;
}
void RunFlushHook() {
    if (g_flushHook) g_flushHook();
}

uint64_t NowUs() {
    return g_clock->NowUs();
}

void SleepUs(uint64_t us) {
    RunFlushHook();
    // Without a hook there is no reason to slice. A short wait, even one of 0, still runs the hook
    // once.
    if (!g_hook || us <= kHookSliceUs) {
        g_clock->SleepUs(us);
        if (g_hook) g_hook();
        return;
    }
    while (us > 0) {
        // A wait of 120,000 us sleeps 50,000, 50,000 and 20,000, with the hook called three times.
        uint64_t step = us < kHookSliceUs ? us : kHookSliceUs;
        g_clock->SleepUs(step);
        us -= step;
        g_hook();
    }
}

void Sleep(unsigned ms) {
    SleepUs(static_cast<uint64_t>(ms) * 1000);
}

void SleepUntilUs(uint64_t us) {
    uint64_t now = NowUs();
    // The comparison keeps the unsigned subtraction from wrapping into an enormous wait.
    if (us > now) SleepUs(us - now);
}

}  // namespace sys
