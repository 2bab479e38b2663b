#pragma once
#include <sys/types.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

// How a piped run is started: the program and its arguments, the directory
// it runs in, where its standard error goes, the settings it gets beyond
// QUODLINE_CONSOLE=headless, and what the child does last before it becomes
// the program (limits, another user).
struct PipedStart {
  std::string binary;
  std::vector<std::string> args;
  std::string workDir;
  std::string stderrPath;
  std::vector<std::pair<std::string, std::string>> env;
  std::function<void()> beforeExec;
};

// A program run headless whose keys go through a pipe, so that a test can
// change the world, or let another run go, between two of its keys. A run
// still going when the object dies is killed.
class PipedRun {
 public:
  explicit PipedRun(const PipedStart& start);
  ~PipedRun();
  PipedRun(const PipedRun&) = delete;
  PipedRun& operator=(const PipedRun&) = delete;

  // Sends keys and waits until the program has read them all.
  void Keys(const std::string& keys);
  // Ends the input and waits for the program's end: its exit code, or 128
  // and the signal that ended it.
  int Finish();
  int Signal(int sig);
  pid_t Pid() const { return pid_; }

 private:
  int Wait();

  pid_t pid_ = -1;
  int keys_ = -1;
  int status_ = -1;
};

}  // namespace testing_support
