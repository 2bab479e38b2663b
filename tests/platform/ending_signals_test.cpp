#include "platform/ending_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace platform {
namespace {

using testing_support::TempDir;

struct Marker {
  char path[512];
};

void WriteMarker(const void* context) {
  const int fd = open(static_cast<const Marker*>(context)->path, O_WRONLY | O_CREAT | O_APPEND, 0600);
  const ssize_t n = write(fd, "x", 1);
  (void)n;
  close(fd);
}

struct Outcome {
  int signal = 0;
  std::string marker;
};

// A child registers the action (or removes it again) and gets the signal.
Outcome EndChildBy(int sig, bool removeFirst) {
  TempDir dir;
  Marker marker{};
  snprintf(marker.path, sizeof marker.path, "%s", dir.File("marker").c_str());
  const pid_t pid = fork();
  if (pid == 0) {
    SetEndingSignalAction(WriteMarker, &marker, true);
    if (removeFirst) SetEndingSignalAction(nullptr, nullptr, true);
    raise(sig);
    raise(sig);
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return {WIFSIGNALED(status) ? WTERMSIG(status) : 0, dir.Read("marker")};
}

TEST(EndingSignals, TheActionRunsOnceForHangUpAndTerminationAndTheSignalStillEnds) {
  struct Case {
    int sig;
    bool removeFirst;
    std::string marker;
  };
  const Case cases[] = {
      {SIGHUP, false, "x"},
      {SIGTERM, false, "x"},
      {SIGTERM, true, ""},
      {SIGINT, false, ""},
  };
  for (const Case& c : cases) {
    const Outcome outcome = EndChildBy(c.sig, c.removeFirst);
    EXPECT_EQ(outcome.signal, c.sig) << strsignal(c.sig);
    EXPECT_EQ(outcome.marker, c.marker) << strsignal(c.sig);
  }
}

}  // namespace
}  // namespace platform
