#include "platform/sys/interrupt.h"

#include <signal.h>

namespace sys {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Written by the handler only as a whole sig_atomic_t, as async-signal safety requires.
volatile sig_atomic_t g_signal = 0;
volatile sig_atomic_t g_stop = 0;

struct sigaction g_old[sizeof kSignals / sizeof kSignals[0]];

void OnStopSignal(int number) {
    if (g_signal == 0) g_signal = number;
    g_stop = 1;
}

}  // namespace

InterruptCatcher::InterruptCatcher() {
    g_signal = 0;
    g_stop = 0;
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    for (size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i)
        sigaction(kSignals[i], &action, &g_old[i]);
}

InterruptCatcher::~InterruptCatcher() {
    for (size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i)
        sigaction(kSignals[i], &g_old[i], nullptr);
}

int InterruptSignal() {
    return g_signal;
}

bool StopRequested() {
    return g_stop != 0;
}

void EndStopRequest() {
    g_stop = 0;
}

void ForgetInterrupt() {
    g_stop = 0;
    g_signal = 0;
}

}  // namespace sys
