/*
 * Checks what signals do to the program, each time in a forked child so that the test process
 * survives. The parent waits for the child, then judges it by its wait status and by the files it
 * left in a shared temporary directory.
 */
#include "platform/ending_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/process.h"
#include "platform/screen_memory.h"
#include "support/test_support.h"

namespace platform {
namespace {

using testing_support::TempDir;

// A plain array lets the signal action read the path without allocating memory.
struct Marker {
  char path[512];
};

void WriteMarker(const void* context) {
  // Open, write and close may be called from a signal handler. Appending makes a second run
  // visible as "xx".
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
    // Reached only if the first signal did not end the child; an action that ran again would then
    // add another x.
    raise(sig);
    // Leaves without running destructors, as the child holds a copy of the parent's TempDir. The
    // parent then reports signal 0.
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return {WIFSIGNALED(status) ? WTERMSIG(status) : 0, dir.Read("marker")};
}

TEST(EndingSignals, TheActionRunsOnceForEachSignalThatEndsLikeAHangUpAndTheSignalStillEnds) {
  struct Case {
    int sig;
    bool removeFirst;
    std::string marker;
  };
  // SIGINT and SIGQUIT end the child without the action, as does SIGTERM once the action is
  // removed.
  const Case cases[] = {
      {SIGHUP, false, "x"},  {SIGTERM, false, "x"},   {SIGTERM, true, ""},   {SIGINT, false, ""},
      {SIGQUIT, false, ""},  {SIGPIPE, false, "x"},   {SIGALRM, false, "x"}, {SIGUSR1, false, "x"},
      {SIGUSR2, false, "x"}, {SIGVTALRM, false, "x"}, {SIGPROF, false, "x"}, {SIGXCPU, false, "x"},
      {SIGSYS, false, "x"},  {SIGRTMIN, false, "x"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = EndChildBy(c.sig, c.removeFirst);
    EXPECT_EQ(outcome.signal, c.sig) << strsignal(c.sig);
    EXPECT_EQ(outcome.marker, c.marker) << strsignal(c.sig);
  }
}

// A write past the file-size limit fails instead of ending the program; a
// child started by the program meets the limit as it would anywhere else.
TEST(EndingSignals, TheFileSizeLimitFailsAWriteAndAChildGetsItsDefaultBack) {
  TempDir dir;
  const pid_t pid = fork();
  if (pid == 0) {
    IgnoreFileSizeSignal();
    const rlimit limit{1024, 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    const int fd = open(dir.File("mine").c_str(), O_WRONLY | O_CREAT, 0600);
    const std::string bytes(2048, 'x');
    // The limit cuts this write short at 1024 bytes; only the next one, with no room left, fails
    // with EFBIG.
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    const ssize_t more = write(fd, bytes.data(), bytes.size());
    if (written != 1024 || more != -1 || errno != EFBIG) _exit(2);
    const ScreenMemory screen;
    // An ignored signal stays ignored across exec, so head dies of SIGXFSZ only if the default was
    // put back. The shell reports such a death as 128 plus the signal number, for example 153
    // where SIGXFSZ is 25.
    RunProgram("/bin/sh", {"-c", "cd '" + dir.Path().string() + "' && head -c 4096 /dev/zero > big; echo $? > code"},
               screen);
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the write did not fail with EFBIG";
  EXPECT_EQ(dir.Read("code"), std::to_string(128 + SIGXFSZ) + "\n");
}

}  // namespace
}  // namespace platform
