#include "platform/ending_signals.h"

#include <signal.h>
#include <unistd.h>

#include <array>
#include <iterator>

namespace platform {
namespace {

// Every signal of Linux whose default action is to end the process (with
// or without a core), less the crash signals, SIGTRAP (a debugger's),
// SIGKILL, and SIGXFSZ, which the programs ignore. The real-time signals end
// a process too.
constexpr int kFixedEndingSignals[] = {SIGHUP,    SIGINT,  SIGQUIT,   SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
                                       SIGSTKFLT, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS};
// SIGRTMIN is a function call in glibc; the range is fixed for a run.
constexpr std::size_t kMaxEndingSignals = std::size(kFixedEndingSignals) + 32;

struct EndingSignalList {
  std::array<int, kMaxEndingSignals> signals{};
  std::size_t count = 0;
  EndingSignalList() {
    for (int sig : kFixedEndingSignals) signals[count++] = sig;
    for (int sig = SIGRTMIN; sig <= SIGRTMAX && count < signals.size(); ++sig) signals[count++] = sig;
  }
};

const EndingSignalList& List() {
  static const EndingSignalList list;
  return list;
}

// A signal handler reaches only static data: the one action of the run.
struct RegisteredAction {
  volatile EndingSignalAction action = nullptr;
  const void* volatile context = nullptr;
  volatile sig_atomic_t done = 0;
  char note[4200] = {};
  volatile std::size_t noteLength = 0;
  bool handlerInstalled = false;
  struct sigaction previous[kMaxEndingSignals] {};
};

RegisteredAction registered;

void EndAfterAction(int sig) {
  RunEndingSignalAction(sig);
  WriteEndingSignalNote();
  signal(sig, SIG_DFL);
  raise(sig);
}

void InstallHandler() {
  struct sigaction action {};
  action.sa_handler = EndAfterAction;
  // Another ending signal waits until the action is done.
  sigemptyset(&action.sa_mask);
  for (int sig : EndingSignals()) sigaddset(&action.sa_mask, sig);
  const auto signals = EndingSignals();
  for (std::size_t i = 0; i < signals.size(); ++i) {
    if (EndsLikeAHangUp(signals[i])) sigaction(signals[i], &action, &registered.previous[i]);
  }
  registered.handlerInstalled = true;
}

void RemoveHandler() {
  const auto signals = EndingSignals();
  for (std::size_t i = 0; i < signals.size(); ++i) {
    if (EndsLikeAHangUp(signals[i])) sigaction(signals[i], &registered.previous[i], nullptr);
  }
  registered.handlerInstalled = false;
}

}  // namespace

std::span<const int> EndingSignals() { return {List().signals.data(), List().count}; }

bool EndsLikeAHangUp(int sig) {
  if (sig == SIGINT || sig == SIGQUIT) return false;
  for (int ending : EndingSignals()) {
    if (ending == sig) return true;
  }
  return false;
}

void SetEndingSignalAction(EndingSignalAction action, const void* context, bool ownHandler) {
  registered.action = nullptr;
  registered.context = context;
  registered.action = action;
  registered.done = 0;
  const bool wanted = ownHandler && action != nullptr;
  if (wanted && !registered.handlerInstalled) InstallHandler();
  if (!wanted && registered.handlerInstalled) RemoveHandler();
}

void RunEndingSignalAction(int sig) {
  if (!EndsLikeAHangUp(sig)) return;
  const EndingSignalAction action = registered.action;
  if (action == nullptr || registered.done) return;
  registered.done = 1;
  action(registered.context);
}

void LeaveEndingSignalNote(const char* text, std::size_t length) {
  registered.noteLength = 0;
  const std::size_t kept = length < sizeof registered.note ? length : sizeof registered.note;
  for (std::size_t i = 0; i < kept; ++i) registered.note[i] = text[i];
  registered.noteLength = kept;
}

void WriteEndingSignalNote() {
  const std::size_t length = registered.noteLength;
  if (length == 0) return;
  registered.noteLength = 0;
  const ssize_t written = write(STDERR_FILENO, registered.note, length);
  (void)written;
}

void IgnoreFileSizeSignal() { signal(SIGXFSZ, SIG_IGN); }

void DefaultSignalsForChild() { signal(SIGXFSZ, SIG_DFL); }

EndingSignalsHeld::EndingSignalsHeld() {
  sigset_t ending;
  sigemptyset(&ending);
  for (int sig : EndingSignals()) sigaddset(&ending, sig);
  pthread_sigmask(SIG_BLOCK, &ending, &old_);
}

EndingSignalsHeld::~EndingSignalsHeld() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }

}  // namespace platform
