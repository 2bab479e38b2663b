#pragma once
#include <signal.h>
#include <sys/types.h>

#include <cstddef>
#include <span>

namespace platform {

// The signals whose default action ends the program, other than the
// crash signals (which the terminal console handles on its own) and SIGKILL.
// Each of them gives the terminal back before the program ends.
std::span<const int> EndingSignals();

// The ending signals that end the program the way a hang-up does, with the
// registered action run first; SIGINT and SIGQUIT, a deliberate stop, are
// not among them.
bool EndsLikeAHangUp(int sig);

// One last thing a program does when a hang-up (SIGHUP), a termination
// request (SIGTERM) or another ending signal that is no deliberate stop ends
// it, before the terminal is given back: for the editor, storing the unsaved
// text. The action runs inside the signal handler, so it may use
// async-signal-safe calls only (open, write, close) and the state it was
// given, prepared beforehand.
using EndingSignalAction = void (*)(const void* context);

// Registers the action and its context (nullptr removes it). With
// ownHandler the module catches those signals itself, runs the action and
// ends the program by the signal; that is for runs without a terminal, whose
// console installs no handler of its own.
void SetEndingSignalAction(EndingSignalAction action, const void* context, bool ownHandler);

// Called by the signal handler that ends the program: runs the registered
// action for the signals that end it as a hang-up does, once per run.
void RunEndingSignalAction(int sig);

// What the action has to tell the user (where it put the unsaved text, say):
// kept by the action, async-signal-safely, and written to standard error by
// the handler once the terminal is given back.
void LeaveEndingSignalNote(const char* text, std::size_t length);
void WriteEndingSignalNote();

// A write that meets the file-size limit (ulimit -f) fails with EFBIG, as a
// full disk does, instead of ending the program. Every program calls this
// first; a child is started with the default again (see
// DefaultSignalsForChild).
void IgnoreFileSizeSignal();

// In a child between fork and exec: the signals that the program ignores
// and its child should not are given their default action back, and those
// it catches too, so that one that comes before the exec ends the child
// instead of running the program's handler in it.
void DefaultSignalsForChild();

// How long the program waits for a child program that an ending signal was
// passed on to, before it kills it.
inline constexpr int kChildEndLimitMs = 5000;

// While it lives, and once PassTo has named the child program that runs in
// the foreground (the logo editor), an ending signal that the program does
// not ignore ends that child first: the child is hung up, as when the
// program dies without a word (see HangUpWithParent), so that it keeps what
// it would keep on a hang-up whatever the signal was. The program waits
// until the child has ended, kills it after kChildEndLimitMs, and only then
// ends as it would have without a child, giving the terminal back. One at a
// time.
class EndingSignalsPassed {
 public:
  EndingSignalsPassed();
  ~EndingSignalsPassed();
  EndingSignalsPassed(const EndingSignalsPassed&) = delete;
  EndingSignalsPassed& operator=(const EndingSignalsPassed&) = delete;

  // The child that gets them (0: none); named with the ending signals held,
  // and forgotten before it is collected, so that no signal goes to a
  // number that another process may have by then.
  void PassTo(pid_t child);
};

// Whether an ending signal had to kill the child, which could then not give
// the terminal back itself.
bool ChildKilledAfterLimit();

// In a child between fork and exec: the child gets a hang-up when the
// parent ends, however it ends; one whose parent has already gone ends.
void HangUpWithParent(pid_t parent);

// Holds back the ending signals while it lives, so that a file being
// replaced is never left half done; one that came meanwhile arrives when it
// ends.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld();
  ~EndingSignalsHeld();
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;
  // In a child between fork and exec, which never runs the destructor.
  void ReleaseInChild() const;

 private:
  sigset_t old_;
};

}  // namespace platform
