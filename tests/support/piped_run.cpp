/*
 * Starts a program in a forked child whose standard input is a pipe, and keeps the write end and
 * the pid so that a test can send keys while it runs. Keys may be called many times; then Finish
 * closes the pipe or Signal sends a signal, and both collect the child through Wait, whose stored
 * status tells the destructor that nothing is left to kill.
 */
#include "support/piped_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "support/test_support.h"

namespace testing_support {

PipedRun::PipedRun(const PipedStart& start) {
  int in[2];
  if (pipe(in) != 0) return;
  std::vector<std::string> settings = {"QUODLINE_CONSOLE=headless"};
  for (const auto& [name, value] : start.env) settings.push_back(name + "=" + value);
  const ProgramLaunch launch(start.binary, start.args, settings);
  pid_ = fork();
  if (pid_ == 0) {
    dup2(in[0], 0);
    close(in[0]);
    // Were the child to keep its copy of the write end, the program would never see its input end.
    close(in[1]);
    const int err = open(start.stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(err, 2);
    if (chdir(start.workDir.c_str()) != 0) _exit(126);
    if (start.beforeExec) start.beforeExec();
    launch.Exec();
  }
  close(in[0]);
  keys_ = in[1];
}

PipedRun::~PipedRun() {
  if (keys_ >= 0) close(keys_);
  if (pid_ > 0 && status_ < 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

void PipedRun::Keys(const std::string& keys) {
  ASSERT_EQ(write(keys_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  int unread = 1;
  while (unread > 0 && std::chrono::steady_clock::now() < deadline) {
    // FIONREAD counts the bytes still in the pipe, so 0 means that the program has taken them, not
    // that it has acted on them.
    ioctl(keys_, FIONREAD, &unread);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_EQ(unread, 0) << "the program stopped reading keys";
}

int PipedRun::Finish() {
  close(keys_);
  keys_ = -1;
  return Wait();
}

int PipedRun::Signal(int sig) {
  kill(pid_, sig);
  return Wait();
}

int PipedRun::Wait() {
  int status = 0;
  waitpid(pid_, &status, 0);
  status_ = ExitCodeOf(status);
  return status_;
}

}  // namespace testing_support
