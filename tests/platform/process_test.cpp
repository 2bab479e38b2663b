#include "platform/process.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/ending_signals.h"
#include "support/process_probe.h"
#include "support/test_support.h"

namespace platform {
namespace {

using testing_support::TempDir;

TEST(RunProgram, ReportsDosCodesForFailedStarts) {
  TempDir dir;
  ScreenMemory screen;
  EXPECT_EQ(RunProgram(dir.File("missing"), {}, screen), kDosFileNotFound);
  dir.Write("plain", "not a program");
  EXPECT_EQ(RunProgram(dir.File("plain"), {}, screen), kDosFileNotFound);
  EXPECT_EQ(RunProgram(dir.Path().string(), {}, screen), kDosFileNotFound);
  EXPECT_EQ(RunProgram("/bin/false", {}, screen), 0);  // the child's own code is not read
}

TEST(RunProgram, PassesArgumentsWithoutAShellAndHandsOverTheScreen) {
  TempDir dir;
  ScreenMemory screen;
  screen.Put(80, 24, 'Z', 0x1E);
  screen.cursorColumn = 7;
  screen.cursorRow = 9;
  const std::string out = dir.File("out");
  const std::string script = "printf '%s' \"$1\" > '" + out + ".arg'; cat <&\"$QUODLINE_SCREEN_FD\" > '" + out + "'";
  ASSERT_EQ(RunProgram("/bin/sh", {"-c", script, "sh", "B:\\LOGOS\\a b;$(x).PTN"}, screen), 0);
  EXPECT_EQ(testing_support::ReadFile(out + ".arg"), "B:\\LOGOS\\a b;$(x).PTN");
  const std::string handed = testing_support::ReadFile(out);
  ASSERT_EQ(handed.size(), kScreenBytes + 2);
  // A cell is two bytes, character 'Z' then attribute 0x1E. The two bytes after all cells are the
  // cursor's column 7 and row 9.
  EXPECT_EQ(handed.substr(ScreenMemory::Offset(80, 24), 2), "Z\x1e");
  EXPECT_EQ(handed.substr(kScreenBytes), "\x07\x09");
}

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A process that runs the shell script as its child program, and the
// child's number once the script has written it to "pid".
struct Runner {
  pid_t pid = -1;
  pid_t child = -1;
};

Runner StartRunner(const TempDir& dir, const std::string& script) {
  Runner runner;
  runner.pid = fork();
  if (runner.pid == 0) {
    if (chdir(dir.Path().c_str()) != 0) _exit(126);
    ScreenMemory screen;
    RunProgram("/bin/sh", {"-c", "echo $$ > pid.new && mv pid.new pid; " + script}, screen);
    _exit(0);
  }
  testing_support::WaitFor([&] { return dir.Exists("pid"); }, milliseconds(20000));
  runner.child = std::stoi("0" + dir.Read("pid"));
  return runner;
}

int EndedBy(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

// An ending signal hangs the child up first; the program ends by the signal
// once the child is gone, and kills a child that does not end within the
// limit.
TEST(RunProgram, AnEndingSignalEndsTheChildFirst) {
  struct Case {
    const char* what;
    int sig;
    std::string script;
    int atLeastMs, atMostMs;
  };
  const Case cases[] = {
      {"terminated", SIGTERM, "exec sleep 60", 0, 2000},
      {"hung up", SIGHUP, "exec sleep 60", 0, 2000},
      {"interrupted", SIGINT, "exec sleep 60", 0, 2000},
      {"a child that ignores hang-ups", SIGTERM, "trap '' HUP; exec sleep 60", kChildEndLimitMs - 100,
       kChildEndLimitMs + 2000},
      {"a stopped child", SIGTERM, "kill -STOP $$; exec sleep 60", 0, 2000},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const Runner runner = StartRunner(dir, c.script);
    ASSERT_GT(runner.child, 0) << c.what;
    // The script has gone on to its last command.
    std::this_thread::sleep_for(milliseconds(200));
    const auto start = Clock::now();
    kill(runner.pid, c.sig);
    EXPECT_EQ(EndedBy(runner.pid), c.sig) << c.what;
    const auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - start).count();
    EXPECT_GE(took, c.atLeastMs) << c.what;
    EXPECT_LE(took, c.atMostMs) << c.what;
    EXPECT_TRUE(testing_support::ProcessEnded(runner.child)) << c.what;
    if (!testing_support::ProcessEnded(runner.child)) kill(runner.child, SIGKILL);
  }
}

// A parent that dies without a word leaves its child a hang-up.
TEST(RunProgram, TheChildIsHungUpWhenTheParentIsKilled) {
  TempDir dir;
  const Runner runner = StartRunner(dir, "trap 'echo hung up > hup; exit 0' HUP; while :; do sleep 0.05; done");
  ASSERT_GT(runner.child, 0);
  std::this_thread::sleep_for(milliseconds(200));
  kill(runner.pid, SIGKILL);
  EXPECT_EQ(EndedBy(runner.pid), SIGKILL);
  EXPECT_TRUE(
      testing_support::WaitFor([&] { return testing_support::ProcessEnded(runner.child); }, milliseconds(1000)));
  EXPECT_EQ(dir.Read("hup"), "hung up\n");
  if (!testing_support::ProcessEnded(runner.child)) kill(runner.child, SIGKILL);
}

}  // namespace
}  // namespace platform
