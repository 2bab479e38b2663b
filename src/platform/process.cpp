/*
 * Runs another program in a child process and waits for it to end, handing it the text screen
 * through a pipe. RunProgram fills that pipe before the fork and puts its read end's number in the
 * child's environment, where TakeOverScreen in the started program finds it. A second pipe tells
 * the parent whether the exec worked; its failures come back as DOS error codes.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/ending_signals.h"
#include "platform/fd_io.h"

namespace platform {
namespace {

int DosCodeForErrno(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR:
    case EACCES:
    case ENOEXEC:
    case ELOOP:
    case ENAMETOOLONG:
    case EISDIR:
      return kDosFileNotFound;
    case ENOMEM:
    case EAGAIN:
    case E2BIG:
    case EMFILE:
    case ENFILE:
      return kDosNotEnoughMemory;
    default:
      return kDosGeneralFailure;
  }
}

// The screen goes through a pipe: cells, then the cursor column and row.
int WriteHandover(const ScreenMemory& screen) {
  // Made without O_CLOEXEC, so the read end stays open across the exec. Nobody reads yet, so cells
  // and cursor must fit in the pipe's buffer or the write would block.
  int fds[2];
  if (pipe(fds) != 0) return -1;
  std::uint8_t cursor[2] = {static_cast<std::uint8_t>(screen.cursorColumn),
                            static_cast<std::uint8_t>(screen.cursorRow)};
  const bool ok = WriteFully(fds[1], screen.bytes.data(), kScreenBytes) && WriteFully(fds[1], cursor, 2);
  close(fds[1]);
  if (!ok) {
    close(fds[0]);
    return -1;
  }
  return fds[0];
}

}  // namespace

int RunProgram(const std::string& path, const std::vector<std::string>& args, const ScreenMemory& screen) {
  int status[2];
  // A successful exec closes the write end, so the parent reads 0 bytes; a failed one sends its
  // errno first.
  if (pipe2(status, O_CLOEXEC) != 0) return DosCodeForErrno(errno);
  const int handover = WriteHandover(screen);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  EndingSignalsPassed passing;
  const pid_t parent = getpid();
  pid_t pid;
  int forkError = 0;
  {
    // The child is named to the signal handlers before a signal can come.
    const EndingSignalsHeld held;
    pid = fork();
    if (pid == 0) {
      if (handover >= 0) setenv(kScreenHandoverVariable, std::to_string(handover).c_str(), 1);
      DefaultSignalsForChild();
      HangUpWithParent(parent);
      held.ReleaseInChild();
      execv(path.c_str(), argv.data());
      const int err = errno;
      ssize_t ignored = write(status[1], &err, sizeof err);
      (void)ignored;
      _exit(127);
    }
    // Saved here, since releasing the held signals may change errno.
    if (pid < 0) forkError = errno;
    if (pid > 0) passing.PassTo(pid);
  }
  if (pid < 0) {
    close(status[0]);
    close(status[1]);
    if (handover >= 0) close(handover);
    return DosCodeForErrno(forkError);
  }
  // While the parent kept this end open, the read below would never see the end of the pipe.
  close(status[1]);
  if (handover >= 0) close(handover);
  int execError = 0;
  ssize_t n;
  while ((n = read(status[0], &execError, sizeof execError)) < 0 && errno == EINTR) {
  }
  close(status[0]);
  // The child stays a zombie, its number unused, until it is no longer
  // named to the handlers.
  siginfo_t ended{};
  while (waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
  }
  passing.PassTo(0);
  // A signal that came meanwhile may have collected it already.
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  // 0 means only that the program started; its own exit status is dropped.
  return n == static_cast<ssize_t>(sizeof execError) ? DosCodeForErrno(execError) : 0;
}

void TakeOverScreen(ScreenMemory& screen) {
  const char* value = std::getenv(kScreenHandoverVariable);
  if (value == nullptr) return;
  const int fd = std::atoi(value);
  unsetenv(kScreenHandoverVariable);
  // Text that is no number gives 0, so the standard streams are neither read nor closed.
  if (fd <= 2) return;
  ScreenMemory handed;
  std::uint8_t cursor[2];
  if (ReadFully(fd, handed.bytes.data(), kScreenBytes) && ReadFully(fd, cursor, 2)) {
    screen.bytes = handed.bytes;
    // A position out of range, such as 0, becomes 1.
    screen.cursorColumn = cursor[0] >= 1 && cursor[0] <= kScreenColumns ? cursor[0] : 1;
    screen.cursorRow = cursor[1] >= 1 && cursor[1] <= kScreenRows ? cursor[1] : 1;
  }
  close(fd);
}

}  // namespace platform
