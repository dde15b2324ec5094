// The one clock of the program: every wait of the client and every link time-out goes through it.
// The program runs on the real clock; tests install a virtual clock on which waits cost nothing.
#pragma once

#include <cstdint>

namespace sys {

class Clock {
  public:
    virtual ~Clock() = default;
    // Microseconds since an arbitrary fixed start.
    virtual uint64_t NowUs() = 0;
    virtual void SleepUs(uint64_t us) = 0;
};

// Time passes only when someone sleeps on it.
class VirtualClock : public Clock {
  public:
    uint64_t NowUs() override { return now_; }
    void SleepUs(uint64_t us) override { now_ += us; }
    void AdvanceTo(uint64_t us) {
        if (us > now_) now_ = us;
    }

  private:
    uint64_t now_ = 0;
};

// The clock in use; the real one unless a test installed another.
Clock& CurrentClock();
// Installs a clock (not owned); nullptr restores the real clock.
void SetClock(Clock* clock);

// Called during long waits so that a window system can process its pending events (the open
// status window must take its OK; the ui layer keeps every other window from acting).
using WaitHook = void (*)();
void SetWaitHook(WaitHook hook);

// Output that a module holds back (the link's collected writes) must leave before the program
// waits or lets the window system run: this hook runs at the start of every wait and of every
// ui pump. One at a time; nullptr removes it.
using FlushHook = void (*)();
void SetFlushHook(FlushHook hook);
void RunFlushHook();

uint64_t NowUs();
inline uint64_t NowMs() {
    return NowUs() / 1000;
}
void SleepUs(uint64_t us);
// Sleep in milliseconds, as the client's waits are written.
void Sleep(unsigned ms);
// Sleeps until the given time (no-op when it has passed).
void SleepUntilUs(uint64_t us);

}  // namespace sys
