// The one clock: virtual time for tests, and the wait hook that keeps a desktop responsive.
#include <gtest/gtest.h>

#include "platform/sys/clock.h"

namespace {
int g_hookCalls = 0;
uint64_t g_lastHookAt = 0;
void CountHook() {
    ++g_hookCalls;
    g_lastHookAt = sys::NowUs();
}
}  // namespace

TEST(Clock, LongWaitsCallTheHookInSlicesAndCostNoRealTime) {
    sys::VirtualClock clock;
    sys::SetClock(&clock);
    sys::SetWaitHook(&CountHook);
    struct Case {
        unsigned ms;
        int calls;  // a wait is cut into slices of 50 ms, the hook runs after each
    } cases[] = {{10, 1}, {50, 1}, {100, 2}, {10000, 200}, {125, 3}};
    for (const Case& c : cases) {
        g_hookCalls = 0;
        uint64_t start = clock.NowUs();
        sys::Sleep(c.ms);
        EXPECT_EQ(clock.NowUs() - start, c.ms * 1000ull) << c.ms;
        EXPECT_EQ(g_hookCalls, c.calls) << c.ms;
        EXPECT_EQ(g_lastHookAt, clock.NowUs()) << c.ms;  // the last one at the end of the wait
    }
    sys::SleepUntilUs(clock.NowUs() - 1);  // a time that has passed: no wait
    sys::SetWaitHook(nullptr);
    sys::SetClock(nullptr);
    EXPECT_NE(&sys::CurrentClock(), &clock);
}
