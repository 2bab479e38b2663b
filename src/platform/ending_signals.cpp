#include "platform/ending_signals.h"

#include <signal.h>

namespace platform {
namespace {

// A signal handler reaches only static data: the one action of the run.
struct RegisteredAction {
  volatile EndingSignalAction action = nullptr;
  const void* volatile context = nullptr;
  volatile sig_atomic_t done = 0;
  bool handlerInstalled = false;
  struct sigaction previous[2] {};
};

RegisteredAction registered;
constexpr int kSavingSignals[] = {SIGHUP, SIGTERM};
constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

void EndAfterAction(int sig) {
  RunEndingSignalAction(sig);
  signal(sig, SIG_DFL);
  raise(sig);
}

void InstallHandler() {
  struct sigaction action {};
  action.sa_handler = EndAfterAction;
  // The other ending signal waits until the action is done.
  sigemptyset(&action.sa_mask);
  for (int sig : kSavingSignals) sigaddset(&action.sa_mask, sig);
  for (int i = 0; i < 2; ++i) sigaction(kSavingSignals[i], &action, &registered.previous[i]);
  registered.handlerInstalled = true;
}

void RemoveHandler() {
  for (int i = 0; i < 2; ++i) sigaction(kSavingSignals[i], &registered.previous[i], nullptr);
  registered.handlerInstalled = false;
}

}  // namespace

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
  if (sig != SIGHUP && sig != SIGTERM) return;
  const EndingSignalAction action = registered.action;
  if (action == nullptr || registered.done) return;
  registered.done = 1;
  action(registered.context);
}

EndingSignalsHeld::EndingSignalsHeld() {
  sigset_t ending;
  sigemptyset(&ending);
  for (int sig : kEndingSignals) sigaddset(&ending, sig);
  pthread_sigmask(SIG_BLOCK, &ending, &old_);
}

EndingSignalsHeld::~EndingSignalsHeld() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }

}  // namespace platform
