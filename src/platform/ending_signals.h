#pragma once
#include <signal.h>

namespace platform {

// One last thing a program does when a hang-up (SIGHUP) or a termination
// request (SIGTERM) ends it, before the terminal is given back: for the
// editor, storing the unsaved text. The action runs inside the signal
// handler, so it may use async-signal-safe calls only (open, write, close)
// and the state it was given, prepared beforehand.
using EndingSignalAction = void (*)(const void* context);

// Registers the action and its context (nullptr removes it). With
// ownHandler the module catches SIGHUP and SIGTERM itself, runs the action
// and ends the program by the signal; that is for runs without a terminal,
// whose console installs no handler of its own.
void SetEndingSignalAction(EndingSignalAction action, const void* context, bool ownHandler);

// Called by the signal handler that ends the program: runs the registered
// action for SIGHUP and SIGTERM, once per run.
void RunEndingSignalAction(int sig);

// Holds back the signals that end the program from outside (SIGTERM,
// SIGHUP, SIGINT, SIGQUIT) while it lives, so that a file being replaced is
// never left half done; one that came meanwhile arrives when it ends.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld();
  ~EndingSignalsHeld();
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

 private:
  sigset_t old_;
};

}  // namespace platform
