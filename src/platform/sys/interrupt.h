// Signals that ask the program to stop (SIGINT, SIGTERM, SIGHUP), for a front end that runs one
// command and exits. The handler only notes the signal; the device link sees the note as a failed
// transfer, so that a command ends the way it ends after any broken transfer (its files kept, its
// cleanup done) instead of dying in the middle of a write.
#pragma once

namespace sys {

// Installs the handlers (no SA_RESTART: a blocking wait returns with EINTR). The destructor puts
// the handlers that were there back.
class InterruptCatcher {
  public:
    InterruptCatcher();
    ~InterruptCatcher();
    InterruptCatcher(const InterruptCatcher&) = delete;
    InterruptCatcher& operator=(const InterruptCatcher&) = delete;
};

// The first stop signal caught since the catcher was installed; 0 when none.
int InterruptSignal();
// A stop signal arrived and the work it interrupts has not ended yet: the link refuses to go on.
bool StopRequested();
// The interrupted work has ended: what follows (putting the console back into a known state)
// runs normally. InterruptSignal() keeps its value.
void EndStopRequest();
// Forgets the signal altogether: it was taken as the user's answer to a wait.
void ForgetInterrupt();

}  // namespace sys
