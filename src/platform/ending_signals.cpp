#include "platform/ending_signals.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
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

// The child an ending signal goes to first, and what the signals did before.
struct PassedChild {
  volatile pid_t pid = 0;
  volatile sig_atomic_t killed = 0;
  bool installed[kMaxEndingSignals] = {};
  struct sigaction previous[kMaxEndingSignals] {};
};

PassedChild passed;

long long NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Waits for the child's end; false when it is still there after the limit.
bool CollectWithin(pid_t child, int limitMs) {
  const long long deadline = NowMs() + limitMs;
  for (;;) {
    const pid_t got = waitpid(child, nullptr, WNOHANG);
    if (got == child || (got < 0 && errno != EINTR)) return true;
    if (NowMs() >= deadline) return false;
    const timespec pause{0, 10 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
}

void EndChild(pid_t child) {
  kill(child, SIGHUP);
  // A stopped child could not act on it.
  kill(child, SIGCONT);
  if (CollectWithin(child, kChildEndLimitMs)) return;
  passed.killed = 1;
  kill(child, SIGKILL);
  while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
}

std::size_t IndexOf(int sig) {
  const auto signals = EndingSignals();
  for (std::size_t i = 0; i < signals.size(); ++i) {
    if (signals[i] == sig) return i;
  }
  return signals.size();
}

void PassToChild(int sig, siginfo_t* info, void* context) {
  const int savedErrno = errno;
  const pid_t child = passed.pid;
  if (child > 0) {
    passed.pid = 0;
    EndChild(child);
  }
  // Then as before: the terminal's handler, or the default end.
  const std::size_t index = IndexOf(sig);
  if (index >= EndingSignals().size()) return;
  const struct sigaction& before = passed.previous[index];
  if ((before.sa_flags & SA_SIGINFO) != 0) {
    before.sa_sigaction(sig, info, context);
  } else if (before.sa_handler == SIG_DFL) {
    signal(sig, SIG_DFL);
    raise(sig);
  } else if (before.sa_handler != SIG_IGN) {
    before.sa_handler(sig);
  }
  errno = savedErrno;
}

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

void DefaultSignalsForChild() {
  signal(SIGXFSZ, SIG_DFL);
  for (int sig : EndingSignals()) {
    struct sigaction now {};
    sigaction(sig, nullptr, &now);
    if ((now.sa_flags & SA_SIGINFO) != 0 || (now.sa_handler != SIG_DFL && now.sa_handler != SIG_IGN)) {
      signal(sig, SIG_DFL);
    }
  }
}

EndingSignalsPassed::EndingSignalsPassed() {
  passed.pid = 0;
  passed.killed = 0;
  struct sigaction action {};
  action.sa_sigaction = PassToChild;
  action.sa_flags = SA_SIGINFO;
  // The wait is not cut short by another ending signal.
  sigemptyset(&action.sa_mask);
  for (int sig : EndingSignals()) sigaddset(&action.sa_mask, sig);
  const auto signals = EndingSignals();
  for (std::size_t i = 0; i < signals.size(); ++i) {
    struct sigaction& before = passed.previous[i];
    sigaction(signals[i], nullptr, &before);
    passed.installed[i] = (before.sa_flags & SA_SIGINFO) != 0 || before.sa_handler != SIG_IGN;
    if (passed.installed[i]) sigaction(signals[i], &action, nullptr);
  }
}

EndingSignalsPassed::~EndingSignalsPassed() {
  passed.pid = 0;
  const auto signals = EndingSignals();
  for (std::size_t i = 0; i < signals.size(); ++i) {
    if (passed.installed[i]) sigaction(signals[i], &passed.previous[i], nullptr);
    passed.installed[i] = false;
  }
}

void EndingSignalsPassed::PassTo(pid_t child) { passed.pid = child; }

bool ChildKilledAfterLimit() { return passed.killed != 0; }

void HangUpWithParent(pid_t parent) {
  prctl(PR_SET_PDEATHSIG, SIGHUP);
  // A parent that ended before the request was made sends nothing.
  if (getppid() != parent) _exit(1);
}

EndingSignalsHeld::EndingSignalsHeld() {
  sigset_t ending;
  sigemptyset(&ending);
  for (int sig : EndingSignals()) sigaddset(&ending, sig);
  pthread_sigmask(SIG_BLOCK, &ending, &old_);
}

EndingSignalsHeld::~EndingSignalsHeld() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }

void EndingSignalsHeld::ReleaseInChild() const { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }

}  // namespace platform
